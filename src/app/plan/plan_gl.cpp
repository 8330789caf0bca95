/*
 * Sets up a flat OpenGL view of the plan and draws small marks in it. plan_view_extent finds the
 * stretch of plan to show, fit_rect_to_aspect grows a rectangle to a given shape, and
 * gl_begin_plan_projection maps a rectangle onto the render size. Each begin needs its
 * gl_end_plan_projection, because GL's attribute and matrix stacks hold the caller's state between
 * the two.
 */
#include "plan_gl.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <cmath>

#include "camera.h"
#include "scene.h"

bool debug_view_enabled = false;

bool gl_context_current() {
    return QOpenGLContext::currentContext() != nullptr;
}

// Grows one side about the centre until width / height equals the ratio, so the whole rectangle
// stays in view. At ratio 2 a 10 x 4 rectangle becomes 10 x 5, and a 10 x 8 one 16 x 8. The ratio
// must be above zero.
plan_extent fit_rect_to_aspect(const plan_extent& r, float ratio) {
    const float W = r.x1 - r.x0;
    const float H = r.y1 - r.y0;
    const float cx = (r.x0 + r.x1) / 2.0f;
    const float cy = (r.y0 + r.y1) / 2.0f;
    float w, h;
    if (W > H) {
        if (H > W / ratio) {
            w = H * ratio;
            h = H;
        } else {
            w = W;
            h = W / ratio;
        }
    } else if (W > H * ratio) {
        w = W;
        h = W / ratio;
    } else {
        w = H * ratio;
        h = H;
    }
    return {cx - w / 2.0f, cx + w / 2.0f, cy - h / 2.0f, cy + h / 2.0f};
}

plan_extent plan_view_extent(const scene& s) {
    // The plan frame whatever view the camera shows now.
    camera plan_camera = s.current_camera;
    // Changes the copy only; the scene's camera keeps its type.
    plan_camera.type = 0;
    vornVector eye, direction, up;
    float fw = 0.0f, fh = 0.0f, near_distance = 0.0f, fov = 0.0f;
    int kind = 0;
    plan_camera.view_frame(s, eye, direction, up, fw, fh, near_distance, fov, kind);

    float centre[3], size[3];
    s.bounding_box(centre, size);
    float cx = centre[0], cy = centre[1];
    const output_area& area = s.current_camera.plan_area;
    // A set area moves the centre but not the size: x1 = 2, x2 = 6 and fw = 10 give -1 to 9.
    if (area.set) {
        cx = (area.x1 + area.x2) / 2.0f;
        cy = (area.y1 + area.y2) / 2.0f;
    }
    const float x0 = cx - fw / 2.0f;
    const float y0 = cy - fh / 2.0f;
    return {x0, x0 + fw, y0, y0 + fh};
}

// Saves nothing: the changes last unless the caller pushes the attributes first, as
// gl_begin_plan_projection does.
void gl_plan_line_state() {
    if (!gl_context_current()) return;
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Polygons now come out as outlines, which is why gl_draw_disc sets filling for itself.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
}

void gl_begin_plan_projection(scene& s, const plan_extent& r) {
    if (!gl_context_current()) return;
    // Pushed before the first change, so that the last pop brings the caller's state back.
    // Matrices are not attributes and need their own pushes.
    glPushAttrib(0xFFFFF);
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gl_plan_line_state();
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    s.update_marker_size();
    glViewport(0, 0, s.render.width, s.render.height);
    // Near 1 and far -1 keep geometry with z from -1 to 1.
    glOrtho(r.x0, r.x1, r.y0, r.y1, 1.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void gl_end_plan_projection() {
    if (!gl_context_current()) return;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();  // also the caller's matrix mode
}

void gl_draw_disc(float x, float y, float radius, int segments) {
    if (!gl_context_current()) return;
    glPushMatrix();
    glPushAttrib(GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glTranslatef(x, y, 0.0f);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(0.0f, 0.0f);
    // Fewer than two segments would divide by zero: only the centre is sent then.
    const int half = segments / 2;
    if (half > 0) {
        // With 8 segments half is 4 and the step 45 degrees; nine rim points are sent, the last
        // closing the circle.
        const float step = 3.1415927f / static_cast<float>(half);
        float a = 0.0f;
        for (int i = 0; i <= segments; ++i) {
            glVertex2f(radius * std::cos(a), radius * std::sin(a));
            a += step;
        }
    }
    glEnd();
    glPopAttrib();
    glPopMatrix();
}

void gl_draw_arrow(float x, float y, float angle_degrees, float scale) {
    if (!gl_context_current()) return;
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glRotatef(angle_degrees, 0.0f, 0.0f, 1.0f);
    glScalef(scale, scale, 0.0f);
    glBegin(GL_POLYGON);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, -0.5f);
    glVertex2f(3.0f, -0.5f);
    glVertex2f(3.0f, 0.5f);
    glVertex2f(1.0f, 0.5f);
    glVertex2f(1.0f, 1.0f);
    glEnd();
    glPopMatrix();
}
