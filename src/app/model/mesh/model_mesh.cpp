// The model mesh: build order, floor, ceiling, overhang and custom objects.

#include "mesh/model_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "diagnostics.h"
#include "geometry/polygon_tessellator.h"
#include "geometry/roof_builder.h"
#include "house.h"
#include "opening.h"
#include "wall.h"

namespace {

constexpr float pi_f = 3.14159265f;

// Must be called between the tessellator's begin_polygon and end_polygon, once for each outline or
// hole.
void add_contour(polygon_tessellator& t, const std::vector<vornVector>& points) {
    t.begin_contour();
    for (const vornVector& p : points) t.add_vertex(p);
    t.end_contour();
}

// One tessellated polygon (outline and holes) appended to the list; the remarks name it
// `element`, its holes by hole_name.
void tessellate(model_mesh& mesh, const std::vector<std::vector<vornVector>>& contours,
                std::vector<vornVector>& out, const std::string& element, const char* hole_name = "hole") {
    polygon_tessellator t;
    // On failure the list stays as it was and only the trace tells of it; no remark is recorded.
    if (!t.init()) {
        model_trace("Cannot create the polygon tessellator\n");
        return;
    }
    t.begin_polygon();
    for (const auto& c : contours) add_contour(t, c);
    t.end_polygon();
    t.triangle_points(out);
    // Names stand at the index of their contour, which is how note_tessellation finds them: three
    // ceiling contours give "outline", "light shaft 1" and "light shaft 2".
    std::vector<std::string> names{"outline"};
    for (std::size_t k = 1; k < contours.size(); ++k)
        names.push_back(std::string(hole_name) + " " + std::to_string(k));
    mesh.note_tessellation(t, element, names);
}

}  // namespace

// Splits the quad along the diagonal from a to c into the triangles a, b, c and c, d, a. The
// corners must be given in order around the quad; both triangles then turn the same way.
void add_quad(const vornVector& a, const vornVector& b, const vornVector& c, const vornVector& d,
              std::vector<vornVector>& list) {
    // Copies first: the corners may be elements of the list itself.
    const vornVector p[4] = {a, b, c, d};
    list.push_back(p[0]);
    list.push_back(p[1]);
    list.push_back(p[2]);
    list.push_back(p[2]);
    list.push_back(p[3]);
    list.push_back(p[0]);
}

// Swapping with an empty vector also releases the memory, which clear() alone would keep. A new
// triangle list has to be added here too, or its triangles would pile up with each build.
void model_mesh::clear() {
    for (triangle_list* l : {&floor,
                             &ceiling,
                             &outer_walls,
                             &inner_walls,
                             &roof,
                             &overhang,
                             &roof_window_frames,
                             &roof_window_linings,
                             &roof_windows_glass,
                             &roof_windows_flashing,
                             &roof_windows_handle,
                             &roof_windows_metal,
                             &outer_wall_windows,
                             &outer_wall_window_frames,
                             &facade_window_linings,
                             &facade_windows_flashing,
                             &facade_windows_handle,
                             &facade_windows_metal,
                             &outer_wall_door,
                             &door_frames,
                             &door_linings,
                             &door_flashing,
                             &door_handle,
                             &door_metal})
        triangle_list().swap(*l);
    std::vector<custom_object_mesh>().swap(custom_objects);
    remarks.clear();
}

// Turns the tessellator's failure and crossings into readable lines. Each line goes to the trace
// and to this mesh's remarks on every build, but to standard error only the first time.
void model_mesh::note_tessellation(const polygon_tessellator& t, const std::string& element,
                                   const std::vector<std::string>& contour_names) {
    // An index without a name is still reported, counted from 1: index 4 with two names gives
    // "contour 5".
    const auto name = [&contour_names](int k) {
        return k >= 0 && static_cast<std::size_t>(k) < contour_names.size()
                   ? contour_names[std::size_t(k)]
                   : "contour " + std::to_string(k + 1);
    };
    std::vector<std::string> lines;
    if (t.failed())
        lines.push_back(element +
                        ": left out, it could not be triangulated (a coordinate that is not finite or "
                        "beyond 1e150, or the tessellator failed)");
    // Contour 0 is the outline and the others are holes. Equal indices mean that a contour crosses
    // itself; with first 0 and second 2 the ceiling's remark reads "its outline crosses light
    // shaft 2". The tests for equal indices must come first, or an outline crossing itself would
    // be reported as crossing another contour.
    for (const polygon_tessellator::crossing& c : t.crossings()) {
        if (c.first == c.second && c.first == 0)
            lines.push_back(element + ": its " + name(0) + " crosses itself; drawn by the odd rule");
        else if (c.first == c.second)
            lines.push_back(element + ": " + name(c.first) + " crosses itself; drawn by the odd rule");
        else if (c.first == 0)
            lines.push_back(element + ": its " + name(0) + " crosses " + name(c.second) +
                            "; drawn inside the " + name(0) + " only");
        else
            lines.push_back(element + ": " + name(c.first) + " and " + name(c.second) +
                            " cross; both are cut out");
    }
    // The mesh is rebuilt with every change: each remark goes to standard error once.
    static std::mutex told_mutex;
    // Shared by all meshes in the process, hence the mutex. It is kept when a mesh is cleared, so
    // a rebuild does not print the same line again.
    static std::set<std::string> told;
    for (std::string& line : lines) {
        model_trace("%s\n", line.c_str());
        {
            const std::lock_guard<std::mutex> lock(told_mutex);
            if (told.insert(line).second) std::fprintf(stderr, "Geometry: %s\n", line.c_str());
        }
        // The move comes last because it empties the line that the trace and the set still read.
        remarks.push_back(std::move(line));
    }
}

// One mutex for the whole process, created on the first call. A thread that already holds it can
// lock it again without deadlock, provided it unlocks as often as it locked.
std::recursive_mutex& house_geometry_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// Starts from empty lists, since the helpers append to them. The house is not const because
// building also changes it: add_facade_product fits the openings' models in place and may set
// their footprint_state.
void model_mesh::build(house& h) {
    clear();
    build_floor(h);
    // The roof step records the products' pitch and footprint that the wall steps use.
    build_roof(h);
    build_ceiling(h);
    build_overhang(h);
    build_outer_walls(h);
    build_inner_walls(h);
    build_custom_objects(h);
}

void model_mesh::build_floor(const house& h) {
    floor.clear();
    if (!h.outer_walls) return;
    std::vector<vornVector> outline = h.outline_points();
    // Two points or fewer enclose no area, so the floor stays empty.
    if (outline.size() <= 2) return;
    // The outline points carry the heights that the ceiling step works with; the floor needs the
    // same plan shape laid flat at zero.
    for (vornVector& p : outline) p.z = 0.0;
    tessellate(*this, {outline}, floor, "the floor");
}

// Lays the outline flat at the ceiling height, trims it where the roof is lower and cuts out the
// light shafts. The old triangles go before the early returns, so a house without a flat ceiling
// keeps none.
void model_mesh::build_ceiling(house& h) {
    triangle_list().swap(ceiling);
    const auto& r = h.the_roof;
    if (!r.flat_ceiling || !h.outer_walls) return;
    const float height = r.ceiling_height;
    // Type 2 is measured against its ridge and refused when level with it. Other types are
    // measured against wall height plus rise, where level still passes: with walls of 2.5 and a
    // rise of 2, a ceiling at 4.5 is built and one at 4.6 is not.
    if (r.type == 2) {
        if (height >= r.ridge_height) return;
    } else if (height > h.wall_height + r.rise) {
        model_trace("Ceiling above the roof: %g\n", static_cast<double>(height));
        return;
    }

    const std::vector<vornVector> outline = h.outline_points();
    // Only the copy is flattened: trim_ceiling still needs the original heights in outline to tell
    // which corners lie below the ceiling.
    std::vector<vornVector> poly = outline;
    double lowest = 1e30;
    for (vornVector& p : poly) {
        lowest = std::min(lowest, p.z);
        p.z = height;
    }
    // A ceiling no more than 0.001 above the lowest corner counts as untouched by the slopes and
    // keeps the full outline.
    if (height > static_cast<float>(lowest) + 0.001f) trim_ceiling(h, outline, poly);

    ceiling_outline = poly;
    std::vector<std::vector<vornVector>> contours{poly};
    for (const opening* o = r.openings; o; o = o->next) {
        // Only valid openings with this bit cut a hole. Each hole is the shaft's rectangle, flat
        // at the ceiling's height so that it lies in the plane of the outline.
        if (!(o->kind & 0x40) || !o->placement_valid(h)) continue;
        contours.push_back({vornVector(o->shaft_x, o->shaft_y, height),
                            vornVector(o->shaft_x, o->shaft_y + o->shaft_depth, height),
                            vornVector(o->shaft_x + o->shaft_width, o->shaft_y + o->shaft_depth, height),
                            vornVector(o->shaft_x + o->shaft_width, o->shaft_y, height)});
    }
    tessellate(*this, contours, ceiling, "the ceiling", "light shaft");
}

// Expects poly to be outline with its heights already set to the ceiling's, point for point. For
// roof types other than 1 and 2 it leaves poly unchanged.
void model_mesh::trim_ceiling(const house& h, const std::vector<vornVector>& outline,
                              std::vector<vornVector>& poly) {
    const auto& r = h.the_roof;
    const float height = r.ceiling_height;
    const std::size_t n = outline.size();
    if (r.type == 1) {
        // Corners under the ceiling are replaced by the points where the sloping sides reach it.
        std::vector<vornVector> kept;
        // Adds the point on the edge from low corner i to high corner j where the edge reaches the
        // ceiling. It is called only with zi at or below the ceiling and zj above it, so the
        // divisor is positive. From height 2.5 to 4.5 with the ceiling at 3, t is 0.25, and an
        // edge from x 0 to x 8 is cut at x 2.
        auto towards = [&](std::size_t i, std::size_t j) {
            const float zi = static_cast<float>(outline[i].z), zj = static_cast<float>(outline[j].z);
            const float t = (height - zi) / (zj - zi);
            const float x = static_cast<float>(outline[i].x), y = static_cast<float>(outline[i].y);
            kept.emplace_back(x + (static_cast<float>(outline[j].x) - x) * t,
                              y + (static_cast<float>(outline[j].y) - y) * t, height);
        };
        for (std::size_t i = 0; i < n; ++i) {
            // Neighbours wrap around the closed outline; adding n before subtracting keeps the
            // unsigned index from passing below zero at corner 0.
            const std::size_t prev = (i + n - 1) % n, next = (i + 1) % n;
            if (static_cast<float>(outline[i].z) > height)
                kept.push_back(poly[i]);
            else if (static_cast<float>(outline[prev].z) > height)
                towards(i, prev);
            else if (static_cast<float>(outline[next].z) > height)
                towards(i, next);
        }
        // A corner with no neighbour above the ceiling has added nothing. With corners 0 and 1 at
        // 2.5, corners 2 and 3 at 4.5 and the ceiling at 3, corner 0 moves towards 3, corner 1
        // towards 2, and the other two stay.
        poly = std::move(kept);
    } else if (r.type == 2) {
        // Each wall gives the line of its top edge, from its start through the points between to
        // its end, with their heights. The section is cut from these lines, the outline and the
        // roof's faces.
        std::vector<polygon> wall_lines;
        for (const wall* w = h.outer_walls; w; w = w->next) {
            polygon line{vornVector(w->start_x, w->start_y, w->start_height)};
            line.insert(line.end(), w->top_points.begin(), w->top_points.end());
            line.emplace_back(w->end_x, w->end_y, w->end_height);
            wall_lines.push_back(std::move(line));
        }
        polygon section;
        // When no section can be made, poly keeps the full outline at ceiling height.
        if (roof_builder::clip_to_section(section, height, polygon(outline), wall_lines, r.faces))
            poly.assign(section.begin(), section.end());
    }
}

// Lays a flat strip at the overhang height between each outer wall and its eave line, leaving gaps
// where openings reach that height.
void model_mesh::build_overhang(const house& h) {
    triangle_list().swap(overhang);
    if (!h.has_overhang || !h.outer_walls) return;
    const double height = h.overhang_height;
    std::vector<float> edges;
    for (const wall* w = h.outer_walls; w; w = w->next) {
        // A wall whose ends share the same y within 0.001 runs along x; any other is treated as
        // running along y. The helper below then swaps the coordinates, so one piece of code
        // serves both directions.
        const bool along_x = std::fabs(w->start_y - w->end_y) < 0.001f;
        w->opening_edges_at_height(edges, h.overhang_height, h);
        const vornVector& eave0 = w->eave_line[0];
        const vornVector& eave1 = w->eave_line[1];
        // Pieces from the reference line to the eave line, broken at the openings' sides.
        auto at = [&](double along, double across) {
            return along_x ? vornVector(along, across, height) : vornVector(across, along, height);
        };
        const double line = along_x ? w->start_y : w->start_x;
        const double eave = along_x ? eave0.y : eave0.x;
        // q1 runs on the wall's line and q4 on the eave line. They start apart because the eave's
        // corner may lie beyond the wall's end, which gives the strip a slanted edge there; after
        // an opening both go on from its far side.
        double q1 = along_x ? w->start_x : w->start_y;
        double q4 = along_x ? eave0.x : eave0.y;
        // Edges are taken in pairs, the near and far side of an opening. Writing the test as i + 1
        // < size keeps an empty list or an edge without a partner from reading past the end.
        for (std::size_t i = 0; i + 1 < edges.size(); i += 2) {
            tessellate(*this, {{at(q1, line), at(edges[i], line), at(edges[i], eave), at(q4, eave)}},
                       overhang, "the overhang");
            q1 = q4 = edges[i + 1];
        }
        const double end = along_x ? w->end_x : w->end_y;
        const double eave_end = along_x ? eave1.x : eave1.y;
        // The piece after the last opening, or the whole strip when there is none. With a wall
        // from 0 to 10, an eave from -0.5 to 10.5 and an opening from 3 to 4, the pieces run from
        // 0 to 3 and 4 to 10 on the wall, and from -0.5 to 3 and 4 to 10.5 on the eave.
        tessellate(*this, {{at(q1, line), at(end, line), at(eave_end, eave), at(q4, eave)}}, overhang,
                   "the overhang");
    }
}

// Makes a closed box for each custom object and records its bounds. The triangles already stand in
// building coordinates, so the stored angle and position must not be applied to them again.
void model_mesh::build_custom_objects(const house& h) {
    std::vector<custom_object_mesh>().swap(custom_objects);
    for (const custom_object& c : h.custom_objects) {
        const float z0 = c.z, z1 = c.z + c.height;
        // The plan runs from -0.5 to 0.5, so length and thickness are full sizes centred on the
        // object's x and y. Heights are final already, with c.z at the bottom, and the turn leaves
        // them alone.
        const float unit[8][3] = {{-0.5f, -0.5f, z0}, {-0.5f, 0.5f, z0}, {0.5f, 0.5f, z0}, {0.5f, -0.5f, z0},
                                  {-0.5f, -0.5f, z1}, {-0.5f, 0.5f, z1}, {0.5f, 0.5f, z1}, {0.5f, -0.5f, z1}};
        // Scaled first, then turned about z, then moved: the order of the object's transform.
        const float a = c.rotation * pi_f / 180.0f;
        const float ca = std::cos(a), sa = std::sin(a);
        vornVectorf p[8];
        for (int i = 0; i < 8; ++i) {
            const float sx = unit[i][0] * c.length, sy = unit[i][1] * c.thickness;
            p[i] = vornVectorf(ca * sx - sa * sy + c.x, sa * sx + ca * sy + c.y, unit[i][2]);
        }
        custom_object_mesh m;
        m.angle = c.rotation;
        m.x = c.x;
        m.y = c.y;
        // The bounds start from a real corner, since starting from zero would stretch them to the
        // origin. They enclose the turned box along the axes: length 4 and thickness 2 turned by
        // 90 degrees give a size of about 2 by 4.
        float lo[2] = {p[0].x, p[0].y}, hi[2] = {p[0].x, p[0].y};
        for (const vornVectorf& q : p) {
            lo[0] = std::min(lo[0], q.x);
            lo[1] = std::min(lo[1], q.y);
            hi[0] = std::max(hi[0], q.x);
            hi[1] = std::max(hi[1], q.y);
        }
        m.centre[0] = (lo[0] + hi[0]) / 2.0f;
        m.centre[1] = (lo[1] + hi[1]) / 2.0f;
        m.centre[2] = (z0 + z1) / 2.0f;
        m.size[0] = hi[0] - lo[0];
        m.size[1] = hi[1] - lo[1];
        m.size[2] = z1 - z0;
        // Corners 0 to 3 are the bottom and 4 to 7 lie above them in the same order. Each pair of
        // triangles is one face: bottom, top, then the sides at -x, +x, -y and +y as they lay
        // before the turn.
        static constexpr int order[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7},
                                             {1, 5, 4}, {1, 4, 0}, {3, 7, 2}, {7, 6, 2},
                                             {0, 4, 7}, {0, 7, 3}, {1, 5, 2}, {5, 6, 2}};
        for (const auto& tri : order)
            for (int k : tri) m.triangles.emplace_back(p[k].x, p[k].y, p[k].z);
        custom_objects.push_back(std::move(m));
    }
}
