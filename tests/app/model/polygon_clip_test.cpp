#include <gtest/gtest.h>

#include "geometry/polygon.h"
#include "geometry/segment_list.h"

namespace {

polygon square(double x0, double y0, double x1, double y1) {
    return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};  // counter-clockwise
}

polygon reversed(const polygon& p) {
    polygon r;
    polygon::reversed(r, p);
    return r;
}

TEST(PolygonClip, SegmentParametersMeetEdgeLines) {
    std::vector<double> ts{7.0};
    // Lines x = 0 and x = 1 are met at 0.25 and 0.5; the horizontal edges are parallel.
    EXPECT_EQ(polygon::segment_parameters(square(0, 0, 1, 1), {-1, 0.5, 0}, {3, 0.5, 0}, ts), 2);
    EXPECT_EQ(ts, (std::vector<double>{0.25, 0.5}));
    // The lines of the edges count beyond the edges themselves.
    EXPECT_EQ(polygon::segment_parameters(square(0, 0, 1, 1), {-1, 5, 0}, {3, 5, 0}, ts), 2);
    // A vertical segment is solved in a vertical plane.
    const polygon wall{{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {0, 0, 2}};
    EXPECT_EQ(polygon::segment_parameters(wall, {1, 0, -1}, {1, 0, 3}, ts), 2);
    EXPECT_EQ(ts, (std::vector<double>{0.25, 0.75}));
}

TEST(PolygonClip, ClipSegment) {
    segment_list pieces;
    EXPECT_EQ(polygon::clip_segment(square(0, 0, 1, 1), {-1, 0.5, 0}, {3, 0.5, 0}, pieces), 1);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].start, vornVector(0, 0.5, 0));
    EXPECT_EQ(pieces[0].end, vornVector(1, 0.5, 0));
    // A segment along the boundary is inside; one wholly outside adds nothing.
    EXPECT_EQ(polygon::clip_segment(square(0, 0, 1, 1), {0.2, 0, 0}, {0.8, 0, 0}, pieces), 1);
    EXPECT_EQ(polygon::clip_segment(square(0, 0, 1, 1), {2, 2, 0}, {3, 3, 0}, pieces), 0);
    EXPECT_EQ(pieces.size(), 2u);
    // Through an L shape's notch the segment leaves and re-enters.
    const polygon ell{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {3, 4, 0}, {3, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}};
    pieces.clear();
    EXPECT_EQ(polygon::clip_segment(ell, {-1, 2, 0}, {5, 2, 0}, pieces), 2);
}

TEST(PolygonClip, SegmentListFilters) {
    segment_list s{{{0, 0, 0}, {1, 0, 0}},
                   {{2, 2, 0}, {2, 2, 0}},
                   {{0, 0, 0}, {0, 1, 0}},
                   {{5, 5, 0}, {1, 0, 0}},
                   {{3, 3, 0}, {4, 4, 0}}};
    s.remove_degenerate();
    ASSERT_EQ(s.size(), 4u);
    s.remove_duplicates();  // same start as the first, then same end as the first
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].start, vornVector(3, 3, 0));
}

TEST(PolygonClip, Chain) {
    const polygon expected{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    polygon out{{7, 7, 7}};
    EXPECT_EQ(
        segment_list::chain(out, {{{0, 0, 0}, {1, 0, 0}}, {{1, 1, 0}, {1, 0, 0}}, {{1, 1, 0}, {0, 0, 0}}}),
        3);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(
        segment_list::chain(out, {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}}}),
        3);
    EXPECT_EQ(out, expected);
    // No segments: the output is left alone.
    EXPECT_EQ(segment_list::chain(out, {}), 0);
    EXPECT_EQ(out, expected);
    // A separate segment is left out. The loop's closing segment is then not the last one
    // untaken, so its end is kept.
    EXPECT_EQ(
        segment_list::chain(
            out,
            {{{0, 0, 0}, {1, 0, 0}}, {{5, 5, 0}, {6, 5, 0}}, {{1, 0, 0}, {1, 1, 0}}, {{1, 1, 0}, {0, 0, 0}}}),
        4);
    EXPECT_EQ(out, (polygon{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}));
}

TEST(PolygonClip, IntersectionOfOverlappingSquares) {
    const polygon a = square(0, 0, 2, 2), b = square(1, 1, 3, 3);
    const polygon expected{{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    for (const polygon& pa : {a, reversed(a)}) {
        for (const polygon& pb : {b, reversed(b)}) {
            polygon out;
            ASSERT_EQ(polygon::intersection(out, pa, pb), 4);
            EXPECT_TRUE(polygon::same_points(out, expected));
            EXPECT_TRUE(polygon::is_clockwise(out));
            for (std::size_t i = 0; i < out.size(); ++i)
                for (std::size_t j = i + 1; j < out.size(); ++j) EXPECT_NE(out[i], out[j]);
        }
    }
}

TEST(PolygonClip, IntersectionSpecialCases) {
    const polygon a = square(0, 0, 2, 2);
    polygon out;
    EXPECT_EQ(polygon::intersection(out, a, a), 4);
    EXPECT_TRUE(polygon::same_points(out, a));
    EXPECT_TRUE(polygon::is_clockwise(out));

    out = a;
    EXPECT_EQ(polygon::intersection(out, a, square(5, 5, 6, 6)), 0);
    EXPECT_TRUE(out.empty());

    // A square inside another is the result; the output may be one of the inputs.
    polygon inner = square(0.5, 0.5, 1.5, 1.5);
    EXPECT_EQ(polygon::intersection(inner, a, inner), 4);
    EXPECT_TRUE(polygon::same_points(inner, square(0.5, 0.5, 1.5, 1.5)));

    // An L shape cut by a band keeps the L's notch out.
    const polygon ell{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {3, 4, 0}, {3, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}};
    // Edges split where they meet other edges' lines keep those points, collinear or not.
    EXPECT_GE(polygon::intersection(out, ell, square(-1, 0.5, 5, 2)), 8);
    EXPECT_NEAR(polygon::signed_area(out), -(4 * 0.5 + 2 * 1.0), 1e-12);
}

}  // namespace
