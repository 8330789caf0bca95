// Flakes and bubbles against a recording geometry-shader interface over a closed cube whose probe
// rays count every crossing of its twelve triangles: the notes, the candidate count and its
// limit, repeatability, bad parameters, the density texture, an object that cannot be probed,
// and the meshes of squares and spheres.

#include "geometry/flakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "recording_progress.h"
#include "vorn/geometry_shader.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using vorn::tex::Flake;
using vorn::tex::FlakesNode;

// The cube [lo, hi]^3 as an object of twelve outward triangles.
struct Cube {
    vornVectorf vertices[8];
    int32_t indices[36];
    vornObject object;
    vornMaterial material;
    explicit Cube(float lo = -0.5f, float hi = 0.5f) {
        for (int i = 0; i < 8; ++i) vertices[i] = {i & 1 ? hi : lo, i & 2 ? hi : lo, i & 4 ? hi : lo};
        const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (int f = 0; f < 6; ++f) {
            const int32_t* q = faces[f];
            const int32_t t[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            std::memcpy(indices + 6 * f, t, sizeof t);
        }
        object.id = 7;
        object.name = "cube";
        object.geometry = VORN_GEOMETRY_TRIANGLES;
        object.vertices = vertices, object.vertex_count = 8;
        object.indices = indices, object.index_count = 36;
        material.name = "M";
        material.id = 3;
        object.material = &material;
    }
};

// Records what the shader hands over; probes count the crossings of the cube's triangles.
struct RecordingApi : vornGeometry_shader_api {
    vorn_test::Session session;
    Cube cube;
    vornRay probe_ray;
    bool accel = true;
    bool kept = true;
    bool meshGiven = false;
    vornShader* shaderSet = reinterpret_cast<vornShader*>(1);
    vornTrimesh mesh;
    int64_t probes = 0;

    RecordingApi() {
        probe_ray.scene = session.scene();
        probe_ray.hit_object = &cube.object;
        probe_ray.hit_material = &cube.material;
    }
    ~RecordingApi() override { mesh.free_all(); }

    vornScene* scene() override { return session.scene(); }
    vornObject* source_object() override { return &cube.object; }
    vornShader* shader() override { return nullptr; }
    vornRay* ray() override { return &probe_ray; }
    bool intersectable() override { return true; }
    int count_crossings(const vornVector& o, const vornVector& d, float tmin, float tmax) override {
        if (!accel) return -1;
        ++probes;
        int n = 0;
        for (int t = 0; t < 12; ++t) {
            const vornVectorf& a = cube.vertices[cube.indices[3 * t]];
            const vornVectorf& b = cube.vertices[cube.indices[3 * t + 1]];
            const vornVectorf& c = cube.vertices[cube.indices[3 * t + 2]];
            const vornVector e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
            const vornVector p{d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x};
            const double det = e1.x * p.x + e1.y * p.y + e1.z * p.z;
            if (std::fabs(det) < 1e-12) continue;
            const vornVector s{o.x - a.x, o.y - a.y, o.z - a.z};
            const double u = (s.x * p.x + s.y * p.y + s.z * p.z) / det;
            if (u < 0 || u > 1) continue;
            const vornVector q{s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x};
            const double v = (d.x * q.x + d.y * q.y + d.z * q.z) / det;
            if (v < 0 || u + v > 1) continue;
            const double dist = (e2.x * q.x + e2.y * q.y + e2.z * q.z) / det;
            if (dist >= tmin && dist <= tmax) ++n;
        }
        return n;
    }
    bool begin_geometry(const char*) override { return false; }
    bool begin_array(const char*, int32_t) override { return false; }
    bool add_value(const void*) override { return false; }
    bool end_array() override { return false; }
    bool set_parameter_int(const char*, int32_t) override { return false; }
    bool set_parameter_float(const char*, float) override { return false; }
    bool end_geometry() override { return false; }
    void set_shader(vornShader* s) override { shaderSet = s; }
    void keep_base_geometry(bool keep) override { kept = keep; }
    bool add_mesh(vornTrimesh& m) override {
        meshGiven = true;
        mesh = m;
        m = vornTrimesh();
        return true;
    }
};

FlakesNode flakesNode() {
    return FlakesNode(0, 0.005f, 0.0f, 50.0f, 1);
}

int run(FlakesNode& node, RecordingApi& api) {
    node.init(api.probe_ray);
    return node.generate_geometry(&api);
}

std::vector<std::string> notes(vorn_test::MessageCapture& m) {
    std::vector<std::string> out;
    for (const auto& [level, text] : m.messages())
        if (level == VORN_MSG_VNOTE) out.push_back(text);
    return out;
}

TEST(Flakes, CubeAtTheDefaultLimit) {
    RecordingApi api;
    FlakesNode node = flakesNode();
    vorn_test::MessageCapture messages;
    vorn_set_verbosity(VORN_MSG_VNOTE);
    vorn_test::RecordingProgress progress(api.scene());
    ASSERT_EQ(run(node, api), 1);
    EXPECT_EQ(progress.begins, 1);
    EXPECT_EQ(progress.ends, 1);
    const std::vector<std::string> n = notes(messages);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0], "Trying to generate 50000 flakes\n");  // 125,000 cut to 50,000
    const unsigned flakes = api.mesh.triangle_count / 2;
    EXPECT_EQ(n[1], std::to_string(flakes) + " flakes generated\n");
    EXPECT_EQ(n[2], "Flakes done\n");
    // Flakes within two sizes of a face are dropped: about 94 % stay.
    EXPECT_GT(flakes, 45000u);
    EXPECT_LT(flakes, 49500u);
    EXPECT_EQ(api.mesh.vertex_count, 4 * flakes);
    EXPECT_FALSE(api.kept);  // flakes_only
    EXPECT_EQ(api.shaderSet, nullptr);
    for (uint32_t i = 0; i < api.mesh.vertex_count; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_LT(std::fabs(api.mesh.vertices[3 * i + c]), 0.5f);
}

TEST(Flakes, SameSeedSameMesh) {
    RecordingApi a, b;
    FlakesNode na = flakesNode(), nb = flakesNode();
    na.density = nb.density = 20.0f;
    ASSERT_EQ(run(na, a), 1);
    ASSERT_EQ(run(nb, b), 1);
    ASSERT_EQ(a.mesh.vertex_count, b.mesh.vertex_count);
    ASSERT_GT(a.mesh.vertex_count, 0u);
    EXPECT_EQ(std::memcmp(a.mesh.vertices, b.mesh.vertices, 12 * size_t(a.mesh.vertex_count)), 0);
    EXPECT_EQ(std::memcmp(a.mesh.triangles, b.mesh.triangles, 12 * size_t(a.mesh.triangle_count)), 0);
    RecordingApi c;
    FlakesNode nc = flakesNode();
    nc.density = 20.0f;
    nc.seed = 2;
    ASSERT_EQ(run(nc, c), 1);
    EXPECT_NE(std::memcmp(a.mesh.vertices, c.mesh.vertices, 12), 0);
}

TEST(Flakes, Parameters) {
    for (float bad : {-1.0f, NAN}) {
        RecordingApi api;
        FlakesNode node = flakesNode();
        node.size = bad;
        vorn_test::MessageCapture messages;
        EXPECT_EQ(run(node, api), 0);
        EXPECT_EQ(messages.count("Invalid parameters for flakes.\n", VORN_MSG_CRITICAL), 1);
        EXPECT_FALSE(api.meshGiven);
    }
    for (int which = 0; which < 2; ++which) {
        RecordingApi api;
        FlakesNode node = flakesNode();
        (which ? node.density : node.flake_limit) = 0.0f;
        EXPECT_EQ(run(node, api), 1);
        EXPECT_TRUE(api.meshGiven);
        EXPECT_EQ(api.mesh.vertex_count, 0u);
        EXPECT_EQ(api.probes, 1);  // only the check that the object can be probed
    }
    FlakesNode node = flakesNode();
    node.seed = 0;
    vornRay ray;
    node.init(ray);
    EXPECT_EQ(node.seed, 1);
    EXPECT_EQ(vorn::tex::candidateLimit(500.0f), 100000000u);
    EXPECT_EQ(vorn::tex::candidateLimit(0.05f), 50000u);
    EXPECT_NEAR(vorn::tex::sizeSpread(1.0f), std::sqrt(std::log(std::sqrt(1.0 / 9 + 0.25) + 0.5)), 1e-6);
}

TEST(Flakes, ObjectThatCannotBeProbed) {
    RecordingApi api;
    api.accel = false;
    FlakesNode node = flakesNode();
    vorn_test::MessageCapture messages;
    EXPECT_EQ(run(node, api), 0);
    EXPECT_EQ(messages.count("Failed generating flakes on \"cube\" [7] with material \"M\" [3]\n",
                             VORN_MSG_CRITICAL),
              1);
    EXPECT_FALSE(api.meshGiven);
}

// A density texture of one colour that may answer the disabled query.
struct Uniform : vornShader {
    float value;
    bool disabled;
    Uniform(float v, bool off) : value(v), disabled(off) {}
    int evaluate(vornColor& out, vornRay&) override {
        out = vornColor{value, value, value};
        return 1;
    }
    bool info(vornRay*, int query, void* answer) override {
        if (query != VORN_QUERY_DISABLED || !disabled) return false;
        if (answer) *static_cast<int32_t*>(answer) = 1;
        return true;
    }
};

TEST(Flakes, DensityTexture) {
    auto flakesWith = [](vornShader* texture) {
        RecordingApi api;
        FlakesNode node = flakesNode();
        node.density = 20.0f;
        node.density_texture = texture;
        EXPECT_EQ(run(node, api), 1);
        return std::vector<float>(api.mesh.vertices, api.mesh.vertices + 3 * size_t(api.mesh.vertex_count));
    };
    const std::vector<float> plain = flakesWith(nullptr);
    Uniform off(0.0f, true), white(1.0f, false), black(0.0f, false);
    EXPECT_EQ(flakesWith(&off), plain);  // ignored: no draws of its own either
    EXPECT_TRUE(flakesWith(&black).empty());
    const size_t whiteCount = flakesWith(&white).size();
    EXPECT_NEAR(double(whiteCount) / double(plain.size()), 1.0, 0.05);  // every candidate stays; other draws
}

TEST(FlakeMeshes, OneSquare) {
    vorn_test::Session session;
    FlakesNode node = flakesNode();
    node.vertex_colors = 1;
    const std::vector<Flake> flakes = {{{0, 0, 0}, 0.5f, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 12345}};
    vornTrimesh mesh;
    vorn::tex::SceneProgressReporter progress(session.scene(), 1.0f);
    ASSERT_TRUE(node.buildSquares(flakes, mesh, session.scene(), progress));
    const float v[12] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
    const uint32_t t[6] = {0, 1, 2, 1, 2, 3};
    ASSERT_EQ(mesh.vertex_count, 4u);
    ASSERT_EQ(mesh.triangle_count, 2u);
    EXPECT_EQ(mesh.normal_count, 4u);
    EXPECT_EQ(std::memcmp(mesh.vertices, v, sizeof v), 0);
    EXPECT_EQ(std::memcmp(mesh.triangles, t, sizeof t), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh.normals[3 * i + 2], 1.0f);
    ASSERT_NE(mesh.colors, nullptr);
    for (int c = 1; c < 12; ++c) EXPECT_EQ(mesh.colors[c], mesh.colors[0]);
    EXPECT_EQ(mesh.uvs, nullptr);
    EXPECT_EQ(mesh.uv_stride, 0u);
    EXPECT_EQ(mesh.uv_count, 0u);
    mesh.free_all();

    node.vertex_colors = 0;
    node.flake_uv = 1;
    ASSERT_TRUE(node.buildSquares(flakes, mesh, session.scene(), progress));
    EXPECT_EQ(mesh.colors, nullptr);
    EXPECT_EQ(mesh.uv_stride, 2u);
    EXPECT_EQ(mesh.uv_count, 4u);
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    EXPECT_EQ(std::memcmp(mesh.uvs, uv, sizeof uv), 0);
    EXPECT_EQ(std::memcmp(mesh.uv_triangles, t, sizeof t), 0);
    mesh.free_all();
    EXPECT_FALSE(node.buildSquares({}, mesh, session.scene(), progress));
    EXPECT_EQ(mesh.vertices, nullptr);
}

TEST(FlakeMeshes, Icosahedron) {
    vornTrimesh m;
    ASSERT_TRUE(vorn::tex::makeIcosahedron(m));
    ASSERT_EQ(m.vertex_count, 12u);
    ASSERT_EQ(m.triangle_count, 20u);
    const float p = 1.618034f, len = std::sqrt(1 + p * p);
    EXPECT_FLOAT_EQ(m.vertices[0], -1 / len);
    EXPECT_FLOAT_EQ(m.vertices[1], p / len);
    EXPECT_FLOAT_EQ(m.vertices[33], -p / len);  // vertex 11 (-phi, 0, 1)
    EXPECT_EQ(m.triangles[0], 0u);
    EXPECT_EQ(m.triangles[1], 11u);
    EXPECT_EQ(m.triangles[2], 5u);
    EXPECT_EQ(m.triangles[57], 9u);  // triangle 19: 9, 8, 1
    EXPECT_EQ(m.triangles[58], 8u);
    EXPECT_EQ(m.triangles[59], 1u);
    m.free_all();
}

TEST(FlakeMeshes, SpheresIgnoreTheFlagsAndLieAtTheirSize) {
    vorn_test::Session session;
    FlakesNode node(1, 0.001f, 0.0f, 100.0f, 0);
    node.vertex_colors = node.flake_uv = 1;
    const vornVectorf N{0.6f, 0.0f, 0.8f}, T{0.8f, 0.0f, -0.6f}, B{0.0f, 1.0f, 0.0f};
    const std::vector<Flake> flakes = {{{1, 2, 3}, 0.25f, N, T, B, 1}, {{-1, 0, 0}, 0.5f, N, T, B, 2}};
    vorn::tex::MeshBuilder builder;
    vorn::tex::SceneProgressReporter progress(session.scene(), 1.0f);
    ASSERT_TRUE(node.buildSpheres(session.scene(), flakes, builder, progress));
    vornTrimesh mesh;
    ASSERT_TRUE(builder.toTrimesh(mesh));
    EXPECT_EQ(mesh.colors, nullptr);
    EXPECT_EQ(mesh.uvs, nullptr);
    EXPECT_EQ(mesh.uv_count, 0u);
    ASSERT_EQ(mesh.vertex_count % 2, 0u);
    ASSERT_GT(mesh.vertex_count, 24u);  // the template was subdivided
    EXPECT_EQ(mesh.normal_count, mesh.vertex_count);
    const uint32_t half = mesh.vertex_count / 2;
    for (uint32_t i = 0; i < mesh.vertex_count; ++i) {
        const Flake& f = flakes[i < half ? 0 : 1];
        const float* v = mesh.vertices + 3 * size_t(i);
        const double dx = v[0] - f.P.x, dy = v[1] - f.P.y, dz = v[2] - f.P.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), f.size, 1e-6);
    }
    EXPECT_EQ(mesh.triangles[3 * (mesh.triangle_count / 2)], mesh.triangles[0] + half);
    mesh.free_all();
}

TEST(FlakeMeshes, BuilderRefusesMoreThanThirtyTwoBitsOfVertices) {
    float one[3] = {0, 0, 0};
    uint32_t tri[3] = {0, 0, 0};
    vornTrimesh small;
    small.vertices = one, small.vertex_count = 1;
    small.triangles = tri, small.triangle_count = 1;
    vorn::tex::MeshBuilder builder;
    ASSERT_TRUE(builder.append(small, vornMatrix()));
    vornTrimesh huge;  // claims all 32 bits of vertices; never read
    huge.vertex_count = 0xFFFFFFFFu;
    vorn_test::MessageCapture messages;
    EXPECT_FALSE(builder.append(huge, vornMatrix()));
    EXPECT_EQ(messages.count("Too large mesh\n", VORN_MSG_CRITICAL), 1);
    EXPECT_EQ(builder.vertexCount(), 1u);
    std::memset(static_cast<void*>(&small), 0, sizeof small);
    std::memset(static_cast<void*>(&huge), 0, sizeof huge);
}

TEST(FlakeMeshes, SplitKeepsAClosedMeshClosed) {
    vornTrimesh m;
    ASSERT_TRUE(vorn::tex::makeIcosahedron(m));
    ASSERT_TRUE(m.split(nullptr, 0.5, 500));
    EXPECT_EQ(m.triangle_count, 80u);
    EXPECT_EQ(m.vertex_count, 42u);  // 12 + 30 shared edge midpoints
    m.free_all();
    EXPECT_EQ(m.vertices, nullptr);
}

TEST(FlakesEntry, Installers) {
    vorn_test::Session s({"vorntextures2.so"});
    ASSERT_TRUE(s.loaded);
    for (const char* name : {"vorn_flakes", "vorn_bubbles"}) {
        SCOPED_TRACE(name);
        const vornInstaller* in = vorn_find_shader_installer(s.scene(), name);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->return_type(), 1);
        EXPECT_EQ(in->flags(), 512u);
        EXPECT_EQ(in->availability(), 0x900);
        EXPECT_EQ(in->instance_size(), sizeof(FlakesNode));
        EXPECT_EQ(vorn_parameter_count(in->parameter_info()), std::string(name) == "vorn_flakes" ? 11 : 9);
    }
}

}  // namespace
