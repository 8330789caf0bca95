// Sub-patches of Bezier patches: the grid from the curvature and the world boxes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nurbs_patch.h"
#include "nurbs_solvers.h"

using namespace vorn::geo;

namespace {

TEST(NurbsSubdivide, FlatBilinearPatchIsOneSubPatch) {
    std::vector<double> pts{0, 0, 0, 1, 2, 0, 0, 1, 0, 2, 0, 1, 2, 2, 0, 1};
    NurbsBezierPatch p;
    p.uorder = p.vorder = 2;
    p.points = pts.data();
    std::vector<NurbsSubPatch> subs;
    subdivide_patch(p, 5.0, subs);
    ASSERT_EQ(subs.size(), 1u);
    const double box[6] = {0, 0, 0, 2, 2, 0};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(subs[0].box[c], box[c]) << c;
    EXPECT_EQ(subs[0].s1, 1.0);
    EXPECT_EQ(subs[0].t1, 1.0);
}

TEST(NurbsSubdivide, CylinderSplitsAlongItsArcAndBoxesHoldTheSurface) {
    const double h = std::sqrt(0.5);
    std::vector<double> pts;
    for (double y : {0.0, 2.0}) pts.insert(pts.end(), {1, y, 0, 1, h, h * y, h, h, 0, y, 1, 1});
    NurbsBezierPatch p;
    p.uorder = 3;
    p.vorder = 2;
    p.points = pts.data();
    p.u_hi = p.v_hi = 1.0;
    double ru = 0, rv = 0;
    patch_curvature(p, ru, rv);
    // The arc's Cartesian polygon (1, 0, 0), (1, 0, 1), (0, 0, 1): L = 2, M = sqrt(2), R = 2·M / sqrt(L).
    EXPECT_NEAR(ru, 2.0, 1e-12);
    EXPECT_EQ(rv, 0.0);
    std::vector<NurbsSubPatch> subs;
    subdivide_patch(p, 5.0, subs);
    ASSERT_EQ(subs.size(), static_cast<size_t>(std::ceil(ru * 5.0)) + 1);
    for (const auto& sp : subs) {
        EXPECT_EQ(sp.t0, 0.0);
        EXPECT_EQ(sp.t1, 1.0);
        for (double x : {0.0, 0.37, 1.0})
            for (double y : {0.0, 0.5, 1.0}) {
                NurbsHit hit;
                ASSERT_TRUE(evaluate_patch(p, sp.s0 + (sp.s1 - sp.s0) * x, y, hit, false));
                for (int c = 0; c < 3; ++c) {
                    EXPECT_GE(hit.P[c], sp.box[c] - 1e-12);
                    EXPECT_LE(hit.P[c], sp.box[c + 3] + 1e-12);
                }
            }
        // Tight: a sub-patch of an eleventh of the arc is far smaller than the whole arc's box.
        EXPECT_LT(sp.box[3] - sp.box[0], 0.35);
    }
}

}  // namespace
