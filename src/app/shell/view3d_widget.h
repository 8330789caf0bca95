#pragma once
// The state and drawing of the main panel's 3D preview and cross-section views: the orbit camera
// of the preview, the section projection with its window and scale, the section view's pointer
// handling (the perspective camera and the plan's cut height) and the imported model's plan.
// The scene holds one; every drawing call needs the view's GL context to be current.

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <vector>

#include "vorn/vector.h"

class scene;

// A list of triangles (three corners each) drawn in one colour.
struct preview_triangles {
    std::vector<vornVector> corners;
    float colour[3] = {0.8f, 0.8f, 0.8f};
    // Drawn a little behind faces that lie in the same plane: the walls, whose tops meet the
    // ceiling and the roof, so that those win the depth test instead of striping with them.
    bool recessed = false;
    // Drawn further behind still: the inner walls, whose ends meet the outer walls' faces, so that
    // no inner wall shows through a facade as a faint line.
    bool behind_outer_walls = false;
};

class view3d_widget {
public:
    struct section_window {
        double left = 0.0, right = 1.0, top = 1.0, bottom = 0.0;
    };

    // Draws the model for the scene's drawing view: 1 or 2 the section, 3 the preview (orbit
    // camera, or the perspective camera in modes 7 and 8). `viewport` is used by the preview only.
    void paint(scene& s, QSize viewport);
    void reset_camera(const scene& s);
    void orbit_begin(int x, int y);
    void orbit_drag(int x, int y);

    // Section view pointer handling, positions in logical pixels. true: the scene changed.
    bool section_mouse_down(scene& s, int x, int y);
    bool section_mouse_drag(scene& s, int x, int y);
    void section_mouse_up(scene& s, int x, int y);
    bool section_hover_height(const scene& s, int x, int y) const;
    bool section_hover_camera(const scene& s, int x, int y) const;
    bool dragging_camera() const { return m_drag == drag_camera; }

    // The imported model in the plan: what lies below the cut light grey, the cut at the height
    // in black. The height is the plan view height, or the camera's eye height for a perspective
    // camera in modes 7 and 8.
    void draw_imported_plan(scene& s);

    // The section projection: window in model units (horizontal along the plan axis of the cut,
    // vertical the height; left > right where the view looks mirrored on the plan axis) and the
    // model units per section pixel. Computed from the scene's section canvas, zoom and pan.
    void update_section_window(const scene& s);
    const section_window& window() const { return m_window; }
    double section_scale() const { return m_scale; }
    // Pointer (logical pixels) to section coordinates and back. The vertical pan is a pixel offset.
    QPointF section_pixel_to_model(const scene& s, QPoint p) const;
    QPoint section_model_to_pixel(const scene& s, double x, double y) const;
    // Section coordinates (horizontal, height) to plan coordinates.
    vornVector section_to_plan(const scene& s, float horizontal, float height) const;

    // The brightness factor of a face (0.55 to 1) by its angle to the preview's light, the same
    // from both sides.
    static float face_shade(const vornVector& a, const vornVector& b, const vornVector& c);
    // The lines where the plane x = at (or y = at when along_x) cuts a triangle list, as pairs of
    // points: outlines only, without the faces inside a solid or in the plane itself.
    static void section_cut_lines(const std::vector<vornVector>& triangles, bool along_x, float at,
                                  std::vector<vornVector>& out);

    void set_pixel_ratio(double r) { m_pixel_ratio = r > 0.0 ? r : 1.0; }
    double pixel_ratio() const { return m_pixel_ratio; }

    // The drawn house as coloured triangles: the model mesh when it has been built, else bodies
    // made from the walls, the floor and the roof outline.
    static std::vector<preview_triangles> house_triangles(const scene& s);
    // The house (or the imported model) and the furniture into the current projection, shaded
    // or as wire frames, with the depth test as the caller set it.
    void draw_model(const scene& s, bool shaded);

    float yaw = 45.0f, pitch = 45.0f, distance = 20.0f;
    float target[3] = {0.0f, 0.0f, 0.0f};

private:
    enum drag_kind { drag_none, drag_camera, drag_height };

    void paint_section(scene& s);
    void paint_preview(scene& s, QSize viewport);
    // 0 or 1 for a cut along the vertical section line (horizontal axis plan y), 2 or 3 along
    // the horizontal one (plan x).
    static int section_direction(const scene& s);
    bool camera_in_section(const scene& s) const;
    float camera_horizontal(const scene& s) const;

    section_window m_window;
    double m_scale = 0.01;
    double m_pixel_ratio = 1.0;
    int m_orbit_x = 0, m_orbit_y = 0;
    float m_orbit_yaw = 0.0f, m_orbit_pitch = 0.0f;
    drag_kind m_drag = drag_none;
};
