#include "parameter_edits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "rt_sessions.h"
#include "vorn/installer.h"
#include "vorn/material.h"
#include "vorn/render.h"

namespace {

using rt_test::Owned;
using rt_test::plain;

constexpr vornParameter_info kEditTable[] = {
    {VORN_TYPE_COLOR, "diffuse", "-color-", {{0.5, 0.5, 0.5}}},
    {VORN_TYPE_FLOAT, "cached", "-cache- kept by the shader"},
    {VORN_TYPE_FLOAT, "abcdefghijklmnopqrstuvwxyz012345678", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "weights"},
    {VORN_TYPE_MATRIX, "frame"},
    {VORN_TYPE_SHADER_REF, "texture", "-tex-"},
    {VORN_TYPE_FLOAT, "hidden", "-hide-"},
    {},
};

class EditShader : public vornShader_class<vornColor> {
public:
    vornColor diffuse{0.5f, 0.5f, 0.5f};
    float cached = 0.0f;
    float long_named = 0.0f;
    vornArray_storage weights{nullptr, 0};
    vornMatrix frame;
    vornShader* texture = nullptr;
    float hidden = 0.0f;
};
VORN_STATIC_ASSERT_PARAMETER(kEditTable, 0, EditShader, diffuse)
VORN_STATIC_ASSERT_PARAMETER(kEditTable, 3, EditShader, weights)
VORN_STATIC_ASSERT_PARAMETER(kEditTable, 4, EditShader, frame)
VORN_STATIC_ASSERT_PARAMETER(kEditTable, 5, EditShader, texture)
VORN_STATIC_ASSERT_PARAMETER(kEditTable, 6, EditShader, hidden)

const vornInstaller* edit_installer() {
    static const vornInstaller_shader<EditShader> installer(kEditTable);
    return &installer;
}

EditShader* as_edit_shader(void* s) {
    return static_cast<EditShader*>(static_cast<vornShader*>(s));
}

// Raises the core's message level so that information lines reach the capture.
struct InfoLines {
    int16_t before = vorn_get_verbosity();
    InfoLines() { vorn_set_verbosity(VORN_MSG_INFO); }
    ~InfoLines() { vorn_set_verbosity(before); }
};

// A session with an "edit_test" shader whose "texture" holds a second one, the material
// "floor_mat" on "vorn_plastic", a point light and a cut-away shader.
struct EditScene {
    vorn_test::MessageCapture messages;
    Owned o;
    vornScene* scene = nullptr;
    vornShader* outer = nullptr;
    vornShader* inner = nullptr;
    vornShader* light = nullptr;
    vornShader* cutaway = nullptr;
    vornShader* cutaway2 = nullptr;
    vornMaterial* floor = nullptr;

    EditScene() {
        vornRender* render = o.start_with_bsdf();
        if (!render) return;
        scene = o.session->scene_get();
        vorn_register_shader(scene, "edit_test", edit_installer());
        vornScene_api& api = *render->scene_api();
        inner = begin_end(api, "edit_test");
        api.shader_begin(0, "edit_test");
        const float w[3] = {1, 2, 3};
        const vornPacked_array weights{w, 3};
        api.parameter("weights", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &weights);
        api.parameter("texture", VORN_TYPE_SHADER_REF, &inner);
        outer = api.shader_current();
        api.shader_end();
        const int plastic = api.shader_new("vorn_plastic");
        api.shader_end();
        api.material_begin("floor_mat", false);
        api.material_shader_id(1, plastic);
        api.material_end();
        light = begin_end(api, "vorn_point_light");
        cutaway = begin_end(api, "vorn_cutaway");
        cutaway2 = begin_end(api, "vorn_cutaway");
        api.end_scene();
        floor = vorn_material_find(scene, "floor_mat");
    }
    static vornShader* begin_end(vornScene_api& api, const char* type) {
        if (!api.shader_begin(0, type)) return nullptr;
        vornShader* s = api.shader_current();
        api.shader_end();
        return s;
    }
    bool ready() const { return outer && inner && light && cutaway && cutaway2 && floor && floor->surface(); }
    std::unique_ptr<vornParameter_edit> edit(vornShader* s, vornMaterial* m = nullptr) {
        return std::unique_ptr<vornParameter_edit>(parameter_edit_for_shader(o.s().state(), m, s));
    }
};

const vornParameter_entry* entry(const vornParameter_edit& e, const char* name) {
    for (uint32_t i = 0; i < e.count; ++i)
        if (std::strcmp(e.entries[i].name, name) == 0) return &e.entries[i];
    return nullptr;
}

TEST(ParameterEdit, EntriesSkipCacheParametersAndCutLongNames) {
    EditScene s;
    ASSERT_TRUE(s.ready());
    auto e = s.edit(s.outer);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, vornParameter_edit::KIND_SHADER);
    EXPECT_EQ(entry(*e, "cached"), nullptr);
    EXPECT_NE(entry(*e, "abcdefghijklmnopqrstuvwxyz0123"), nullptr);
    EXPECT_EQ(e->count, 6u);
    EXPECT_TRUE(e->flags & vornParameter_edit::FLAG_COLOR);
    const vornParameter_entry* tex = entry(*e, "texture");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->hints, 0x1u);
    ASSERT_TRUE(tex->subshader_edit);
    EXPECT_EQ(tex->subshader_edit->target, s.inner);
    const vornParameter_entry* w = entry(*e, "weights");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->array_count(), 3);
    EXPECT_NE(w->array_data(), as_edit_shader(s.outer)->weights.data);  // the edit's own copy
}

TEST(ParameterEdit, LightShadersClearTheNotLightFlag) {
    EditScene s;
    ASSERT_TRUE(s.ready());
    EXPECT_FALSE(s.edit(s.light)->flags & vornParameter_edit::FLAG_NOT_LIGHT);
    EXPECT_TRUE(s.edit(s.floor->surface())->flags & vornParameter_edit::FLAG_NOT_LIGHT);
}

TEST(ParameterEdit, PrintStartsWithMaterialAndShader) {
    EditScene s;
    ASSERT_TRUE(s.ready());
    auto e = s.edit(s.floor->surface(), s.floor);
    InfoLines info;
    e->print(2);
    const auto lines = s.messages.messages();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - e->count - 2].second, "Material = floor_mat\n");
    EXPECT_EQ(lines[lines.size() - e->count - 1].second, "  Shader = vorn_plastic\n");
}

TEST(ParameterEdit, DeepCloneOwnsSeparateCopies) {
    EditScene s;
    ASSERT_TRUE(s.ready());
    auto source = s.edit(s.outer);
    std::unique_ptr<vornParameter_edit> copy(source->clone(true));
    const vornParameter_entry* a = entry(*source, "texture");
    const vornParameter_entry* b = entry(*copy, "texture");
    ASSERT_TRUE(a && b && a->subshader_edit && b->subshader_edit);
    EXPECT_NE(a->subshader_edit.get(), b->subshader_edit.get());
    EXPECT_NE(entry(*source, "weights")->array_data(), entry(*copy, "weights")->array_data());
    EXPECT_NE(entry(*source, "frame")->array_data(), entry(*copy, "frame")->array_data());
    // A shallow clone and a copy share the sub-edit; every holder may go in any order.
    std::unique_ptr<vornParameter_edit> shallow(source->clone(false));
    vornParameter_edit assigned;
    assigned = *source;
    EXPECT_EQ(entry(*shallow, "texture")->subshader_edit.get(), a->subshader_edit.get());
    source.reset();
    copy.reset();
    EXPECT_EQ(entry(*shallow, "texture")->subshader_edit->target, s.inner);
    EXPECT_EQ(entry(assigned, "texture")->subshader_edit->target, s.inner);
}

TEST(ParameterEdit, WriteBackReallocatesAChangedArrayAndSkipsHidden) {
    EditScene s;
    ASSERT_TRUE(s.ready());
    auto e = s.edit(s.outer);
    auto* w = const_cast<vornParameter_entry*>(entry(*e, "weights"));
    auto* h = const_cast<vornParameter_entry*>(entry(*e, "hidden"));
    ASSERT_TRUE(w && h);
    auto five = std::shared_ptr<float>(new float[5]{5, 6, 7, 8, 9}, std::default_delete<float[]>());
    w->storage = five;
    w->set_array(five.get(), 5);
    const float changed = 4.0f;
    std::memcpy(h->value, &changed, sizeof changed);
    e->flags |= vornParameter_edit::FLAG_SKIP_HIDDEN;
    e->set_parameters(nullptr);
    EditShader* block = as_edit_shader(s.outer);
    ASSERT_EQ(block->weights.count, 5);
    ASSERT_NE(block->weights.data, five.get());  // the core holds its own copy
    EXPECT_EQ(static_cast<float*>(block->weights.data)[4], 9.0f);
    EXPECT_EQ(block->hidden, 0.0f);
    e->flags &= ~vornParameter_edit::FLAG_SKIP_HIDDEN;
    e->set_parameters(nullptr);
    EXPECT_EQ(block->hidden, 4.0f);
}

TEST(ParameterEdit, WriteBackRefusesAnEntryThatNoLongerFits) {
    EditScene s;
    ASSERT_TRUE(s.ready());
    auto e = s.edit(s.outer);
    auto* d = const_cast<vornParameter_entry*>(entry(*e, "diffuse"));
    d->offset = 1u << 20;  // far outside the shader
    e->set_parameters(nullptr);
    EXPECT_EQ(s.messages.count("Parameter \"diffuse\" does not match its shader any more (not written)\n"),
              1);
}

TEST(ParameterEdit, CutAwayReplacingAPlainSurfaceChangesTheMaterial) {
    EditScene s;
    ASSERT_TRUE(s.ready());
    auto e = s.edit(s.cutaway, s.floor);
    bool changed = false;
    apply_material_edit(s.o.s().state(), nullptr, e.get(), VORN_MATERIAL_SURFACE, changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(s.floor->flags & VORN_MATERIAL_CUTAWAY);
    EXPECT_EQ(s.floor->surface(), s.cutaway);
    auto again = s.edit(s.cutaway2, s.floor);
    changed = false;
    apply_material_edit(s.o.s().state(), nullptr, again.get(), VORN_MATERIAL_SURFACE, changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(s.floor->flags & VORN_MATERIAL_CUTAWAY);
}

TEST(ParameterEdit, NodeEditRequestsWriteBackOnTheRenderThreadSide) {
    EditScene s;
    ASSERT_TRUE(s.ready());
    vornParameter_edit* e = parameter_edit_for_shader(s.o.s().state(), nullptr, s.inner);
    auto* d = const_cast<vornParameter_entry*>(entry(*e, "diffuse"));
    const float red[3] = {1.0f, 0.0f, 0.0f};
    std::memcpy(d->value, red, sizeof red);
    s.o.session->node_edit_set(e);
    s.o.session->process_updates(false);
    EXPECT_EQ(as_edit_shader(s.inner)->diffuse.r, 1.0f);
    EXPECT_TRUE(s.o.s().state()->modified.load());
    s.o.session->node_edit_free(e);  // freed by the render thread side
    s.o.session->process_updates(false);
    vornParameter_edit* unsent = parameter_edit_for_shader(s.o.s().state(), nullptr, s.inner);
    s.o.session->node_edit_free(unsent);  // never run: released with the queue
}

}  // namespace
