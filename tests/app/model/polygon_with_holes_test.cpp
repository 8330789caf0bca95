/*
 * Checks the choice of projection axes and the point-in-outline test that take their points as a
 * pointer and a count. Tables of flat, upright, tilted and degenerate outlines are run through
 * each function, covering both winding orders and a concave shape.
 */
#include "geometry/polygon_with_holes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PolygonWithHoles, PlaneAxes) {
    struct Case {
        std::vector<vornVector> points;
        bool ok;
        int first, second;
    } cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, 0, 1},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, true, 0, 2},
        {{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, true, 1, 2},
        // Normal (1, 1, 0): x is not strictly the largest, y not strictly larger than... z, so (0, 2).
        {{{0, 0, 0}, {1, -1, 0}, {1, -1, 1}, {0, 0, 1}}, true, 0, 2},
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, false, -1, -1},
        {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, false, -1, -1},
        {{}, false, -1, -1},
    };
    for (const Case& c : cases) {
        int first = -1, second = -1;
        // An empty list is refused, whereas polygon::dominant_axes accepts an empty polygon. For
        // that row data() may be null, so the points must not be read.
        EXPECT_EQ(polygon_with_holes::plane_axes(c.points.data(), static_cast<std::int32_t>(c.points.size()),
                                                 first, second),
                  c.ok);
        if (c.ok) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(second, c.second);
        }
    }
}

TEST(PolygonWithHoles, ContainsPoint) {
    const std::vector<vornVector> square{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    const std::vector<vornVector> clockwise(square.rbegin(), square.rend());
    // An L shape: the notch (2..4, 2..4) is outside.
    const std::vector<vornVector> ell{{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}, {2, 4, 0}, {0, 4, 0}};
    // A roof face: tilted plane seen in its plan projection.
    const std::vector<vornVector> slope{{0, 2, 3}, {0, 4, 1}, {10, 4, 1}, {10, 2, 3}};
    struct Case {
        const std::vector<vornVector>* poly;
        vornVector p;
        bool inside;
    } cases[] = {
        {&square, {2, 2, 0}, true}, {&square, {5, 1, 0}, false},   {&square, {0, 0, 0}, false},
        {&square, {2, 2, 7}, true}, {&clockwise, {2, 2, 0}, true}, {&clockwise, {-1, 2, 0}, false},
        {&ell, {1, 3, 0}, true},    {&ell, {3, 1, 0}, true},       {&ell, {3, 3, 0}, false},
        {&slope, {5, 3, 0}, true},  {&slope, {5, 1, 0}, false},
    };
    // The coordinate along the dropped axis is ignored, which is why (2, 2, 7) is inside the flat
    // square; a caller that needs the point on the plane must check that itself. The slope's
    // normal is equally large in y and z, and z has to be the one dropped: for (5, 3, 0), y = 3
    // lies within 2 to 4, but z = 0 lies outside 1 to 3.
    for (const Case& c : cases) {
        EXPECT_EQ(polygon_with_holes::contains_point(c.p, c.poly->data(),
                                                     static_cast<std::int32_t>(c.poly->size())),
                  c.inside)
            << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    const std::vector<vornVector> line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // Without a plane the answer is false, even for a point that is one of the vertices. A null
    // pointer is accepted with a count of 0.
    EXPECT_FALSE(polygon_with_holes::contains_point({1, 0, 0}, line.data(), 3));
    EXPECT_FALSE(polygon_with_holes::contains_point({0, 0, 0}, nullptr, 0));
}

}  // namespace
