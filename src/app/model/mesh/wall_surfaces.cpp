// Wall surfaces of the model mesh: each outer wall as one surface on its reference line (its inner
// face) with holes for its products, each inner wall as a slab of its thickness about its
// reference line, its top following the roof.

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "diagnostics.h"
#include "geometry/polygon_tessellator.h"
#include "house.h"
#include "mesh/model_mesh.h"
#include "opening.h"
#include "wall.h"

namespace {

// The wall's axis: a wall runs along x when its ends' y differ by less than 1 mm. A position p
// along the wall (from its start) lies at the axis coordinate a + s * p.
struct wall_axis {
    bool along_x;
    // a and b are the axis coordinates of start and end, s the direction. A wall from x = 10 to x
    // = 4 has a = 10, b = 4 and s = -1, so position 2 lies at 8.
    float a, b, s;
};

wall_axis axis_of(const wall& w) {
    wall_axis ax;
    // Any wall that is not along x is treated as one along y, so the helpers below need walls that
    // follow the plan axes.
    ax.along_x = std::fabs(w.start_y - w.end_y) < 0.001f;
    ax.a = ax.along_x ? w.start_x : w.start_y;
    ax.b = ax.along_x ? w.end_x : w.end_y;
    ax.s = ax.b - ax.a >= 0.0f ? 1.0f : -1.0f;
    return ax;
}

// A point of the wall's plane at an axis coordinate and a height.
vornVector on_wall(const wall& w, const wall_axis& ax, double along, double z) {
    return ax.along_x ? vornVector(along, w.start_y, z) : vornVector(w.start_x, along, z);
}

// The wall's elevation in plan coordinates, bottom edge on the floor.
std::vector<vornVector> outline_contour(const wall& w) {
    // The ring goes up at the start, along the top, down at the end. top_points must therefore be
    // ordered from start to end, or the outline would cross itself.
    std::vector<vornVector> c{vornVector(w.start_x, w.start_y, 0),
                              vornVector(w.start_x, w.start_y, w.start_height)};
    c.insert(c.end(), w.top_points.begin(), w.top_points.end());
    c.emplace_back(w.end_x, w.end_y, w.end_height);
    c.emplace_back(w.end_x, w.end_y, 0);
    return c;
}

void add_contour(polygon_tessellator& t, const std::vector<vornVector>& points) {
    t.begin_contour();
    for (const vornVector& p : points) t.add_vertex(p);
    t.end_contour();
}

// A hole side that reaches a corner stops 1 mm short of it.
float off_the_ends(float v, const wall_axis& ax) {
    // Keeps a hole's side from coinciding with the outline's vertical edge. On a wall from 0 to 5,
    // a side at 0 becomes 0.001 and one at 5 becomes 4.999; the direction of the wall decides
    // which way is inwards.
    if (std::fabs(v - ax.a) < 0.001f) v = ax.a < ax.b ? ax.a + 0.001f : ax.a - 0.001f;
    if (std::fabs(v - ax.b) < 0.001f) v = ax.a > ax.b ? ax.b + 0.001f : ax.b - 0.001f;
    return v;
}

// Ignores height, so a point straight above also matches; the caller has to test z itself.
bool near_plan(const vornVector& p, const vornVector& q) {
    return std::fabs(p.x - q.x) < 0.001 && std::fabs(p.y - q.y) < 0.001;
}

// The wall's place in its list, from 1, for the remarks.
int wall_number(const wall* first, const wall& w) {
    int n = 1;
    for (const wall* v = first; v && v != &w; v = v->next) ++n;
    return n;
}

std::string product_hole(const opening& o) {
    const QByteArray name = o.name.toUtf8();
    return name.isEmpty() ? std::string("the hole of a product without a name")
                          : "the hole of product \"" + name.toStdString() + "\"";
}

}  // namespace

// The surface comes first because build_outer_wall sets footprint_state, lining_shift and
// roof_drop on the openings, and build_wall_openings then finds them up to date.
void model_mesh::build_outer_walls(house& h) {
    triangle_list().swap(outer_walls);
    for (wall* w = h.outer_walls; w; w = w->next) {
        build_outer_wall(h, *w);
        build_wall_openings(h, *w);
    }
}

// Tessellates the elevation with one hole per fitting product. names grows in step with the
// contours, so a rejected product adds neither.
void model_mesh::build_outer_wall(house& h, wall& w) {
    const wall_axis ax = axis_of(w);
    polygon_tessellator t;
    if (!t.init()) return;
    t.begin_polygon();
    add_contour(t, outline_contour(w));
    std::vector<std::string> names{"outline"};
    for (opening* o = w.openings; o; o = o->next) {
        if (o->kind & 0x200) {
            // mount_pitch is what fit_roof_product stored, so the roof has to be built before the
            // walls for this angle to be current.
            const float theta = static_cast<float>(std::fabs(o->mount_pitch) * M_PI / 180.0);
            o->lining_shift = 0.0f;
            // Must be set before opening_fits, which derives the lower edge of the element from
            // it. At 45 degrees with thickness 0.2 and lining_depth 0.1 it is 0.283 - 0.1 = 0.183.
            o->roof_drop = h.the_roof.thickness / std::cos(theta) - std::tan(theta) * o->lining_depth;
        }
        if (!w.opening_fits(*o, h)) {
            model_trace("Opening does not fit its wall\n");
            // Resets the product to unfitted, so that later checks use its nominal size instead of
            // a stored footprint.
            o->footprint_state = 0;
            continue;
        }
        float bottom, top;
        if (o->kind & 0x200) {
            float left = 0.0f, right = 0.0f;
            o->wall_heights_at_edges(w, left, right);
            bottom = o->y + o->roof_drop;
            // The hole reaches just under the top of the wall at the product's near side.
            top = left - 0.00001f;
        } else {
            bottom = o->y;
            top = o->y + o->height;
        }
        // On a wall from 10 towards 4, a product at 1 with width 2 has its sides at 9 and 7; the
        // near side is the one closer to the wall's start.
        const float near_side = off_the_ends(ax.a + ax.s * o->x, ax);
        const float far_side = off_the_ends(ax.a + ax.s * (o->x + o->width), ax);
        add_contour(t, {on_wall(w, ax, near_side, bottom), on_wall(w, ax, near_side, top),
                        on_wall(w, ax, far_side, top), on_wall(w, ax, far_side, bottom)});
        names.push_back(product_hole(*o));
    }
    t.end_polygon();
    t.triangle_points(outer_walls);
    note_tessellation(t, "outer wall " + std::to_string(wall_number(h.outer_walls, w)), names);
}

// Each wall first gets a flat surface on its reference line, which is then thickened. The normal
// is updated beforehand because the extrusion moves points along it.
void model_mesh::build_inner_walls(house& h) {
    triangle_list().swap(inner_walls);
    for (wall* w = h.inner_walls; w; w = w->next) {
        w->update_normal();
        // Index of this wall's first triangle in the shared list, so that the extrusion leaves the
        // walls before it alone.
        const std::size_t first = inner_walls.size() / 3;
        build_inner_wall(h, *w);
        extrude_inner_wall(*w, inner_walls, first, inner_walls.size() / 3);
    }
}

void model_mesh::build_inner_wall(house& h, wall& w) {
    // The end heights and the top points have to be set before the outline is drawn, since
    // outline_contour reads them from the wall.
    w.start_height = roof_height_at(h, w.start_x, w.start_y);
    w.end_height = roof_height_at(h, w.end_x, w.end_y);
    inner_wall_top_points(h, w);

    const wall_axis ax = axis_of(w);
    polygon_tessellator t;
    if (!t.init()) return;
    t.begin_polygon();
    add_contour(t, outline_contour(w));
    std::vector<std::string> names{"outline"};
    // Holds the doorway corners of the current wall for extrude_inner_wall. If the tessellator
    // fails to start, the old corners remain, but then there are no triangles to test against
    // them.
    floor_corners.clear();
    for (const auto& hole : w.holes) {
        if (!h.hole_fits_wall(*hole, w)) continue;
        const float h0 = ax.a + ax.s * static_cast<float>(hole->x);
        const float h1 = ax.a + ax.s * static_cast<float>(hole->x + hole->width);
        const double y0 = hole->y, y1 = hole->y + hole->height;
        add_contour(t, {on_wall(w, ax, h0, y0), on_wall(w, ax, h0, y1), on_wall(w, ax, h1, y1),
                        on_wall(w, ax, h1, y0)});
        // names already contains the outline, so the first hole is number 1; holes that do not fit
        // are not counted.
        names.push_back("hole " + std::to_string(names.size()));
        // A doorway: its lower corners mark the floor slivers that must not become a sill.
        if (std::fabs(static_cast<float>(hole->y) - 0.00001f) <= 0.001f) {
            floor_corners.push_back(on_wall(w, ax, h0, y0));
            floor_corners.push_back(on_wall(w, ax, h1, y0));
        }
    }
    t.end_polygon();
    t.triangle_points(inner_walls);
    note_tessellation(t, "inner wall " + std::to_string(wall_number(h.inner_walls, w)), names);
}

// Turns each flat triangle into a prism: the original moves half the thickness against the normal,
// a copy goes to the other side, and quads join their edges. A wall 0.1 thick reaches 0.05 to both
// sides. last is fixed beforehand, so the triangles appended here are not extruded again.
void model_mesh::extrude_inner_wall(const wall& w, triangle_list& list, std::size_t first, std::size_t last) {
    const double half = w.thickness / 2.0;
    const vornVector n = w.normal;
    for (std::size_t k = first; k < last; ++k) {
        // Copied out of the list, because the insertions below can move its storage.
        vornVector p[3] = {list[3 * k], list[3 * k + 1], list[3 * k + 2]};
        // A doorway's lower edge lies a hair above the outline's bottom edge, which leaves
        // triangles with practically no height between them.
        const bool on_floor = std::all_of(std::begin(p), std::end(p), [](const vornVector& q) {
            return std::fabs(q.z - 0.00001) <= 0.001;
        });
        const bool at_doorway = std::any_of(std::begin(p), std::end(p), [this](const vornVector& q) {
            return std::any_of(floor_corners.begin(), floor_corners.end(),
                               [&q](const vornVector& c) { return near_plan(q, c); });
        });
        // Extruded, such a sliver would become a strip across the doorway. It stays in the list as
        // a flat triangle, so the indices of the others do not change.
        if (on_floor && at_doorway) continue;
        for (vornVector& q : p) q -= n * half;
        for (int i = 0; i < 3; ++i) list[3 * k + i] = p[i];
        const vornVector q[3] = {p[0] + n * w.thickness, p[1] + n * w.thickness, p[2] + n * w.thickness};
        list.insert(list.end(), std::begin(q), std::end(q));
        add_quad(p[0], q[0], q[1], p[1], list);
        add_quad(p[1], q[1], q[2], p[2], list);
        add_quad(p[2], q[2], q[0], p[0], list);
    }
}

// Gives the roof's height over a plan point: face 0 for type 1, the face under the point for type
// 2, and the plain wall height for the other types.
float roof_height_at(const house& h, double x, double y) {
    const auto& r = h.the_roof;
    std::int32_t face;
    if (r.type == 1) {
        face = 0;
    } else if (r.type == 2) {
        face = r.face_at(x, y);
        // A point on an edge between faces (the ridge, a hip) may fall outside both faces' tests;
        // the roof is continuous there, so the face next to the point gives its height.
        for (const auto& [ox, oy] : {std::pair{1e-4, 0.0}, {-1e-4, 0.0}, {0.0, 1e-4}, {0.0, -1e-4}})
            if (face < 0) face = r.face_at(x + ox, y + oy);
        // Off all faces the outer walls supply the height; a negative answer counts as none and
        // leads to the general wall height.
        if (face < 0) {
            const float at_wall = h.outer_walls
                                      ? h.outer_walls->height_at(static_cast<float>(x), static_cast<float>(y))
                                      : -1.0f;
            return at_wall >= 0.0f ? at_wall : h.wall_height;
        }
    } else {
        return h.wall_height;
    }
    vornVector o, u, v, n;
    float sx = 0.0f, sy = 0.0f;
    if (!r.face_plane(face, o, u, v, n, sx, sy)) {
        model_trace("No roof plane over (%g, %g)\n", x, y);
        return h.wall_height;
    }
    // The face's plane from its origin and slopes: with o.z = 3, sx = 0 and sy = 0.5, a point 2
    // further along y is at 4.
    return static_cast<float>(o.z + (x - o.x) * sx + (y - o.y) * sy);
}

// Lists each edge of the faces once, comparing in plan. Neighbouring faces can run along their
// common edge in opposite directions, so both orientations count as the same edge. Edges already
// in the list passed in are kept.
void roof_face_edges(const std::vector<polygon>& faces, std::vector<std::array<vornVector, 2>>& edges) {
    auto same = [](const vornVector& p, const vornVector& q) {
        return std::fabs(p.x - q.x) < 0.001 && std::fabs(p.y - q.y) < 0.001;
    };
    for (const polygon& f : faces) {
        for (std::size_t j = 0; j < f.size(); ++j) {
            const vornVector& p = f[j];
            const vornVector& q = f[(j + 1) % f.size()];
            const bool known =
                std::any_of(edges.begin(), edges.end(), [&](const std::array<vornVector, 2>& e) {
                    return (same(e[0], p) && same(e[1], q)) || (same(e[0], q) && same(e[1], p));
                });
            if (!known) edges.push_back({p, q});
        }
    }
}

// Finds where the wall passes under the roof's folds, so that its top can bend there. On other
// roof types the list stays empty and the top runs straight from start to end height.
void inner_wall_top_points(const house& h, wall& w) {
    w.top_points.clear();
    if (h.the_roof.type != 2) return;
    std::vector<std::array<vornVector, 2>> edges;
    roof_face_edges(h.the_roof.faces, edges);

    const double sx = w.start_x, sy = w.start_y, ex = w.end_x, ey = w.end_y;
    std::vector<vornVector> points;
    for (const auto& [p, q] : edges) {
        // Cross product of the wall's and the edge's directions, near 0 when they are parallel.
        // The negated test below also turns away a value that is not a number.
        const double den = (q.y - p.y) * (ex - sx) - (q.x - p.x) * (ey - sy);
        if (!(std::fabs(den) > 0.001)) continue;
        // Fraction along the wall: from (0,2) to (6,2) across an edge from (3,0) to (3,8), den is
        // 48 and t is 0.5, so x is 3. The edge counts as an endless line; a crossing beyond its
        // ends still gets the true roof height and adds a point without changing the shape.
        const double t = ((p.x - sx) * (q.y - p.y) - (q.x - p.x) * (p.y - sy)) / den;
        if (t < 0.0 || t > 1.0) continue;
        const double x = sx + t * (ex - sx), y = sy + t * (ey - sy);
        points.emplace_back(x, y, roof_height_at(h, x, y));
    }
    // Of each group of coincident points the last one stays.
    for (std::size_t i = 0; i < points.size();) {
        bool twin = false;
        for (std::size_t j = 0; j < points.size() && !twin; ++j)
            twin = j != i && std::fabs(points[i].x - points[j].x) < 0.001 &&
                   std::fabs(points[i].y - points[j].y) < 0.001;
        if (twin)
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // outline_contour inserts the points as they stand, so they have to follow the wall from its
    // start.
    std::stable_sort(points.begin(), points.end(), [sx, sy](const vornVector& a, const vornVector& b) {
        return (a.x - sx) * (a.x - sx) + (a.y - sy) * (a.y - sy) <
               (b.x - sx) * (b.x - sx) + (b.y - sy) * (b.y - sy);
    });
    w.top_points = std::move(points);
}
