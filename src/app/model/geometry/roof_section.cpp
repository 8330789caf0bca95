// Horizontal sections through a building under a two-slope roof.

#include "geometry/roof_builder.h"
#include "geometry/segment_list.h"

namespace {

// An end exactly at the height does not count as crossed, and a level edge never does, so
// at_height is not asked to divide by a zero height difference.
bool strictly_between(double h, double a, double b) {
    return (a < h && h < b) || (b < h && h < a);
}

// Linear interpolation that needs a.z and b.z to differ: heights 2 and 4 cut at 3 give the
// midpoint.
vornVector at_height(const vornVector& a, const vornVector& b, double h) {
    return a + (b - a) * ((h - a.z) / (b.z - a.z));
}

}  // namespace

namespace roof_builder {

bool horizontal_section(polygon& out, double height, const std::vector<polygon>& wall_polylines,
                        const std::vector<polygon>& faces) {
    segment_list segments;
    for (const polygon& face : faces) {
        std::vector<vornVector> cuts;
        const std::size_t n = face.size();
        for (std::size_t j = 0; j < n; ++j) {
            const vornVector& a = face[j];
            const vornVector& b = face[(j + 1) % n];
            if (strictly_between(height, a.z, b.z)) cuts.push_back(at_height(a, b, height));
        }
        // A planar face meets a level in one line, or in two where a bend leaves two pieces.
        if (cuts.size() == 2) {
            // Cuts pair up in the order of the face's edges; any count other than two or four adds
            // no segment.
            segments.push_back({cuts[0], cuts[1]});
        } else if (cuts.size() == 4) {
            segments.push_back({cuts[0], cuts[1]});
            segments.push_back({cuts[2], cuts[3]});
        }
    }
    for (const polygon& wall : wall_polylines) {
        if (wall.empty()) continue;
        // The wall's face is closed by its two vertical ends down to height 0.
        std::vector<vornVector> cuts;
        // Starting on the ground below the first point makes the wall's vertical start an edge
        // that can be cut.
        vornVector previous(wall.front().x, wall.front().y, 0.0);
        for (const vornVector& p : wall) {
            if (strictly_between(height, previous.z, p.z)) cuts.push_back(at_height(previous, p, height));
            previous = p;
        }
        // Cuts the vertical end. A wall with a level top at 2.5, cut at height 1, gets one cut
        // here and one at its start, which form a single segment along the wall.
        if (height < wall.back().z) cuts.emplace_back(wall.back().x, wall.back().y, height);
        for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) segments.push_back({cuts[i], cuts[i + 1]});
    }
    return segment_list::chain(out, segments) > 0;
}

bool clip_to_section(polygon& out, double height, const polygon& outline,
                     const std::vector<polygon>& wall_polylines, const std::vector<polygon>& faces) {
    polygon level = outline;
    for (vornVector& p : level) p.z = height;
    polygon section;
    // An empty section is not a failure: the code below then returns the whole lifted outline.
    if (horizontal_section(section, height, wall_polylines, faces))
        return polygon::intersection(out, level, section) > 0;
    out = level;
    return !outline.empty();
}

}  // namespace roof_builder
