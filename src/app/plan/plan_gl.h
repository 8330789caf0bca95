#pragma once
// The small fixed-function GL routines that the plan drawings share: the plan window of a
// plan-view rendering, the off-screen plan projection, a filled disc and a filled arrow. The GL
// routines need a current OpenGL context; fit_rect_to_aspect and plan_view_extent do not.

class scene;

// A plan rectangle in model units, in the order left, right, bottom, top.
struct plan_extent {
    float x0 = 0.0f, x1 = 0.0f, y0 = 0.0f, y1 = 0.0f;
};

// The smallest rectangle of width/height ratio `ratio` with the same centre that holds r.
plan_extent fit_rect_to_aspect(const plan_extent& r, float ratio);

// The plan rectangle a plan-view rendering covers: the camera's plan frame centred on the model
// (or on the plan output area while it is on).
plan_extent plan_view_extent(const scene& s);

// Saves every GL attribute and both matrices and sets up a 2D drawing of the rectangle into a
// viewport of the render output size, cleared to transparent white. Updates the plan markers.
void gl_begin_plan_projection(scene& s, const plan_extent& r);
void gl_end_plan_projection();
// The plan's line drawing: blended outlines, no smoothing, no texture.
void gl_plan_line_state();

// A filled triangle fan of `segments` + 1 rim points (5 gives a diamond).
void gl_draw_disc(float x, float y, float radius, int segments);
// A filled arrow three units long, its head at (x, y) pointing towards -x before the rotation.
void gl_draw_arrow(float x, float y, float angle_degrees, float scale);

// True while an OpenGL context is current on this thread; every GL entry point checks it.
bool gl_context_current();

// The command-line option "-x" sets it: the plan then shows the outer walls' normals.
extern bool debug_view_enabled;
