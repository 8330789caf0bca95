// Bezier extraction of rational B-spline surfaces against direct evaluation by the basis
// functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "nurbs_patch.h"

using namespace vorn::geo;

namespace {

// Cox-de Boor basis function i of order k at x (the right end of the range counts as inside).
double basis(const std::vector<double>& t, int i, int k, double x) {
    if (k == 1) {
        const double hi = t.back();
        if (x == hi) return (t[i] < x && x <= t[i + 1]) ? 1.0 : 0.0;
        return (t[i] <= x && x < t[i + 1]) ? 1.0 : 0.0;
    }
    double r = 0.0;
    const double d1 = t[i + k - 1] - t[i], d2 = t[i + k] - t[i + 1];
    if (d1 > 0) r += (x - t[i]) / d1 * basis(t, i, k - 1, x);
    if (d2 > 0) r += (t[i + k] - x) / d2 * basis(t, i + 1, k - 1, x);
    return r;
}

struct Net {
    int ku, kv;
    std::vector<double> u, v, pw;
    std::array<double, 3> at(double s, double q) const {
        const int cols = static_cast<int>(u.size()) - ku, rows = static_cast<int>(v.size()) - kv;
        double h[4] = {0, 0, 0, 0};
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i) {
                const double b = basis(u, i, ku, s) * basis(v, j, kv, q);
                for (int c = 0; c < 4; ++c) h[c] += b * pw[4 * (j * cols + i) + c];
            }
        return {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
    }
};

// Point of a Bezier patch at normalised (s, t), by de Casteljau on rows then the column.
std::array<double, 3> patch_at(const NurbsBezierPatch& b, double s, double t) {
    std::vector<double> col(4 * b.vorder);
    for (int j = 0; j < b.vorder; ++j) {
        std::vector<double> row(b.points + 4 * j * b.uorder, b.points + 4 * (j + 1) * b.uorder);
        for (int r = 1; r < b.uorder; ++r)
            for (int i = 0; i < b.uorder - r; ++i)
                for (int c = 0; c < 4; ++c) row[4 * i + c] += (row[4 * (i + 1) + c] - row[4 * i + c]) * s;
        for (int c = 0; c < 4; ++c) col[4 * j + c] = row[c];
    }
    for (int r = 1; r < b.vorder; ++r)
        for (int i = 0; i < b.vorder - r; ++i)
            for (int c = 0; c < 4; ++c) col[4 * i + c] += (col[4 * (i + 1) + c] - col[4 * i + c]) * t;
    return {col[0] / col[3], col[1] / col[3], col[2] / col[3]};
}

void expect_same_surface(const Net& n, const std::vector<NurbsBezierPatch>& patches) {
    for (const auto& b : patches)
        for (double s : {0.0, 0.3, 0.7, 1.0})
            for (double t : {0.0, 0.45, 1.0}) {
                const auto got = patch_at(b, s, t);
                const auto want = n.at(b.u_lo + (b.u_hi - b.u_lo) * s, b.v_lo + (b.v_hi - b.v_lo) * t);
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-12) << s << " " << t;
            }
}

int extract(const Net& n, double ua, double ub, double va, double vb, std::vector<double>& pts,
            std::vector<NurbsBezierPatch>& out) {
    return extract_bezier_patches(n.ku, n.u.data(), static_cast<int>(n.u.size()), n.kv, n.v.data(),
                                  static_cast<int>(n.v.size()), n.pw.data(), ua, ub, va, vb, pts, out);
}

TEST(NurbsExtract, BilinearPatchIsItsNet) {
    const Net n{2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 0, 1, 2, 0, 0, 1, 0, 2, 0, 1, 2, 2, 0, 1}};
    std::vector<double> pts;
    std::vector<NurbsBezierPatch> patches;
    ASSERT_EQ(extract(n, 0, 1, 0, 1, pts, patches), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(patches[0].points[i], n.pw[i]) << i;
    EXPECT_EQ(patches[0].min_w, 1.0);
    EXPECT_EQ(extract(n, 0, 0, 0, 1, pts, patches), 0);  // no width: no patches
}

TEST(NurbsExtract, RationalBicubicWithInteriorKnots) {
    // Order 4 in u over 6 columns (3 spans, one interior knot double), order 3 in v over 4 rows.
    Net n{4, 3, {0, 0, 0, 0, 1, 1, 3, 3, 3, 3}, {0, 0, 0, 0.5, 2, 2, 2}, {}};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 6; ++i) {
            const double w = 1.0 + 0.25 * ((i + 2 * j) % 3);
            const double x = i, y = j, z = std::sin(i * 0.7 + j);
            n.pw.insert(n.pw.end(), {w * x, w * y, w * z, w});
        }
    std::vector<double> pts;
    std::vector<NurbsBezierPatch> patches;
    ASSERT_EQ(extract(n, 0, 3, 0, 2, pts, patches), 2 * 2);  // u spans [0,1], [1,3]; v [0,.5], [.5,2]
    EXPECT_EQ(patches[1].u_lo, 0.0);
    EXPECT_EQ(patches[1].v_lo, 0.5);
    EXPECT_EQ(patches[2].u_lo, 1.0);
    EXPECT_EQ(patches[0].min_w, 1.0);
    expect_same_surface(n, patches);
    // A range strictly inside one span: one patch clipped at both ends.
    ASSERT_EQ(extract(n, 1.2, 2.5, 0.6, 1.9, pts, patches), 1);
    EXPECT_EQ(patches[0].u_lo, 1.2);
    EXPECT_EQ(patches[0].u_hi, 2.5);
    EXPECT_EQ(patches[0].v_lo, 0.6);
    EXPECT_EQ(patches[0].v_hi, 1.9);
    expect_same_surface(n, patches);
    // A range ending on a knot ends in the span before it.
    ASSERT_EQ(extract(n, 0.2, 1.0, 0, 2, pts, patches), 2);
    EXPECT_EQ(patches[0].u_hi, 1.0);
    expect_same_surface(n, patches);
}

TEST(NurbsExtract, QuarterCylinderStaysOnItsRadius) {
    const double h = std::sqrt(0.5);
    Net n{3, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1}, {}};
    for (double y : {0.0, 2.0}) n.pw.insert(n.pw.end(), {1, y, 0, 1, h, h * y, h, h, 0, y, 1, 1});
    std::vector<double> pts;
    std::vector<NurbsBezierPatch> patches;
    ASSERT_EQ(extract(n, 0.25, 0.75, 0, 1, pts, patches), 1);
    double min_w = 1e20;
    for (int q = 0; q < 6; ++q) min_w = std::min(min_w, std::fabs(patches[0].points[4 * q + 3]));
    EXPECT_EQ(patches[0].min_w, min_w);
    EXPECT_LT(min_w, 1.0);  // the clipped arc's end weights are below 1
    for (double s : {0.0, 0.5, 1.0}) {
        const auto p = patch_at(patches[0], s, 0.5);
        EXPECT_NEAR(std::hypot(p[0], p[2]), 1.0, 1e-12);
        EXPECT_NEAR(p[1], 1.0, 1e-12);
    }
    expect_same_surface(n, patches);
}

}  // namespace
