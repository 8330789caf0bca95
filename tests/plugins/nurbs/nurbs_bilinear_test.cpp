// The bilinear patch solver against closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nurbs_solvers.h"

using namespace vorn::geo;

namespace {

NurbsBezierPatch patch_of(std::vector<double>& pts) {
    NurbsBezierPatch p;
    p.uorder = p.vorder = 2;
    p.points = pts.data();
    p.u_hi = p.v_hi = 1.0;
    return p;
}

TEST(NurbsBilinear, FlatSquareFromBothSides) {
    std::vector<double> pts{0, 0, 0, 1, 2, 0, 0, 1, 0, 2, 0, 1, 2, 2, 0, 1};
    const NurbsBezierPatch p = patch_of(pts);
    const struct {
        double o[3], d[3];
    } cases[] = {{{0.5, 1.5, 5}, {0, 0, -1}}, {{0.5, 1.5, -5}, {0, 0, 1}}, {{0.5, 1.5, -5}, {0, 0, 2}}};
    for (const auto& c : cases) {
        BilinearHit hit;
        ASSERT_TRUE(solve_bilinear(p, c.o, c.d, 0.0, 100.0, hit));
        EXPECT_NEAR(hit.t * std::fabs(c.d[2]), 5.0, 1e-9);
        EXPECT_NEAR(hit.u, 0.25, 1e-12);
        EXPECT_NEAR(hit.v, 0.75, 1e-12);
        EXPECT_NEAR(hit.point[2], 0.0, 1e-12);
    }
    BilinearHit hit;
    const double o[3] = {0.5, 1.5, 5}, d[3] = {0, 0, -1};
    EXPECT_FALSE(solve_bilinear(p, o, d, 0.0, 4.9, hit));  // beyond the range
    EXPECT_FALSE(solve_bilinear(p, o, d, 5.1, 9.0, hit));
    const double outside[3] = {2.5, 1.5, 5};
    EXPECT_FALSE(solve_bilinear(p, outside, d, 0.0, 100.0, hit));
}

TEST(NurbsBilinear, TwistedPatchHitsTheSaddle) {
    // x = u, y = v, z = u·v.
    std::vector<double> pts{0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    NurbsBezierPatch p = patch_of(pts);
    p.u_lo = 2.0;  // surface parameters of the patch's rectangle
    p.u_hi = 4.0;
    const struct {
        double u, v, dir[3];
    } cases[] = {{0.3, 0.6, {0, 0, -1}}, {0.8, 0.1, {0.2, -0.1, -1}}, {0.5, 0.5, {-0.3, 0.4, -0.7}}};
    for (const auto& c : cases) {
        const double x[3] = {c.u, c.v, c.u * c.v};
        const double t0 = 3.0;
        const double o[3] = {x[0] - t0 * c.dir[0], x[1] - t0 * c.dir[1], x[2] - t0 * c.dir[2]};
        BilinearHit hit;
        ASSERT_TRUE(solve_bilinear(p, o, c.dir, 0.5, 10.0, hit)) << c.u;
        EXPECT_NEAR(hit.t, t0, 1e-9) << c.u;
        EXPECT_NEAR(hit.u, 2.0 + 2.0 * c.u, 1e-9) << c.u;
        EXPECT_NEAR(hit.v, c.v, 1e-9) << c.u;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(hit.point[k], x[k], 1e-9);
    }
}

TEST(NurbsBilinear, RayPlaneFrameIsOrthonormal) {
    const double dirs[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6, 0.0, -0.8}};
    for (const auto& d : dirs) {
        double e1[3], e2[3];
        ray_plane_frame(d, e1, e2);
        const double d1 = e1[0] * d[0] + e1[1] * d[1] + e1[2] * d[2];
        const double d2 = e2[0] * d[0] + e2[1] * d[1] + e2[2] * d[2];
        const double d12 = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
        EXPECT_NEAR(d1, 0.0, 1e-15);
        EXPECT_NEAR(d2, 0.0, 1e-15);
        EXPECT_NEAR(d12, 0.0, 1e-15);
        EXPECT_GT(std::hypot(e1[0], e1[1], e1[2]), 0.5);
    }
}

}  // namespace
