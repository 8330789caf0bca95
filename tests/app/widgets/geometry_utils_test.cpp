#include "geometry_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Geometry, RoundToIntRoundsAnExactHalfDown) {
    struct Case {
        double x;
        int expected;
    };
    const Case cases[] = {{0.0, 0},   {1.2, 1},   {1.5, 1},   {1.5001, 2}, {2.5, 2},      {2.7, 3},
                          {-1.2, -1}, {-1.5, -2}, {-1.7, -2}, {-0.4, 0},   {1234.5, 1234}};
    for (const Case& c : cases) {
        EXPECT_EQ(round_to_int(float(c.x)), c.expected) << c.x;
        EXPECT_EQ(round_to_int_d(c.x), c.expected) << c.x;
    }
}

TEST(Geometry, Distances) {
    EXPECT_FLOAT_EQ(distance_2d(1, 2, 4, 6), 5.0f);
    const double a[3] = {1, 2, 3}, b[3] = {3, 5, 9};
    EXPECT_DOUBLE_EQ(distance_3d(a, b), 7.0);
}

TEST(Geometry, PointSegmentDistance) {
    struct Case {
        double ax, ay, bx, by, px, py, expected;
    };
    const double s = std::sqrt(2.0);
    const Case cases[] = {
        {0, 0, 0, 4, 3, 10, 3},     // vertical: offset from the line, also beyond the ends
        {0, 0, 4, 0, -5, 2, 2},     // horizontal likewise
        {0, 0, 4, 4, 2, 1, 1 / s},  // inside the bounding box: perpendicular
        {0, 0, 4, 4, 4, 3, 1 / s}, {0, 0, 4, 4, 6, 6, 2 * s},  // outside: nearer end
        {0, 0, 4, 4, -1, 0, 1},    {0, 0, 4, 2, 5, 3, std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(point_segment_distance_2d(c.ax, c.ay, c.bx, c.by, c.px, c.py), c.expected, 1e-12);
        EXPECT_NEAR(point_segment_distance_2d(float(c.ax), float(c.ay), float(c.bx), float(c.by), float(c.px),
                                              float(c.py)),
                    c.expected, 1e-5);
    }
}

// The members the wall searches use.
struct test_wall {
    float start_x, start_y, end_x, end_y;
    test_wall* next = nullptr;
    float distance_to_point(float x, float y) const {
        return point_segment_distance_2d(start_x, start_y, end_x, end_y, x, y);
    }
};

TEST(Geometry, NearestWalls) {
    // A square 0..4 with a diagonal wall through it.
    test_wall walls[] = {{0, 0, 4, 0}, {4, 0, 4, 4}, {4, 4, 0, 4}, {0, 4, 0, 0}, {0, 0, 4, 4}};
    for (int i = 0; i + 1 < 5; ++i) walls[i].next = &walls[i + 1];
    test_wall* head = &walls[0];

    EXPECT_EQ(find_nearest_wall<test_wall>(nullptr, 1, 1), nullptr);
    EXPECT_EQ(find_nearest_wall(head, 3, 1.2f), &walls[1]);
    EXPECT_EQ(find_nearest_wall(head, 2.5f, 2), &walls[4]);
    // Bottom and top are 2 away: a tie goes to the first wall of the list.
    EXPECT_EQ(find_nearest_horizontal_wall(head, 2.5f, 2), &walls[0]);
    EXPECT_EQ(find_nearest_vertical_wall(head, 2.5f, 2), &walls[1]);
    test_wall diagonal{0, 0, 1, 1};
    EXPECT_EQ(find_nearest_horizontal_wall(&diagonal, 0, 0), nullptr);
}

}  // namespace
