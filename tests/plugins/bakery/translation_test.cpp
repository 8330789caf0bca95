// The material's bake node tree and its channels, from the materials of a real scene.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bake_scenes.h"
#include "evaluators.h"
#include "material_translator.h"
#include "vorn/installer.h"
#include "vorn/material.h"

namespace {

using namespace vorn::bake;
using Scene = bake_test::BakeSession;

// A displacement shader of the name the translation looks for, with its "displace" entry.
class Displace : public vornShader_class<vornColor> {
public:
    // Stays null when a shader is defined without setting the entry, which is the state the
    // "bumpy" object is built on.
    char* displace = nullptr;
};
constexpr vornParameter_info kDisplaceTable[] = {{VORN_TYPE_STRING, "displace", "", {}, 0, 0}, {}};
VORN_STATIC_ASSERT_PARAMETER(kDisplaceTable, 0, Displace, displace)

std::vector<std::string> channel_names(const BakeTarget& t) {
    // The names keep the order of channel_ids(), so comparing with a case's list checks order and
    // repeats too. A channel without a name becomes an empty string, because a std::string must
    // not be built from a null pointer.
    std::vector<std::string> names;
    for (const TextureId& id : t.channel_ids())
        names.emplace_back(t.channel_name(id) ? t.channel_name(id) : "");
    return names;
}

// Sums the writers of the evaluators that are MaterialEvaluators. An evaluator of another type
// adds nothing, which is why the flat case expects 0 although it has one evaluator.
size_t writer_count(const BakeTarget& t) {
    size_t n = 0;
    for (auto& e : t.evaluators())
        if (auto* m = dynamic_cast<const MaterialEvaluator*>(e.get())) n += m->writer_count();
    return n;
}

// Defines a plastic shader and a material using it. The parameters must come between shader_new
// and shader_end, and the id has to be kept because the material refers to the shader through it.
void plastic(vornScene_api& api, const char* name, vornColor transmission) {
    const int id = api.shader_new("vorn_plastic");
    const vornColor d(0.4f);
    api.parameter("diffuse", VORN_TYPE_COLOR, &d);
    api.parameter("specular_transmission", VORN_TYPE_COLOR, &transmission);
    api.shader_end();
    api.material_begin(name, false);
    api.material_shader_id(1, id);
    api.material_end();
}

TEST(MaterialTranslation, NodeTreesAndChannelsOfTheMaterialKinds) {
    // Static, so it outlives the session, which is handed its address below.
    static const vornInstaller_shader<Displace> displace_installer(kDisplaceTable);
    // One expected translation. The flags go to the bake target, channels lists the names in
    // creation order, and a null bsdf marks the case whose root is a multi-material rather than a
    // single material.
    struct Case {
        const char* object;
        int flags;
        const char* root;
        const char* bsdf;
        std::vector<std::string> channels;
        size_t writers;
    } cases[] = {
        {"floor", 0, "material", "simple bsdf", {"diffuse"}, 1},
        {"floor", 0x1, "material", "flat", {"color"}, 0},
        {"lamp_square", 0, "material", "light", {"color"}, 1},
        {"glass", 0, "material", "simple bsdf", {"diffuse", "transmission"}, 1},
        {"glass", 0x400, "material", "simple bsdf", {"diffuse"}, 1},
        {"bumpy", 0, "material", "simple bsdf", {"diffuse"}, 1},
        {"bumpy_set", 0, "material", "simple bsdf", {"diffuse"}, 1},
        {"multi", 0, "multi material", nullptr, {"diffuse", "diffuse", "diffuse"}, 3},
    };
    Scene sc;
    ASSERT_TRUE(sc.s.loaded);
    // The shader has to be registered before shader_new asks for "vorn_displace" by name further
    // down.
    vorn_register_shader(sc.scene(), "vorn_displace", &displace_installer);
    auto& api = sc.api();
    sc.floor_scene();
    bake_test::emitter(api, "glow", 2.0f, false);
    bake_test::square(api, "lamp_square", "glow", 1.0, 0.0, 5.0);
    // The non-zero transmission gives "glass" its second channel. The same object is also baked
    // with flag 0x400, where the transmission channel must be missing and the single writer must
    // remain.
    plastic(api, "clear", vornColor(0.5f));
    bake_test::square(api, "glass", "clear", 1.0, 0.0, 10.0);
    // Two materials with a "vorn_displace" displacement: one whose entry is empty, one set.
    for (const char* text : {static_cast<const char*>(nullptr), "height"}) {
        const char* name = text ? "bumped_set" : "bumped";
        const int diffuse = api.shader_new("vorn_diffuse");
        api.shader_end();
        const int d = api.shader_new("vorn_displace");
        // Passes the address of the string pointer, as the entry holds a char*. For "bumped" the
        // call is skipped, so that material has a displacement shader but no text in it.
        if (text) api.parameter("displace", VORN_TYPE_STRING, &text);
        api.shader_end();
        api.material_begin(name, false);
        api.material_shader_id(1, diffuse);
        api.material_shader_id(VORN_MATERIAL_DISPLACEMENT, d);
        api.material_end();
        bake_test::square(api, text ? "bumpy_set" : "bumpy", name, 1.0, 0.0, text ? 20.0 : 15.0);
    }
    // A multi-material of three grey materials, the second in use.
    int ids[3];
    for (int i = 0; i < 3; ++i) {
        const std::string name = "part" + std::to_string(i);
        vorn_test::grey(api, name.c_str(), 0.2f + 0.1f * i);
    }
    bake_test::square(api, "multi", "part1", 1.0, 0.0, 25.0);
    ASSERT_TRUE(sc.start());
    for (int i = 0; i < 3; ++i)
        ids[i] = vorn_material_find(sc.scene(), ("part" + std::to_string(i)).c_str())->id;
    // part1 is entry 1 of ids, and the root node is expected to report that index as selected.
    vornMaterial* in_use = vorn_material_find(sc.scene(), "part1");
    vornObject* multi_object = vorn_object_find(sc.scene(), "multi");
    ASSERT_TRUE(in_use && multi_object);
    // The object's material becomes a multi-material whose own shaders are those of part1.
    vornMaterial* multi = vorn_material_clone(sc.scene(), in_use, "multi_mat");
    ASSERT_NE(multi, nullptr);
    vorn_material_sub_materials_set(sc.scene(), multi, ids, 3);
    multi->shaders[VORN_MATERIAL_SURFACE] = in_use->surface();
    multi_object->material = multi;

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.object << " flags " << c.flags);
        BakeTarget* t = sc.target(c.flags, 1, 0.01, 0.0f, c.object);
        ASSERT_NE(t, nullptr);
        // A prepared target answers 2 here; the test below shows 0 for a missing object or
        // material.
        EXPECT_EQ(t->prepare(), 2);
        ASSERT_NE(t->root_node(), nullptr);
        EXPECT_STREQ(t->root_node()->kind_name(), c.root);
        EXPECT_EQ(channel_names(*t), c.channels);
        EXPECT_EQ(writer_count(*t), c.writers);
        for (const TextureId& id : t->channel_ids()) {
            ChannelInfo info;
            ASSERT_TRUE(t->channel_info(id, info));
            EXPECT_EQ(info.components, 3);
        }
        if (c.bsdf) {
            auto* m = dynamic_cast<MaterialNode*>(t->root_node());
            ASSERT_NE(m, nullptr);
            ASSERT_NE(m->bsdf, nullptr);
            EXPECT_STREQ(m->bsdf->kind_name(), c.bsdf);
            // Both sides are truth values, so this also demands that the other objects have no
            // displacement node. "bumpy" is the telling one: its material has a displacement
            // shader, but the empty entry must not produce a node.
            EXPECT_EQ(m->displacement != nullptr, std::strcmp(c.object, "bumpy_set") == 0);
            if (auto* light = dynamic_cast<LightNode*>(m->bsdf)) {
                EXPECT_EQ(light->light_kind, 1);
            }
            if (auto* simple = dynamic_cast<SimpleBSDFNode*>(m->bsdf)) {
                // The node must refer to the very channel that the target finds by name, not to a
                // second one of the same kind.
                EXPECT_EQ(simple->diffuse, t->find_channel("diffuse"));
            }
        } else {
            // All three sub-materials get a node and a diffuse channel of their own, not just the
            // one in use, hence three equal names and three writers in the case.
            auto* mm = dynamic_cast<MultiMaterialNode*>(t->root_node());
            ASSERT_NE(mm, nullptr);
            ASSERT_EQ(mm->count, 3);
            for (int i = 0; i < 3; ++i) EXPECT_STREQ(mm->children[i]->kind_name(), "material");
            EXPECT_EQ(mm->selected, 1);
        }
        // Flat mode replaces the material evaluator by a single lit diffuse one, so no channel
        // writers are counted for it.
        if (c.flags & 0x1) {
            ASSERT_EQ(t->evaluators().size(), 1u);
            EXPECT_NE(dynamic_cast<const LitDiffuseEvaluator*>(t->evaluators()[0].get()), nullptr);
        }
    }
}

TEST(MaterialTranslation, WithoutObjectOrMaterialNothingIsPrepared) {
    Scene sc;
    ASSERT_TRUE(sc.s.loaded);
    sc.floor_scene();
    ASSERT_TRUE(sc.start());
    BakeTarget none(nullptr, nullptr, nullptr, sc.scene());
    EXPECT_EQ(none.prepare(), 0);
    EXPECT_EQ(sc.messages.count("[bake] No object for baking\n"), 1);
    vornObject* floor = sc.floor();
    // The material is taken off the object just for this check and put back at the end, so that
    // the session is torn down with the scene as it was set up.
    vornMaterial* kept = floor->material;
    floor->material = nullptr;
    BakeTarget bare(floor, nullptr, nullptr, sc.scene());
    EXPECT_EQ(bare.prepare(), 0);
    EXPECT_EQ(sc.messages.count("[bake] Object has no material to bake\n"), 1);
    floor->material = kept;
}

// Flat mode under the point light: (direct + indirect) x albedo / pi, with the module's direct
// value E / pi and nothing around to reflect light back.
TEST(MaterialTranslation, FlatColourUnderAPointLight) {
    Scene sc;
    ASSERT_TRUE(sc.s.loaded);
    sc.floor_scene();
    bake_test::point_light(sc.api(), {0, 0, 2}, 10.0f);
    ASSERT_TRUE(sc.start(4));
    BakeTarget* t = sc.target(0x1);
    // The order matters: prepare() creates the channels, allocate() gives them memory and bake()
    // fills it. The buffer is read after all three.
    ASSERT_EQ(t->prepare(), 2);
    ASSERT_TRUE(t->allocate());
    ASSERT_TRUE(sc.baker()->bake());
    ChannelInfo info;
    ASSERT_TRUE(t->channel_info(t->find_channel("color"), info));
    // Texels are stored row by row with their channels interleaved: row 49, column 74 is texel
    // 4974 at a width of 100. That index is scaled by the floats per texel, and the channel's
    // offset is added last.
    const float* texel = info.buffer + (49 * info.width + 74) * info.floats_per_texel + info.offset;
    // The expected number is what an albedo of 0.3 gives at a point offset by (0.49, 0.01) from
    // the foot of the light: d^2 = 0.2402 + 4 = 4.2402, E = 10 * 2 / 4.2402^1.5 = 2.2906, and
    // 2.2906 * 0.3 / pi^2 = 0.069626. The tolerance is relative, one part in ten thousand.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(texel[k], 0.069626, 0.069626 * 1e-4) << k;
}

}  // namespace
