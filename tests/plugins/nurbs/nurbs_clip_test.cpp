// The Bezier-clipping solver of curved patches: hits against closed forms and its limits.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nurbs.h"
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

struct Cylinder {
    std::vector<double> pts = cylinder_points();
    NurbsBezierPatch patch;
    NurbsSubPatch sub{};
    explicit Cylinder(double s0 = 0, double s1 = 1, double t0 = 0, double t1 = 1) {
        patch.uorder = 3;
        patch.vorder = 2;
        patch.points = pts.data();
        patch.u_hi = patch.v_hi = 1.0;
        patch.min_w = std::sqrt(0.5);
        sub.s0 = s0, sub.s1 = s1, sub.t0 = t0, sub.t1 = t1;
        sub.patch = &patch;
        sub.kept = 1;
        sub_patch_net(patch, s0, t0, s1, t1, std::vector<double>(24).data(), sub.box);
    }
};

// A bicubic dome over [-1, 1]^2: z = the control heights, flat rim.
std::vector<double> dome_points() {
    std::vector<double> p;
    const double z[4] = {0, 1, 1, 0};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) p.insert(p.end(), {-1 + 2.0 * i / 3, -1 + 2.0 * j / 3, z[i] * z[j], 1});
    return p;
}

}  // namespace

TEST(NurbsClip, QuarterCylinderHitMatchesItsClosedForm) {
    Cylinder c;
    const double o[3] = {2, 1, 2}, d[3] = {-1, 0, -1};
    double t = 0;
    NurbsHit hit;
    int passes = 0;
    ASSERT_TRUE(intersect_bezier_sub_patch(c.sub, o, d, 0.0, 1e30, t, hit, &passes));
    EXPECT_NEAR(t, 1.2928932, 1e-6);
    EXPECT_NEAR(hit.u, 0.5, 1e-5);
    EXPECT_NEAR(hit.v, 0.5, 1e-5);
    const double Pu[3] = {-1.1715729, 0, 1.1715729}, Pv[3] = {0, 2, 0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(hit.Pu[k], Pu[k], 1e-5);
        EXPECT_NEAR(hit.Pv[k], Pv[k], 1e-5);
    }
    EXPECT_GT(passes, 0);
    EXPECT_LT(passes, 500);
}

TEST(NurbsClip, RaysAcrossTheCylinderMeetItsRadius) {
    // Rays towards the axis from several angles and heights, on the whole patch and on sub-patches
    // that hold the hit (the others miss).
    for (double a : {0.1, 0.4, 0.77, 1.2, 1.45})
        for (double y : {0.05, 0.9, 1.93}) {
            const double o[3] = {3 * std::cos(a), y, 3 * std::sin(a)}, d[3] = {-std::cos(a), 0, -std::sin(a)};
            Cylinder whole;
            double t = 0;
            NurbsHit hit;
            ASSERT_TRUE(intersect_bezier_sub_patch(whole.sub, o, d, 0.0, 10.0, t, hit, nullptr))
                << a << " " << y;
            EXPECT_NEAR(t, 2.0, 1e-6);
            EXPECT_NEAR(std::hypot(hit.P[0], hit.P[2]), 1.0, 1e-7);
            EXPECT_NEAR(hit.P[1], y, 1e-7);
            int found = 0;
            for (double s0 : {0.0, 0.5}) {
                Cylinder part(s0, s0 + 0.5, 0.0, 1.0);
                NurbsHit h2;
                double t2 = 0;
                if (intersect_bezier_sub_patch(part.sub, o, d, 0.0, 10.0, t2, h2, nullptr)) {
                    ++found;
                    EXPECT_NEAR(t2, 2.0, 1e-6);
                    EXPECT_NEAR(h2.u, hit.u, 1e-5);
                }
            }
            EXPECT_GE(found, 1);
        }
}

TEST(NurbsClip, RangeAndMissesLeaveNoHit) {
    Cylinder c;
    const double o[3] = {2, 1, 2}, d[3] = {-1, 0, -1};
    double t = -1;
    NurbsHit hit;
    EXPECT_FALSE(intersect_bezier_sub_patch(c.sub, o, d, 0.0, 1.2, t, hit, nullptr));  // ends before it
    EXPECT_FALSE(intersect_bezier_sub_patch(c.sub, o, d, 1.3, 9.0, t, hit, nullptr));  // starts after it
    const double away[3] = {1, 0, 1};
    EXPECT_FALSE(intersect_bezier_sub_patch(c.sub, o, away, 0.0, 9.0, t, hit, nullptr));
    const double above[3] = {0.5, 3, 0.5}, down[3] = {0, -1, 0};  // inside, along the axis
    EXPECT_FALSE(intersect_bezier_sub_patch(c.sub, above, down, 0.0, 9.0, t, hit, nullptr));
    EXPECT_EQ(t, -1);
}

TEST(NurbsClip, DomeHitsLieOnTheSurfaceAtTheRayPoint) {
    auto pts = dome_points();
    NurbsBezierPatch patch;
    patch.uorder = patch.vorder = 4;
    patch.points = pts.data();
    patch.u_hi = patch.v_hi = 1.0;
    patch.min_w = 1.0;
    NurbsSubPatch sub{};
    sub.s1 = sub.t1 = 1.0;
    sub.patch = &patch;
    sub.kept = 1;
    std::vector<double> net(64);
    sub_patch_net(patch, 0, 0, 1, 1, net.data(), sub.box);
    int hits = 0;
    for (double x = -0.95; x < 1; x += 0.19)
        for (double y = -0.9; y < 1; y += 0.23) {
            const double o[3] = {x + 0.3, y - 0.2, 3}, d[3] = {-0.3, 0.2, -3};
            double t = 0;
            NurbsHit hit;
            if (!intersect_bezier_sub_patch(sub, o, d, 0.0, 10.0, t, hit, nullptr)) continue;
            ++hits;
            NurbsHit at;
            ASSERT_TRUE(evaluate_patch(patch, hit.u, hit.v, at, false));
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(at.P[k], o[k] + t * d[k], 1e-6);
        }
    EXPECT_GT(hits, 80);
}

TEST(NurbsClip, PassAndEntryLimitsGiveNoHit) {
    Cylinder c;
    const double o[3] = {2, 1, 2};
    const double n = std::sqrt(0.5);
    const double dn[3] = {-n, 0, -n};
    double dmax = 1e30;
    BezierClipSolver solver(c.patch);
    EXPECT_EQ(solver.iteration_limit, 500);
    solver.iteration_limit = 3;
    EXPECT_EQ(solver.solve(c.sub, o, dn, 1e-7, dmax), BezierClipSolver::kPassLimit);
    EXPECT_EQ(dmax, 1e30);
    // A ray along one of the cylinder's straight lines meets it all along: the halvings go on
    // until the passes are used up, and what was found on the way is not reported.
    BezierClipSolver along(c.patch);
    const double start[3] = {n, -1, n}, up[3] = {0, 1, 0};
    dmax = 1e30;
    EXPECT_EQ(along.solve(c.sub, start, up, 1e-7, dmax), BezierClipSolver::kPassLimit);
    EXPECT_EQ(along.iterations, 500);
    EXPECT_EQ(dmax, 1e30);
    // The defaults find it.
    BezierClipSolver plain(c.patch);
    EXPECT_EQ(plain.solve(c.sub, o, dn, 1e-7, dmax), BezierClipSolver::kHit);
    EXPECT_NEAR(dmax, 1.2928932 * std::sqrt(2.0), 1e-6);
}

TEST(NurbsClip, HullIntervalOfTheBand) {
    // A band from -1 to 1 crossing zero at 0.5; one entirely above zero.
    const double x[3] = {0, 0.5, 1}, up[3] = {-0.5, 0.1, 1.5}, lo[3] = {-1.5, -0.1, 0.5};
    double a = 0, b = 0;
    ASSERT_TRUE(hull_axis_interval(x, up, lo, 3, a, b));
    EXPECT_NEAR(a, 0.25, 1e-12);
    EXPECT_NEAR(b, 0.75, 1e-12);
    const double up2[2] = {2, 3}, lo2[2] = {1, 1};
    const double x2[2] = {0, 1};
    EXPECT_FALSE(hull_axis_interval(x2, up2, lo2, 2, a, b));
}
