/*
 * Turns a scene into triangles or takes its imported model, and draws them with immediate-mode
 * OpenGL as an orbit or perspective preview, or as an orthographic section. Painting sets up
 * projection and model matrices and hands over to one shared model drawer; the section then adds
 * cut lines computed from the same triangles. The section window, stored once per section paint,
 * also serves the conversions between pixels and model units, so hit tests and dragging rely on
 * the window last computed. Dragging writes straight into the scene's camera, and a true result
 * tells the caller that something changed.
 */
#include "view3d_widget.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "custom_object.h"
#include "furniture_item.h"
#include "geometry/polygon.h"
#include "geometry/polygon_tessellator.h"
#include "house.h"
#include "io/imported_model.h"
#include "mesh/model_mesh.h"
#include "model_paint.h"
#include "plan_gl.h"
#include "plan_painter.h"
#include "scene.h"
#include "wall.h"

namespace {

constexpr double pi = 3.14159265358979323846;

double rad(double degrees) {
    return degrees * pi / 180.0;
}

// Rounds halves away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3. A plain floor(v +
// 0.5) would turn -2.5 into -2 and make pixel positions left of or above the origin round
// differently from the others.
double round_half_away(double v) {
    return v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// Tests the plan extents and leaves the height out, so a flat model still counts. An empty or
// inverted box, a huge one or a NaN fails the comparisons, and callers then fall back to fixed
// sizes.
bool box_usable(const float size[3]) {
    return size[0] > 0.0f && size[1] > 0.0f && size[0] < 1e7f && size[1] < 1e7f;
}

// The corners must run around the quad in order, because it is split along the diagonal a-c into
// a, b, c and a, c, d. Crossed corners would give overlapping triangles.
void add_quad(std::vector<vornVector>& out, const vornVector& a, const vornVector& b, const vornVector& c,
              const vornVector& d) {
    out.insert(out.end(), {a, b, c, a, c, d});
}

// A wall body between two plan lines (a0-a1 the reference line, b0-b1 the other face) from the
// floor up to the given heights.
void add_body(std::vector<vornVector>& out, vornVector a0, vornVector a1, vornVector b0, vornVector b1,
              double h0, double h1) {
    auto up = [](vornVector p, double h) { return vornVector(p.x, p.y, h); };
    // Whatever height the caller's points carry is dropped here, so a body always starts at zero.
    // Bodies that stand higher have to be raised afterwards, as the custom object boxes are.
    a0.z = a1.z = b0.z = b1.z = 0.0;
    // Four sides and a top follow; no underside is made. With h0 different from h1 the top slopes,
    // as under a gable.
    add_quad(out, a0, a1, up(a1, h1), up(a0, h0));
    add_quad(out, b1, b0, up(b0, h0), up(b1, h1));
    add_quad(out, b0, a0, up(a0, h0), up(b0, h0));
    add_quad(out, a1, b1, up(b1, h1), up(a1, h1));
    add_quad(out, up(a0, h0), up(a1, h1), up(b1, h1), up(b0, h0));
}

// Fewer than three points or a failed init leave the output as it was, so callers may pass the
// outline of a house without walls.
void tessellate(std::vector<vornVector>& out, const std::vector<vornVector>& outline) {
    if (outline.size() < 3) return;
    polygon_tessellator t;
    if (!t.init()) return;
    t.begin_polygon();
    t.begin_contour();
    t.add_points(outline);
    t.end_contour();
    t.end_polygon();
    t.triangle_points(out);
}

void shaded_triangles(const preview_triangles& list) {
    glBegin(GL_TRIANGLES);
    const auto& c = list.corners;
    // Testing i + 2 keeps an incomplete triple at the end of the list from being read.
    for (std::size_t i = 0; i + 2 < c.size(); i += 3) {
        const float shade = view3d_widget::face_shade(c[i], c[i + 1], c[i + 2]);
        glColor3f(list.colour[0] * shade, list.colour[1] * shade, list.colour[2] * shade);
        for (int k = 0; k < 3; ++k) glVertex3d(c[i + k].x, c[i + k].y, c[i + k].z);
    }
    glEnd();
}

// The imported model lit like the drawn house: each face shaded by its angle to the light, so
// that faces of one material stay apart. Surface glass is left out, as in the plan.
void shaded_imported(const imported_model& model) {
    const auto& materials = model.materials();
    glBegin(GL_TRIANGLES);
    for (std::size_t t = 0; t < model.vertex_indices.size(); ++t) {
        const imported_material* material = nullptr;
        // A triangle without a material entry, or with an index past the material list, keeps a
        // null material and is drawn in 0.8 grey instead of being dropped.
        if (t < model.triangle_materials.size() && model.triangle_materials[t] < materials.size())
            material = &materials[model.triangle_materials[t]];
        if (material && material->kind == glass_surface) continue;
        const auto& corners = model.vertex_indices[t];
        bool usable = true;
        // One corner index outside the vertex list rules out the whole triangle, before the
        // vertices are read below.
        for (std::int32_t i : corners)
            usable = usable && i >= 0 && static_cast<std::size_t>(i) < model.vertices.size();
        if (!usable) continue;
        vornVector p[3];
        for (int c = 0; c < 3; ++c) {
            const vornVectorf& v = model.vertices[static_cast<std::size_t>(corners[c])];
            p[c] = vornVector(v.x, v.y, v.z);
        }
        const float shade = view3d_widget::face_shade(p[0], p[1], p[2]);
        const float* colour = material ? material->view_color() : nullptr;
        const float r = colour ? colour[0] : 0.8f, g = colour ? colour[1] : 0.8f,
                    b = colour ? colour[2] : 0.8f;
        glColor3f(r * shade, g * shade, b * shade);
        for (const vornVector& q : p) glVertex3d(q.x, q.y, q.z);
    }
    glEnd();
}

void wired_triangles(const preview_triangles& list) {
    glColor3f(0.15f, 0.15f, 0.15f);
    // The polygon attributes cover the fill or line mode, so the pop gives later drawing its mode
    // back. The current colour is not part of them and stays dark.
    glPushAttrib(GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBegin(GL_TRIANGLES);
    for (const vornVector& p : list.corners) glVertex3d(p.x, p.y, p.z);
    glEnd();
    glPopAttrib();
}

}  // namespace

float view3d_widget::face_shade(const vornVector& a, const vornVector& b, const vornVector& c) {
    // From the south-east and high, so that the faces an orbit shows first differ clearly.
    const vornVector light = vornVector(0.5, -0.3, 0.8) / vornVector(0.5, -0.3, 0.8).length();
    const vornVector n = (b - a).cross(c - a);
    const double length = n.length();
    // The cross product is divided by its own length here, so a triangle without area takes 1.0
    // instead of dividing by zero. The absolute value makes the winding irrelevant. A level face
    // gets 0.8 / 0.99 = 0.81 and so a shade of 0.91; a face across x gets about 0.78 and one
    // across y about 0.69.
    const double facing = length > 0.0 ? std::fabs(n.dot(light)) / length : 1.0;
    return static_cast<float>(0.55 + 0.45 * facing);
}

// ---------------------------------------------------------------------------------------------
// Model

std::vector<preview_triangles> view3d_widget::house_triangles(const scene& s) {
    const house& h = s.building;
    std::vector<preview_triangles> lists;
    // Empty lists are not added, so after a call the last entry may belong to an earlier part.
    // That is why the flags below are set on lists.back() behind a test that the part had
    // triangles.
    auto add = [&lists](const std::vector<vornVector>& corners, float r, float g, float b) {
        if (corners.empty()) return;
        preview_triangles list;
        list.corners = corners;
        list.colour[0] = r, list.colour[1] = g, list.colour[2] = b;
        lists.push_back(std::move(list));
    };
    const model_mesh& m = h.mesh();
    // Filled outer walls in the mesh decide for the whole house: either everything comes from the
    // mesh or everything is built from the wall records below. The two sources are not mixed.
    if (!m.outer_walls.empty()) {
        // Floor and ceiling reach into the walls, whose faces they then cut edge-on: drawn behind
        // the walls, their edges no longer show through as a light dashed line along a gable.
        add(m.floor, 0.75f, 0.7f, 0.6f);
        if (!m.floor.empty()) lists.back().recessed = lists.back().behind_outer_walls = true;
        add(m.ceiling, 0.9f, 0.9f, 0.9f);
        if (!m.ceiling.empty()) lists.back().recessed = lists.back().behind_outer_walls = true;
        add(m.outer_walls, 0.85f, 0.85f, 0.85f);
        if (!lists.empty() && !m.outer_walls.empty()) lists.back().recessed = true;
        add(m.inner_walls, 0.8f, 0.8f, 0.8f);
        if (!m.inner_walls.empty()) lists.back().recessed = lists.back().behind_outer_walls = true;
        add(m.roof, 0.7f, 0.45f, 0.4f);
        add(m.overhang, 0.7f, 0.45f, 0.4f);
        for (const custom_object_mesh& o : m.custom_objects) add(o.triangles, 0.6f, 0.65f, 0.75f);
        for (const auto* frames :
             {&m.roof_window_frames, &m.outer_wall_window_frames, &m.door_frames, &m.roof_window_linings,
              &m.facade_window_linings, &m.door_linings, &m.outer_wall_door})
            add(*frames, 0.95f, 0.95f, 0.95f);
        for (const auto* glass : {&m.roof_windows_glass, &m.outer_wall_windows})
            add(*glass, 0.55f, 0.75f, 0.9f);
        return lists;
    }

    // Without a mesh the result has four lists in fixed order: walls, floor, roof, boxes. They are
    // added even when empty, and the roof step further down depends on that.
    preview_triangles walls;
    walls.colour[0] = walls.colour[1] = walls.colour[2] = 0.85f;
    walls.recessed = true;
    plan_painter sides(const_cast<scene&>(s));
    for (const wall* w = h.outer_walls; w; w = w->next) {
        const vornVector a0(w->start_x, w->start_y, 0.0), a1(w->end_x, w->end_y, 0.0);
        vornVector b0 = w->outer_face[0], b1 = w->outer_face[1];
        if ((b1 - b0).length() < 1e-6) {  // faces not computed: offset by the thickness
            vornVector d = a1 - a0;
            d.normalize();
            // A wall whose ends differ by less than 0.001 in y runs along x and gets its thickness
            // in y; otherwise the thickness goes in x. The sign picks the outer side: at y = 5
            // with thickness 0.3 and sign 1 the other face lies at y = 5.3.
            const bool x_wall = std::fabs(w->start_y - w->end_y) < 0.001f;
            const double sign = sides.outward_sign(*w);
            const vornVector off =
                x_wall ? vornVector(0, sign * w->thickness, 0) : vornVector(sign * w->thickness, 0, 0);
            b0 = a0 + off;
            b1 = a1 + off;
        }
        add_body(walls.corners, a0, a1, b0, b1, w->start_height, w->end_height);
    }
    for (const wall* w = h.inner_walls; w; w = w->next) {
        const bool x_wall = std::fabs(w->start_y - w->end_y) < 0.001f;
        // The line of an inner wall is its middle, unlike that of an outer wall, so half the
        // thickness goes to either side.
        const double half = w->thickness / 2.0;
        const vornVector off = x_wall ? vornVector(0, half, 0) : vornVector(half, 0, 0);
        const vornVector a0(w->start_x, w->start_y, 0.0), a1(w->end_x, w->end_y, 0.0);
        // The house's wall height steps in when neither end has a height, and a missing end height
        // copies the start. With 0 and 0 in a house of 2.5 both ends become 2.5; with 2.4 and 0
        // both become 2.4.
        const double height =
            std::max(w->start_height, w->end_height) > 0.0f ? w->start_height : h.wall_height;
        add_body(walls.corners, a0 - off, a1 - off, a0 + off, a1 + off, height,
                 w->end_height > 0.0f ? w->end_height : height);
    }
    lists.push_back(std::move(walls));

    // Both outlines take the start point of each outer wall in list order, so the walls must be
    // linked in sequence around the house to give a proper contour. The roof outline keeps each
    // wall's start height and may therefore tilt.
    std::vector<vornVector> floor_outline, roof_outline;
    for (const wall* w = h.outer_walls; w; w = w->next) {
        floor_outline.emplace_back(w->start_x, w->start_y, 0.0);
        roof_outline.emplace_back(w->start_x, w->start_y, w->start_height);
    }
    preview_triangles floor;
    floor.colour[0] = 0.75f, floor.colour[1] = 0.7f, floor.colour[2] = 0.6f;
    tessellate(floor.corners, floor_outline);
    lists.push_back(std::move(floor));

    preview_triangles roof_part;
    roof_part.colour[0] = 0.7f, roof_part.colour[1] = 0.45f, roof_part.colour[2] = 0.4f;
    if (h.the_roof.type == 0 || h.the_roof.type == 1) tessellate(roof_part.corners, roof_outline);
    // Added even when it has no triangles yet, because the faces of a type 2 roof are put into
    // this entry through lists.back() below.
    lists.push_back(std::move(roof_part));

    // Custom objects as boxes standing at their height.
    preview_triangles boxes;
    boxes.colour[0] = 0.6f, boxes.colour[1] = 0.65f, boxes.colour[2] = 0.75f;
    for (const custom_object& o : h.custom_objects) {
        const double a = rad(o.rotation);
        // Half the length along the turned axis and half the thickness across it; centre plus or
        // minus these gives the four corners. At 90 degrees u points along +y and v along -x, so
        // the object turns anticlockwise in the plan.
        const vornVector u(std::cos(a) * o.length / 2.0, std::sin(a) * o.length / 2.0, 0.0);
        const vornVector v(-std::sin(a) * o.thickness / 2.0, std::cos(a) * o.thickness / 2.0, 0.0);
        const vornVector c(o.x, o.y, 0.0);
        // Each box is built in its own list, so that raising it by its z does not lift the boxes
        // already collected.
        std::vector<vornVector> part;
        add_body(part, c - u - v, c + u - v, c - u + v, c + u + v, o.height, o.height);
        for (vornVector& p : part) p.z += o.z;
        boxes.corners.insert(boxes.corners.end(), part.begin(), part.end());
    }
    // At this point lists.back() is still the roof. The boxes must be added after this step, or
    // the roof faces would end up among them and take their colour.
    if (h.the_roof.type == 2)
        for (const polygon& face : h.the_roof.faces) tessellate(lists.back().corners, face);
    lists.push_back(std::move(boxes));
    return lists;
}

void view3d_widget::draw_model(const scene& s, bool shaded) {
    // An imported model takes the place of the house entirely: the function returns before house
    // triangles and furniture are reached.
    if (s.imported_flag) {
        if (shaded) {
            shaded_imported(s.imported);
        } else {
            glPushAttrib(GL_POLYGON_BIT);
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            paint_imported_triangles(s.imported, true);
            glPopAttrib();
        }
        return;
    }
    for (const preview_triangles& list : house_triangles(s)) {
        glPushAttrib(GL_POLYGON_BIT);
        // A larger offset means greater depth, so at equal depth the list loses. Lists without the
        // flag keep the caller's offset, 1 and 1 from both painters here; outer walls get 1 and 2,
        // and parts behind them 3 and 16. The fill offset acts on filled polygons, so wire frames
        // are not shifted. The push and pop around each list keep its offset from reaching the
        // next one.
        if (list.recessed) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            if (list.behind_outer_walls)
                glPolygonOffset(3.0f, 16.0f);
            else
                glPolygonOffset(1.0f, 2.0f);
        }
        if (shaded)
            shaded_triangles(list);
        else
            wired_triangles(list);
        glPopAttrib();
    }
    // Furniture as the plan draws it, in its own colour and always filled.
    glPushAttrib(GL_CURRENT_BIT);
    for (const auto& piece : s.building.furniture)
        if (piece)
            draw_furniture_item(*piece, s.edit_mode_number != 6, piece.get() == s.current_furniture, false, 1,
                                false);
    glPopAttrib();
}

void view3d_widget::section_cut_lines(const std::vector<vornVector>& triangles, bool along_x, float at,
                                      std::vector<vornVector>& out) {
    // A segment cut twice from one list lies between two solids of it (the sides between the
    // neighbouring prisms of a wall slab): it is no outline and is left out, as are triangles in
    // the cutting plane itself.
    struct key_hash {
        std::size_t operator()(const std::array<std::int64_t, 6>& k) const {
            // Multiplying before mixing in the next value makes the order count, so the same
            // numbers in other positions normally hash differently.
            std::size_t h = 0;
            for (std::int64_t v : k) h = h * 1000003u ^ std::hash<std::int64_t>{}(v);
            return h;
        }
    };
    // Rounds to steps of 0.0001 so that the same point computed from two neighbouring triangles
    // gets the same key in spite of small floating point differences: 1.23456 becomes 12346.
    auto grid = [](const vornVector& p) {
        return std::array<std::int64_t, 3>{std::llround(p.x * 1e4), std::llround(p.y * 1e4),
                                           std::llround(p.z * 1e4)};
    };
    // The counts live for one call, so segments cancel within one triangle list and not between
    // lists. Passing several parts joined together would change which lines remain.
    std::unordered_map<std::array<std::int64_t, 6>, int, key_hash> seen;
    std::vector<std::pair<std::array<std::int64_t, 6>, std::array<vornVector, 2>>> found;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const double d[3] = {(along_x ? triangles[i].y : triangles[i].x) - at,
                             (along_x ? triangles[i + 1].y : triangles[i + 1].x) - at,
                             (along_x ? triangles[i + 2].y : triangles[i + 2].x) - at};
        if (std::fabs(d[0]) < 1e-6 && std::fabs(d[1]) < 1e-6 && std::fabs(d[2]) < 1e-6) continue;
        vornVector p[3];
        bool hit[3];
        // Edge e runs from corner e to the next one, and the third edge closes the triangle
        // through the modulo. Two edges that are hit at different points span a cut segment.
        for (int e = 0; e < 3; ++e) {
            const vornVector& u = triangles[i + e];
            const vornVector& v = triangles[i + (e + 1) % 3];
            hit[e] = along_x ? u.intersect_at_y(v, at, p[e]) : u.intersect_at_x(v, at, p[e]);
        }
        for (int e = 0; e < 3; ++e) {
            const int f = (e + 1) % 3;
            if (!hit[e] || !hit[f]) continue;
            auto a = grid(p[e]), b = grid(p[f]);
            if (a == b) continue;
            // The smaller end goes first, so that two triangles crossing the same segment in
            // opposite directions count under one key.
            if (b < a) std::swap(a, b);
            const std::array<std::int64_t, 6> key = {a[0], a[1], a[2], b[0], b[1], b[2]};
            ++seen[key];
            found.push_back({key, {p[e], p[f]}});
        }
    }
    // Walking the found list rather than the map keeps the order of the triangles and the
    // unrounded points. An odd count survives: 1 or 3 hits give one line, 2 give none. Zeroing the
    // count makes later entries with that key look even, so they are passed over.
    for (const auto& [key, segment] : found) {
        if (seen[key] % 2 == 0) continue;
        seen[key] = 0;  // once, however often it was cut
        out.push_back(segment[0]);
        out.push_back(segment[1]);
    }
}

// ---------------------------------------------------------------------------------------------
// Orbit camera

void view3d_widget::reset_camera(const scene& s) {
    float c[3], size[3];
    s.bounding_box(c, size);
    // The angles are reset before the size test, so an empty scene gets the same view direction
    // with a default distance around the origin.
    yaw = 45.0f;
    pitch = 45.0f;
    if (!box_usable(size)) {
        distance = 20.0f;
        target[0] = target[1] = target[2] = 0.0f;
        return;
    }
    // Twice the largest side: a model of 12 by 8 by 6 is viewed from 24 units, before the scene's
    // preview zoom is multiplied in while painting.
    distance = 2.0f * std::max({size[0], size[1], size[2]});
    for (int i = 0; i < 3; ++i) target[i] = c[i];
}

void view3d_widget::orbit_begin(int x, int y) {
    m_orbit_x = x;
    m_orbit_y = y;
    m_orbit_yaw = yaw;
    m_orbit_pitch = pitch;
}

void view3d_widget::orbit_drag(int x, int y) {
    // Both angles are worked out from the values stored at the start of the drag, not added up
    // move by move. Dragging past the pitch limit and back to the start therefore restores the
    // first angle. From 45 and 45, moving 100 pixels right and 100 down gives yaw 95 and pitch 20.
    yaw = m_orbit_yaw + static_cast<float>(x - m_orbit_x) * 0.5f;
    pitch = std::clamp(m_orbit_pitch - static_cast<float>(y - m_orbit_y) * 0.25f, 0.1f, 90.0f);
}

// ---------------------------------------------------------------------------------------------
// Painting

void view3d_widget::paint(scene& s, QSize viewport) {
    if (!gl_context_current()) return;
    if (s.drawing_view == 3)
        paint_preview(s, viewport);
    else if (s.drawing_view == 1 || s.drawing_view == 2)
        paint_section(s);
}

void view3d_widget::paint_preview(scene& s, QSize viewport) {
    // At least one pixel each way, so that the aspect ratio never divides by zero in a collapsed
    // panel.
    const int w = std::max(1, viewport.width()), h = std::max(1, viewport.height());
    const camera& cam = s.current_camera;
    const bool camera_view = (s.edit_mode_number == 7 || s.edit_mode_number == 8) && cam.type == 2;
    // The two preview kinds keep separate display modes, entry 1 for the perspective camera and
    // entry 0 for the orbit. Mode 0 is shaded, other values give wire frames.
    const bool shaded = s.preview_display_modes[camera_view ? 1 : 0] == 0;

    float c[3], size[3];
    s.bounding_box(c, size);
    const float extent = box_usable(size) ? std::max({size[0], size[1], size[2]}) : 20.0f;

    vornVector eye, look;
    double fov = 45.0;
    if (camera_view) {
        eye = vornVector(cam.position_x(), cam.position_y(), cam.height());
        // Rotation 0 looks along +y and 90 along +x, so it turns clockwise seen from above, and a
        // positive tilt looks up. The point looked at lies one unit from the eye.
        const double r = rad(cam.rotation), t = rad(cam.tilt);
        look = eye + vornVector(std::sin(r) * std::cos(t), std::cos(r) * std::cos(t), std::sin(t));
        // A focal length of 0.024 gives 2 * atan(0.5), about 53 degrees. The lower limit of 0.001
        // avoids a division by zero and holds the angle near 170 degrees, below the 180 that a
        // perspective projection cannot reach.
        fov = 2.0 * std::atan(0.012 / std::max(0.001f, cam.focal_length())) * 180.0 / pi;
    } else {
        const double d = distance * s.preview_zoom;
        const double cy = std::cos(rad(yaw)), sy = std::sin(rad(yaw));
        const double cp = std::cos(rad(pitch)), sp = std::sin(rad(pitch));
        look = vornVector(target[0], target[1], target[2]);
        // Yaw 0 puts the eye on the -y side and yaw 90 on the +x side. At 45 and 45 with d = 20 it
        // stands at the target plus (10, -10, 14.1).
        eye = look + vornVector(cp * sy, -cp * cy, sp) * d;
    }
    // The clip planes follow the size of the scene: d = 24 and extent 12 give 49, hence near 0.049
    // and far 196. Once reach is 10 or more their ratio stays at 4000, which keeps depth precision
    // even for small and large models.
    const double reach = (eye - look).length() + 2.0 * extent + 1.0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fov, static_cast<double>(w) / h, std::max(0.01, reach * 0.001), reach * 4.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, look.x, look.y, look.z, 0.0, 0.0, 1.0);

    glPushAttrib(GL_POLYGON_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    draw_model(s, shaded);
    glPopAttrib();
}

int view3d_widget::section_direction(const scene& s) {
    return s.current_camera.section_direction;
}

void view3d_widget::update_section_window(const scene& s) {
    const int dir = section_direction(s);
    const bool along_x = dir == 2 || dir == 3;  // the horizontal axis is plan x
    float c[3], size[3];
    s.bounding_box(c, size);
    double h0 = -5.0, h1 = 5.0, v0 = 0.0, v1 = 5.0;
    if (box_usable(size)) {
        const int a = along_x ? 0 : 1;
        h0 = c[a] - size[a] / 2.0;
        h1 = c[a] + size[a] / 2.0;
        // The lower edge is pulled down to zero at least, which keeps the ground line in the
        // unpanned fit, and the upper edge stays one unit above it so that a flat model does not
        // give a window without height.
        v0 = std::min(0.0, static_cast<double>(c[2] - size[2] / 2.0));
        v1 = std::max(v0 + 1.0, static_cast<double>(c[2] + size[2] / 2.0));
    }
    // A margin around the model, like the plan's fit.
    const double hc = (h0 + h1) / 2.0, vc = (v0 + v1) / 2.0;
    // The factor spreads evenly about the middle: 0 to 10 becomes -1.5 to 11.5.
    const double hw = (h1 - h0) * 1.3, vh = (v1 - v0) * 1.3;
    plan_extent r{static_cast<float>(hc - hw / 2), static_cast<float>(hc + hw / 2),
                  static_cast<float>(vc - vh / 2), static_cast<float>(vc + vh / 2)};
    if (s.section_width > 0.0f && s.section_height > 0.0f)
        r = fit_rect_to_aspect(r, s.section_width / s.section_height);
    const double zoom = s.section_zoom;
    const double cx = (r.x0 + r.x1) / 2.0, cz = (r.y0 + r.y1) / 2.0;
    // Zoom scales the shown range about its centre, so a value of 0.5 shows half the width and
    // things look twice as large. The horizontal offset is then added in model units.
    const double half_w = (r.x1 - r.x0) / 2.0 * zoom, half_h = (r.y1 - r.y0) / 2.0 * zoom;
    double left = cx - half_w + s.section_x_offset, right = cx + half_w + s.section_x_offset;
    // Looking along +x or -y the plan axis runs from right to left on screen.
    if (dir == 1 || dir == 3) std::swap(left, right);
    // The vertical pan is not part of the stored window. The projection and both pixel conversions
    // add it themselves and must stay in agreement.
    m_window = {left, right, cz + half_h, cz - half_h};
    m_scale = s.section_width > 0.0f ? std::fabs(right - left) / s.section_width : 0.01;
}

QPointF view3d_widget::section_pixel_to_model(const scene& s, QPoint p) const {
    const double r = m_pixel_ratio;
    // The section size is counted in device pixels, so the logical pointer position is scaled by
    // the pixel ratio first.
    const double qx = round_half_away(p.x() * r), qy = round_half_away(p.y() * r);
    const double sw = std::max(1.0f, s.section_width), sh = std::max(1.0f, s.section_height);
    const section_window& w = m_window;
    // Pixel rows count downwards and heights upwards. On a canvas 400 high showing 0 to 4 without
    // pan, row 100 gives 300 * 4 / 400 = 3.
    return {(w.right - w.left) * qx / sw + w.left,
            (sh + s.section_y_offset - qy) * (w.top - w.bottom) / sh + w.bottom};
}

QPoint view3d_widget::section_model_to_pixel(const scene& s, double x, double y) const {
    const double sw = std::max(1.0f, s.section_width), sh = std::max(1.0f, s.section_height);
    const section_window& w = m_window;
    // In a mirrored window right - left is negative, and so is x - left for points inside, so the
    // formula needs no separate case.
    const double gx = (x - w.left) * sw / (w.right - w.left);
    const double gy = sh - (y - w.bottom) * sh / (w.top - w.bottom) + s.section_y_offset;
    const double r = m_pixel_ratio;
    return {static_cast<int>(round_half_away(round_half_away(gx) / r)),
            static_cast<int>(round_half_away(round_half_away(gy) / r))};
}

vornVector view3d_widget::section_to_plan(const scene& s, float horizontal, float height) const {
    const int dir = section_direction(s);
    if (dir == 2 || dir == 3) return vornVector(horizontal, s.current_camera.section_y, height);
    return vornVector(s.current_camera.section_x, horizontal, height);
}

void view3d_widget::paint_section(scene& s) {
    camera& cam = s.current_camera;
    // A perspective camera in the views mode is seen from the side it looks across.
    if (s.edit_mode_number == 7 && cam.type == 2) {
        // Opposite headings share an axis, so 210 degrees counts as 30. Below 45 or above 135 the
        // camera looks mainly along y and the section is viewed along x. A direction already in
        // the fitting pair is kept, so the user's choice of side survives.
        const double r = std::fmod(std::fabs(cam.rotation), 180.0);
        const bool looks_along_y = r < 45.0 || r > 135.0;
        s.drawing_view = looks_along_y ? 2 : 1;
        if (looks_along_y && cam.section_direction > 1) cam.section_direction = 0;
        if (!looks_along_y && cam.section_direction < 2) cam.section_direction = 2;
    }
    // Must follow the direction change above, since the window's axis and mirroring depend on it,
    // and come before m_window and m_scale are used below.
    update_section_window(s);
    const int dir = section_direction(s);
    const bool along_x = dir == 2 || dir == 3;
    const vornVector view_dir = dir == 0   ? vornVector(-1, 0, 0)
                                : dir == 1 ? vornVector(1, 0, 0)
                                : dir == 2 ? vornVector(0, 1, 0)
                                           : vornVector(0, -1, 0);
    const float cut_at = along_x ? cam.section_y : cam.section_x;
    const vornVector cut = along_x ? vornVector(0, cut_at, 0) : vornVector(cut_at, 0, 0);

    const section_window& w = m_window;
    const double sh = std::max(1.0f, s.section_height);
    const double pan = s.section_y_offset * (w.top - w.bottom) / sh;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A left edge greater than the right one is valid here and mirrors the picture, so the matrix
    // below can leave the plan axis unsigned.
    glOrtho(w.left, w.right, w.bottom + pan, w.top + pan, -1.0e4, 1.0e4);
    glMatrixMode(GL_MODELVIEW);
    // Rows: horizontal = the plan axis of the cut, vertical = height, depth against the view.
    const int a = along_x ? 0 : 1;
    // OpenGL stores matrices by column, hence row + 4 * column. The depth row is negated because
    // the eye looks along -z: points further along the view need a smaller z to be hidden by
    // nearer ones.
    double m[16] = {0};
    m[0 + 4 * a] = 1.0;  // x_eye = p[a]
    m[1 + 4 * 2] = 1.0;  // y_eye = z
    m[2 + 4 * 0] = -view_dir.x;
    m[2 + 4 * 1] = -view_dir.y;
    m[15] = 1.0;
    glLoadMatrixd(m);

    // Only what lies beyond the cut, seen along the view.
    const GLdouble plane[4] = {view_dir.x, view_dir.y, 0.0, -view_dir.dot(cut)};
    glClipPlane(GL_CLIP_PLANE0, plane);
    glEnable(GL_CLIP_PLANE0);
    glPushAttrib(GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    draw_model(s, true);
    glPopAttrib();
    // Switched off before the cut lines are drawn: they lie in the plane itself, where rounding
    // could clip parts of them away.
    glDisable(GL_CLIP_PLANE0);

    // The cut itself in black.
    glPushAttrib(GL_LINE_BIT | GL_ENABLE_BIT);
    // The lines, the ground and the camera marker go over the model whatever its depth; the pop at
    // the end brings the depth test and the line width back.
    glDisable(GL_DEPTH_TEST);
    glLineWidth(2.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
    std::vector<vornVector> cut_lines;
    if (s.imported_flag) {
        for (const material_mesh& mesh : s.imported.meshes())
            section_cut_lines(mesh.triangles, along_x, cut_at, cut_lines);
    } else {
        // Cut list by list, so that a segment shared by a wall and a floor is not cancelled as an
        // inner side. Furniture is not among these lists and gets no cut line.
        for (const preview_triangles& list : house_triangles(s))
            section_cut_lines(list.corners, along_x, cut_at, cut_lines);
    }
    glBegin(GL_LINES);
    for (const vornVector& p : cut_lines) glVertex3d(p.x, p.y, p.z);
    glEnd();

    // Ground, cut height and the perspective camera, in section coordinates.
    glMatrixMode(GL_MODELVIEW);
    // With the identity matrix x is the horizontal section coordinate and y the height. The cut
    // lines above are plan points and needed the section matrix.
    glLoadIdentity();
    glLineWidth(1.0f);
    glColor3f(0.35f, 0.35f, 0.35f);
    glBegin(GL_LINES);
    glVertex2d(w.left, 0.0);
    glVertex2d(w.right, 0.0);
    glEnd();
    const bool perspective_mode = s.edit_mode_number == 7 && cam.type == 2;
    // The height line is hidden in the same cases in which section_hover_height refuses a hit; the
    // two conditions have to change together, or an unseen line could be dragged.
    if (s.edit_mode_number != 8 && !perspective_mode) {
        glLineWidth(2.0f);
        glColor3f(0.25f, 0.66f, 0.96f);
        glBegin(GL_LINES);
        glVertex2d(w.left, cam.plan_view_height);
        glVertex2d(w.right, cam.plan_view_height);
        glEnd();
    }
    if (camera_in_section(s)) {
        const float hx = camera_horizontal(s);
        // Six logical pixels turned into model units, so the disc keeps its size on screen at
        // different zooms. At 0.02 units per pixel and ratio 1 the radius is 0.12.
        const float r = static_cast<float>(m_scale * 6.0 * m_pixel_ratio);
        glColor3f(0.9f, 0.2f, 0.1f);
        gl_draw_disc(hx, cam.height(), r, 16);
        // The line of sight, tilted, towards the side of the plan axis the camera looks to.
        const double heading = along_x ? std::sin(rad(cam.rotation)) : std::cos(rad(cam.rotation));
        const double len = std::fabs(w.right - w.left) * 0.08;
        glBegin(GL_LINES);
        glVertex2d(hx, cam.height());
        glVertex2d(hx + (heading >= 0.0 ? 1.0 : -1.0) * len * std::cos(rad(cam.tilt)),
                   cam.height() + len * std::sin(rad(cam.tilt)));
        glEnd();
    }
    glPopAttrib();
}

// ---------------------------------------------------------------------------------------------
// Section pointer

bool view3d_widget::camera_in_section(const scene& s) const {
    return s.edit_mode_number == 7 && s.current_camera.type == 2;
}

float view3d_widget::camera_horizontal(const scene& s) const {
    const int dir = section_direction(s);
    return dir == 2 || dir == 3 ? s.current_camera.position_x() : s.current_camera.position_y();
}

bool view3d_widget::section_hover_camera(const scene& s, int x, int y) const {
    if (!camera_in_section(s)) return false;
    const QPoint c = section_model_to_pixel(s, camera_horizontal(s), s.current_camera.height());
    // A square reaching 10 logical pixels each way, larger than the 6 pixel disc, which makes the
    // marker easier to grab.
    return std::abs(c.x() - x) <= 10 && std::abs(c.y() - y) <= 10;
}

bool view3d_widget::section_hover_height(const scene& s, int x, int y) const {
    if (s.edit_mode_number == 8 || camera_in_section(s)) return false;
    // Any horizontal value would do, because just the row is compared and the line can be grabbed
    // along its whole width.
    const QPoint c = section_model_to_pixel(s, 0.0, s.current_camera.plan_view_height);
    (void)x;
    return std::abs(c.y() - y) <= 5;
}

bool view3d_widget::section_mouse_down(scene& s, int x, int y) {
    // Clears a drag whose release never arrived, so that a press on empty space starts nothing.
    m_drag = drag_none;
    if (camera_in_section(s)) {
        if (section_hover_camera(s, x, y)) {
            // Grabbing the marker itself leaves the camera where it is, so no change is reported
            // until the pointer moves.
            m_drag = drag_camera;
            return false;
        }
        m_drag = drag_camera;  // the camera jumps to the pointer and follows it
        return section_mouse_drag(s, x, y);
    }
    if (section_hover_height(s, x, y)) m_drag = drag_height;
    return false;
}

bool view3d_widget::section_mouse_drag(scene& s, int x, int y) {
    if (m_drag == drag_none) return false;
    const QPointF q = section_pixel_to_model(s, QPoint(x, y));
    camera& cam = s.current_camera;
    // Heights below the ground are held at zero, for the cut height as well as for the camera.
    const float height = std::max(0.0f, static_cast<float>(q.y()));
    if (m_drag == drag_height) {
        cam.plan_view_height = height;
        return true;
    }
    const int dir = section_direction(s);
    // The camera moves along the section's horizontal axis; its position across the section stays
    // as it was.
    if (dir == 2 || dir == 3)
        cam.set_position_x(static_cast<float>(q.x()));
    else
        cam.set_position_y(static_cast<float>(q.x()));
    cam.set_height(height);
    return true;
}

void view3d_widget::section_mouse_up(scene& s, int x, int y) {
    (void)s, (void)x, (void)y;
    m_drag = drag_none;
}

// ---------------------------------------------------------------------------------------------
// Imported model in the plan

void view3d_widget::draw_imported_plan(scene& s) {
    if (!gl_context_current() || !s.imported_flag) return;
    const camera& cam = s.current_camera;
    float height = cam.plan_view_height;
    if ((s.edit_mode_number == 7 || s.edit_mode_number == 8) && cam.type == 2) height = cam.height();

    glPushAttrib(GL_POLYGON_BIT | GL_LINE_BIT | GL_ENABLE_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Without the depth test the painting order decides, so the black cut has to be drawn after
    // the grey triangles.
    glDisable(GL_DEPTH_TEST);
    glColor3f(0.82f, 0.82f, 0.82f);
    glBegin(GL_TRIANGLES);
    for (const material_mesh& mesh : s.imported.meshes()) {
        const auto& t = mesh.triangles;
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            // The highest corner decides: a triangle that reaches above the height is left out
            // whole, while one ending exactly at it is drawn. With a height of 1, corners at 0,
            // 0.5 and 1.2 drop the triangle.
            if (std::max({t[i].z, t[i + 1].z, t[i + 2].z}) > height) continue;
            for (int k = 0; k < 3; ++k) glVertex2d(t[i + k].x, t[i + k].y);
        }
    }
    glEnd();
    glColor3f(0.0f, 0.0f, 0.0f);
    glLineWidth(2.0f);
    draw_section_cut(s.imported, height);
    glPopAttrib();
}
