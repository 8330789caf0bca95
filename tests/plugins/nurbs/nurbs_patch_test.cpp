// Knot spans, de Casteljau subdivision, the curvature measure and the sub-patch grid.

#include "nurbs_patch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vorn::geo;

namespace {

TEST(NurbsSpans, CountAndFindSkipEmptySpans) {
    // Order 3 over [0, 3] with a double knot at 1: spans [0,1), [1,2), [2,3).
    const double t[] = {0, 0, 0, 1, 1, 2, 3, 3, 3};
    const int n = 9, k = 3;
    EXPECT_EQ(find_span(t, n, k, 0.0), 2);
    EXPECT_EQ(find_span(t, n, k, 1.0), 4);
    EXPECT_EQ(find_span(t, n, k, 2.5), 5);
    EXPECT_EQ(find_span(t, n, k, 3.0), 5);  // the high end belongs to the last span
    const struct {
        double a, b;
        int count, first, last;
    } cases[] = {
        {0, 3, 3, 0, 2},     {0.5, 0.75, 1, 0, 0}, {1, 2, 1, 1, 1},    // b on a knot ends in the span before
        {0.5, 2.5, 3, 0, 2}, {2, 3, 1, 2, 2},      {1, 1, 0, -1, -1},  // no width: no spans
        {0, 0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        const SpanCount s = count_spans(t, n, k, c.a, c.b);
        EXPECT_EQ(s.count, c.count) << c.a << " " << c.b;
        EXPECT_EQ(s.first, c.first) << c.a << " " << c.b;
        EXPECT_EQ(s.last, c.last) << c.a << " " << c.b;
    }
}

// Point of a homogeneous Bezier row at s, dehomogenised, by repeated interpolation.
std::vector<double> bezier_point(std::vector<double> p, double s) {
    const int n = static_cast<int>(p.size() / 4);
    for (int r = 1; r < n; ++r)
        for (int i = 0; i < n - r; ++i)
            for (int c = 0; c < 4; ++c) p[4 * i + c] += (p[4 * (i + 1) + c] - p[4 * i + c]) * s;
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

TEST(NurbsSubdivision, SplitHalvesTraceTheSameCurve) {
    const double h = std::sqrt(0.5);
    // The rational quarter circle of radius 1 in the xz plane.
    const std::vector<double> arc{1, 0, 0, 1, h, 0, h, h, 0, 0, 1, 1};
    for (bool after : {false, true}) {
        std::vector<double> part = arc;
        casteljau_split(part.data(), 3, 4, 0.3, after);
        for (double x : {0.0, 0.25, 0.5, 1.0}) {
            const double s = after ? 0.3 + 0.7 * x : 0.3 * x;
            const auto expect = bezier_point(arc, s);
            const auto got = bezier_point(part, x);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expect[c], 1e-12) << after << " " << x;
            EXPECT_NEAR(std::hypot(got[0], got[2]), 1.0, 1e-12);
        }
    }
}

TEST(NurbsSubdivision, CurvatureMeasure) {
    const std::vector<double> line{0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1};
    EXPECT_EQ(curve_curvature(line.data(), 2, 4), 0.0);  // degree 1
    EXPECT_EQ(curve_curvature(line.data(), 3, 4), 0.0);  // evenly spaced on a line: M = 0
    // Unevenly spaced on a line the measure sees the uneven speed: L = 3, M = 1.
    const std::vector<double> uneven{0, 0, 0, 1, 1, 0, 0, 1, 3, 0, 0, 1};
    EXPECT_NEAR(curve_curvature(uneven.data(), 3, 4), 2.0 / std::sqrt(3.0), 1e-12);
    // Parabola polygon (0,0,0), (1,1,0), (2,0,0): L = 2·sqrt(2), M = 2, d = 2.
    const std::vector<double> bend{0, 0, 0, 1, 1, 1, 0, 1, 2, 0, 0, 1};
    EXPECT_NEAR(curve_curvature(bend.data(), 3, 4), 2.0 * 2.0 / std::sqrt(2.0 * std::sqrt(2.0)), 1e-12);
    // Weights only scale the homogeneous coordinates here: the same points with w = 2.
    const std::vector<double> weighted{0, 0, 0, 2, 2, 2, 0, 2, 4, 0, 0, 2};
    EXPECT_NEAR(curve_curvature(weighted.data(), 3, 4), curve_curvature(bend.data(), 3, 4), 1e-12);
    const std::vector<double> point{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(curve_curvature(point.data(), 3, 4), 0.0);  // L = 0
}

TEST(NurbsSubdivision, GridFollowsCurvatureAndIsBounded) {
    const struct {
        double ru, rv, f;
        int columns, rows;
    } cases[] = {
        {0, 0, 5, 1, 1},          // flat: one sub-patch
        {2.3, 0, 1, 4, 1},        // Ru·F = 2.3
        {1000, 1000, 5, 92, 92},  // bounded: 8,464 sub-patches
        {0.46, 0, 5, 4, 1},
    };
    for (const auto& c : cases) {
        const Grid g = subdivision_grid(c.ru, c.rv, c.f);
        EXPECT_EQ(g.columns, c.columns) << c.ru;
        EXPECT_EQ(g.rows, c.rows) << c.ru;
    }
}

}  // namespace
