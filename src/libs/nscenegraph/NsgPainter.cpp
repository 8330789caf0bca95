/*
 * Wraps the renderer's painter and its surfaces for the scene graph and builds brushes from
 * renderer nodes. NPainterManager finds the painter through the current scene and owns the
 * NPainter, which holds one NPaintSurface for each renderer surface it could look up. The surfaces
 * share the task queue, event queue and undo stack handed down from the manager, so these must
 * outlive them. Brushes need only the RT API and its scene, so they can be made even when no
 * painter was found.
 */
#include "NsgPainter.h"

#include <QDebug>

#include "NSoftAssert.h"
#include "NsgPainterBrush.h"
#include "vorn/painter_brush.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"

namespace nsg {

IPainterBrush::~IPainterBrush() = default;
IPainter::~IPainter() = default;
IPainterManager::~IPainterManager() = default;

NPainter::NPainter(vornPainter* painter, vornRT_api* rtApi, NTaskQueue* taskQueue, IEventQueue* eventQueue,
                   NUndoStack* undoStack)
    : painter_(painter),
      rtApi_(rtApi),
      taskQueue_(taskQueue),
      eventQueue_(eventQueue),
      undoStack_(undoStack) {
    if (!N_SOFT_ASSERT(painter_ != nullptr)) return;
    for (const vornPainter_surface& entry : painter_->surfaces()) addSurface(entry.id);
}

NPainter::~NPainter() = default;

// Does not look for an existing entry of the same id; reload checks that first, and createSurface
// passes an id just made.
void NPainter::addSurface(vorn::SurfaceId id) {
    vornCustomSurface* custom = painter_->custom_surface(id);
    if (!N_SOFT_ASSERT(custom != nullptr)) return;
    surfaces_.push_back(
        std::make_shared<NPaintSurface>(id, custom, rtApi_, taskQueue_, eventQueue_, undoStack_));
}

// Only adds what is missing. Surfaces already known are neither re-read nor removed, so pointers
// handed out earlier stay valid.
void NPainter::reload() {
    if (!painter_) return;
    for (const vornPainter_surface& entry : painter_->surfaces())
        if (!surface(entry.id)) addSurface(entry.id);
}

// The pointers are borrowed; the painter keeps ownership of the surfaces.
std::vector<IPainterSurface*> NPainter::surfaces() {
    std::vector<IPainterSurface*> out;
    for (const auto& s : surfaces_) out.push_back(s.get());
    return out;
}

IPainterSurface* NPainter::surface(vorn::SurfaceId id) const {
    for (const auto& s : surfaces_)
        if (s->id() == id) return s.get();
    return nullptr;
}

vorn::SurfaceId NPainter::createSurface(int resolution) {
    if (!N_SOFT_ASSERT(painter_ != nullptr)) return 0xFFFFFFFFu;
    const vorn::SurfaceId id = painter_->create_surface(std::string(), resolution);
    addSurface(id);
    return id;
}

// Copies the layer stack's settings (names, blend modes, flags and backgrounds) onto a new
// surface. With 0xFFFFFFFF or an unknown id as the source, the result is a plain new surface.
vorn::SurfaceId NPainter::createSurface(int resolution, vorn::SurfaceId cloneFrom) {
    const vorn::SurfaceId id = createSurface(resolution);
    IPainterSurface* source = cloneFrom != 0xFFFFFFFFu ? surface(cloneFrom) : nullptr;
    // The downcast holds because addSurface, which fills the list, makes nothing but NPaintSurface
    // objects. Without a painter the id is 0xFFFFFFFF and the lookup is expected to find nothing,
    // so no layers are copied.
    auto* made = static_cast<NPaintSurface*>(surface(id));
    if (source && made) made->setupLayersAfterClone(source->layers());
    return id;
}

void NPainter::preview(IPainterBrush*, unsigned, unsigned, unsigned char*) {}

// Goes straight to the renderer, with no undo step, task or event. False can also mean that there
// is no painter.
bool NPainter::changeResolution(vorn::SurfaceId id, unsigned resolution) {
    if (!painter_) return false;
    return painter_->change_resolution(rtApi_ ? rtApi_->scene_get() : nullptr, id, resolution);
}

NPainterManager::NPainterManager(vornRT_api* rtApi, NTaskQueue* taskQueue, IEventQueue* eventQueue,
                                 NUndoStack* undoStack)
    : rtApi_(rtApi), taskQueue_(taskQueue), eventQueue_(eventQueue), undoStack_(undoStack) {
    vornScene* scene = rtApi_ ? rtApi_->scene_get() : nullptr;
    vornPainter_factory* factory = vorn_painter_factory(scene);
    vornPainter* painter = factory ? factory->get_painter("svdag_painter") : nullptr;
    if (!painter) {
        qDebug() << "No renderer painter \"svdag_painter\"";
        return;
    }
    // Reached only with a painter; otherwise painter_ stays null while the other members are set,
    // and brushes can still be made.
    painter_ = std::make_unique<NPainter>(painter, rtApi_, taskQueue_, eventQueue_, undoStack_);
}

// The NPainter changes hands without being moved itself, so surface pointers taken from it stay
// valid. The source keeps its raw pointers but has no painter any more.
NPainterManager::NPainterManager(NPainterManager&& other) noexcept
    : painter_(std::move(other.painter_)),
      rtApi_(other.rtApi_),
      taskQueue_(other.taskQueue_),
      eventQueue_(other.eventQueue_),
      undoStack_(other.undoStack_) {}

NPainterManager& NPainterManager::operator=(NPainterManager&& other) noexcept {
    if (this != &other) {
        // The painter held until now is destroyed here, so surface pointers taken from it must not
        // be used afterwards.
        painter_ = std::move(other.painter_);
        rtApi_ = other.rtApi_;
        taskQueue_ = other.taskQueue_;
        eventQueue_ = other.eventQueue_;
        undoStack_ = other.undoStack_;
    }
    return *this;
}

NPainterManager::~NPainterManager() = default;

std::unique_ptr<IPainterBrush> NPainterManager::loadBrush(vorn::painter::vornBrush_node* node,
                                                          vorn::MaterialId material) {
    if (!node) return nullptr;
    return std::make_unique<NPainterBrush>(node, rtApi_, material);
}

namespace {

// One node of the default brush tree: begun, given its parameters, ended.
struct NodeDefinition {
    vornScene_api* api;
    // The API collects parameters for the node begun last, so node_begin, the parameters and
    // node_end belong together. Values are passed by address; for a node parameter that is the
    // address of the pointer, not the pointer itself.
    vornNode* define(const char* type, std::initializer_list<std::pair<const char*, float>> floats,
                     std::initializer_list<std::pair<const char*, vornNode*>> nodes = {}) const {
        api->node_begin(type, -1, 0);
        for (const auto& [name, value] : floats) api->parameter(name, VORN_TYPE_FLOAT, &value);
        for (const auto& [name, node] : nodes) api->parameter(name, VORN_TYPE_NODE, &node);
        return api->node_end();
    }
};

}  // namespace

// Builds the tree from the leaves up, because a parent takes finished child nodes as parameter
// values: n1 to n5 go into n8, n6 into n7, and n7 and n8 into the root n9.
std::unique_ptr<IPainterBrush> NPainterManager::createBrush(float size, vorn::MaterialId material) {
    vornScene* scene = rtApi_ ? rtApi_->scene_get() : nullptr;
    vornScene_api* api = scene ? vorn_get_scene_api(*scene) : nullptr;
    if (!api) {
        qDebug() << "No renderer scene for a new painter brush";
        return nullptr;
    }
    // A meter_scale of zero counts as 1, since the size below is divided by it. For size 2 and
    // meter_scale 0.5, n4 gets 2 * 0.05 / 0.5 = 0.2.
    const float scale = scene->options.meter_scale != 0.0f ? scene->options.meter_scale : 1.0f;
    const NodeDefinition d{api};
    vornNode* n1 = d.define("vorn.painter.stamp.float.solid01", {{"value", 1.0f}});
    vornNode* n2 = d.define("vorn.painter.stamp.float.solid01jitter", {{"value", 1.0f}, {"jitter", 0.0f}});
    vornNode* n3 = d.define("vorn.painter.stamp.float.solidjitter", {{"value", 5.0f}, {"jitter", 0.0f}});
    vornNode* n4 =
        d.define("vorn.painter.stamp.float.solidjitter", {{"value", size * 0.05f / scale}, {"jitter", 0.0f}});
    vornNode* n5 = d.define("vorn.painter.stamp.stencil.image", {});
    vornNode* n6 = d.define("vorn.painter.stamp.color.image", {});
    // Written out by hand because define() passes only floats and nodes, while this node also
    // takes a colour, given as an array of three floats.
    api->node_begin("vorn.painter.stamp.color.shader", -1, 0);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    api->parameter("color", VORN_TYPE_COLOR, white);
    api->parameter("texture", VORN_TYPE_NODE, &n6);
    vornNode* n7 = api->node_end();
    vornNode* n8 =
        d.define("vorn.painter.stamp.basic.default", {{"spacing_world", size * 0.01f}},
                 {{"alpha", n1}, {"flow", n2}, {"size_px", n3}, {"size_world", n4}, {"stencil", n5}});
    vornNode* n9 = d.define("vorn.painter.stamp.brush", {}, {{"color", n7}, {"basic", n8}});
    if (!n9) {
        qDebug() << "The renderer could not define a painter brush";
        return nullptr;
    }
    // The cast is unchecked: it relies on the node type named for n9 producing a vornBrush_node.
    return std::make_unique<NPainterBrush>(static_cast<vorn::painter::vornBrush_node*>(n9), rtApi_, material);
}

}  // namespace nsg
