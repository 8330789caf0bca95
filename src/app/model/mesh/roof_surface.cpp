// Roof surface and roof products of the model mesh: the roof as one surface without thickness, each
// roof product fitted to the roof pitch, placed in the roof plane and cut out of the surface; the
// products' footprints in the roof plane and light-shaft holes are recorded for the later steps.

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <string>

#include "diagnostics.h"
#include "geometry/plan_math.h"
#include "geometry/polygon_tessellator.h"
#include "house.h"
#include "mesh/model_mesh.h"
#include "mesh/product_roles.h"
#include "opening.h"
#include "wall.h"

namespace {

// Turns the roof outline or, for roof type 2, each roof face into a tessellator polygon with holes
// for the products lying in it. build_roof picks the faces, add_face feeds the tessellator and
// asks add_roof_products for the holes, and that has each product fitted, placed and sorted into
// the product lists by add_roof_product. The opening carries results between the steps:
// fit_roof_product writes its footprint fields, add_roof_product its light-shaft hole, and the
// hole is built from them afterwards. Fitting must therefore come before the hole, and the holes
// before the polygon is closed.
constexpr double deg = M_PI / 180.0;

// Selects the two kinds whose model is turned by the product's rotation about the point that
// footprint() reports; on roof types 0 and 1 the hole is turned about the same point.
bool flat_roof_system(const opening& o) {
    return (o.kind & 0x100) || (o.kind & 0x8000);
}

void add_contour(polygon_tessellator& t, const std::vector<vornVector>& points) {
    t.begin_contour();
    for (const vornVector& p : points) t.add_vertex(p);
    t.end_contour();
}

std::string product_name(const opening& o) {
    const QByteArray name = o.name.toUtf8();
    return name.isEmpty() ? std::string("a roof product without a name")
                          : "the hole of roof product \"" + name.toStdString() + "\"";
}

// A face with its products' holes, appended to the list; `element` names it in the remarks.
void add_face(model_mesh& mesh, house& h, std::vector<vornVector>& face, std::int32_t index,
              std::vector<vornVector>& out, const std::string& element) {
    polygon_tessellator t;
    // Without a tessellator the face adds no triangles, and its products are not placed either,
    // because add_roof_products is called further down.
    if (!t.init()) return;
    std::vector<hole_quad> quads;
    // Runs parallel to quads, so index k means the same product in both.
    std::vector<const opening*> owners;
    // Gets one entry per contour handed to the tessellator, not per quad, so a skipped hole must
    // not leave a name behind.
    std::vector<std::string> names;
    t.begin_polygon();
    // A house without outer walls gives an empty face: no contour and no products, just an empty
    // polygon.
    if (!face.empty()) {
        add_contour(t, face);
        names.emplace_back("outline");
        mesh.add_roof_products(h, face, index, quads, &owners);
    }
    for (std::size_t k = 0; k < quads.size(); ++k) {
        // The cross product of the two diagonals has twice the quad's area as its length: a hole
        // of 0.78 by 1.4 gives 2.184. A hole shrunk to a point or a line gives 0.
        const hole_quad& q = quads[k];
        // A hole of no area (a light shaft whose hole was never computed) is left out.
        if ((q[2] - q[0]).cross(q[3] - q[1]).length() < 1e-12) continue;
        add_contour(t, {q[0], q[1], q[2], q[3]});
        names.push_back(k < owners.size() && owners[k] ? product_name(*owners[k]) : "a roof product's hole");
    }
    t.end_polygon();
    t.triangle_points(out);
    mesh.note_tessellation(t, element, names);
}

}  // namespace

// Empties the roof list alone. The products' triangles are appended to the roof_window lists,
// which have to be emptied elsewhere before a rebuild, or each product would be in them twice.
void model_mesh::build_roof(house& h) {
    triangle_list().swap(roof);
    const auto& r = h.the_roof;
    if (r.type == 0 || r.type == 1) {
        std::vector<vornVector> face;
        if (h.outer_walls) face = h.outline_points();
        add_face(*this, h, face, 0, roof, "the roof");
    } else if (r.type == 2) {
        for (std::size_t f = 0; f < r.faces.size(); ++f) {
            // A copy of the polygon's points, since add_face takes a plain vector it may change.
            std::vector<vornVector> face(r.faces[f].begin(), r.faces[f].end());
            // The index stays 0-based because add_roof_products compares it with face_at; the
            // remark counts faces from 1.
            add_face(*this, h, face, static_cast<std::int32_t>(f), roof,
                     "roof face " + std::to_string(f + 1));
        }
    } else {
        model_trace("No roof products for roof type %d\n", r.type);
    }
}

// Gathers the roof's own products first, then the combinations mounted in outer walls, keeping
// those that pass their checks. On roof type 2 it runs once per face, so products are checked
// again after earlier faces have already had theirs fitted.
std::vector<opening*> roof_products(const house& h) {
    std::vector<opening*> out;
    for (opening* o = h.the_roof.openings; o; o = o->next)
        if (o->placement_valid(h)) out.push_back(o);
    for (wall* w = h.outer_walls; w; w = w->next) {
        for (opening* o = w->openings; o; o = o->next) {
            // opening_fits can itself change the opening: a product as wide as its wall loses 0.1
            // mm of width.
            if (!(o->kind & 0x200) || !w->opening_fits(*o, h)) continue;
            // The later steps find the carrying wall through this pointer; it must be set before
            // wall_mount_position and the snapping to the wall top.
            o->mount_wall = w;
            out.push_back(o);
        }
    }
    return out;
}

// Reads the slopes p = dz/dx and q = dz/dy from the first point and points that share its y or x,
// then sets up unit axes: u level across the slope, v uphill, n = u x v pointing up. With (0,0,3)
// and (0,5,8) q is 1, so v is (0,1,1) normalized, a pitch of 45 degrees. If no point lines up with
// the first, that slope stays 0.
void roof_polygon_axes(const std::vector<vornVector>& poly, std::size_t count, float& p, float& q,
                       vornVector& u, vornVector& v, vornVector& n) {
    p = q = 0.0f;
    bool have_p = false, have_q = false;
    const double tol = static_cast<double>(0.001f);
    if (count > 0) {
        const vornVector& p0 = poly[0];
        for (std::size_t k = 1; k < count && k < poly.size(); ++k) {
            const vornVector& pk = poly[k];
            if (!have_p && std::fabs(pk.x - p0.x) > tol && std::fabs(pk.y - p0.y) < tol) {
                p = static_cast<float>((pk.z - p0.z) / (pk.x - p0.x));
                have_p = true;
            }
            if (!have_q && std::fabs(pk.y - p0.y) > tol && std::fabs(pk.x - p0.x) < tol) {
                q = static_cast<float>((pk.z - p0.z) / (pk.y - p0.y));
                have_q = true;
            }
        }
    }
    u = vornVector(1, 0, 0);
    v = vornVector(0, 1, 0);
    // Each branch turns u together with v, so that n keeps a positive z whichever way the roof
    // rises; a level roof keeps the plain x and y axes.
    if (q < 0.0f) {
        u = vornVector(-1, 0, 0);
        v = vornVector(0, -1, 0);
    } else if (p > 0.0f) {
        u = vornVector(0, -1, 0);
        v = vornVector(1, 0, 0);
    } else if (p < 0.0f) {
        u = vornVector(0, 1, 0);
        v = vornVector(-1, 0, 0);
    }
    const float s = std::fabs(p) > std::fabs(q) ? p : q;
    v.z = std::fabs(s);
    v.normalize();
    n = u.cross(v);
}

// Finds the plan corner with the smallest x and y of the part lying in the roof. Where the slope
// does not run mainly across the wall, x and y keep the values passed in.
void wall_mount_position(float& x, float& y, const opening& o, const wall& w, float sx, float sy) {
    const float length = o.height - o.extra_height;
    const bool along_x = std::fabs(w.start_y - w.end_y) < 0.001f;
    if (along_x && std::fabs(sy) > std::fabs(sx)) {
        y = w.start_y;
        // The roof rises towards -y, so the rectangle begins its plan length before the wall: at
        // sy = -1 a length of 1.4 covers 0.99 in plan.
        if (sy < 0.0f) y -= static_cast<float>(std::cos(std::fabs(std::atan(sy))) * length);
        // o.x counts from the wall's start. On a wall running towards -x from 10, a product at 2
        // with width 1 covers 7 to 8, so its corner is 7.
        x = w.start_x < w.end_x ? w.start_x + o.x : w.start_x - o.x - o.width;
    } else if (!along_x && std::fabs(sy) < std::fabs(sx)) {
        x = sx > 0.0f ? w.start_x
                      : w.start_x - static_cast<float>(std::cos(std::fabs(std::atan(sx))) * length);
        y = w.start_y < w.end_y ? w.start_y + o.x : w.start_y - o.x - o.width;
    }
}

// Fits and places each product of face f and appends its hole to quads, with the product itself at
// the same index in owners if that list is given. The index f matters for roof type 2 alone; a
// face without a plane gets no products.
void model_mesh::add_roof_products(house& h, std::vector<vornVector>& face, std::int32_t f,
                                   std::vector<hole_quad>& quads, std::vector<const opening*>* owners) {
    const auto& r = h.the_roof;
    const bool two_slopes = r.type == 2;
    float sx = 0.0f, sy = 0.0f;
    vornVector u, v, n, base;
    if (two_slopes) {
        if (!r.face_plane(f, base, u, v, n, sx, sy)) return;
    } else {
        roof_polygon_axes(face, face.size(), sx, sy, u, v, n);
        if (!face.empty()) base = face.front();
    }
    // On roof type 2 a component such as -1e-9, left over from rounding, must not count as
    // pointing backwards and shift the product by its whole size.
    const double tol = two_slopes ? -0.001 : 0.0;

    for (opening* o : roof_products(h)) {
        float x = o->x, y = o->y;
        if ((o->kind & 0x200) && o->mount_wall) wall_mount_position(x, y, *o, *o->mount_wall, sx, sy);
        // A product belongs to the face under its anchor, so it is placed once although every face
        // walks the whole list. An anchor on no face is passed over.
        if (two_slopes && r.face_at(x, y) != f) continue;

        // From here on width runs along u and length along v. On a slope along x a roof product of
        // 0.78 by 1.4 therefore ends up with width 1.4 and length 0.78. A wall-mounted combination
        // has its width along the wall already and is not swapped.
        float width = o->width;
        float length = (o->kind & 0x200) ? o->height - o->extra_height : o->height;
        // Where the slope runs along x the product's length lies along x.
        if (std::fabs(sx) > 0.0f && !(o->kind & 0x200)) std::swap(width, length);

        const float z = static_cast<float>(base.z + (x - base.x) * sx + (y - base.y) * sy);
        vornVector origin(x, y, z);
        // The product covers the plan rectangle from its anchor towards +x and +y.
        auto snap_to_wall_top = [&]() {
            // Rounding in the shift can leave the height a fraction off the wall top; within 1 mm
            // the wall's own value is taken so that both meet at one height.
            if (o->mount_wall && std::fabs(origin.z - o->mount_wall->start_height) < 0.001)
                origin.z = o->mount_wall->start_height;
        };
        // If u points towards -x or -y, the quad has to start at the far side of the rectangle.
        // With u = (-1,0,0) and width 0.78 the origin moves by +0.78 in x, and the product still
        // covers the same plan area.
        if (u.x < tol || u.y < tol) {
            origin -= u * width;
            snap_to_wall_top();
        }
        // v has a z component, so this shift stays in the roof plane: with v at 45 degrees towards
        // -y and length 1.4, y grows and z falls by 0.99.
        if (v.x < tol || v.y < tol) {
            origin -= v * length;
            snap_to_wall_top();
        }
        if (!two_slopes) {
            // False for an outline without points, and for an origin or points that are not
            // numbers, because comparisons with NaN fail.
            const bool any_point = std::any_of(face.begin(), face.end(), [&origin](const vornVector& p) {
                const double dx = p.x - origin.x, dy = p.y - origin.y;
                return dx * dx + dy * dy < 1e20;
            });
            if (!any_point) {
                model_trace("No roof polygon for the product\n");
                continue;
            }
        }

        // In degrees and negative: a slope of 1 gives -45. fit_roof_product takes the absolute
        // value for its angles.
        const float pitch = -std::atan(std::max(std::fabs(sx), std::fabs(sy))) * 57.295776f;
        // Has to run before the hole is built, since it fills footprint_width, footprint_length
        // and roof_hole. It gets the origin before the small shift below, which concerns the hole
        // alone.
        add_roof_product(h, *o, origin, u, v, n, vornVector(width, length, r.thickness), pitch, width,
                         length);

        // An origin on an outer wall's line moves 10 micrometres against the wall's normal, so
        // that the hole does not share an edge with the outline. Near a corner both walls can move
        // it.
        if (two_slopes)
            for (const wall* w = h.outer_walls; w; w = w->next)
                if (w->distance_to_point(static_cast<float>(origin.x), static_cast<float>(origin.y)) <
                    0.0001f)
                    origin -= w->normal * 0.00001;

        const double across = two_slopes ? width : o->footprint_width;
        // The corners go round the hole, so 0 and 2 as well as 1 and 3 are opposite; the area test
        // in add_face relies on this order.
        hole_quad q;
        q[0] = origin;
        q[1] = origin + v * o->footprint_length;
        q[3] = origin + u * across;
        q[2] = q[3] + v * o->footprint_length;
        if (!two_slopes) {
            if (flat_roof_system(*o)) {
                float fx = 0.0f, fy = 0.0f, fw = 0.0f, fd = 0.0f;
                o->footprint(h, fx, fy, fw, fd);
                for (vornVector& c : q) rotate_point_about(c, o->rotation, vornVector(fx, fy, 0));
            }
            if (o->mount_wall && (o->kind & 0x200)) {
                // The hole starts 1 mm inside the wall's reference line.
                const wall& w = *o->mount_wall;
                if (std::fabs(w.start_y - w.end_y) < 0.001f) {
                    // Corners farther than 0.2 from the wall line, normally the upper ones, stay
                    // put. With the wall at y = 5 and normal.y = 1, a corner at 5.03 goes to
                    // 4.999.
                    for (vornVector& c : q)
                        if (std::fabs(c.y - w.start_y) < 0.2) c.y = w.start_y - 0.001 * w.normal.y;
                } else if (std::fabs(w.start_x - w.end_x) < 0.001f) {
                    for (vornVector& c : q)
                        if (std::fabs(c.x - w.start_x) < 0.2) c.x = w.start_x - 0.001 * w.normal.x;
                }
            }
        }
        // A light shaft's hole is where the shaft's edges pierce the roof plane, not the product's
        // rectangle; add_roof_product has just computed it.
        if (o->kind & 0x40) std::copy(std::begin(o->roof_hole), std::end(o->roof_hole), q.begin());
        quads.push_back(q);
        if (owners) owners->push_back(o);
    }
}

// Fits the model, moves its vertices into house coordinates, joins a light shaft to the ceiling
// and appends the triangles by material. The vertices are overwritten in place, so the fit has to
// come first and the steps after the move work in house coordinates.
void model_mesh::add_roof_product(house& h, opening& o, const vornVector& origin, const vornVector& u,
                                  const vornVector& v, const vornVector& n, const vornVector& size,
                                  float pitch, float width, float length) {
    vornVector offset;
    fit_roof_product(o, size, pitch, offset, width, length);
    // A wall-mounted combination is placed by its wall; its roof hole is cut all the same.
    if (o.kind & 0x200) return;

    product_model& m = o.model;
    float fx = 0.0f, fy = 0.0f, fw = 0.0f, fd = 0.0f;
    const bool turned = flat_roof_system(o);
    if (turned) o.footprint(h, fx, fy, fw, fd);
    for (vornVectorf& f : m.fitted_vertices) {
        // offset is the model point that lands on origin, so a smaller offset.y pushes the model
        // further up the slope.
        vornVector p = origin + u * (f.x - offset.x) + v * (f.y - offset.y) + n * (f.z - offset.z);
        if (turned) rotate_point_about(p, o.rotation, vornVector(fx, fy, 0));
        f = vornVectorf(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    }

    if (o.kind & 0x40) {
        // The shaft ends in a plan rectangle at ceiling height; fit_shaft moves the lower lining
        // vertices to these corners. If it fails, roof_hole keeps its former values.
        const float hc = h.the_roof.ceiling_height;
        const vornVector corners[4] = {vornVector(o.shaft_x, o.shaft_y, hc),
                                       vornVector(o.shaft_x, o.shaft_y + o.shaft_depth, hc),
                                       vornVector(o.shaft_x + o.shaft_width, o.shaft_y + o.shaft_depth, hc),
                                       vornVector(o.shaft_x + o.shaft_width, o.shaft_y, hc)};
        std::array<std::array<std::int32_t, 2>, 4> pairs{};
        if (fit_shaft(corners, o, pairs)) {
            const std::size_t count = m.fitted_vertices.size();
            for (int i = 0; i < 4; ++i) {
                const auto [bi, ti] = pairs[static_cast<std::size_t>(i)];
                // fit_shaft checks the range of the lining vertices but not of their partners, so
                // the pair is checked here; a bad pair leaves its hole corner unchanged.
                if (bi < 0 || ti < 0 || static_cast<std::size_t>(bi) >= count ||
                    static_cast<std::size_t>(ti) >= count)
                    continue;
                const vornVectorf& bf = m.fitted_vertices[static_cast<std::size_t>(bi)];
                const vornVectorf& tf = m.fitted_vertices[static_cast<std::size_t>(ti)];
                const vornVector b(bf.x, bf.y, bf.z), top(tf.x, tf.y, tf.z);
                // Fraction of the way from the ceiling corner to its partner at which the roof
                // plane is met. On a level roof at 3 with b at 2.5 and top at 3.5 it is 0.5; a
                // partner below the plane gives more than 1, and the edge is extended.
                const float t = static_cast<float>((origin - b).dot(n) / (top - b).dot(n));
                // The point where the shaft's edge meets the roof plane.
                o.roof_hole[i] = b + (top - b) * t;
            }
        }
    }

    auto target = [this](product_role role) -> triangle_list& {
        switch (role) {
            case product_role::glass:
                return roof_windows_glass;
            case product_role::frame:
                return roof_window_frames;
            case product_role::flashing:
                return roof_windows_flashing;
            case product_role::handle:
                return roof_windows_handle;
            case product_role::metal:
                return roof_windows_metal;
            case product_role::lining:
                break;
        }
        return roof_window_linings;
    };
    const std::size_t count = m.fitted_vertices.size();
    for (const product_group& g : m.groups) {
        for (const product_part& part : g.parts) {
            triangle_list& list = target(role_of_material(part.material));
            for (const product_face& face : part.faces) {
                // Face indices count from 1, unlike the lining vertices, which count from 0. One
                // bad index drops the whole face, as a partial one would shift the grouping of all
                // points after it.
                bool valid = true;
                for (std::int32_t index : face.vertex)
                    valid = valid && index >= 1 && static_cast<std::size_t>(index) <= count;
                if (!valid) continue;
                for (std::int32_t index : face.vertex) {
                    const vornVectorf& f = m.fitted_vertices[static_cast<std::size_t>(index) - 1];
                    list.emplace_back(f.x, f.y, f.z);
                }
            }
        }
    }
}

// Fits the model by kind and records the footprint, where f is the extra width on each side, g the
// extra length at the top and h at the bottom. The first matching kind wins, so the order of the
// branches matters.
void model_mesh::fit_roof_product(opening& o, const vornVector& size, float pitch, vornVector& offset,
                                  float width, float length) {
    product_model& m = o.model;
    const float depth = static_cast<float>(size.z);
    o.mount_pitch = pitch;
    float f = 0.0f, g = 0.0f, h = 0.0f;
    const float a = std::fabs(pitch);
    // Near 0 and 90 degrees the tangent or the inverse cosine of the pitch or its complement grows
    // without bound, so the pitch-dependent pairs are left unsplayed there.
    const bool splayable = 1.0f < a && a < 89.0f;
    if (o.kind & 0x100) {
        // Longer products lose more of the top allowance: at length 1.6 the factor is 0.95 and
        // about 0.056 comes off g, at length 1.0 it is 0.45 and about 0.026.
        const float k = length > 1.5f ? 0.95f : (length > 1.1f ? 0.55f : 0.45f);
        m.fit_facade(offset, width, length, static_cast<float>(std::cos(19 * deg) * 0.18) + depth, -19.0f,
                     0.0f, true);
        g = m.splay_high_pair(19.0f) - static_cast<float>(std::sin(19 * deg) * 0.18) * k;
        h = m.splay_low_pair(19.0f);
    } else if (o.kind & 0x8000) {
        m.fit_facade(offset, width, length, depth + 0.15f, 0.0f, 0.0f, true);
        if (o.option == 1) {
            // The same amount on all four sides: width and length both grow by twice this value.
            f = g = h = m.splay_lining(25.0f);
        } else {
            g = m.splay_high_pair(0.0f);
            h = m.splay_low_pair(0.0f);
        }
    } else if (o.kind & 0x40) {
        m.fit_facade(offset, width, length, depth, 0.0f, 0.0f, false);
    } else if (o.kind & 0x200) {
        o.mount_depth = depth;
        m.fit_roof(offset, width, length, depth, 0.0f, 0.0f, depth);
        g = splayable ? m.tilt_high_pair(a, depth) : 0.0f;
        offset.y = 0.0;
        // At 45 degrees with lining_depth 0.1 and depth 0.2 this subtracts 0.141 - 0.2, so g grows
        // by about 0.059.
        g -= o.lining_depth / static_cast<float>(std::cos(a * deg)) -
             static_cast<float>(std::tan(a * deg)) * depth;
    } else {
        m.fit_facade(offset, width, length, depth, 0.0f, o.rows == 2 ? o.extra_height : 0.0f, false);
        if (o.kind & (0x1 | 0x80)) {
            if (o.option == 1) {
                g = m.splay_high_pair(25.0f);
                h = m.splay_low_pair(25.0f);
            } else if (o.option == 0 && splayable) {
                // The two angles add up to 90 degrees: a pitch of 30 splays the high pair by 60
                // and the low pair by 30.
                g = m.splay_high_pair(90.0f - a);
                h = m.splay_low_pair(a);
            }
        }
    }
    // Marks the footprint values as usable; the wall checks fall back to the nominal size while
    // this is 0.
    o.footprint_state = 1;
    // With width 0.78 and f 0.05 the footprint is 0.88 wide; with length 1.4, g 0.1 and h 0.2 it
    // is 1.7 long and starts 0.2 below the nominal edge.
    o.footprint_width = width + 2.0f * f;
    o.footprint_length = length + g + h;
    o.footprint_offset = -h;
    offset.y -= h;
    offset.x -= f;
}

// Matches lining vertices and ceiling corners by the quadrant each takes about its own group's
// centre, so neither list needs a particular order. It expects vertices already in house
// coordinates and returns, per quadrant, a lining vertex and its partner.
bool model_mesh::fit_shaft(const vornVector corners[4], opening& o,
                           std::array<std::array<std::int32_t, 2>, 4>& pairs) {
    product_model& m = o.model;
    if (m.lining_count != 4 || m.fitted_vertices.empty()) {
        model_trace("Light shaft model without four lining vertices\n");
        return false;
    }
    // All four indices are checked before any vertex moves, so a failure leaves the model as it
    // was.
    for (int k = 0; k < 4; ++k) {
        const std::int32_t i = m.lining_vertices[k];
        if (i < 0 || static_cast<std::size_t>(i) >= m.fitted_vertices.size()) {
            model_trace("Light shaft lining vertex out of range\n");
            return false;
        }
    }
    // Classes: 0 lower-left, 1 upper-left, 2 upper-right, 3 lower-right; -1 level with the centre.
    auto classify = [](double x, double y, double cx, double cy) {
        if (x < cx && y < cy) return 0;
        if (x < cx && y > cy) return 1;
        if (x > cx && y > cy) return 2;
        if (x > cx && y < cy) return 3;
        return -1;
    };
    // Both centres are computed before the loop that moves vertices; otherwise a moved vertex
    // would change the quadrants of the rest.
    double mx = 0.0, my = 0.0, cx = 0.0, cy = 0.0;
    for (int k = 0; k < 4; ++k) {
        const vornVectorf& p = m.fitted_vertices[static_cast<std::size_t>(m.lining_vertices[k])];
        mx += p.x / 4.0;
        my += p.y / 4.0;
        cx += corners[k].x / 4.0;
        cy += corners[k].y / 4.0;
    }
    // -1 marks a quadrant without a ceiling corner; a lining vertex there is not moved.
    int corner_of_class[4] = {-1, -1, -1, -1};
    for (int k = 0; k < 4; ++k) {
        const int c = classify(corners[k].x, corners[k].y, cx, cy);
        if (c >= 0) corner_of_class[c] = k;
    }
    int lining_of_class[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        vornVectorf& p = m.fitted_vertices[static_cast<std::size_t>(m.lining_vertices[k])];
        const int c = classify(p.x, p.y, mx, my);
        if (c < 0) continue;
        lining_of_class[c] = k;
        if (corner_of_class[c] >= 0) {
            const vornVector& target = corners[corner_of_class[c]];
            p = vornVectorf(static_cast<float>(target.x), static_cast<float>(target.y),
                            static_cast<float>(target.z));
        }
    }
    for (int c = 0; c < 4; ++c) {
        const int k = lining_of_class[c];
        pairs[static_cast<std::size_t>(c)] = {m.lining_vertices[k], m.lining_partners[k]};
    }
    return true;
}
