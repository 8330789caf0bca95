// The fuzz's fibres against a recording curve geometry: the note, parameter checks,
// repeatability, roots on or above the surface, the growth side, the density cap and its
// warning, density textures, a stop request, and the node's GPU block and shading set-up.

#include "geometry/fuzz.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "geometry/fibre_lobes.h"
#include "recording_progress.h"
#include "utilities/texture_preview.h"
#include "vorn/bsdf.h"
#include "vorn/geometry_shader.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using vorn::tex::FuzzNode;

// The quad [0, 1]^2 of z = 0 as two triangles, normals +z, with or without UVs.
struct Quad {
    vornVectorf vertices[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    vornObject object;
    vornMaterial material;
    explicit Quad(bool uv) {
        object.id = 5;
        object.name = "quad";
        object.geometry = VORN_GEOMETRY_TRIANGLES;
        object.vertices = vertices, object.vertex_count = 4;
        object.indices = indices, object.index_count = 6;
        if (uv) object.uvs = uvs, object.uv_count = 4;
        material.name = "fur";
        material.id = 2;
        object.material = &material;
    }
};

// Records the curves handed over: arrays by name (raw bytes), the scalars and the shader.
struct CurvesRecorder : vornGeometry_shader_api {
    vorn_test::Session session;
    Quad quad;
    vornRay objectRay;
    std::string type;
    std::map<std::string, std::vector<unsigned char>> arrays;
    std::map<std::string, double> scalars;
    std::string current;
    int32_t currentType = 0;
    vornShader* shaderSet = nullptr;
    bool kept = false;
    bool ended = false;

    explicit CurvesRecorder(bool uv = true) : quad(uv) {
        objectRay.scene = session.scene();
        objectRay.hit_object = &quad.object;
        objectRay.hit_material = &quad.material;
    }
    vornScene* scene() override { return session.scene(); }
    vornObject* source_object() override { return &quad.object; }
    vornShader* shader() override { return reinterpret_cast<vornShader*>(0x10); }
    vornRay* ray() override { return &objectRay; }
    bool intersectable() override { return true; }
    int count_crossings(const vornVector&, const vornVector&, float, float) override { return -1; }
    bool begin_geometry(const char* t) override {
        type = t;
        return true;
    }
    bool begin_array(const char* name, int32_t t) override {
        current = name;
        currentType = t;
        arrays[current];
        return true;
    }
    bool add_value(const void* v) override {
        const int size = currentType == VORN_TYPE_COLOR ? 12 : 4;
        const auto* b = static_cast<const unsigned char*>(v);
        arrays[current].insert(arrays[current].end(), b, b + size);
        return true;
    }
    bool end_array() override { return true; }
    bool set_parameter_int(const char* name, int32_t v) override {
        scalars[name] = v;
        return true;
    }
    bool set_parameter_float(const char* name, float v) override {
        scalars[name] = v;
        return true;
    }
    bool end_geometry() override { return ended = true; }
    void set_shader(vornShader* s) override { shaderSet = s; }
    void keep_base_geometry(bool k) override { kept = k; }
    bool add_mesh(vornTrimesh&) override { return false; }

    std::vector<float> floats(const char* name) {
        const auto& a = arrays[name];
        std::vector<float> v(a.size() / 4);
        if (!v.empty()) std::memcpy(v.data(), a.data(), a.size());
        return v;
    }
    std::vector<int32_t> counts() {
        const auto& a = arrays["nvertices"];
        std::vector<int32_t> v(a.size() / 4);
        if (!v.empty()) std::memcpy(v.data(), a.data(), a.size());
        return v;
    }
};

FuzzNode small() {
    FuzzNode n;
    n.density = 30.0f;  // 900 per square metre: about 450 per triangle
    n.length = 0.02f;
    return n;
}

TEST(Fuzz, NoDensityNoCurves) {
    CurvesRecorder api;
    FuzzNode node = small();
    node.density = 0.0f;
    vorn_test::MessageCapture messages;
    vorn_set_verbosity(VORN_MSG_VNOTE);
    EXPECT_EQ(node.generate_geometry(&api), 1);
    EXPECT_EQ(messages.count("Generated 0 curves with 0 vertices\n", VORN_MSG_VNOTE), 1);
    EXPECT_TRUE(api.type.empty());
}

TEST(Fuzz, InvalidParameters) {
    for (int which = 0; which < 3; ++which) {
        CurvesRecorder api;
        FuzzNode node = small();
        if (which == 0) node.length = 0.0f;
        if (which == 1) node.density = NAN;  // would never end the Poisson count
        if (which == 2) node.segments = -1.0f;
        vorn_test::RecordingProgress progress(api.scene());
        EXPECT_EQ(node.generate_geometry(&api), 0) << which;
        EXPECT_TRUE(api.type.empty());
        EXPECT_EQ(progress.begins, 1) << which;
        EXPECT_EQ(progress.ends, 1) << which;  // ended on the way out
    }
}

TEST(Fuzz, CurvesOfTheQuad) {
    CurvesRecorder api, again;
    FuzzNode node = small();
    ASSERT_EQ(node.generate_geometry(&api), 1);
    ASSERT_EQ(node.generate_geometry(&again), 1);
    EXPECT_EQ(api.type, "vorn_curves");
    EXPECT_TRUE(api.ended);
    EXPECT_TRUE(api.kept);
    EXPECT_EQ(api.shaderSet, api.shader());
    EXPECT_EQ(api.arrays["p"], again.arrays["p"]);
    EXPECT_EQ(api.arrays["nvertices"], again.arrays["nvertices"]);
    EXPECT_EQ(api.arrays["curve_uv"], again.arrays["curve_uv"]);
    const std::vector<int32_t> counts = api.counts();
    const std::vector<float> p = api.floats("p");
    EXPECT_NEAR(double(counts.size()), 900.0, 4 * 30.0);  // Poisson about 900
    int64_t total = 0;
    for (int32_t c : counts) {
        EXPECT_GE(c, 3);
        total += c;
    }
    EXPECT_EQ(size_t(total) * 3, p.size());
    EXPECT_EQ(api.floats("curve_uv").size(), 2 * counts.size());
    EXPECT_EQ(api.scalars["mode"], 0);
    EXPECT_NEAR(api.scalars["radius"], 0.001, 1e-9);
    // Ribbons: the roots lie one radius above the surface along the growth direction (+z).
    size_t at = 0;
    for (int32_t c : counts) {
        EXPECT_NEAR(p[3 * at + 2], 0.001f, 1e-6);
        EXPECT_GT(p[3 * (at + c - 1) + 2], 0.01f);  // straight fibres of 2 cm upwards
        at += size_t(c);
    }
}

TEST(Fuzz, CylindersStartOnTheSurfaceAndLengthSignFlipsTheSide) {
    const struct {
        float length;
        int flip;
        float side;
    } cases[] = {{0.02f, 0, 1.0f}, {-0.02f, 0, -1.0f}, {-0.02f, 1, 1.0f}, {0.02f, 1, -1.0f}};
    for (const auto& c : cases) {
        CurvesRecorder api(false);
        FuzzNode node = small();
        node.geometry_mode = 1;
        node.length = c.length;
        node.flip_normals = c.flip;
        ASSERT_EQ(node.generate_geometry(&api), 1);
        EXPECT_TRUE(api.arrays.find("curve_uv") == api.arrays.end());  // no UVs, no parameter
        const std::vector<int32_t> counts = api.counts();
        const std::vector<float> p = api.floats("p");
        size_t at = 0;
        for (int32_t n : counts) {
            EXPECT_EQ(p[3 * at + 2], 0.0f);
            EXPECT_NEAR(p[3 * (at + n - 1) + 2], 0.02f * c.side, 1e-5);
            at += size_t(n);
        }
    }
}

TEST(Fuzz, LengthSpread) {
    EXPECT_NEAR(vorn::tex::fuzzSigmaSquared(1.0f), 0.0961509, 1e-6);
    EXPECT_NEAR(std::sqrt(vorn::tex::fuzzSigmaSquared(1.0f)), 0.3100821, 1e-6);
}

TEST(Fuzz, DensityAboveTheMaximumWarns) {
    CurvesRecorder api;
    FuzzNode node = small();
    node.limit = 0.0001f;  // 100 segments
    vorn_test::MessageCapture messages;
    ASSERT_EQ(node.generate_geometry(&api), 1);
    EXPECT_EQ(messages.count_containing("User-specified density 900.000000 is larger than computed maximum"),
              1);
    EXPECT_LT(api.counts().size(), 60u);  // about 100 segments of 5 per fibre
    CurvesRecorder unlimited;
    FuzzNode free_ = small();
    free_.limit = 0.0f;  // no cap, yet the warning
    vorn_test::MessageCapture m2;
    ASSERT_EQ(free_.generate_geometry(&unlimited), 1);
    EXPECT_EQ(m2.count_containing("is larger than computed maximum"), 1);
    EXPECT_NEAR(double(unlimited.counts().size()), 900.0, 120.0);
}

struct Uniform : vornShader {
    float value;
    explicit Uniform(float v) : value(v) {}
    int evaluate(vornColor& out, vornRay&) override {
        out = vornColor{value, value, value};
        return 1;
    }
};

TEST(Fuzz, DensityTextures) {
    CurvesRecorder plain, one, zero;
    FuzzNode a = small(), b = small(), c = small();
    Uniform white(1.0f), black(0.0f);
    b.density_texture = &white;
    c.density_texture = &black;
    ASSERT_EQ(a.generate_geometry(&plain), 1);
    ASSERT_EQ(b.generate_geometry(&one), 1);
    ASSERT_EQ(c.generate_geometry(&zero), 1);
    EXPECT_EQ(plain.arrays["p"], one.arrays["p"]);  // a mean of exactly 1 draws nothing
    EXPECT_TRUE(zero.type.empty());                 // a mean of 0 removes every fibre
}

// A direction texture that leans every fibre by a fixed bump and records the triangles it saw.
struct Leaning : vornShader {
    std::vector<std::array<vornVectorf, 3>> corners;
    int bump(vornVectorf& out, vornRay& ray) override {
        corners.push_back({ray.triangle_corners[0], ray.triangle_corners[1], ray.triangle_corners[2]});
        out = vornVectorf{1, 0, 0};
        return 1;
    }
};

TEST(Fuzz, DirectionTextureSeesTheRootsTriangle) {
    CurvesRecorder api;
    FuzzNode node = small();
    Leaning lean;
    node.direction_texture = &lean;
    ASSERT_EQ(node.generate_geometry(&api), 1);
    ASSERT_FALSE(lean.corners.empty());
    const Quad& q = api.quad;
    for (const auto& c : lean.corners) {
        // One of the quad's two triangles, its corners in order.
        const bool first = c[1].x == q.vertices[1].x && c[1].y == q.vertices[1].y;
        const int32_t* t = q.indices + (first ? 0 : 3);
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(c[k].x, q.vertices[t[k]].x);
            ASSERT_EQ(c[k].y, q.vertices[t[k]].y);
        }
    }
    // Leaning by (1, 0, 0) over the normal: the fibres' tips lie towards +x of their roots.
    const std::vector<float> p = api.floats("p");
    const std::vector<int32_t> n = api.counts();
    ASSERT_FALSE(n.empty());
    EXPECT_GT(p[3 * (n[0] - 1)], p[0]);
}

TEST(Fuzz, StopRequestGivesNothing) {
    CurvesRecorder api;
    api.session.scene()->stop_request.store(1);
    FuzzNode node = small();
    EXPECT_EQ(node.generate_geometry(&api), 0);
    EXPECT_TRUE(api.type.empty());
    api.session.scene()->stop_request.store(0);
}

TEST(Fuzz, GpuBlockAndShading) {
    vorn_test::Session session;
    FuzzNode node;
    vornGPU_shader g;
    g.program = reinterpret_cast<const void*>(0x1);
    g.program_length = 9;
    ASSERT_EQ(node.gpu_program(&g, *session.scene()), 1);
    EXPECT_EQ(g.parameters, static_cast<void*>(&node.length));
    EXPECT_EQ(g.parameters_size, 112u);
    EXPECT_EQ(g.kind, VORN_GPU_BLOCK_INSTANCE_NO_PROGRAM);
    EXPECT_EQ(g.program, reinterpret_cast<const void*>(0x1));  // left as the caller set it
    EXPECT_EQ(g.program_length, 9u);
    vornRay ray;
    vornMaterial plain;
    ray.hit_material = &plain;
    vornBSDF bsdf(ray);
    EXPECT_EQ(node.bsdf(bsdf, ray), 0);  // no flag 0x4000: nothing
    vornColor c{1, 1, 1};
    node.evaluate(c, ray);
    EXPECT_EQ(c.r, 0.0f);
}

TEST(Fuzz, ShadingLobesAndSimplifiedShading) {
    vorn_test::Session session;
    vornMaterial fur;
    fur.flags |= VORN_MATERIAL_FLAG_4000;
    auto hit_ray = [&](vornRay& ray) {
        ray.scene = session.scene();
        ray.hit = true;
        ray.hit_material = &fur;
        ray.direction = {0, 0, -1};
        ray.geometric_normal = ray.normal = {0, 0, 1};
        ray.hit_point = {0, 0, 0};
        ray.set_curve_tangent({2, 0, 0});  // not of unit length
        ray.ior = 1.2f;
    };
    struct Case {
        vornColor specular, color;
        int lobes;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, 1},
        {{0, 0, 0}, {0.2f, 0.3f, 0.1f}, 1},
        {{0.5f, 0.5f, 0.5f}, {0.2f, 0.3f, 0.1f}, 2},
    };
    for (const Case& k : cases) {
        FuzzNode node;
        node.specular = k.specular;
        node.color = k.color;
        node.roughness = 0.0f;  // the width is raised to 1e-5
        node.ior = 1.5f;
        vornRay ray;
        hit_ray(ray);
        vornBSDF bsdf(ray);
        ASSERT_EQ(node.bsdf(bsdf, ray), k.lobes);
        ASSERT_EQ(bsdf.count(), k.lobes);
        for (int i = 0; i < bsdf.count(); ++i) {
            auto* lobe = dynamic_cast<vorn::tex::FibreLobe*>(bsdf.sampler(i));
            ASSERT_NE(lobe, nullptr);
            EXPECT_NEAR(lobe->T.x, 1.0, 1e-12);  // the unit curve tangent
            EXPECT_NEAR(lobe->V.dot(lobe->T), 0.0, 1e-12);
            EXPECT_NEAR(lobe->U.dot(lobe->T), 0.0, 1e-12);
            EXPECT_NEAR(lobe->U.dot(lobe->V), 0.0, 1e-12);
            EXPECT_NEAR(lobe->V.z, 1.0, 1e-12);  // across the fibre towards the viewer
            if (auto* r = dynamic_cast<vorn::tex::FibreReflectionSampler*>(lobe)) {
                EXPECT_FLOAT_EQ(r->betaR, 1e-5f);
                EXPECT_FLOAT_EQ(r->eta, 1.2f / 1.5f);  // the ray's medium over the fibre's
            }
            if (auto* t = dynamic_cast<vorn::tex::FibreTransmissionSampler*>(lobe)) {
                EXPECT_FLOAT_EQ(t->eta, 1.2f / 1.5f);
            }
        }
    }
    // Simplified shading: one value component with the fuzz's colour.
    session.scene()->options.simplified_shading = 1;
    FuzzNode node;
    node.color = {0.2f, 0.4f, 0.1f};
    vornRay ray;
    hit_ray(ray);
    vornBSDF bsdf(ray);
    ASSERT_EQ(node.bsdf(bsdf, ray), 1);
    ASSERT_NE(dynamic_cast<vorn::tex::PreviewSampler*>(bsdf.sampler(0)), nullptr);
    EXPECT_EQ(bsdf.sampler(0)->flags, VORN_BSDF_VALUE);
    EXPECT_EQ(bsdf.sampler(0)->color.g, 0.4f);
    session.scene()->options.simplified_shading = 0;
}

TEST(FuzzEntry, Installer) {
    vorn_test::Session s({"vorntextures2.so"});
    ASSERT_TRUE(s.loaded);
    const vornInstaller* in = vorn_find_shader_installer(s.scene(), "vorn_fuzz");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->return_type(), 1);
    EXPECT_EQ(in->flags(), 0xA00u);
    EXPECT_EQ(in->instance_size(), sizeof(FuzzNode));
    EXPECT_EQ(vorn_parameter_count(in->parameter_info()), 19);
}

}  // namespace
