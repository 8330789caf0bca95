#pragma once
// Triangles of the plan listed by cells of a grid over a rectangle, so that a point of the
// rectangle asks only the triangles that may hold it, instead of all of them
// (an imported room's floor of 10,000 triangles took 7.7 s for its zone samples and 8.5 s for its
// zone picture, asking every triangle at every sample and pixel). Made for triangle_contains_point
// (z ignored): it passes points within a hair of a triangle's edges, and the cells take each
// triangle's bounds widened by that hair's reach; triangles whose reach could exceed the widening
// (thin slivers, far or non-finite corners), and those beyond the cells' budget of entries, are
// asked at every point instead. A triangle thinner than a nanometre is listed nowhere: it covers no
// point, but the test takes three points on a line for the whole plane (one such triangle of an
// imported floor once put every sample of its zone's bounds inside the zone).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vorn/vector.h"

class triangle_cells {
public:
    using triangle = std::array<vornVector, 3>;
    // Cells over [x0, x1] x [y0, y1], where the points asked lie.
    triangle_cells(const std::vector<triangle>& triangles, double x0, double y0, double x1, double y1);
    // The triangles a point (x, y) of the rectangle asks, by their index: its cell's, and those
    // asked everywhere. Points outside the rectangle may miss triangles.
    const std::vector<std::uint32_t>& near(double x, double y) const {
        return cells_[static_cast<std::size_t>(row(y)) * columns_ + column(x)];
    }
    const std::vector<std::uint32_t>& everywhere() const { return everywhere_; }

private:
    int column(double x) const;
    int row(double y) const;

    double x0_, y0_, cell_x_ = 1.0, cell_y_ = 1.0;
    int columns_ = 1, rows_ = 1;
    std::size_t listed_ = 0;
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> everywhere_;
};
