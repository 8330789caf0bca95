// Channel writers and the conversions of baked lobes.

#include "writers.h"

#include <gtest/gtest.h>

#include <map>

#include "bake_scenes.h"
#include "texel_sampler.h"
#include "uv_mesh.h"

namespace {

using namespace vorn::bake;

// Builds a lobe with a black F0, full roughness and no flags unless told otherwise. In the tests
// below kind 0 feeds the diffuse sum, kind 1 carries a specular F0, kind 3 lowers the opacity and
// kind 4 counts as emission.
vornBSDF_lobe lobe(int kind, float weight, std::array<float, 3> color, std::array<float, 3> f0 = {0, 0, 0},
                   float roughness = 1.0f, int flags = 0) {
    vornBSDF_lobe l;
    l.kind = kind;
    l.weight = weight;
    l.flags = flags;
    for (int k = 0; k < 3; ++k) l.color[k] = color[k], l.f0[k] = f0[k];
    l.roughness = roughness;
    return l;
}

// Keeps the lobes and a baked record pointing at them. The pointers lead into store, so store must
// not grow after construction, and a copy of the struct would still point at the lobes of the
// original.
struct Lobes {
    std::vector<vornBSDF_lobe> store;
    vornBSDF_baked baked;
    explicit Lobes(std::vector<vornBSDF_lobe> l) : store(std::move(l)) {
        for (auto& x : store) baked.lobes[baked.count++] = &x;
    }
};

TEST(BakedLobes, ConversionsOfTypicalMaterials) {
    // Expected results of four conversions: color, metalness and roughness belong to
    // convertExportBrdf, and diffuse, opacity and alpha to sumSimpleBsdf, opacityOf and alphaOf.
    // With no lobes at all the roughness, opacity and alpha are 1; a single diffuse or metal lobe
    // brings alpha down to 0 but leaves the opacity at 1.
    struct Case {
        const char* name;
        std::vector<vornBSDF_lobe> lobes;
        std::array<float, 3> color;
        float metalness, roughness;
        float diffuse, opacity, alpha;
    } cases[] = {
        {"none", {}, {0, 0, 0}, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f},
        {"white diffuse", {lobe(0, 1, {1, 1, 1})}, {1, 1, 1}, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f},
        {"metal",
         {lobe(1, 1, {1, 1, 1}, {0.9f, 0.6f, 0.3f}, 0.2f)},
         {0.9f, 0.6f, 0.3f},
         1.0f,
         0.2f,
         0.0f,
         1.0f,
         0.0f},
    };
    for (const Case& c : cases) {
        Lobes l(c.lobes);
        const ExportBrdf e = convertExportBrdf(l.baked, {}, 1.0f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(e.color[k], c.color[k], 1e-6) << c.name;
        EXPECT_NEAR(e.metalness, c.metalness, 1e-6) << c.name;
        EXPECT_NEAR(e.roughness, c.roughness, 1e-6) << c.name;
        const SimpleBsdf s = sumSimpleBsdf(l.baked, {});
        EXPECT_NEAR(s.diffuse[0], c.diffuse, 1e-6) << c.name;
        EXPECT_NEAR(opacityOf(l.baked, {}), c.opacity, 1e-6) << c.name;
        EXPECT_NEAR(alphaOf(l.baked), c.alpha, 1e-6) << c.name;
        // Compared exactly, since nothing has been summed. This would also catch a NaN from
        // dividing by a total weight of zero.
        if (c.lobes.empty()) {
            EXPECT_EQ(s.specular[0], 0.0f);
            EXPECT_EQ(s.transmission[0], 0.0f);
            EXPECT_EQ(e.specular[0], 0.0f);
            EXPECT_EQ(e.transmission[0], 0.0f);
        }
    }
}

TEST(BakedLobes, IndexOfRefractionFromF0) {
    const float glass[3] = {0.04f, 0.04f, 0.04f}, none[3] = {0, 0, 0}, mirror[3] = {1, 1, 1};
    // With F0 = 0.04 the root is 0.2 and the index (1 + 0.2) / (1 - 0.2) = 1.5. The same formula
    // would give 1 for F0 = 0 and divide by zero for F0 = 1; both ends must give 1.5 instead.
    EXPECT_NEAR(indexOfRefraction(glass), 1.5f, 1e-6);
    EXPECT_EQ(indexOfRefraction(none), 1.5f);
    EXPECT_EQ(indexOfRefraction(mirror), 1.5f);
    Lobes l({lobe(1, 1, {1, 1, 1}, {0.04f, 0.04f, 0.04f}, 0.25f)});
    // The writer is never bound to a registry: update() alone has to fill its ior and roughness
    // fields.
    DielectricWriter w(TextureId{-1}, TextureId{-1});
    vornRay ray;
    w.update(ray, l.baked);
    EXPECT_NEAR(w.ior, 1.5f, 1e-6);
    // The writer reports the square root of the lobe's roughness: sqrt(0.25) = 0.5.
    EXPECT_NEAR(w.roughness, 0.5f, 1e-6);
}

TEST(BakedLobes, EmissionOpacityAndLayerSelection) {
    Lobes l({lobe(4, 1, {2, 2, 2}), lobe(4, 3, {6, 6, 6}), lobe(3, 0.25f, {0, 0, 0}),
             lobe(0, 0.5f, {1, 0, 0}, {0, 0, 0}, 1.0f, VORN_LOBE_LABEL)});
    float e[3];
    averageEmission(l.baked, e);
    // The average is weighted: (1 * 2 + 3 * 6) / (1 + 3) = 5. The ambient value below is the plain
    // weighted sum of the same two lobes, 2 + 18 = 20.
    EXPECT_NEAR(e[0], 5.0f, 1e-6);
    // The lobe of kind 3 has weight 0.25, which is taken from 1. Its black colour plays no part.
    EXPECT_NEAR(opacityOf(l.baked, {}), 0.75f, 1e-6);
    EXPECT_NEAR(sumSimpleBsdf(l.baked, {}).diffuse[0], 0.5f, 1e-6);
    EXPECT_NEAR(sumSimpleBsdf(l.baked, {}).ambient[0], 20.0f, 1e-5);
    EXPECT_EQ(sumSimpleBsdf(l.baked, {2, 0}).diffuse[0], 0.0f);  // the label's lobe is left out
    EXPECT_NEAR(sumSimpleBsdf(l.baked, {1, 0}).diffuse[0], 0.5f,
                1e-6);  // base weight 3 leaves f = 0: no scaling
}

// A minimal channel registry that packs channels one after another in a texel, in the order of
// their creation. An unknown id gets offset -1.
struct Registry : ChannelRegistry {
    std::map<int32_t, int32_t> offsets;
    int32_t floats = 0;
    TextureId create_channel(int components, const char*) override {
        const TextureId id = TextureId::create();
        // The offset is the float count before the channel is added, so this must come before the
        // increment.
        offsets[id.value] = floats;
        floats += components;
        return id;
    }
    int32_t channel_offset(TextureId id) override {
        auto it = offsets.find(id.value);
        return it == offsets.end() ? -1 : it->second;
    }
    int32_t floats_per_texel() const override { return floats; }
};

// Through the core: "vorn_diffuse" 0.3 on the 2 m square, a texel ray inside and one in the margin.
TEST(ChannelWriters, SimpleBsdfAndNormalOfTheCoresDiffuseSquare) {
    vorn_test::Session s{"vornbsdf.so"};
    ASSERT_TRUE(s.loaded);
    vorn_test::grey(s.api(), "grey", 0.3f);
    bake_test::square(s.api(), "floor", "grey");
    bake_test::camera_above(s.api());
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornObject* floor = vorn_object_find(s.scene(), "floor");
    UvMesh uv(floor);
    TexelSampler sampler(&uv, floor, 100, 100, {1.2f, 1.2f, -0.1f, -0.1f}, 1.5f);
    ASSERT_TRUE(sampler.build(s.scene()));

    Registry r;
    const TextureId normal_id = r.create_channel(3, "normal");
    // After the normal's 3 floats at offset 0 the six channels start at 3, 6, 9, 12, 13 and 16,
    // which makes 19 floats per texel. The fourth channel has a single component.
    TextureId simple[6];
    const int sizes[6] = {3, 3, 3, 1, 3, 3};
    for (int i = 0; i < 6; ++i) simple[i] = r.create_channel(sizes[i], "simple");
    NormalWriter normal(normal_id, {}, false);
    SimpleBsdfWriter bsdf(simple, {});
    // Binding comes after all channels exist and before the first write, as the writers get their
    // offsets from the registry.
    normal.bind(r);
    bsdf.bind(r);

    vornRay* ray = vorn_get_primary_ray(s.scene(), 0, 0);
    // Column 50 lies inside the square and column 7 in the margin around it. Both must give the
    // same values, so a margin texel is shaded like the surface next to it.
    for (bool margin : {false, true}) {
        bake_test::Record rec(*ray, r.floats);
        ASSERT_TRUE(sampler.setup_ray(*ray, margin ? 7 : 50, 50, 1));
        // The mark is taken before baking and released after both writers are done, because baked
        // refers to its lobes by pointer.
        const size_t mark = ray->scratch_level();
        vornBSDF_baked baked;
        ASSERT_EQ(vorn_bake_shader(*ray, nullptr, baked), 1);
        normal.write(*ray, baked);
        bsdf.write(*ray, baked);
        ray->release_scratch_to(mark);
        // The normal (0, 0, 1) is stored as 0.5 * n + 0.5, giving (0.5, 0.5, 1).
        EXPECT_NEAR(rec.values[0], 0.5f, 1e-6) << margin;
        EXPECT_NEAR(rec.values[1], 0.5f, 1e-6) << margin;
        EXPECT_NEAR(rec.values[2], 1.0f, 1e-6) << margin;
        // Floats 3 to 5 are the first of the six channels, the diffuse colour.
        for (int k = 3; k < 6; ++k) EXPECT_NEAR(rec.values[k], 0.3f, 1e-6) << margin;
    }
    vorn_release_primary_ray(s.scene(), ray);
}

TEST(ChannelWriters, TiltedLobeNormalsMapIntoTangentSpace) {
    vornRay ray;
    ray.normal = {0, 0, 1};
    Lobes l({lobe(0, 1, {1, 1, 1})});
    // A unit vector leaning towards x. Mapped by 0.5 * n + 0.5 it becomes (0.8, 0.5, 0.9).
    l.store[0].normal[0] = 0.6f, l.store[0].normal[1] = 0.0f, l.store[0].normal[2] = 0.8f;
    float n[3];
    tangentNormal(l.baked, ray, {}, true, n);  // without thread data dpdu = x, dpdv = y
    EXPECT_NEAR(n[0], 0.8f, 1e-6);
    EXPECT_NEAR(n[1], 0.5f, 1e-6);
    EXPECT_NEAR(n[2], 0.9f, 1e-6);
}

}  // namespace

namespace {

TEST(BakeNodes, WritersFillTheConstantsOfTheirNodesAndTreesPrintWhole) {
    Lobes l({lobe(0, 1, {0.2f, 0.4f, 0.6f}), lobe(4, 1, {3, 3, 3})});
    vornRay ray;
    SimpleBSDFNode simple_node;
    TextureId none[6];
    SimpleBsdfWriter simple(none, {});
    // With a node attached, update() also stores its results as the node's constant values.
    // Neither binding nor a texel record is needed for that.
    simple.node = &simple_node;
    simple.update(ray, l.baked);
    EXPECT_EQ(simple_node.diffuse_value[1], 0.4f);
    EXPECT_EQ(simple_node.ambient_value[0], 3.0f);
    LightNode light_node;
    LightWriter light(TextureId{-1});
    light.node = &light_node;
    light.update(ray, l.baked);
    EXPECT_EQ(light_node.color_value[2], 3.0f);

    vorn_test::MessageCapture messages;
    auto* multi = new MultiMaterialNode("walls");
    for (const char* name : {"a", "b", "c"}) {
        auto* m = new MaterialNode(name);
        m->bsdf = new SimpleBSDFNode();
        multi->append(m);
    }
    multi->selected = 1;
    // Prints the whole tree, indented by two spaces a level: all three children appear with their
    // bsdf, not just the selected one.
    multi->print(0);
    EXPECT_EQ(multi->count, 3);
    EXPECT_EQ(messages.count("multi material \"walls\" selected 1\n"), 1);
    EXPECT_EQ(messages.count("  material \"b\" flags 0\n"), 1);
    EXPECT_EQ(messages.count_containing("simple bsdf"), 3);
    delete multi;  // children and their nodes go with it
}

}  // namespace
