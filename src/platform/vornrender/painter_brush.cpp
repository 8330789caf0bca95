// Brush node types of the 3D painter and the scene's node definer.

#include "vorn/painter_brush.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "scene_impl.h"
#include "vorn/env_brush_node.h"
#include "vorn/installer.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"

using namespace vorn::painter;

bool vornScene_api::node_begin(const char*, int, int) {
    return false;
}

vornNode* vornScene_api::node_end() {
    return nullptr;
}

namespace {

constexpr vornParameter_info kSolid01[] = {
    {VORN_TYPE_FLOAT, "value", "Value -limits,0,1-", {{1.0}}, 0.0, 1.0},
    {},
};
constexpr vornParameter_info kSolid01Jitter[] = {
    {VORN_TYPE_FLOAT, "value", "Value -limits,0,1-", {{1.0}}, 0.0, 1.0},
    {VORN_TYPE_FLOAT, "jitter", "Jitter -limits,0,1-", {}, 0.0, 1.0},
    {},
};
constexpr vornParameter_info kSolidJitter[] = {
    {VORN_TYPE_FLOAT, "value", "Value -limits,0,1000-", {{1.0}}, 0.0, 1000.0},
    {VORN_TYPE_FLOAT, "jitter", "Jitter -limits,0,1-", {}, 0.0, 1.0},
    {},
};
constexpr vornParameter_info kImage[] = {
    {VORN_TYPE_STRING, "filepath", "Image file -file-", {}, 0.0, 0.0},
    {},
};
constexpr vornParameter_info kColorShader[] = {
    {VORN_TYPE_COLOR, "color", "Brush colour -color-", {{1.0, 1.0, 1.0}}, 0.0, 0.0},
    {VORN_TYPE_NODE, "texture", "Colour texture", {}, 0.0, 0.0},
    {VORN_TYPE_SHADER, "shader", "Colour shader", {}, 0.0, 0.0},
    {VORN_TYPE_INT, "selection", "0 solid colour, 1 texture, 2 shader -limits,0,2-", {}, 0.0, 2.0},
    {},
};
constexpr vornParameter_info kBasic[] = {
    {VORN_TYPE_FLOAT, "rotation", "Angle in degrees -limits,0,360-", {}, 0.0, 360.0},
    {VORN_TYPE_FLOAT, "rotation_jitter", "Angle jitter -limits,0,1-", {}, 0.0, 1.0},
    {VORN_TYPE_NODE, "size_px", "Size in pixels", {}, 0.0, 0.0},
    {VORN_TYPE_NODE, "size_world", "Size in scene units", {}, 0.0, 0.0},
    {VORN_TYPE_FLOAT, "spacing_px", "Spacing in pixels -limits,0.1,100-", {{1.0}}, 0.1, 100.0},
    {VORN_TYPE_FLOAT, "spacing_world", "Spacing in scene units -limits,0,10-", {{0.01}}, 0.0, 10.0},
    {VORN_TYPE_FLOAT,
     "spacing_percent",
     "Spacing in per cent of the size -limits,1,200-",
     {{10.0}},
     1.0,
     200.0},
    {VORN_TYPE_NODE, "flow", "Flow", {}, 0.0, 0.0},
    {VORN_TYPE_NODE, "alpha", "Alpha", {}, 0.0, 0.0},
    {VORN_TYPE_FLOAT, "hardness", "Hardness -limits,0,1-", {{0.6}}, 0.0, 1.0},
    {VORN_TYPE_FLOAT, "opacity", "Opacity -limits,0,1-", {{1.0}}, 0.0, 1.0},
    {VORN_TYPE_BOOL, "directional", "Follow the stroke", {}, 0.0, 0.0},
    {VORN_TYPE_NODE, "stencil", "Stencil", {}, 0.0, 0.0},
    {VORN_TYPE_BOOL, "stencil_use_alpha", "Stencil from alpha", {}, 0.0, 0.0},
    {VORN_TYPE_BOOL, "camera_projection", "Project from the camera", {}, 0.0, 0.0},
    {VORN_TYPE_BOOL, "draw_on_plane", "Paint in a plane", {}, 0.0, 0.0},
    {VORN_TYPE_BOOL, "adaptive_spacing", "Spacing follows the size", {}, 0.0, 0.0},
    {VORN_TYPE_INT, "space", "0 scene units, 1 pixels -limits,0,1-", {}, 0.0, 1.0},
    {VORN_TYPE_INT, "mode", "0 stroke, 1 stamp -limits,0,1-", {}, 0.0, 1.0},
    {},
};
constexpr vornParameter_info kBrush[] = {
    {VORN_TYPE_NODE, "color", "Colour", {}, 0.0, 0.0},
    {VORN_TYPE_NODE, "basic", "Basic", {}, 0.0, 0.0},
    {},
};

// The environment painter's description mirrors.
#define VORN_ENV_ADJUSTMENT                                                                       \
    {VORN_TYPE_FLOAT, "intensity", "Intensity", {{1.0}}, 0.0, 0.0},                               \
        {VORN_TYPE_FLOAT, "gamma", "Gamma", {{1.0}}, 0.0, 0.0},                                   \
        {VORN_TYPE_FLOAT, "hue_shift", "Hue shift -limits,0,1-", {}, 0.0, 1.0},                   \
        {VORN_TYPE_FLOAT, "saturation", "Saturation -limits,-1,1-", {}, -1.0, 1.0},               \
        {VORN_TYPE_COLOR, "tint", "Tint -color-", {{1.0, 1.0, 1.0}}, 0.0, 0.0}, {                 \
        VORN_TYPE_INT, "blend_mode", "0 add, 1 scale, 2 mix, 3 screen -limits,0,3-", {}, 0.0, 3.0 \
    }
constexpr vornParameter_info kEnvColor[] = {
    VORN_ENV_ADJUSTMENT,
    {VORN_TYPE_COLOR, "color", "Colour -color-", {{1.0, 1.0, 1.0}}, 0.0, 0.0},
    {},
};
constexpr vornParameter_info kEnvGradient[] = {
    VORN_ENV_ADJUSTMENT,
    {VORN_TYPE_FLOAT, "angle", "Angle in degrees", {}, 0.0, 0.0},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "color_keys", "Colour keys, 7 floats each", {}, 0.0, 0.0},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "opacity_keys", "Opacity keys, 4 floats each", {}, 0.0, 0.0},
    {},
};
#undef VORN_ENV_ADJUSTMENT
VORN_STATIC_ASSERT_NODE_PARAMETER(kEnvColor, 5, vorn::env::vornEnvColor_node, blend_mode)
VORN_STATIC_ASSERT_NODE_PARAMETER(kEnvColor, 6, vorn::env::vornEnvColor_node, color)
VORN_STATIC_ASSERT_NODE_PARAMETER(kEnvGradient, 6, vorn::env::vornEnvGradient_node, angle)
VORN_STATIC_ASSERT_NODE_PARAMETER(kEnvGradient, 8, vorn::env::vornEnvGradient_node, opacity_keys)

VORN_STATIC_ASSERT_NODE_PARAMETER(kSolid01, 0, vornStamp_float_solid01, value)
VORN_STATIC_ASSERT_NODE_PARAMETER(kSolid01Jitter, 1, vornStamp_float_jitter, jitter)
VORN_STATIC_ASSERT_NODE_PARAMETER(kSolidJitter, 1, vornStamp_float_jitter, jitter)
VORN_STATIC_ASSERT_NODE_PARAMETER(kImage, 0, vornStamp_image, filepath)
VORN_STATIC_ASSERT_NODE_PARAMETER(kColorShader, 1, vornStamp_color_shader, texture)
VORN_STATIC_ASSERT_NODE_PARAMETER(kColorShader, 3, vornStamp_color_shader, selection)
VORN_STATIC_ASSERT_NODE_PARAMETER(kBasic, 2, vornStamp_basic, size_px)
VORN_STATIC_ASSERT_NODE_PARAMETER(kBasic, 9, vornStamp_basic, hardness)
VORN_STATIC_ASSERT_NODE_PARAMETER(kBasic, 11, vornStamp_basic, directional)
VORN_STATIC_ASSERT_NODE_PARAMETER(kBasic, 12, vornStamp_basic, stencil)
VORN_STATIC_ASSERT_NODE_PARAMETER(kBasic, 16, vornStamp_basic, adaptive_spacing)
VORN_STATIC_ASSERT_NODE_PARAMETER(kBasic, 18, vornStamp_basic, mode)
VORN_STATIC_ASSERT_NODE_PARAMETER(kBrush, 1, vornBrush_node, basic)

struct NodeKind {
    const char* name;
    const vornInstaller* installer;
    vornNode_type type;
};

template <class T>
const vornInstaller* installer_for(const vornParameter_info* table) {
    static const vornInstaller_node<T> installer(table);
    return &installer;
}

const std::vector<NodeKind>& node_kinds() {
    static const std::vector<NodeKind> kinds = [] {
        struct Entry {
            const char* name;
            const vornInstaller* installer;
        };
        const Entry entries[] = {
            {"vorn.painter.stamp.float.solid01", installer_for<vornStamp_float_solid01>(kSolid01)},
            {"vorn.painter.stamp.float.solid01jitter", installer_for<vornStamp_float_jitter>(kSolid01Jitter)},
            {"vorn.painter.stamp.float.solidjitter",
             []() -> const vornInstaller* {
                 static const vornInstaller_node<vornStamp_float_jitter> installer(kSolidJitter);
                 return &installer;
             }()},
            {"vorn.painter.stamp.stencil.image", installer_for<vornStamp_image>(kImage)},
            {"vorn.painter.stamp.color.image",
             []() -> const vornInstaller* {
                 static const vornInstaller_node<vornStamp_image> installer(kImage);
                 return &installer;
             }()},
            {"vorn.painter.stamp.color.shader", installer_for<vornStamp_color_shader>(kColorShader)},
            {"vorn.painter.stamp.basic.default", installer_for<vornStamp_basic>(kBasic)},
            {"vorn.painter.stamp.brush", installer_for<vornBrush_node>(kBrush)},
            {"vorn.env.brush.color", installer_for<vorn::env::vornEnvColor_node>(kEnvColor)},
            {"vorn.env.brush.gradient", installer_for<vorn::env::vornEnvGradient_node>(kEnvGradient)},
        };
        std::vector<NodeKind> out;
        out.reserve(std::size(entries));
        for (const Entry& e : entries)
            out.push_back({e.name, e.installer, vornNode_type(e.name, e.installer)});
        return out;
    }();
    return kinds;
}

// Defines nodes in one scene; the nodes live as long as the definer (the scene's).
class NodeDefiner final : public vornScene_api {
public:
    explicit NodeDefiner(vornScene* scene) : scene_(scene) {}
    ~NodeDefiner() override {
        for (void* node : nodes_) {
            // Array parameters own their elements.
            auto* n = static_cast<vornStamp_node*>(node);
            if (const vornNode_type* t = n->get_type()) vorn_parameter_arrays_free(t->get_installer(), node);
            ::operator delete(node, std::align_val_t(16));
        }
    }
    NodeDefiner(const NodeDefiner&) = delete;
    NodeDefiner& operator=(const NodeDefiner&) = delete;

    bool node_begin(const char* type, int, int) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const vornNode_type* node_type = vorn_node_type_find(type);
        if (!node_type) {
            vorn_warning("Unknown node type \"%s\"\n", type ? type : "");
            open_.push_back(nullptr);  // swallows its statements until node_end
            return false;
        }
        const vornInstaller* installer = node_type->get_installer();
        void* memory = ::operator new(installer->instance_size(), std::align_val_t(16));
        auto* node = static_cast<vornStamp_node*>(installer->construct(scene_, memory));
        node->assign_type(node_type);
        nodes_.push_back(memory);
        open_.push_back(node);
        return true;
    }

    void parameter(const char* name, int type, const void* value) override {
        std::lock_guard<std::mutex> lock(mutex_);
        vornNode* node = open_.empty() ? nullptr : open_.back();
        if (!node || !name || !value) return;
        const vornInstaller* installer = node->get_type()->get_installer();
        const int index = vorn_parameter_find(installer, name);
        int stored = 0, offset = -1, size = 0;
        if (index < 0 || !vorn_parameter_data(installer, index, nullptr, &stored, &offset, &size) ||
            offset < 0) {
            vorn_warning("Node type \"%s\" has no parameter \"%s\"\n", node->get_type()->get_name(), name);
            return;
        }
        if (stored != type) {
            vorn_warning("Parameter \"%s\" of node type \"%s\" is not of type %d\n", name,
                         node->get_type()->get_name(), type);
            return;
        }
        char* target = static_cast<char*>(node->parameter_block()) + offset;
        if (type == VORN_TYPE_STRING) {
            const char* text = *static_cast<const char* const*>(value);
            char* copy = text ? vorn_string_dup(*scene_, text) : nullptr;
            std::memcpy(target, &copy, sizeof copy);
        } else {
            std::memcpy(target, value, static_cast<size_t>(size));
        }
    }

    vornNode* node_end() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (open_.empty()) return nullptr;
        vornNode* node = open_.back();
        open_.pop_back();
        return node;
    }

private:
    vornScene* scene_;
    std::mutex mutex_;
    std::vector<void*> nodes_;
    std::vector<vornNode*> open_;
};

}  // namespace

const vornNode_type* vorn_node_type_find(const char* name) {
    if (!name) return nullptr;
    for (const NodeKind& kind : node_kinds())
        if (std::strcmp(kind.name, name) == 0) return &kind.type;
    return nullptr;
}

vornScene_api* vorn_get_scene_api(const vornScene& scene) {
    if (!scene.impl) return nullptr;
    vornScene_impl& impl = *scene.impl;
    std::lock_guard<std::mutex> lock(impl.slot_mutex);
    if (!impl.node_definer) impl.node_definer = std::make_shared<NodeDefiner>(impl.scene);
    return static_cast<NodeDefiner*>(impl.node_definer.get());
}
