// Trimming loops: crossings of test rays, point and rectangle classification, the outer loop,
// and loops of high degree and rational arcs against their closed forms.

#include "nurbs_trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vorn::geo;

namespace {

struct Edge {
    int order;
    std::vector<double> knots;
    std::vector<double> uvw;  // (w·u, w·v, w)
    double lo = 0.0, hi = 1.0;
};

NurbsTrimLoop make_loop(const std::vector<Edge>& edges, bool keep) {
    std::vector<int32_t> order, nknots;
    std::vector<double> emin, emax, knots, uvw;
    for (const Edge& e : edges) {
        order.push_back(e.order);
        nknots.push_back(static_cast<int32_t>(e.knots.size()));
        emin.push_back(e.lo);
        emax.push_back(e.hi);
        knots.insert(knots.end(), e.knots.begin(), e.knots.end());
        uvw.insert(uvw.end(), e.uvw.begin(), e.uvw.end());
    }
    NurbsTrimLoop loop;
    loop.keep = keep;
    build_trim_loop(loop, static_cast<int>(edges.size()), order.data(), nknots.data(), emin.data(),
                    emax.data(), knots.data(), uvw.data());
    return loop;
}

// A polygon of order-2 edges through the corners in turn.
NurbsTrimLoop polygon(const std::vector<std::pair<double, double>>& p, bool keep) {
    std::vector<Edge> edges;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        edges.push_back({2, {0, 0, 1, 1}, {a.first, a.second, 1, b.first, b.second, 1}});
    }
    return make_loop(edges, keep);
}

NurbsTrimLoop square(double lo, double hi, bool keep) {
    return polygon({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}, keep);
}

// The circle of centre (cx, cy) and radius r as four rational quarter arcs of order 3.
NurbsTrimLoop circle(double cx, double cy, double r, bool keep) {
    const double w = std::sqrt(0.5);
    std::vector<Edge> edges;
    for (int k = 0; k < 4; ++k) {
        const double a = k * M_PI / 2, b = a + M_PI / 2;
        const double p0[2] = {cx + r * std::cos(a), cy + r * std::sin(a)};
        const double p1[2] = {cx + r * (std::cos(a) + std::cos(b)), cy + r * (std::sin(a) + std::sin(b))};
        const double p2[2] = {cx + r * std::cos(b), cy + r * std::sin(b)};
        edges.push_back({3, {0, 0, 0, 1, 1, 1}, {p0[0], p0[1], 1, w * p1[0], w * p1[1], w, p2[0], p2[1], 1}});
    }
    return make_loop(edges, keep);
}

NurbsTrimSet set_of(std::vector<NurbsTrimLoop> loops) {
    NurbsTrimSet s;
    s.loops = std::move(loops);
    trim_setup(s);
    return s;
}

}  // namespace

TEST(NurbsTrim, SquareLoopCutsOrKeepsItsInside) {
    struct Case {
        bool keep;
        uint8_t centre, corner, outside;
    } cases[] = {{false, 0, 1, 1}, {true, 1, 0, 0}};
    for (const Case& c : cases) {
        const NurbsTrimSet s = set_of({square(0.25, 0.75, c.keep)});
        EXPECT_EQ(s.outside, c.outside) << c.keep;
        EXPECT_EQ(classify_point(s, 0.5, 0.5) != 0, c.centre != 0) << c.keep;
        EXPECT_EQ(classify_point(s, 0.1, 0.1) != 0, c.corner != 0) << c.keep;
        EXPECT_EQ(classify_point(s, 0.9, 0.5) != 0, c.corner != 0) << c.keep;
    }
    const NurbsTrimLoop loop = square(0.25, 0.75, false);
    TrimRay ray = trim_ray(0.5, 0.5, true, 0.0, 1e20);
    EXPECT_TRUE(count_crossings(loop, ray));
    EXPECT_EQ(ray.crossings, 1);
    EXPECT_DOUBLE_EQ(ray.nearest, 0.25);
    EXPECT_EQ(ray.nearest_loop, &loop);
}

TEST(NurbsTrim, NestedLoopsKeepTheRingWhateverTheirOrder) {
    for (bool outer_first : {true, false}) {
        std::vector<NurbsTrimLoop> loops;
        loops.push_back(square(0.1, 0.9, true));
        loops.push_back(square(0.4, 0.6, false));
        if (!outer_first) std::swap(loops[0], loops[1]);
        const NurbsTrimSet s = set_of(std::move(loops));
        EXPECT_EQ(s.outside, 0) << outer_first;  // the outer loop keeps its inside
        EXPECT_NE(classify_point(s, 0.2, 0.5), 0) << outer_first;
        EXPECT_EQ(classify_point(s, 0.5, 0.5), 0) << outer_first;
        EXPECT_EQ(classify_point(s, 0.95, 0.5), 0) << outer_first;
    }
    // A hole first and its enclosing kept loop second: the second is the outer one.
    EXPECT_EQ(loop_against_loop(square(0.4, 0.6, false), square(0.1, 0.9, true)), 2);
    EXPECT_EQ(loop_against_loop(square(0.1, 0.9, true), square(0.4, 0.6, false)), 1);
    EXPECT_EQ(loop_against_loop(square(0.1, 0.2, true), square(0.5, 0.6, true)), 4);
}

TEST(NurbsTrim, SharedEndPointCountsOnceAndTangentsNotAtAll) {
    const NurbsTrimLoop diamond = polygon({{0.5, 0.2}, {0.8, 0.5}, {0.5, 0.8}, {0.2, 0.5}}, false);
    // Through both side corners: once at each.
    TrimRay through = trim_ray(0.0, 0.5, true, 0.0, 1e20);
    count_crossings(diamond, through);
    EXPECT_EQ(through.crossings, 2);
    TrimRay inside = trim_ray(0.5, 0.5, true, 0.0, 1e20);
    count_crossings(diamond, inside);
    EXPECT_EQ(inside.crossings, 1);
    EXPECT_NEAR(inside.nearest, 0.3, 1e-12);
    // The parabola v = 2x(1 - x) has its top at v = 0.5: a ray there touches it.
    const NurbsTrimLoop arch = make_loop({{3, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 0.5, 1, 1, 1, 0, 1}}}, false);
    TrimRay touch = trim_ray(-1.0, 0.5, true, 0.0, 1e20);
    segment_crossings(arch, 0, touch);
    EXPECT_EQ(touch.crossings, 0);
    TrimRay cut = trim_ray(-1.0, 0.25, true, 0.0, 1e20);
    segment_crossings(arch, 0, cut);
    EXPECT_EQ(cut.crossings, 2);
}

TEST(NurbsTrim, DegreeElevenLoopClassifiesLikeItsSampledPolygon) {
    // Twelve control points on a star (the last repeats the first): a closed curve of degree 11.
    std::vector<double> uvw;
    std::vector<std::pair<double, double>> ctrl;
    for (int i = 0; i < 12; ++i) {
        const int k = i % 11;
        const double r = (k % 2) ? 0.18 : 0.42, a = 2 * M_PI * k / 11;
        ctrl.push_back({0.5 + r * std::cos(a), 0.5 + r * std::sin(a)});
        uvw.insert(uvw.end(), {ctrl.back().first, ctrl.back().second, 1.0});
    }
    std::vector<double> knots(12, 0.0);
    knots.insert(knots.end(), 12, 1.0);
    const NurbsTrimLoop loop = make_loop({{12, knots, uvw}}, true);
    ASSERT_EQ(loop.segments(), 1);
    ASSERT_EQ(loop.orders[0], 12);
    // Its leading power coefficient in v is far above the threshold that lowers the degree.
    EXPECT_GT(std::fabs(loop.coefficients[3 * 11 + 1]), 1e-4);
    // The curve sampled at 10,000 points.
    std::vector<std::pair<double, double>> poly;
    for (int s = 0; s < 10000; ++s) {
        const double t = s / 10000.0;
        std::vector<std::pair<double, double>> p = ctrl;
        for (int r = 1; r < 12; ++r)
            for (int i = 0; i < 12 - r; ++i)
                p[i] = {p[i].first + (p[i + 1].first - p[i].first) * t,
                        p[i].second + (p[i + 1].second - p[i].second) * t};
        poly.push_back(p[0]);
    }
    const NurbsTrimSet s = set_of({loop});
    int judged = 0, inside = 0;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            const double u = (i + 0.5) / 20, v = (j + 0.5) / 20;
            bool in = false;
            double nearest = 1e9;
            for (size_t k = 0; k < poly.size(); ++k) {
                const auto& a = poly[k];
                const auto& b = poly[(k + 1) % poly.size()];
                if ((a.second > v) != (b.second > v) &&
                    u < a.first + (v - a.second) * (b.first - a.first) / (b.second - a.second))
                    in = !in;
                const double dx = b.first - a.first, dy = b.second - a.second;
                const double f =
                    std::clamp(((u - a.first) * dx + (v - a.second) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                nearest = std::min(nearest, std::hypot(u - a.first - f * dx, v - a.second - f * dy));
            }
            if (nearest < 1e-4) continue;
            ++judged;
            inside += in;
            EXPECT_EQ(classify_point(s, u, v) != 0, in) << u << " " << v;
        }
    EXPECT_GT(judged, 390);
    EXPECT_GT(inside, 40);
}

TEST(NurbsTrim, RationalCircleClassifiesLikeTheDisk) {
    const NurbsTrimSet s = set_of({circle(0.5, 0.5, 0.3, false)});
    int inside = 0;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            const double u = (i + 0.5) / 20, v = (j + 0.5) / 20;
            const double d = std::hypot(u - 0.5, v - 0.5);
            if (std::fabs(d - 0.3) < 1e-6) continue;
            inside += d < 0.3;
            EXPECT_EQ(classify_point(s, u, v) != 0, d > 0.3) << u << " " << v;
        }
    EXPECT_GT(inside, 100);
}

TEST(NurbsTrim, RectanglesInsideAroundAndApart) {
    const NurbsTrimSet kept = set_of({square(0.1, 0.9, true)});
    double lo[2] = {0.3, 0.3}, hi[2] = {0.4, 0.4};
    EXPECT_EQ(classify_rectangle(kept, lo, hi), 1);
    EXPECT_NEAR(lo[0], 0.3 - 1e-4, 1e-12);  // widened by 0.1 % of its size
    double olo[2] = {0.92, 0.92}, ohi[2] = {0.99, 0.99};
    EXPECT_EQ(classify_rectangle(kept, olo, ohi), 4);  // outside class 0
    const NurbsTrimSet hole = set_of({circle(0.5, 0.5, 0.05, false)});
    double alo[2] = {0.2, 0.2}, ahi[2] = {0.8, 0.8};
    EXPECT_EQ(classify_rectangle(hole, alo, ahi), 3);
    double blo[2] = {0.7, 0.7}, bhi[2] = {0.9, 0.9};
    EXPECT_EQ(classify_rectangle(hole, blo, bhi), 1);  // outside class 1
    double clo[2] = {0.48, 0.48}, chi[2] = {0.52, 0.52};
    EXPECT_EQ(classify_rectangle(hole, clo, chi), 4);  // inside the hole
    double dlo[2] = {0.5, 0.3}, dhi[2] = {0.9, 0.52};
    EXPECT_EQ(classify_rectangle(hole, dlo, dhi), 3);  // across the boundary
}

TEST(NurbsTrim, SturmSearchFindsTheRootsOfAProduct) {
    // (t - 0.1)(t - 0.35)(t - 0.6)(t - 0.85)(t - 2): four roots in [0, 1].
    std::vector<double> f{1.0};
    for (double r : {0.1, 0.35, 0.6, 0.85, 2.0}) {
        std::vector<double> g(f.size() + 1, 0.0);
        for (size_t i = 0; i < f.size(); ++i) {
            g[i + 1] += f[i];
            g[i] -= r * f[i];
        }
        f = g;
    }
    double roots[11];
    const int n = sturm_roots(f.data(), 5, roots, 1e-10, 1e-10);
    ASSERT_EQ(n, 4);
    std::sort(roots, roots + 4);
    const double want[4] = {0.1, 0.35, 0.6, 0.85};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(roots[i], want[i], 1e-9);
}
