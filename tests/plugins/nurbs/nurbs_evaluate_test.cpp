// Evaluation of a rational Bezier patch with its derivatives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "nurbs_solvers.h"

using namespace vorn::geo;

namespace {

// The quarter cylinder of radius 1 about the y axis, extruded by 2 along y.
std::vector<double> cylinder_points() {
    const double h = std::sqrt(0.5);
    std::vector<double> p;
    for (double y : {0.0, 2.0}) p.insert(p.end(), {1, y, 0, 1, h, h * y, h, h, 0, y, 1, 1});
    return p;
}

NurbsBezierPatch cylinder(std::vector<double>& pts) {
    NurbsBezierPatch p;
    p.uorder = 3;
    p.vorder = 2;
    p.points = pts.data();
    p.u_hi = p.v_hi = 1.0;
    return p;
}

TEST(NurbsEvaluate, QuarterCylinderAtItsMiddle) {
    auto pts = cylinder_points();
    NurbsHit hit;
    ASSERT_TRUE(evaluate_patch(cylinder(pts), 0.5, 0.5, hit, true));
    const double h = std::sqrt(0.5);
    const double P[3] = {h, 1, h}, Pu[3] = {-1.1715729, 0, 1.1715729}, Pv[3] = {0, 2, 0};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(hit.P[c], P[c], 1e-12);
        EXPECT_NEAR(hit.Pu[c], Pu[c], 1e-6);
        EXPECT_NEAR(hit.Pv[c], Pv[c], 1e-12);
        EXPECT_NEAR(hit.Puv[c], 0.0, 1e-12);
        EXPECT_NEAR(hit.Pvv[c], 0.0, 1e-12);
    }
    EXPECT_EQ(hit.u, 0.5);
    EXPECT_EQ(hit.v, 0.5);
}

// Derivatives against central differences of the point, inside and on the edges.
TEST(NurbsEvaluate, DerivativesMatchDifferencesUpToTheHighEdges) {
    auto pts = cylinder_points();
    NurbsBezierPatch p = cylinder(pts);
    p.u_lo = 1.0;
    p.u_hi = 3.0;  // a parameter step of 2
    const double e = 1e-5;
    for (double s : {0.0, 0.3, 1.0})
        for (double t : {0.0, 0.6, 1.0}) {
            NurbsHit hit, lo, hi;
            ASSERT_TRUE(evaluate_patch(p, s, t, hit, true));
            const double s0 = std::max(0.0, s - e), s1 = std::min(1.0, s + e);
            ASSERT_TRUE(evaluate_patch(p, s0, t, lo, true));
            ASSERT_TRUE(evaluate_patch(p, s1, t, hi, true));
            for (int c = 0; c < 3; ++c) {
                ASSERT_TRUE(std::isfinite(hit.Pu[c]) && std::isfinite(hit.Puu[c]) &&
                            std::isfinite(hit.Puv[c]));
                EXPECT_NEAR(hit.Pu[c], (hi.P[c] - lo.P[c]) / (2.0 * (s1 - s0)), 1e-4) << s << " " << t;
                EXPECT_NEAR(hit.Puu[c], (hi.Pu[c] - lo.Pu[c]) / (2.0 * (s1 - s0)), 1e-3) << s << " " << t;
                EXPECT_NEAR(hit.Puv[c], 0.0, 1e-9);
            }
            // On the cylinder: radius 1 and dP/du tangent to the circle.
            EXPECT_NEAR(std::hypot(hit.P[0], hit.P[2]), 1.0, 1e-12);
            EXPECT_NEAR(hit.P[0] * hit.Pu[0] + hit.P[2] * hit.Pu[2], 0.0, 1e-9);
            EXPECT_NEAR(hit.Pv[1], 2.0, 1e-12);
        }
}

TEST(NurbsEvaluate, OutsideThePatchWritesNothing) {
    auto pts = cylinder_points();
    NurbsHit hit;
    std::memset(&hit, 0x5a, sizeof hit);
    NurbsHit before = hit;
    EXPECT_FALSE(evaluate_patch(cylinder(pts), 1.0000001, 0.5, hit, true));
    EXPECT_FALSE(evaluate_patch(cylinder(pts), 0.5, -1e-9, hit, true));
    EXPECT_FALSE(evaluate_patch(cylinder(pts), std::nan(""), 0.5, hit, true));
    EXPECT_EQ(std::memcmp(&hit, &before, sizeof hit), 0);
}

}  // namespace
