// Family and medium records: composites, mapped textures, tiled maps, animated values, lights,
// volume textures, glass, scattering and translucent media and thin films.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "gpu_records_support.h"

namespace {

using namespace optix_test;

TEST(GpuFamilyRecords, CompositeFilesItsRecordBeforeItsSubMaterials) {
    Conversion c;
    const int32_t composite = c.programs.add("vorn_composite", 0);
    c.programs.add("gpu_test", 0);
    vornShader* subs[3] = {c.shader("gpu_test"), c.shader("gpu_test"), c.shader("gpu_test")};
    vornShader* s = c.shader("vorn_composite");
    std::vector<unsigned char> block(24, 0);
    vornShader** list = subs;
    put(block, 0, list);
    put<int32_t>(block, 8, 3);
    answers()[s].block = block;
    const uint32_t id = c.material("mix", s);
    c.table.load(c.scene());
    const std::vector<unsigned char> r = readBack(c.table.recordOf(id));
    ASSERT_EQ(r.size(), 52u);
    EXPECT_EQ(at<int32_t>(r, 0), composite);
    EXPECT_EQ(at<int32_t>(r, 24), 3);
    // The array is the material's first extra record; the sub-materials' records follow it.
    ASSERT_EQ(c.store.extraCount(id), 4u);
    const uint64_t array = c.store.pointer({0, id, 0, 0});
    EXPECT_EQ(at<uint64_t>(r, 16), array);
    const std::vector<unsigned char> pointers = readBack(array);
    ASSERT_EQ(pointers.size(), 24u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(at<uint64_t>(pointers, 8 * static_cast<size_t>(i)), c.store.pointer({0, id, i + 1, 0}))
            << i;

    // A negative count is no sub-material.
    Conversion d;
    d.programs.add("vorn_composite", 0);
    vornShader* t = d.shader("vorn_composite");
    put<int32_t>(block, 8, -5);
    answers()[t].block = block;
    const uint32_t tid = d.material("mix", t);
    d.table.load(d.scene());
    EXPECT_EQ(d.store.extraCount(tid), 1u);
    EXPECT_EQ(at<int32_t>(readBack(d.table.recordOf(tid)), 24), -5);
}

TEST(GpuFamilyRecords, ProjectedImageTextureUsesTheMatcapProgram) {
    struct Case {
        float contrast;
        float at48;
    } cases[] = {{-1.5f, 1.0f}, {0.5f, 1.5f}, {-1.0f, 1.0f}};
    for (const Case& k : cases) {
        Conversion c;
        c.programs.add("texture_rgb", 1);
        c.textures.files["a.png"] = 0xA1;
        c.textures.files["b.png"] = 0xB2;
        vornShader* s = c.shader("texture_rgb", [&](vornScene_api& api) {
            const int32_t project = 10;
            const char* a = "a.png";
            const char* b = "b.png";
            const float scale = 2.0f;
            api.parameter("project", VORN_TYPE_INT, &project);
            api.parameter("texture", VORN_TYPE_STRING, &a);
            api.parameter("texture2", VORN_TYPE_STRING, &b);
            api.parameter("contrast", VORN_TYPE_FLOAT, &k.contrast);
            api.parameter("color_scale", VORN_TYPE_FLOAT, &scale);
        });
        const uint32_t id = c.material("m", s);
        c.table.load(c.scene());
        const std::vector<unsigned char> r = readBack(c.table.recordOf(id));
        ASSERT_EQ(r.size(), 72u);
        EXPECT_EQ(at<int32_t>(r, 0), c.programs.of("matcap"));
        EXPECT_EQ(at<uint64_t>(r, 16), 0xA1u);
        EXPECT_EQ(at<uint64_t>(r, 24), 0xB2u);
        EXPECT_EQ(at<int32_t>(r, 32), 1);
        EXPECT_EQ(at<float>(r, 40), 2.0f);
        EXPECT_EQ(at<float>(r, 44), k.contrast);
        EXPECT_EQ(at<float>(r, 48), k.at48) << k.contrast;
        EXPECT_EQ(c.textures.loaded.at("a.png").users.count(id), 1u);
    }
}

TEST(GpuFamilyRecords, TiledMapWalksTheShortestList) {
    Conversion c;
    c.programs.add("vorn_tiled_texturemap", 1);
    c.textures.files["a.png"] = 0xA;
    c.textures.files["b.png"] = 0xB;
    vornShader* s = c.shader("vorn_tiled_texturemap", [&](vornScene_api& api) {
        const char* names[3] = {"a.png", "b.png", "c.png"};
        const float u[2] = {2, 3}, v[3] = {4, 5, 6};
        const vornPacked_array pn{names, 3}, pu{u, 2}, pv{v, 3};
        api.parameter("textures", VORN_TYPE_ARRAY | VORN_TYPE_STRING, &pn);
        api.parameter("tileu", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pu);
        api.parameter("tilev", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pv);
    });
    answers()[s].block.assign(64, 0);
    const uint32_t id = c.material("tiles", s);
    c.table.load(c.scene());
    const std::vector<unsigned char> r = readBack(c.table.recordOf(id));
    ASSERT_EQ(r.size(), 96u);
    EXPECT_EQ(at<uint64_t>(r, 56), 0xAu);
    EXPECT_EQ(at<float>(r, 64), 2.0f);
    EXPECT_EQ(at<float>(r, 68), 4.0f);
    EXPECT_EQ(at<uint64_t>(r, 72), 0xBu);
    EXPECT_EQ(at<float>(r, 80), 3.0f);
    EXPECT_EQ(at<float>(r, 84), 5.0f);
    EXPECT_EQ(at<uint64_t>(r, 88), 0u);  // the third name has no tile factors
}

TEST(GpuFamilyRecords, AnimatedValuesLightsAndVolumes) {
    Conversion c;
    for (const char* n : {"animation_float", "animation_color", "vorn_mesh_light", "vorn_volume"})
        c.programs.add(n, 1);
    const vornColor value(0.5f, 0.25f, 0.125f);
    vornShader* f = c.shader("animation_float",
                             [&](vornScene_api& api) { api.parameter("color", VORN_TYPE_COLOR, &value); });
    vornShader* col = c.shader("animation_color",
                               [&](vornScene_api& api) { api.parameter("color", VORN_TYPE_COLOR, &value); });
    const uint32_t fid = c.material("f", f), cid = c.material("c", col);
    const uint32_t light = c.material("light", c.shader("vorn_mesh_light"));
    const uint32_t volume = c.material("volume", c.shader("vorn_volume"));
    vorn_test::MessageCapture capture;
    c.table.load(c.scene());
    const std::vector<unsigned char> rf = readBack(c.table.recordOf(fid));
    ASSERT_EQ(rf.size(), 32u);
    EXPECT_EQ(at<float>(rf, 16), 0.5f);
    for (size_t i = 20; i < 32; ++i) EXPECT_EQ(rf[i], 0) << i;
    const std::vector<unsigned char> rc = readBack(c.table.recordOf(cid));
    EXPECT_EQ(at<float>(rc, 24), 0.125f);
    EXPECT_EQ(capture.count("Cannot get gpu parameters for the area light material?\n"), 1);
    EXPECT_EQ(c.table.recordOf(light), 0u);
    EXPECT_EQ(c.table.recordOf(volume), 0u);  // no "texture" name: no record
}

TEST(GpuFamilyRecords, MeshLightConvertsItsShader) {
    Conversion c;
    c.programs.add("vorn_mesh_light", 0);
    const int32_t other = c.programs.add("gpu_other", 1);
    vornShader* emission = c.shader("gpu_other");
    vornShader* s = c.shader("vorn_mesh_light");
    std::vector<unsigned char> block(56, 3);
    put(block, 32, emission);
    answers()[s].block = block;
    const uint32_t id = c.material("light", s);
    c.table.load(c.scene());
    const std::vector<unsigned char> r = readBack(c.table.recordOf(id));
    ASSERT_EQ(r.size(), 68u);
    EXPECT_EQ(r[16], 3);
    EXPECT_EQ(at<int32_t>(readBack(at<uint64_t>(r, 48)), 0), other);
    EXPECT_EQ(at<int32_t>(r, 64), 0);
}

TEST(GpuFamilyRecords, CutawayMarksItsObjectsWithinItsCount) {
    for (int32_t count : {2, -3}) {
        Conversion c;
        c.programs.add("vorn_cutaway", 0);
        const int32_t other = c.programs.add("gpu_other", 1);
        vornShader* inner = c.shader("gpu_other");
        vornShader* s = c.shader("vorn_cutaway");
        static const int32_t ids[2] = {41, 42};
        std::vector<unsigned char> block(48, 0);
        put(block, 8, inner);
        put(block, 32, &ids[0]);
        put(block, 40, count);
        answers()[s].block = block;
        const uint32_t id = c.material("cut", s);
        c.marks.ids = {7};
        c.table.load(c.scene());
        EXPECT_EQ(c.marks.clears, 1);
        EXPECT_EQ(c.marks.ids, count > 0 ? std::vector<int32_t>({41, 42}) : std::vector<int32_t>{}) << count;
        const std::vector<unsigned char> r = readBack(c.table.recordOf(id));
        ASSERT_EQ(r.size(), 68u);
        EXPECT_EQ(at<int32_t>(readBack(at<uint64_t>(r, 16 + 8)), 0), other);
    }
}

TEST(GpuFamilyRecords, LabelAndBumpSum) {
    Conversion c;
    const int32_t generic = c.programs.add("gpu_test", 0);
    const int32_t other = c.programs.add("gpu_other", 1);
    c.programs.add("vorn_bumpmap_add", 1);
    // A label without a program of its own hands over the shader that stands for it.
    vornShader* replacement = c.shader("gpu_test");
    answers()[replacement].block.assign(16, 0);
    vornShader* label = c.shader("vorn_label");
    answers()[label].data = replacement;
    const uint32_t lid = c.material("label", label);
    // The bump sum gets its two bumps' records at 0 and 8 of its block; a missing one is 0.
    vornShader* bump = c.shader("gpu_other");
    vornShader* sum = c.shader("vorn_bumpmap_add", [&](vornScene_api& api) {
        api.parameter("bump_1", VORN_TYPE_SHADER_REF, &bump);
    });
    answers()[sum].block.assign(32, 0xff);
    const uint32_t sid = c.material("bumps", sum);
    c.table.load(c.scene());
    const std::vector<unsigned char> rl = readBack(c.table.recordOf(lid));
    ASSERT_EQ(rl.size(), 32u);
    EXPECT_EQ(at<int32_t>(rl, 0), generic);
    EXPECT_EQ(at<int32_t>(rl, 12), 0);
    const std::vector<unsigned char> rs = readBack(c.table.recordOf(sid));
    EXPECT_EQ(at<int32_t>(readBack(at<uint64_t>(rs, 16)), 0), other);
    EXPECT_EQ(at<uint64_t>(rs, 24), 0u);
    EXPECT_EQ(rs[32], 0xff);
}

// The glass block: first colour at 0, parameters at 12 and 28, second colour at 16, 32 a value,
// the medium pointers at 56 and 64, the solid switch at 80.
std::vector<unsigned char> glassBlock(float second, float at28, int32_t solid) {
    std::vector<unsigned char> b(96, 0);
    for (size_t k = 0; k < 3; ++k) put(b, 4 * k, 0.5f), put(b, 16 + 4 * k, second);
    put(b, 12, 1.5f);
    put(b, 28, at28);
    put(b, 32, 7.0f);
    put(b, 80, solid);
    return b;
}

TEST(GpuMediumRecords, GlassGetsOneOrTwoMedia) {
    struct Case {
        float second, at28;
        int32_t solid;
        bool two;
        const char* name;
    } cases[] = {{1.0f, 1.0f, 0, false, "glass_medium"},
                 {0.5f, 1.0f, 0, true, "glass_medium"},
                 {1.0f, 1.2f, 3, true, "glass_solid_medium"}};
    for (const Case& k : cases) {
        Conversion c;
        const int32_t glass = c.programs.add("gpu_test", 0);
        vornShader* s = c.shader("gpu_test");
        answers()[s] = blockAnswer(glassBlock(k.second, k.at28, k.solid), VORN_GPU_PARAMETERS_GLASS);
        c.material("other", c.shader("gpu_test"));
        const uint32_t id = c.material("glass", s);
        c.table.load(c.scene());
        const std::vector<unsigned char> r = readBack(c.table.recordOf(id));
        ASSERT_EQ(r.size(), 16u + 96u);
        EXPECT_EQ(at<int32_t>(r, 0), glass);
        const uint64_t first = at<uint64_t>(r, 16 + 56), second = at<uint64_t>(r, 16 + 64);
        EXPECT_EQ(c.table.mediumOf(id), first);
        EXPECT_EQ(c.table.entries()[1].medium_name, k.name);
        EXPECT_EQ(second != 0, k.two) << k.second;
        const std::vector<unsigned char> m = readBack(first);
        ASSERT_EQ(m.size(), 36u);
        EXPECT_EQ(at<float>(m, 0), 1.5f);
        EXPECT_EQ(at<int32_t>(m, 4), 4);
        EXPECT_EQ(at<uint32_t>(m, 8), id);
        EXPECT_EQ(at<int32_t>(m, 12), c.programs.of(k.name));
        EXPECT_EQ(at<float>(m, 16), 0.5f);
        EXPECT_EQ(at<float>(m, 28), 7.0f);
        EXPECT_EQ(at<int32_t>(m, 32), 1);
        if (k.two) {
            const std::vector<unsigned char> m2 = readBack(second);
            EXPECT_EQ(at<float>(m2, 0), k.at28);
            EXPECT_EQ(at<float>(m2, 16), k.second);
        }
    }
}

TEST(GpuMediumRecords, TranslucentCoefficients) {
    const float colour[3] = {0, 0, 0}, radius[3] = {0, 0, 0};
    float e[3], t[3];
    vornGPU_materials::translucentCoefficients(colour, radius, 1.0f, e, t);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(e[k], 450.333f, 450.333f * 1e-4f) << k;
        EXPECT_NEAR(t[k], 23.0120f, 23.0120f * 1e-4f) << k;
    }
    // A closed form: with A = 0.5 (a = exp(2.61188/4 - 5.009406/2 - 4.31805/8)), d = 1, s = 2.
    const float half[3] = {0.5f, 0.5f, 0.5f}, one[3] = {1, 1, 1};
    vornGPU_materials::translucentCoefficients(half, one, 2.0f, e, t);
    const double a = std::exp(2.61188 * 0.25 - 5.009406 * 0.5 - 4.31805 * 0.125);
    const double T = 1.0 / ((3.5 * 0.09 + 1.9 - 0.5) * 2 * 0.01 + 1e-5);
    const double b = (std::sqrt(3 * a) * (0.05 + 1e-5) + 1e-10) * T;
    EXPECT_NEAR(t[0], (1 - a) * T / b, 1e-4 * (1 - a) * T / b);
    EXPECT_NEAR(e[0], a * T / b, 1e-4 * a * T / b);
}

TEST(GpuMediumRecords, ScatteringWithoutDensityIsHomogeneous) {
    Conversion c;
    c.programs.add("gpu_test", 0);
    vornShader* s = c.shader("gpu_test");
    std::vector<unsigned char> block(80, 0);
    for (size_t k = 0; k < 6; ++k) put(block, 56 + 4 * k, 1.0f + k);
    put(block, 40, 0.25f);
    put(block, 44, 0.75f);
    answers()[s] = blockAnswer(block, VORN_GPU_PARAMETERS_SCATTERING);
    const uint32_t id = c.material("fog", s);
    c.table.load(c.scene());
    EXPECT_EQ(c.table.entries()[0].medium_name, "homogeneous_medium");
    const std::vector<unsigned char> m = readBack(c.table.mediumOf(id));
    ASSERT_EQ(m.size(), 48u);
    EXPECT_EQ(at<float>(m, 0), 1.0f);
    EXPECT_EQ(at<int32_t>(m, 12), c.programs.of("homogeneous_medium"));
    EXPECT_EQ(at<float>(m, 16), 1.0f);
    EXPECT_EQ(at<float>(m, 36), 6.0f);
    EXPECT_EQ(at<float>(m, 40), 0.75f);
    EXPECT_EQ(at<float>(m, 44), 0.25f);
    EXPECT_EQ(at<uint64_t>(readBack(c.table.recordOf(id)), 16 + 48), c.table.mediumOf(id));
}

TEST(GpuMediumRecords, ThinFilmAndItsGlassMedium) {
    Conversion c;
    const int32_t film = c.programs.add("vorn_multilayer_thinfilm", 0);
    vornShader* s = c.shader("vorn_multilayer_thinfilm", [](vornScene_api& api) {
        const vornColor colour(2.0f, 0.5f, 0.0f);
        api.parameter("color", VORN_TYPE_COLOR, &colour);
    });
    std::vector<unsigned char> block(40, 9);
    answers()[s].block = block;
    const uint32_t id = c.material("film", s);
    c.table.load(c.scene());
    const std::vector<unsigned char> r = readBack(c.table.recordOf(id));
    ASSERT_EQ(r.size(), 46288u);
    EXPECT_EQ(at<int32_t>(r, 0), film);
    const uint64_t medium = at<uint64_t>(r, 16);
    EXPECT_EQ(medium, c.table.mediumOf(id));
    EXPECT_EQ(std::memcmp(r.data() + 24, block.data(), block.size()), 0);
    const std::vector<unsigned char> m = readBack(medium);
    ASSERT_EQ(m.size(), 32u);
    EXPECT_EQ(at<int32_t>(m, 4), 4);
    EXPECT_EQ(at<float>(m, 16), 1.0f);
    EXPECT_EQ(at<float>(m, 20), 0.5f);
    EXPECT_EQ(at<float>(m, 24), 1e-5f);
    EXPECT_EQ(at<float>(m, 28), std::numeric_limits<float>::infinity());

    // Without the medium program the family gives nothing.
    Conversion d;
    d.programs.add("vorn_multilayer_thinfilm", 0);
    d.programs.index.erase("glass_medium");
    vornShader* t = d.shader("vorn_multilayer_thinfilm");
    answers()[t].block = block;
    const uint32_t tid = d.material("film", t);
    vorn_test::MessageCapture capture;
    d.table.load(d.scene());
    EXPECT_EQ(capture.count("Cannot create glass medium\n"), 1);
    EXPECT_EQ(d.table.recordOf(tid), 0u);
}

}  // namespace

namespace {

using namespace optix_test;

TEST(GpuMediumRecords, HomogeneousAndTranslucentMedia) {
    Conversion c;
    c.programs.add("gpu_test", 0);
    // Homogeneous: absorption colour at 0, scattering colour at 16, g at 28, 32 a value, the
    // record's parameter at 36 and the density at 44.
    std::vector<unsigned char> h(64, 0);
    put(h, 0, 0.5f), put(h, 4, 1.0f), put(h, 8, 0.0f);
    put(h, 16, 0.2f), put(h, 20, 0.4f), put(h, 24, 0.0f);
    put(h, 28, 0.5f), put(h, 32, 3.0f), put(h, 36, 1.33f), put(h, 44, 2.0f);
    vornShader* hs = c.shader("gpu_test");
    answers()[hs] = blockAnswer(h, VORN_GPU_PARAMETERS_HOMOGENEOUS);
    // Translucent: colour at 0, radius at 16, scale at 28, the parameter at 48.
    std::vector<unsigned char> t(96, 0);
    put(t, 28, 1.0f), put(t, 48, 1.4f);
    vornShader* ts = c.shader("gpu_test");
    answers()[ts] = blockAnswer(t, VORN_GPU_PARAMETERS_TRANSLUCENT);
    const uint32_t hid = c.material("milk", hs), tid = c.material("skin", ts);
    c.table.load(c.scene());

    const std::vector<unsigned char> m = readBack(c.table.mediumOf(hid));
    ASSERT_EQ(m.size(), 48u);
    EXPECT_EQ(c.table.entries()[0].medium_name, "homogeneous_medium");
    EXPECT_FLOAT_EQ(at<float>(m, 0), 1.33f);
    EXPECT_FLOAT_EQ(at<float>(m, 16), -std::log(0.5f) * 2.0f);
    EXPECT_FLOAT_EQ(at<float>(m, 20), 0.0f);
    EXPECT_FLOAT_EQ(at<float>(m, 24), -std::log(1e-5f) * 2.0f);
    const float s = 2.0f * 0.5f / 0.5f, mean = 0.2f;
    EXPECT_FLOAT_EQ(at<float>(m, 28), s * mean * mean / 0.2f);
    EXPECT_FLOAT_EQ(at<float>(m, 32), s * mean * mean / 0.4f);
    EXPECT_FLOAT_EQ(at<float>(m, 36), s * mean * mean / 0.01f);
    EXPECT_FLOAT_EQ(at<float>(m, 40), 3.0f);
    EXPECT_EQ(at<int32_t>(m, 44), 1);
    const std::vector<unsigned char> hr = readBack(c.table.recordOf(hid));
    EXPECT_EQ(at<uint64_t>(hr, 16 + 48), c.table.mediumOf(hid));
    EXPECT_EQ(at<int32_t>(hr, 16 + 56), 1);

    const std::vector<unsigned char> tm = readBack(c.table.mediumOf(tid));
    ASSERT_EQ(tm.size(), 48u);
    EXPECT_EQ(c.table.entries()[1].medium_name, "homogeneous_mc_medium");
    EXPECT_FLOAT_EQ(at<float>(tm, 0), 1.4f);
    EXPECT_NEAR(at<float>(tm, 16), 450.333f, 0.05f);
    EXPECT_NEAR(at<float>(tm, 28), 23.012f, 0.005f);
    const std::vector<unsigned char> tr = readBack(c.table.recordOf(tid));
    EXPECT_EQ(at<float>(tr, 16 + 56), at<float>(tm, 16));  // written back into the block
    EXPECT_EQ(at<uint64_t>(tr, 16 + 80), c.table.mediumOf(tid));
}

TEST(GpuFamilyRecords, TextureHandlesByName) {
    Conversion c;
    c.programs.add("texture_rgb", 1);
    c.textures.files = {{"a.png", 0xA}, {"b.png", 0xB}};
    const int32_t matcap = c.programs.of("matcap");
    vornShader* m = c.shader("matcap", [](vornScene_api& api) {
        const char* a = "a.png";
        const char* b = "b.png";
        api.parameter("matcap", VORN_TYPE_STRING, &a);
        api.parameter("texture", VORN_TYPE_STRING, &b);
    });
    answers()[m].block.assign(44, 5);
    // The mapped image texture (no projection): handle, parameters and default colour.
    vornShader* t = c.shader("texture_rgb", [](vornScene_api& api) {
        const char* a = "a.png";
        const float contrast = 0.25f;
        const vornColor colour(0.1f, 0.2f, 0.3f);
        api.parameter("texture", VORN_TYPE_STRING, &a);
        api.parameter("contrast", VORN_TYPE_FLOAT, &contrast);
        api.parameter("color", VORN_TYPE_COLOR, &colour);
    });
    const uint32_t mid = c.material("m", m), tid = c.material("t", t);
    c.table.load(c.scene());
    const std::vector<unsigned char> rm = readBack(c.table.recordOf(mid));
    ASSERT_EQ(rm.size(), 40u + 32u);
    EXPECT_EQ(at<int32_t>(rm, 0), matcap);
    EXPECT_EQ(at<uint64_t>(rm, 16), 0xAu);
    EXPECT_EQ(at<uint64_t>(rm, 24), 0xBu);
    EXPECT_EQ(rm[32], 5);
    const std::vector<unsigned char> rt = readBack(c.table.recordOf(tid));
    ASSERT_EQ(rt.size(), 272u);
    EXPECT_EQ(at<uint64_t>(rt, 16), 0xAu);
    EXPECT_EQ(at<float>(rt, 72), 1.0f);  // the identity mapping
    EXPECT_EQ(at<float>(rt, 212), 0.25f);
    EXPECT_EQ(at<int32_t>(rt, 220), 1);
    EXPECT_EQ(at<float>(rt, 236), 1.0f);
    EXPECT_EQ(at<int32_t>(rt, 248), 0);
    EXPECT_EQ(c.textures.loaded.at("a.png").users, (std::set<uint32_t>{mid, tid}));
}

}  // namespace
