#pragma once
// What the main panel's three view controllers share: the scene, the three canvases, the 3D
// preview widget and the window's pixel ratio, and the pan and measure toggles of the plan and
// section views, of which at most one is on at a time.

class QKeyEvent;
class QMouseEvent;
class QPoint;
class QPointF;
class QWidget;
class gl_view;
class scene;
class view3d_widget;

class panel_views {
public:
    // The canvases are made by the panel, which owns them; panel gives the window's pixel ratio.
    panel_views(scene* s, const QWidget* panel) : m_scene(s), m_panel(panel) {}
    panel_views(const panel_views&) = delete;
    panel_views& operator=(const panel_views&) = delete;

    scene& the_scene() const { return *m_scene; }
    gl_view* plan = nullptr;
    gl_view* preview = nullptr;
    gl_view* section = nullptr;

    bool plan_pan_mode = false, plan_measure_mode = false;
    bool section_pan_mode = false, section_measure_mode = false;

    // Device pixels per logical pixel of the panel's window.
    double pixel_ratio() const;
    // The scene's 3D preview widget (made on first use), at the window's pixel ratio.
    view3d_widget& preview_widget() const;
    // The pan and measure buttons of the plan and section views show the four toggles.
    void sync_view_buttons();
    // Escape: the four toggles off, the edit mode's escape key, the buttons released.
    void escape_all();
    void update_all();

    // The last toggled button of the plan and of the section view (process-wide).
    static void remember_plan_button(int type);
    static void remember_section_button(int type);

private:
    scene* m_scene;
    const QWidget* m_panel;
};

// Modifier bits of a mouse event: 1 Alt, 2 Ctrl or Meta, 4 Shift, 16 left button.
unsigned mouse_modifier_bits(const QMouseEvent* event);
// Ctrl or Meta.
bool ctrl_held(const QKeyEvent* event);
// An event position in whole logical pixels, as the views take it.
QPoint truncated(const QPointF& p);
// The line is made axis-parallel along its longer extent.
void straighten(const QPoint& start, QPoint& end);
