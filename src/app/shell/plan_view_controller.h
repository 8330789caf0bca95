#pragma once
// The plan canvas of the main panel: its input turned into plan coordinates, modifier bits and
// key codes for the scene (and so the current edit mode), and its navigation: pan, zoom, fit,
// the measuring ruler and the dragging of the two section lines.

#include <QPoint>

#include "gl_view_controller.h"
#include "manip_button.h"

class QEnterEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class panel_views;
class preview_view_controller;

class plan_view_controller final : public gl_view_controller {
public:
    // The preview's camera follows the model as the plan's edits change it.
    plan_view_controller(panel_views& views, preview_view_controller& preview)
        : m_views(views), m_preview(preview) {}

    void resize(int width, int height) override;
    void button_selected(manip_button::type_e type) override;
    void key_press(QKeyEvent* event) override;
    void wheel_event(QWheelEvent* event) override;
    void mouse_left_down(QMouseEvent* event) override;
    void mouse_left_up(QMouseEvent* event) override;
    void mouse_right_down(QMouseEvent* event) override;
    void mouse_right_up(QMouseEvent* event) override;
    void mouse_double_click(QMouseEvent* event) override;
    void mouse_move(QMouseEvent* event) override;
    void mouse_enter(QEnterEvent* event) override;
    void mouse_leave(QEvent* event) override;

    void fit();
    void zoom(float factor);
    // True where a handle of a wall or custom object that the current mode picks lies.
    bool handle_at(float x, float y) const;
    void update_markers();

    // The measuring line (and the start of a pan) while a drag is under way.
    bool measuring() const { return m_measuring; }
    QPoint drag_start() const { return m_drag_start; }
    QPoint drag_end() const { return m_drag_end; }
    float measured_distance() const { return m_distance; }
    // The pointer is within reach of the vertical or the horizontal section line.
    bool near_vertical() const { return m_near_vertical; }
    bool near_horizontal() const { return m_near_horizontal; }
    void reset_interaction_state();

private:
    void plan_point(const QMouseEvent* event, float& x, float& y) const;
    void follow_section_lines(float x, float y);
    void apply_cursor();

    panel_views& m_views;
    preview_view_controller& m_preview;
    bool m_measuring = false;
    QPoint m_drag_start;
    QPoint m_drag_end;
    float m_distance = 0.0f;
    bool m_dragging_section_line = false;
    bool m_near_vertical = false, m_near_horizontal = false;
    bool m_left = false, m_right = false;
};
