// Services the texture shaders take from the core: noise, matrix forms, the bump operation and
// the GPU form's record.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/matrix.h"
#include "vorn/noise.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace {

TEST(CoreNoise, RangeMeanAndRepeatability) {
    double sum = 0.0;
    float lo = 1.0f, hi = -1.0f;
    const int n = 20000;
    uint32_t s = 7u;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const vornVectorf p{(s >> 8) * 1e-5f - 80.0f, (s & 0xffff) * 1e-3f, i * 0.013f};
        const float v = vorn_noise(p);
        ASSERT_EQ(v, vorn_noise(p));
        lo = std::fmin(lo, v), hi = std::fmax(hi, v);
        sum += v;
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, -0.4f);
    EXPECT_GT(hi, 0.4f);
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_EQ(vorn_noise({3, -4, 5}), 0.0f);  // zero at lattice points
}

TEST(CoreNoise, UnboundedPointsAreSafe) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(vorn_noise({NAN, 0, 0}), 0.0f);
    EXPECT_EQ(vorn_noise({inf, 0, 0}), 0.0f);
    const float far = vorn_noise({3e12f, -7e15f, 1e30f});
    EXPECT_TRUE(std::isfinite(far));
    float d[3];
    vornVectorf v[3];
    uint32_t ids[3];
    EXPECT_EQ(vorn_cellular({NAN, 1, 2}, 3, d, v, ids), 0);
    EXPECT_TRUE(std::isfinite(vorn_turbulence({1e20f, 0.5f, 2}, 0.01f)));
}

TEST(CoreNoise, TurbulenceOctavesFollowTheSize) {
    const vornVectorf p{0.37f, 1.91f, -0.55f};
    // Size 1 keeps one octave: |noise|.
    EXPECT_FLOAT_EQ(vorn_turbulence(p, 1.0f), std::fabs(vorn_noise(p)));
    const float two = std::fabs(vorn_noise(p)) + 0.5f * std::fabs(vorn_noise(p * 2.0f));
    EXPECT_FLOAT_EQ(vorn_turbulence(p, 0.5f), two);
    EXPECT_FLOAT_EQ(vorn_turbulence(p, 0.0f), vorn_turbulence(p, 1e-9f));
}

TEST(CoreNoise, CellularIsSortedWithVectorsToTheFeatures) {
    const vornVectorf p{4.3f, -2.7f, 0.9f};
    float d[4];
    vornVectorf v[4];
    uint32_t ids[4];
    ASSERT_EQ(vorn_cellular(p, 4, d, v, ids), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(d[k], std::sqrt(v[k].x * v[k].x + v[k].y * v[k].y + v[k].z * v[k].z), 1e-5);
        if (k) {
            EXPECT_LE(d[k - 1], d[k]);
        }
    }
    // The nearest feature seen from a point near it keeps its id.
    const vornVectorf f = p + v[0];
    float d2[1];
    vornVectorf v2[1];
    uint32_t id2[1];
    vorn_cellular(f + vornVectorf{0.001f, 0, 0}, 1, d2, v2, id2);
    EXPECT_EQ(id2[0], ids[0]);
}

TEST(CoreMatrix, TransposeAndFloatCopy) {
    vornMatrix m;
    m.rotate_deg(10, 20, 30);
    m.translate(1, 2, 3);
    vornMatrix t = m;
    t.transpose();
    float f[16];
    t.copy_to_array(f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(f[4 * i + j], static_cast<float>(m.at(j, i)));
    vornVector n;
    m.transform_normal(vornVector{0, 0, 1}, n);
    EXPECT_DOUBLE_EQ(n.x, m.e[2]);
    EXPECT_DOUBLE_EQ(n.z, m.e[10]);
}

TEST(CoreShader, DefaultBumpAndGpuForm) {
    struct Plain : vornShader {
    } plain;
    vornRay ray;
    vornVectorf out{1, 2, 3};
    EXPECT_EQ(vorn_call_bump_shader(out, ray, &plain), 0);
    EXPECT_EQ(out, (vornVectorf{0, 0, 0}));
    out = {1, 2, 3};
    EXPECT_EQ(vorn_call_bump_shader(out, ray, nullptr), 0);
    EXPECT_EQ(out, (vornVectorf{1, 2, 3}));
    vornGPU_shader form;
    EXPECT_EQ(plain.gpu_program(&form, *reinterpret_cast<const vornScene*>(&plain)), 0);
    EXPECT_EQ(vorn_shader_base_get(&plain), &plain);
    EXPECT_EQ(vorn_get_gpu_api(nullptr), nullptr);
}

TEST(CoreHierarchy, LocalCentreOfObjectsAndGroups) {
    const vornVectorf v[2] = {{-1, 0, 2}, {3, 2, 4}};
    vornObject object;
    object.geometry = VORN_GEOMETRY_TRIANGLES;
    object.vertices = v;
    object.vertex_count = 2;
    vornGroup_item leaf, group;
    leaf.object = &object;
    leaf.parent = &group;
    leaf.local_transform.translate(10, 0, 0);
    group.first_child = &leaf;
    EXPECT_EQ(leaf.get_local_center(), (vornVector{1, 1, 3}));
    EXPECT_EQ(group.get_local_center(), (vornVector{11, 1, 3}));
    vornObject sphere;
    sphere.geometry = VORN_GEOMETRY_SPHERE;
    sphere.sphere_center = {1, 2, 3};
    vornVector lo, hi;
    ASSERT_TRUE(vorn_object_local_bounds(&sphere, lo, hi));
    EXPECT_EQ(lo, (vornVector{0, 1, 2}));
    EXPECT_EQ(vornGroup_item{}.get_local_center(), (vornVector{0, 0, 0}));
}

}  // namespace
