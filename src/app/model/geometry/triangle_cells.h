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
    // The triangles (kept), with cells over [x0, x1] x [y0, y1], where the points asked lie.
    triangle_cells(std::vector<triangle> list, double x0, double y0, double x1, double y1);
    // Whether one of the triangles holds p (triangle_contains_point), asking those of p's cell and
    // those asked everywhere. p must lie in the rectangle: outside it, it may miss triangles.
    bool holds(const vornVector& p) const;

private:
    int column(double x) const;
    int row(double y) const;

    std::vector<triangle> triangles_;
    double x0_, y0_, cell_x_ = 1.0, cell_y_ = 1.0;
    int columns_ = 1, rows_ = 1;
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> everywhere_;
};
