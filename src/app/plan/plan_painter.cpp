/*
 * Draws the 2D house plan with immediate-mode OpenGL, both live on the plan canvas and into
 * off-screen images. The canvas path runs from furniture through walls, roof and openings to
 * custom objects; the image path draws walls only, filled instead of outlined and without lengths.
 * The painters read the model, the edit mode and the current selection from one shared scene, and
 * take their colours from the style or the plan settings. They set OpenGL state freely between a
 * push and a pop, so an early return has to come before the push. Image rendering runs the same
 * painters in a temporary context and then makes the caller's context current again.
 */
#include "plan_painter.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "custom_object.h"
#include "furniture_item.h"
#include "geometry/polygon.h"
#include "house.h"
#include "mesh/model_mesh.h"
#include "model_paint.h"
#include "opening.h"
#include "roof.h"
#include "scene.h"
#include "wall.h"

namespace {

constexpr float pi_f = 3.14159265f;

// A wall counts as running along x when its ends differ by less than 1 mm in y. Any other wall is
// treated as running along y, so the painters then use start_x for its whole length.
bool along_x(const wall& w) {
    return std::fabs(w.start_y - w.end_y) < 0.001f;
}

float radians(float degrees) {
    return degrees * pi_f / 180.0f;
}

bool chain_contains(const wall* first, float x, float y) {
    return wall::chain_contains_point(first, x, y);
}

bool chain_closed(const wall* first) {
    return wall::chain_is_closed(first);
}

// Placement checks of the model; the painters only ask, the checks live with the model.
bool wall_opening_valid(wall& w, opening& o, const house& h) {
    return w.opening_fits(o, h);
}
bool roof_opening_valid(const opening& o, const house& h) {
    return o.placement_valid(h);
}

void line(float x0, float y0, float x1, float y1) {
    glBegin(GL_LINES);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
    glEnd();
}

// Stippling stays on after the call. Callers wrap it in glPushAttrib with GL_LINE_BIT, which
// covers the enable flag, the pattern and the line width; otherwise later lines would come out
// dashed too.
void dashed(unsigned short pattern) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, pattern);
}

// A filled axis-aligned rectangle between two corners.
void fill_rect(float x0, float y0, float x1, float y1) {
    // The corners may come in any order, because the bounds are sorted before filling. Callers can
    // therefore pass spans that run backwards.
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    paint_filled_bounds(corners, false);
}

void outline_rect(float x0, float y0, float x1, float y1) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

// Dimension lines: black, 2 pixels, stippled 0x5555.
void dimension_style() {
    // Colour and line state both stay changed. Labels are drawn in the current colour, so one
    // drawn after this call comes out black as well.
    glColor3f(0.0f, 0.0f, 0.0f);
    glLineWidth(2.0f);
    dashed(0x5555);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers

void paint_filled_bounds(const float corners[4][2], bool bordered) {
    // Reduces the four points to their axis-aligned bounds, so their order does not matter. A
    // slanted quadrilateral would be filled as its whole bounding box.
    float x0 = corners[0][0], x1 = x0, y0 = corners[0][1], y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, corners[i][0]);
        x1 = std::max(x1, corners[i][0]);
        y0 = std::min(y0, corners[i][1]);
        y1 = std::max(y1, corners[i][1]);
    }
    // Forces filling even if the caller works in outline mode, and restores that mode at the end.
    // The colour is not part of this attribute group: after a bordered call the current colour is
    // white.
    glPushAttrib(GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    auto two_triangles = [](float a0, float b0, float a1, float b1) {
        glBegin(GL_TRIANGLES);
        glVertex2f(a0, b0);
        glVertex2f(a1, b0);
        glVertex2f(a1, b1);
        glVertex2f(a0, b0);
        glVertex2f(a1, b1);
        glVertex2f(a0, b1);
        glEnd();
    };
    // The border is a black rectangle with a smaller white one painted over it, so the order
    // matters. The frame is 0.005 model units wide at any zoom: a 1.0 by 0.3 rectangle keeps a
    // white interior of 0.99 by 0.29.
    if (bordered) {
        glColor3f(0.0f, 0.0f, 0.0f);
        two_triangles(x0, y0, x1, y1);
        glColor3f(1.0f, 1.0f, 1.0f);
        two_triangles(x0 + 0.005f, y0 + 0.005f, x1 - 0.005f, y1 - 0.005f);
    } else {
        two_triangles(x0, y0, x1, y1);
    }
    glPopAttrib();
}

void paint_dotted_rect(float x0, float y0, float x1, float y1) {
    // Only the line state is restored; the current colour is black afterwards. The pattern 0x00FF
    // gives eight pixels on and eight off.
    glPushAttrib(GL_LINE_BIT);
    glColor3f(0.0f, 0.0f, 0.0f);
    glLineWidth(1.0f);
    dashed(0x00FF);
    outline_rect(x0, y0, x1, y1);
    glPopAttrib();
}

void plan_text(float x, float y, const std::string& text, double pixel_ratio) {
    // freeglut's bitmap fonts may only be used after GLUT has been initialised, so without that or
    // without a context the text is silently left out.
    if (!gl_context_current() || !glutGet(GLUT_INIT_STATE)) return;
    void* font = pixel_ratio > 1.0 ? GLUT_BITMAP_HELVETICA_18 : GLUT_BITMAP_HELVETICA_12;
    // This call fixes the text colour as well as the position, so the colour must be set
    // beforehand. If the point falls outside the clip volume, OpenGL marks the raster position
    // invalid and the whole string disappears.
    glRasterPos2f(x, y);
    for (unsigned char c : text) glutBitmapCharacter(font, c);
}

void keep_label_off_lines(float& x, float& y, float w, float h, float line_x, float line_y, float gap) {
    // The axes are tested separately, and a label only ever moves right or up, to one gap beyond
    // the line. With x 2.0, w 0.5, gap 0.1 and a line at 2.3, the line lies between 1.9 and 2.6,
    // so x becomes 2.4. The strict comparisons leave a label that is exactly one gap away where it
    // is.
    if (line_x > x - gap && line_x < x + w + gap) x = line_x + gap;
    if (line_y > y - gap && line_y < y + h + gap) y = line_y + gap;
}

std::string millimetre_label(float metres) {
    // Rounds to the nearest millimetre, with an exact half going down: 1234.6 gives "1235 mm",
    // 1234.5 gives "1234 mm".
    const float v = metres * 1000.0f;
    int mm = static_cast<int>(v);
    if (v - std::floor(v) > 0.5f) ++mm;
    char text[32];
    std::snprintf(text, sizeof text, "%d mm", mm);
    return text;
}

// ---------------------------------------------------------------------------------------------
// The painter

plan_painter::plan_painter(scene& s, plan_style style) : s_(s), style_(style) {}

void plan_painter::colour(const float rgb[3]) const {
    glColor3f(rgb[0], rgb[1], rgb[2]);
}

void plan_painter::settings_colour(int number) const {
    // Colour numbers start at 1 while the array starts at 0, so number 1 reads colours[0]. There
    // is no range check; callers must pass a valid number.
    const plan_colour& c = s_.plan.colours[number - 1];
    glColor3f(c.r, c.g, c.b);
}

void plan_painter::label(float x, float y, float metres, bool ends_at_x) const {
    const std::string text = millimetre_label(metres);
    // The size of a pixel in metres is known only once the view has a size. Without it the text
    // goes to the given point unadjusted, and ends_at_x has no effect.
    if (s_.canvas_width > 0.0f && s_.visible_width > 0.0f) {
        // With 20 m visible on a canvas of 1000 pixels, one pixel is 0.02 m. Bitmap text has a
        // fixed pixel size, so its extent in metres grows as the view zooms out.
        const float metres_per_pixel = s_.visible_width / s_.canvas_width;
        const bool large = style_.pixel_ratio > 1.0;
        float width_px = static_cast<float>(text.size()) * (large ? 10.0f : 7.0f);
        // The estimate per character is replaced by the measured width when GLUT can supply it.
        // The font choice must match the one in plan_text, or the label would be placed for a
        // different size than is drawn.
        if (gl_context_current() && glutGet(GLUT_INIT_STATE))
            width_px = static_cast<float>(
                glutBitmapLength(large ? GLUT_BITMAP_HELVETICA_18 : GLUT_BITMAP_HELVETICA_12,
                                 reinterpret_cast<const unsigned char*>(text.c_str())));
        const float width = width_px * metres_per_pixel, height = (large ? 18.0f : 12.0f) * metres_per_pixel;
        if (ends_at_x) x -= width;
        // The section lines are drawn with the plan; a label they would cross moves beside them.
        if (s_.section_lines_shown && s_.edit_mode_number != 8)
            keep_label_off_lines(x, y, width, height, s_.current_camera.section_x,
                                 s_.current_camera.section_y, 4.0f * metres_per_pixel);
        // A label whose start lies off the view would not be drawn at all: it stays inside.
        const float margin = 2.0f * metres_per_pixel;
        // The upper limit is applied first and the lower one last, so a label wider than the view
        // starts at the left margin. With offset 0, 10 m visible, a width of 1 and a margin of
        // 0.04, x 9.5 moves back to 8.96. Coming after the section line step, this one has the
        // last word on the position.
        x = std::max(s_.x_offset + margin, std::min(x, s_.x_offset + s_.visible_width - width - margin));
        y = std::max(s_.y_offset + margin, std::min(y, s_.y_offset + s_.visible_height - height - margin));
    }
    plan_text(x, y, text, style_.pixel_ratio);
}

void plan_painter::paint_canvas() {
    if (!gl_context_current()) return;
    // The call order is the drawing order: furniture comes before the walls, and the openings of
    // the roof after its lines. Passing false selects the outlined wall style, which also brings
    // the wall lengths.
    paint_furniture();
    paint_outer_walls(false);
    paint_inner_walls(false);
    paint_roof();
    paint_openings();
    paint_custom_objects();
}

void plan_painter::paint_sensor_points(const std::vector<std::array<double, 6>>& points) const {
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones, before the division below.
    if (!gl_context_current() || points.empty() || !(s_.canvas_width > 0.0f)) return;
    const float metres_per_pixel = s_.visible_width / s_.canvas_width;
    // Keeps the dot the same size on screen at any zoom. At 0.02 m per pixel the radius is 0.08 m,
    // or 0.16 m for a pixel ratio of 2; ratios below 1 count as 1.
    const float radius = 4.0f * metres_per_pixel * static_cast<float>(std::max(style_.pixel_ratio, 1.0));
    glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT | GL_POLYGON_BIT);
    glDisable(GL_LINE_STIPPLE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (const auto& p : points) {
        // Elements 0 and 1 hold the position, 3 and 4 the plan part of the direction. Elements 2
        // and 5 are not used in plan.
        const float x = static_cast<float>(p[0]), y = static_cast<float>(p[1]);
        glColor3f(0.0f, 0.0f, 0.0f);  // a dark rim keeps the dot visible on any fill
        gl_draw_disc(x, y, radius * 1.35f, 16);
        colour(sensor_point_colour);
        gl_draw_disc(x, y, radius, 16);
        // Where it faces in plan; a sensor facing straight up or down shows the dot alone.
        const double dx = p[3], dy = p[4];
        const double length = std::sqrt(dx * dx + dy * dy);
        // Guards the division and skips directions without a usable plan part. The direction is
        // normalised, so (0.3, 0.4) becomes (0.6, 0.8) and the line is three radii long whatever
        // the vector's length.
        if (length > 1e-6) {
            const float reach = 3.0f * radius;
            glLineWidth(2.0f);
            line(x, y, x + static_cast<float>(dx / length) * reach,
                 y + static_cast<float>(dy / length) * reach);
        }
    }
    glPopAttrib();
}

float plan_painter::outward_sign(const wall& w) const {
    // Probes a point 2 mm to the negative side of the wall's middle. If it lies inside the
    // outline, the outside is on the positive side and the result is 1, otherwise -1. For a house
    // between y 0 and 8, the wall at 8 probes 7.998 and gives 1; the wall at 0 probes -0.002 and
    // gives -1.
    const wall* chain = s_.building.outer_walls;
    if (along_x(w))
        return chain_contains(chain, (w.start_x + w.end_x) / 2.0f, w.start_y - 0.002f) ? 1.0f : -1.0f;
    return chain_contains(chain, w.start_x - 0.002f, (w.start_y + w.end_y) / 2.0f) ? 1.0f : -1.0f;
}

void plan_painter::opening_span(const wall& w, const opening& o, float& a, float& b) const {
    // o.x is measured from the wall's start, whichever way the wall runs, while a is the lower
    // coordinate of the span. On a wall from 10 to 2 with o.x 1 and width 2, a is 10 - 1 - 2 = 7
    // and b is 9.
    if (along_x(w))
        a = w.end_x >= w.start_x ? w.start_x + o.x : w.start_x - o.x - o.width;
    else
        a = w.end_y >= w.start_y ? w.start_y + o.x : w.start_y - o.x - o.width;
    b = a + o.width;
}

void plan_painter::paint_outer_walls(bool image_style) {
    if (!gl_context_current()) return;
    // The colour is not saved here, so callers must not rely on it afterwards; the painters set
    // their own before drawing.
    glPushAttrib(GL_LINE_BIT | GL_POLYGON_BIT);
    const int mode = s_.edit_mode_number;
    for (wall* w = s_.building.outer_walls; w; w = w->next) {
        glLineWidth(2.0f);
        if (w == s_.current_wall && (mode == 1 || mode == 2))
            colour(style_.selected);
        else if (mode == 1 && s_.floor_plan_target == 0)
            settings_colour(3);
        else
            settings_colour(1);
        // Hover green overrides the normal colours but not the selection, and applies only in the
        // modes where walls can be highlighted.
        if (w == s_.hover_wall && w != s_.current_wall && (mode == 1 || mode == 2))
            glColor3f(0.0f, 1.0f, 0.0f);

        paint_wall(*w, image_style);

        // The handle is only read here. For inner walls, paint_inner_walls recomputes it while
        // drawing.
        if (mode == 1 || (mode == 2 && s_.building.the_roof.type == 1))
            gl_draw_disc(static_cast<float>(w->handle.x), static_cast<float>(w->handle.y), s_.marker_size_y,
                         16);

        if (debug_view_enabled) {
            glColor3f(1.0f, 0.0f, 0.0f);
            // Normalising the local copies leaves the wall's own normal untouched. The first three
            // segments form a unit-long arrow along the normal; the last two form an arrowhead at
            // the handle that shows the direction from the wall's start to its end.
            vornVector n = w->normal;
            n.normalize();
            vornVector d(w->end_x - w->start_x, w->end_y - w->start_y, 0.0);
            d.normalize();
            const vornVector h = w->handle;
            auto seg = [](const vornVector& p, const vornVector& q) {
                line(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(q.x),
                     static_cast<float>(q.y));
            };
            seg(h, h + n);
            seg(h + n * 0.8 - d * 0.1, h + n);
            seg(h + n * 0.8 + d * 0.1, h + n);
            seg(h - d * 0.5 - n * 0.3, h);
            seg(h - d * 0.5 + n * 0.3, h);
        }
        // Drawn after the wall's own body, because the filled body of the image style would
        // otherwise cover the openings.
        paint_wall_openings(*w, image_style);
    }
    if (mode == 4) paint_opening_offset();
    // This one call also labels the inner walls, so paint_inner_walls adds no lengths of its own.
    if (!image_style) paint_wall_lengths();
    glPopAttrib();
}

void plan_painter::paint_wall(const wall& w, bool image_style) {
    glPushAttrib(GL_LINE_BIT | GL_POLYGON_BIT);
    if (image_style) {
        glColor3f(0.3f, 0.3f, 0.3f);
        const float corners[4][2] = {
            {w.start_x, w.start_y},
            {w.end_x, w.end_y},
            {static_cast<float>(w.outer_face[0].x), static_cast<float>(w.outer_face[0].y)},
            {static_cast<float>(w.outer_face[1].x), static_cast<float>(w.outer_face[1].y)}};
        paint_filled_bounds(corners, false);
    } else {
        line(w.start_x, w.start_y, w.end_x, w.end_y);
        // The line from start to end is the inner face and is always solid. The outer face is
        // dashed until the chain of outer walls is closed.
        if (!chain_closed(s_.building.outer_walls)) {
            dashed(0x5555);
            glLineWidth(2.0f);
        }
        line(static_cast<float>(w.outer_face[0].x), static_cast<float>(w.outer_face[0].y),
             static_cast<float>(w.outer_face[1].x), static_cast<float>(w.outer_face[1].y));
    }
    glPopAttrib();
}

void plan_painter::paint_wall_openings(wall& w, bool image_style) {
    // Openings are drawn in three groups: valid ones, then rejected ones, then the current one.
    // Where they overlap, the error and selection colours therefore end up on top.
    opening* current = nullptr;
    std::vector<opening*> invalid;
    for (opening* o = w.openings; o; o = o->next) {
        if (o == s_.current_opening) {
            current = o;
            continue;
        }
        if (!wall_opening_valid(w, *o, s_.building)) {
            invalid.push_back(o);
            continue;
        }
        if (s_.edit_mode_number == 4)
            settings_colour(3);
        else
            glColor3f(0.5f, 0.5f, 0.5f);
        paint_wall_opening(w, *o, image_style);
    }
    // Rejected and current openings always show their outline, also in the plan image.
    for (opening* o : invalid) {
        colour(style_.error);
        paint_wall_opening(w, *o, false);
    }
    if (current) {
        // The loop sets the current opening aside before testing it, so its validity is checked
        // here and a selected opening that does not fit still shows the error colour.
        colour(wall_opening_valid(w, *current, s_.building) ? style_.selected : style_.error);
        paint_wall_opening(w, *current, false);
    }
}

void plan_painter::paint_wall_opening(const wall& w, const opening& o, bool image_style) {
    glPushAttrib(GL_LINE_BIT | GL_POLYGON_BIT);
    const float s = outward_sign(w);
    float a, b;
    opening_span(w, o, a, b);
    const bool x_wall = along_x(w);
    // l0 is the inner face and l1 the outer one. A wall at y 8 with thickness 0.3 and outward sign
    // 1 gives 8.0 and 8.3.
    const float l0 = x_wall ? w.start_y : w.start_x;
    const float l1 = l0 + s * w.thickness;
    // Plan point from (along, across).
    auto px = [&](float along, float across) { return x_wall ? along : across; };
    // Together the two helpers let one set of drawing code serve both wall directions: (a, l0)
    // becomes the point (a, l0) on a wall along x and (l0, a) on one along y.
    auto py = [&](float along, float across) { return x_wall ? across : along; };

    if (o.kind & 0x200) {
        // A stored footprint length takes precedence over the one derived from the height.
        // Multiplied by the cosine of the pitch, it gives the plan depth inwards from the inner
        // face. With length 1.2, pitch 60, sign 1 and faces at 8.0 and 8.3, m is 0.6 and the
        // rectangle runs from 8.3 to 7.4.
        const float l = o.footprint_state != 0 ? o.footprint_length : o.height - o.extra_height;
        const float m = std::cos(radians(o.pitch)) * l * s;
        const float c0 = l1, c1 = l0 - m;
        if (image_style)
            paint_dotted_rect(px(a, c0), py(a, c0), px(b, c1), py(b, c1));
        else
            fill_rect(px(a, c0), py(a, c0), px(b, c1), py(b, c1));
    } else if (image_style) {
        const float corners[4][2] = {
            {px(a, l0), py(a, l0)}, {px(b, l0), py(b, l0)}, {px(b, l1), py(b, l1)}, {px(a, l1), py(a, l1)}};
        // The bordered fill sets black and white itself, so the colour chosen by the caller has no
        // effect here. The white interior shows as a gap in the grey wall.
        paint_filled_bounds(corners, true);
    } else {
        glLineWidth(2.0f);
        outline_rect(px(a, l0), py(a, l0), px(b, l1), py(b, l1));
        // lining_depth is measured from the inner face outwards, so the sign places the line
        // within the wall on either side of the house.
        const float glass = l0 + s * o.lining_depth;
        glLineWidth(x_wall ? 3.0f : 2.0f);
        line(px(a, glass), py(a, glass), px(b, glass), py(b, glass));
    }
    glPopAttrib();
}

void plan_painter::paint_wall_lengths() {
    glColor3f(0.0f, 0.0f, 0.0f);
    const wall* chain = s_.building.outer_walls;
    for (const wall* w = chain; w; w = w->next) {
        const float mx = (w->start_x + w->end_x) / 2.0f, my = (w->start_y + w->end_y) / 2.0f;
        if (along_x(*w)) {
            // A probe 5 cm to the positive side tells where the interior is, and the length goes
            // on the opposite side, beyond the wall's thickness. For a wall at y 0, thickness 0.3
            // and the house above it, the label sits at -0.6; for the wall at y 8 it sits at 8.5.
            const bool inside = chain_contains(chain, mx, w->start_y + 0.05f);
            label(mx, inside ? w->start_y - w->thickness - 0.3f : w->start_y + w->thickness + 0.2f,
                  w->length());
        } else {
            const bool inside = chain_contains(chain, w->start_x + 0.05f, my);
            // Left of a wall the label ends short of its face, however wide it is drawn.
            if (inside)
                label(w->start_x - w->thickness - 0.2f, my - 0.05f, w->length(), true);
            else
                label(w->start_x + w->thickness + 0.2f, my - 0.05f, w->length());
        }
    }
    // Inner walls get no inside test; their label always goes above or to the right.
    for (const wall* w = s_.building.inner_walls; w; w = w->next) {
        const float mx = (w->start_x + w->end_x) / 2.0f, my = (w->start_y + w->end_y) / 2.0f;
        if (along_x(*w))
            label(mx, w->start_y + 0.2f, w->length());
        else
            label(w->start_x + 0.2f, my - 0.05f, w->length());
    }
}

void plan_painter::paint_opening_offset() {
    const wall* w = s_.current_wall;
    const opening* o = s_.current_opening;
    // Both a wall and an opening must be selected. Leaving before the push keeps the attribute
    // stack balanced.
    if (!w || !o) return;
    glPushAttrib(GL_LINE_BIT);
    const wall* chain = s_.building.outer_walls;
    if (along_x(*w)) {
        // The offset follows the wall's direction: on a wall from 10 to 2 with an offset of 1, e
        // is 9, the edge of the opening nearest the wall's start.
        const float e = w->end_x >= w->start_x ? w->start_x + o->x : w->start_x - o->x;
        const float y = w->start_y;
        // The dimension goes on the interior side, opposite the one paint_wall_lengths uses, so
        // the two do not collide.
        const bool inside = chain_contains(chain, (w->start_x + w->end_x) / 2.0f, y + 0.05f);
        const float level = inside ? y + 0.5f : y - 0.5f;
        glColor3f(0.0f, 0.0f, 0.0f);
        label((w->start_x + e) / 2.0f, inside ? y + 0.2f : y - 0.3f, o->x);
        dimension_style();
        // One strip makes the whole bracket: out from the wall's start, along at the offset level,
        // and back to the opening's edge.
        glBegin(GL_LINE_STRIP);
        glVertex2f(w->start_x, y);
        glVertex2f(w->start_x, level);
        glVertex2f(e, level);
        glVertex2f(e, y);
        glEnd();
    } else {
        const float e = w->end_y >= w->start_y ? w->start_y + o->x : w->start_y - o->x;
        const float x = w->start_x;
        const bool inside = chain_contains(chain, x + 0.05f, (w->start_y + w->end_y) / 2.0f);
        const float level = inside ? x + 0.5f : x - 0.5f;
        glColor3f(0.0f, 0.0f, 0.0f);
        if (inside)
            label(x + 0.2f, (w->start_y + e) / 2.0f - 0.05f, o->x);
        else
            label(x - 0.2f, (w->start_y + e) / 2.0f - 0.05f, o->x, true);
        dimension_style();
        glBegin(GL_LINE_STRIP);
        glVertex2f(x, w->start_y);
        glVertex2f(level, w->start_y);
        glVertex2f(level, e);
        glVertex2f(x, e);
        glEnd();
    }
    glPopAttrib();
}

void plan_painter::paint_hole_offset() {
    const wall* w = s_.current_wall;
    const wall_hole* hole = s_.current_hole;
    if (!w || !hole) return;
    // paint_inner_walls calls this between drawing steps, so the colour is restored as well as the
    // line state. The dimension always goes to the positive side; there is no inside test as in
    // paint_opening_offset.
    glPushAttrib(GL_LINE_BIT | GL_CURRENT_BIT);
    const float offset = static_cast<float>(hole->x);
    glColor3f(0.0f, 0.0f, 0.0f);
    if (along_x(*w)) {
        const float e = w->end_x >= w->start_x ? w->start_x + offset : w->start_x - offset;
        const float y = w->start_y;
        label((w->start_x + e) / 2.0f, y + 0.2f, offset);
        dimension_style();
        glBegin(GL_LINE_STRIP);
        glVertex2f(w->start_x, y);
        glVertex2f(w->start_x, y + 0.5f);
        glVertex2f(e, y + 0.5f);
        glVertex2f(e, y);
        glEnd();
    } else {
        const float e = w->end_y >= w->start_y ? w->start_y + offset : w->start_y - offset;
        const float x = w->start_x;
        label(x + 0.2f, (w->start_y + e) / 2.0f - 0.05f, offset);
        dimension_style();
        glBegin(GL_LINE_STRIP);
        glVertex2f(x, w->start_y);
        glVertex2f(x + 0.5f, w->start_y);
        glVertex2f(x + 0.5f, e);
        glVertex2f(x, e);
        glEnd();
    }
    glPopAttrib();
}

void plan_painter::paint_inner_walls(bool image_style) {
    if (!gl_context_current()) return;
    glPushAttrib(GL_LINE_BIT | GL_POLYGON_BIT);
    const bool floor_plan = s_.edit_mode_number == 1;
    for (wall* w = s_.building.inner_walls; w; w = w->next) {
        glLineWidth(1.0f);
        if (floor_plan && w == s_.current_wall)
            colour(style_.selected);
        else if (floor_plan && s_.floor_plan_target == 1)
            settings_colour(3);
        else
            settings_colour(2);
        if (floor_plan && w == s_.hover_wall && w != s_.current_wall) glColor3f(0.0f, 1.0f, 0.0f);

        const bool x_wall = along_x(*w);
        // An inner wall's start and end lie on its centre line, with half the thickness on each
        // side. An outer wall's lie on its inner face, with the full thickness outside.
        const float half = w->thickness / 2.0f;
        float x0, y0, x1, y1;  // the body
        if (x_wall) {
            x0 = std::min(w->start_x, w->end_x), x1 = std::max(w->start_x, w->end_x);
            y0 = w->start_y - half, y1 = w->start_y + half;
        } else {
            x0 = w->start_x - half, x1 = w->start_x + half;
            y0 = std::min(w->start_y, w->end_y), y1 = std::max(w->start_y, w->end_y);
        }
        if (image_style) {
            glColor3f(0.3f, 0.3f, 0.3f);
            fill_rect(x0, y0, x1, y1);
        } else {
            outline_rect(x0, y0, x1, y1);
        }

        if (floor_plan) {
            // Drawing in floor plan mode also updates the model: the handle moves to the wall's
            // middle here. In other modes it keeps its last value.
            w->handle = x_wall ? vornVector((w->start_x + w->end_x) / 2.0f, w->start_y, 0.0)
                               : vornVector(w->start_x, (w->start_y + w->end_y) / 2.0f, 0.0);
            gl_draw_disc(static_cast<float>(w->handle.x), static_cast<float>(w->handle.y), s_.marker_size_y,
                         16);
        }

        for (const auto& hole : w->holes) {
            // The fit test comes first, so a selected hole that does not fit shows the error
            // colour and gets no offset dimension.
            if (!s_.building.hole_fits_wall(*hole, *w)) {
                colour(style_.error);
            } else if (hole.get() == s_.current_hole) {
                paint_hole_offset();
                colour(style_.selected);
            } else {
                settings_colour(11);
            }
            const float off = static_cast<float>(hole->x), width = static_cast<float>(hole->width);
            if (x_wall) {
                // Finds the low end of the hole as opening_span does, with the offset measured
                // from the wall's start. The fill then spans the full thickness.
                const float a = w->end_x >= w->start_x ? w->start_x + off : w->start_x - off - width;
                fill_rect(a, y0, a + width, y1);
            } else {
                const float a = w->end_y >= w->start_y ? w->start_y + off : w->start_y - off - width;
                fill_rect(x0, a, x1, a + width);
            }
        }
    }
    glPopAttrib();
}

void plan_painter::paint_roof() {
    if (!gl_context_current()) return;
    glPushAttrib(GL_LINE_BIT | GL_POLYGON_BIT);
    glLineWidth(1.5f);
    const roof& r = s_.building.the_roof;
    const bool roof_mode = s_.edit_mode_number == 2;
    // Once the roof has faces, their outlines replace the ridge, its markers and the candidates.
    // The height of each point is dropped.
    if (!r.faces.empty()) {
        settings_colour(1);
        for (const polygon& face : r.faces) {
            glBegin(GL_LINE_LOOP);
            for (const vornVector& p : face) glVertex2d(p.x, p.y);
            glEnd();
        }
    } else {
        if (roof_mode)
            colour(style_.selected);
        else
            settings_colour(1);
        glBegin(GL_LINE_STRIP);
        for (const vornVector& p : r.ridge) glVertex2d(p.x, p.y);
        glEnd();
        for (const vornVector& p : r.ridge)
            gl_draw_disc(static_cast<float>(p.x), static_cast<float>(p.y), s_.marker_size_y, 10);
        if (r.type == 2)
            gl_draw_disc(static_cast<float>(s_.roof_pointer.x), static_cast<float>(s_.roof_pointer.y),
                         s_.marker_size_y, 5);
        // Candidates appear only in roof mode. Each segment contributes its own pair of vertices,
        // so separate candidates are not joined.
        if (roof_mode && r.type == 2) {
            settings_colour(5);
            glLineWidth(1.0f);
            glEnable(GL_LINE_STIPPLE);
            // 0x7777 gives three pixels on and one off, a denser dash than that of the dimension
            // lines.
            glLineStipple(1, 0x7777);
            glBegin(GL_LINES);
            for (const roof::segment& seg : r.ridge_candidates) {
                glVertex2d(seg[0].x, seg[0].y);
                glVertex2d(seg[1].x, seg[1].y);
            }
            glEnd();
        }
    }
    glPopAttrib();
}

void plan_painter::paint_openings() {
    if (!gl_context_current()) return;
    glPushAttrib(GL_LINE_BIT | GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const house& h = s_.building;
    for (opening* o = h.the_roof.openings; o; o = o->next) {
        if (o->kind & 0x200) continue;  // drawn with its wall
        // The error colour takes precedence over the selection, as it does for openings in walls.
        if (!roof_opening_valid(*o, h))
            colour(style_.error);
        else if (o == s_.current_opening)
            colour(style_.selected);
        else if (s_.edit_mode_number == 4)
            settings_colour(3);
        else
            glColor3f(0.5f, 0.5f, 0.5f);

        if (o->kind & 0x40) {
            // Only the side that runs up the slope is shortened in plan, and along_y says which
            // one that is. With width 1, height 1.2 and pitch 60, the rectangle is 1 by 0.6 when
            // along_y is set and 0.5 by 1.2 when it is not.
            const float k = std::cos(radians(o->pitch));
            const float w = o->along_y ? o->width : o->width * k;
            const float d = o->along_y ? o->height * k : o->height;
            fill_rect(o->x, o->y, o->x + w, o->y + d);
            paint_shaft_outline(*o);
        } else {
            float x, y, w, d;
            o->footprint(h, x, y, w, d);
            // Moving the origin to the footprint's corner first makes the rotation turn about that
            // corner. Without the push and pop, the shift would carry over to the next opening.
            glPushMatrix();
            glTranslatef(x, y, 0.0f);
            glRotatef(o->rotation, 0.0f, 0.0f, 1.0f);
            fill_rect(0.0f, 0.0f, w, d);
            glPopMatrix();
        }
        if (o == s_.current_opening) paint_opening_dimensions(*o);
    }
    glPopAttrib();
}

void plan_painter::paint_opening_dimensions(const opening& o) {
    float x, y, w, d;
    if (!o.footprint(s_.building, x, y, w, d)) return;
    glPushAttrib(GL_LINE_BIT | GL_CURRENT_BIT);
    const wall* side = s_.building.nearest_outer_wall(x, y, false);
    // Both lookups can come back empty. The vertical distance is drawn only if the horizontal one
    // was, and it reuses the dash style set for that.
    if (side) {
        const float wx = side->start_x;
        dimension_style();
        line(wx, y, x, y);
        label((x + wx) / 2.0f, y + 0.1f, std::fabs(wx - x));
        const wall* below = s_.building.nearest_outer_wall(x, y, true);
        if (below) {
            const float wy = below->start_y;
            line(x, y, x, wy);
            label(x + 0.1f, (y + wy) / 2.0f, std::fabs(wy - y));
        }
    }
    glPopAttrib();
}

void plan_painter::paint_shaft_outline(const opening& o) {
    glPushAttrib(GL_LINE_BIT | GL_CURRENT_BIT);
    glColor3f(0.0f, 0.0f, 0.0f);
    glLineWidth(2.0f);
    dashed(0x5555);
    glBegin(GL_LINE_STRIP);
    glVertex2f(o.shaft_x, o.shaft_y);
    glVertex2f(o.shaft_x + o.shaft_width, o.shaft_y);
    glVertex2f(o.shaft_x + o.shaft_width, o.shaft_y + o.shaft_depth);
    glVertex2f(o.shaft_x, o.shaft_y + o.shaft_depth);
    glVertex2f(o.shaft_x, o.shaft_y);
    glEnd();
    // The state is restored before the dimensions are drawn, since they set their own thinner blue
    // style.
    glPopAttrib();
    // Compares addresses, so callers must pass the opening from the model itself; a copy would
    // never count as current.
    if (&o == s_.current_opening) paint_shaft_dimensions(o);
}

void plan_painter::paint_shaft_dimensions(const opening& o) {
    wall *bottom = nullptr, *side = nullptr;
    float bottom_distance = 1e10f, side_distance = 1e10f;
    o.nearest_walls(s_.building, bottom, bottom_distance, side, side_distance);
    glPushAttrib(GL_LINE_BIT | GL_CURRENT_BIT);
    glColor3f(0.0f, 0.0f, 0.8f);
    glLineWidth(1.0f);
    dashed(0x5555);
    // The lines run from the middle of the shaft's sides to the walls. The numbers are the
    // distances the model's search reports, not measurements of the drawn lines.
    if (bottom) {
        const float a = o.shaft_x + o.shaft_width / 2.0f;
        line(a, bottom->start_y, a, o.shaft_y);
        label(a + 0.1f, (bottom->start_y + o.shaft_y) / 2.0f, bottom_distance);
    }
    if (side) {
        const float b = o.shaft_y + o.shaft_depth / 2.0f;
        line(side->start_x, b, o.shaft_x, b);
        label((side->start_x + o.shaft_x) / 2.0f, b + 0.1f, side_distance);
    }
    glPopAttrib();
}

void plan_painter::paint_custom_objects() {
    if (!gl_context_current()) return;
    glPushAttrib(GL_LINE_BIT | GL_POLYGON_BIT);
    glLineWidth(2.0f);
    const bool editing = s_.edit_mode_number == 1 && s_.floor_plan_target == 2;
    // The loop must go by reference, because the selection is recognised by comparing addresses.
    for (custom_object& o : s_.building.custom_objects) {
        const bool current = &o == s_.custom_pick;
        if (current)
            colour(style_.selected);
        else if (editing)
            settings_colour(3);
        else
            settings_colour(1);
        if (editing && !current && &o == s_.custom_pick_2) glColor3f(0.0f, 1.0f, 0.0f);
        glPushMatrix();
        glTranslatef(o.x, o.y, 0.0f);
        glRotatef(o.rotation, 0.0f, 0.0f, 1.0f);
        // The transform called last acts first: the square from -1 to 1 is scaled, then rotated,
        // then moved. With length 3 and thickness 0.4, its corners lie at plus or minus 1.5 and
        // 0.2 before the rotation.
        glScalef(o.length / 2.0f, o.thickness / 2.0f, 1.0f);
        glBegin(GL_LINE_LOOP);
        glVertex2f(-1.0f, 1.0f);
        glVertex2f(1.0f, 1.0f);
        glVertex2f(1.0f, -1.0f);
        glVertex2f(-1.0f, -1.0f);
        glEnd();
        glPopMatrix();
        // Drawn after the pop, since the scaling would stretch the disc into an ellipse.
        gl_draw_disc(o.x, o.y, s_.marker_size_y, 16);
        if (current) {
            // The second handle sits half a grid step beyond the object's side: thickness 0.4 and
            // step 0.5 give 0.2 + 0.25 = 0.45. The matrix here has no scaling, so this stays a
            // model length and the disc stays round.
            const float reach = o.thickness / 2.0f + s_.plan.grid_step / 2.0f;
            glPushMatrix();
            glTranslatef(o.x, o.y, 0.0f);
            glRotatef(o.rotation, 0.0f, 0.0f, 1.0f);
            line(0.0f, 0.0f, 0.0f, reach);
            gl_draw_disc(0.0f, reach, s_.marker_size_y, 16);
            glPopMatrix();
        }
    }
    glPopAttrib();
}

void plan_painter::paint_furniture() {
    if (!gl_context_current()) return;
    // Furniture is shown at full strength only in mode 6; in other modes it is passed on as
    // dimmed.
    const bool dimmed = s_.edit_mode_number != 6;
    glPushAttrib(GL_CURRENT_BIT);
    for (const auto& piece : s_.building.furniture)
        if (piece) draw_furniture_item(*piece, dimmed, piece.get() == s_.current_furniture, false, 0, false);
    glPopAttrib();
}

// ---------------------------------------------------------------------------------------------
// Off-screen images

namespace {

// Draws into a framebuffer object of the given size and reads it back top-down.
template <class Draw>
QImage render_offscreen(int width, int height, Draw draw) {
    QOpenGLContext* views = QOpenGLContext::currentContext();
    // The caller must have a context current, as the new one copies its format and shares with it.
    // Without one, or with an empty size, the result is a null image.
    if (!views || width <= 0 || height <= 0) return QImage();
    // A context of its own, sharing the views' objects: the views leave their state (bound
    // buffers, scissor box, viewport) on theirs, which showed as stale boxes in the picture.
    QSurface* viewSurface = views->surface();
    QOffscreenSurface surface;
    surface.setFormat(views->format());
    surface.create();
    QOpenGLContext context;
    context.setFormat(views->format());
    context.setShareContext(views);
    QImage image;
    // If any of these steps fails, the image stays null and control still reaches the restore at
    // the end.
    if (surface.isValid() && context.create() && context.makeCurrent(&surface)) {
        // Declared in this inner block so that it is destroyed while its context is still current;
        // releasing it needs that context.
        QOpenGLFramebufferObject fbo(width, height, GL_TEXTURE_2D);
        if (fbo.isValid() && fbo.bind()) {
            glViewport(0, 0, width, height);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            draw();
            image = QImage(width, height, QImage::Format_RGBA8888);
            // Four bytes per pixel always make rows a multiple of four, which matches QImage's
            // scanline alignment, so the pixels can be read straight into its buffer.
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
            fbo.release();
            // OpenGL returns the bottom row first while QImage stores the top row first, so the
            // picture is flipped vertically.
            image = image.mirrored();
        }
        context.doneCurrent();
    }
    // Making the temporary context current displaced the caller's. Without this line, the caller's
    // next OpenGL calls would have no context to go to.
    views->makeCurrent(viewSurface);
    return image;
}

}  // namespace

QImage render_plan_image(scene& s, int width, int height, plan_style style) {
    // The walls' placement checks read what a task's export may be building.
    std::lock_guard<std::recursive_mutex> lock(house_geometry_mutex());
    // The drawing function runs before this call returns, so the lock covers all of it and
    // capturing by reference is valid.
    return render_offscreen(width, height, [&] {
        gl_begin_plan_projection(s, plan_view_extent(s));
        glLineWidth(1.0f);
        plan_painter painter(s, style);
        // True selects filled grey bodies and leaves out the lengths. Rejected and current
        // openings keep their colours even so.
        painter.paint_outer_walls(true);
        painter.paint_inner_walls(true);
        gl_end_plan_projection();
    });
}

QImage render_section_image(const imported_model& m, scene& s, float section_height, const plan_extent& r,
                            int width, int height) {
    // Uses the rectangle exactly as passed in, whereas render_plan_image derives its own from the
    // scene. The begin and end calls must enclose the drawing so that the saved attributes and
    // matrices come back.
    return render_offscreen(width, height, [&] {
        gl_begin_plan_projection(s, r);
        glColor3f(0.0f, 0.0f, 0.0f);
        glLineWidth(2.0f);
        draw_section_cut(m, section_height);
        gl_end_plan_projection();
    });
}
