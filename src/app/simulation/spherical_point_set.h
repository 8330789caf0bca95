#pragma once
// A set of unit directions on the sphere, such as the sun positions of a daylight-coefficient
// study.

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>
#include <vector>

#include "vorn/vector.h"

struct SphericalPointSet {
    std::vector<vornVector> points;

    bool operator==(const SphericalPointSet& other) const { return points == other.points; }

    // 1 - p.s with p.s held to at least -1, and 0 where rounding puts p.s above 1.
    static double distance(const vornVector& p, const vornVector& s) {
        const double d = p.x * s.x + p.y * s.y + p.z * s.z;
        if (d > 1.0) return 0.0;
        return 1.0 - std::max(d, -1.0);
    }

    // The index of the point nearest to s; the first one on a tie, 0 for an empty set.
    std::size_t nearestIndex(const vornVector& s) const {
        std::size_t best = 0;
        double best_distance = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double d = distance(points[i], s);
            if (i == 0 || d < best_distance) {
                best = i;
                best_distance = d;
            }
        }
        return best;
    }

    // The indices of the four points nearest to s, nearest first (ties keep index order). The set
    // must hold at least four points.
    std::array<std::size_t, 4> fourNearestIndices(const vornVector& s) const {
        std::vector<std::size_t> order(points.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::vector<double> d(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) d[i] = distance(points[i], s);
        const std::size_t n = std::min<std::size_t>(4, order.size());
        std::partial_sort(
            order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(),
            [&d](std::size_t a, std::size_t b) { return d[a] < d[b] || (d[a] == d[b] && a < b); });
        std::array<std::size_t, 4> result{0, 0, 0, 0};
        for (std::size_t i = 0; i < n; ++i) result[i] = order[i];
        return result;
    }
};
