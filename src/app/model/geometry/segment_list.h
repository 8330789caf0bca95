#pragma once
// Line segments cut from polygons, and their chaining back into a closed polygon.

#include <vector>

#include "geometry/polygon.h"

struct line_segment {
    vornVector start;
    vornVector end;
};

class segment_list : public std::vector<line_segment> {
public:
    using std::vector<line_segment>::vector;

    // Drops segments whose squared length is at most 1e-10.
    void remove_degenerate();
    // Drops a segment when a kept one starts where it starts or ends where it ends.
    void remove_duplicates();
    // Joins the segments end to end, either way round, starting with the first, into a polygon
    // without a repeated closing point; segments that never connect are left out. Returns the
    // output's point count; with no segments the output is left as it was and the result is 0.
    static int chain(polygon& out, const segment_list& segments);
};
