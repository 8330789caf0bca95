#include "triangle_cells.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "polygon.h"

namespace {

// Coordinates this far out still pass the test's digits (10^9 m gives 10^-7 m of rounding).
constexpr double largest = 1e9;
// The reach up to which a triangle is listed by its cells (rounding included).
constexpr double widening = 1e-3;
// The entries all cells hold together, at most (64 MB).
constexpr std::size_t most_listed = std::size_t{16} << 20;

// How far beyond a triangle's bounds points may still pass triangle_contains_point's tolerance:
// each edge's test passes points within 1e-12 over the opposite corner's height of its line, and
// where two such widened lines meet at a corner of angle a, their crossing lies that distance over
// sin(a / 2) >= sin(a) / 2 from the corner. -1 for a triangle without area, infinite where the
// corners are not finite or too far out.
double tolerance_reach(const triangle_cells::triangle& t) {
    for (const vornVector& p : t)
        if (!(std::fabs(p.x) <= largest && std::fabs(p.y) <= largest)) return HUGE_VAL;
    const double ab = std::hypot(t[1].x - t[0].x, t[1].y - t[0].y);
    const double bc = std::hypot(t[2].x - t[1].x, t[2].y - t[1].y);
    const double ca = std::hypot(t[0].x - t[2].x, t[0].y - t[2].y);
    const double twice_area =
        std::fabs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x));
    const double longest = std::max({ab, bc, ca});
    if (!(longest > 0.0) || twice_area / longest < 1e-9) return -1.0;
    const double lowest_height = twice_area / longest;
    const double sharpest =
        std::min({twice_area / (ab * ca), twice_area / (ab * bc), twice_area / (bc * ca)});
    return 2.0 * (1e-12 / lowest_height) / sharpest;
}

}  // namespace

triangle_cells::triangle_cells(std::vector<triangle> list, double x0, double y0, double x1, double y1)
    : triangles_(std::move(list)), x0_(x0), y0_(y0) {
    const std::vector<triangle>& triangles = triangles_;
    const double width = std::max(x1 - x0, 0.0), depth = std::max(y1 - y0, 0.0);
    // About a cell a triangle, at most 512 a side.
    const double per =
        std::sqrt(width * depth / static_cast<double>(std::max<std::size_t>(1, triangles.size())));
    const double side = std::max({per, width / 512.0, depth / 512.0, 1e-9});
    columns_ = std::clamp(static_cast<int>(width / side) + 1, 1, 512);
    rows_ = std::clamp(static_cast<int>(depth / side) + 1, 1, 512);
    cell_x_ = std::max(width / columns_, 1e-12);
    cell_y_ = std::max(depth / rows_, 1e-12);
    cells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
    std::size_t listed = 0;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const triangle& tri = triangles[t];
        const double reach = tolerance_reach(tri);
        if (reach < 0.0) continue;  // no area
        if (!(reach <= widening)) {
            everywhere_.push_back(static_cast<std::uint32_t>(t));
            continue;
        }
        const double low_x = std::min({tri[0].x, tri[1].x, tri[2].x}) - widening;
        const double high_x = std::max({tri[0].x, tri[1].x, tri[2].x}) + widening;
        const double low_y = std::min({tri[0].y, tri[1].y, tri[2].y}) - widening;
        const double high_y = std::max({tri[0].y, tri[1].y, tri[2].y}) + widening;
        if (high_x < x0 || low_x > x1 || high_y < y0 || low_y > y1) continue;  // near no point
        // Beyond the budget (many triangles over much of the rectangle, as fans of them from one
        // corner make them) a triangle is asked everywhere instead.
        const std::size_t covered = static_cast<std::size_t>(column(high_x) - column(low_x) + 1) *
                                    static_cast<std::size_t>(row(high_y) - row(low_y) + 1);
        if (listed + covered > most_listed) {
            everywhere_.push_back(static_cast<std::uint32_t>(t));
            continue;
        }
        listed += covered;
        for (int c = column(low_x); c <= column(high_x); ++c)
            for (int r = row(low_y); r <= row(high_y); ++r)
                cells_[static_cast<std::size_t>(r) * columns_ + c].push_back(static_cast<std::uint32_t>(t));
    }
}

bool triangle_cells::holds(const vornVector& p) const {
    for (const std::vector<std::uint32_t>* list :
         {&cells_[static_cast<std::size_t>(row(p.y)) * columns_ + column(p.x)], &everywhere_})
        for (std::uint32_t t : *list) {
            const triangle& tri = triangles_[t];
            if (triangle_contains_point(tri[0], tri[1], tri[2], p)) return true;
        }
    return false;
}

int triangle_cells::column(double x) const {
    return static_cast<int>(std::clamp(std::floor((x - x0_) / cell_x_), 0.0, columns_ - 1.0));
}

int triangle_cells::row(double y) const {
    return static_cast<int>(std::clamp(std::floor((y - y0_) / cell_y_), 0.0, rows_ - 1.0));
}
