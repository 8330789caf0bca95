#pragma once
// The 3D preview canvas of the main panel: its size, zoom, orbiting and shading buttons, and the
// orbit camera framed again whenever the model's bounding box changes.

#include <QPoint>

#include "manip_button.h"

class QEnterEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class panel_views;

class preview_view_controller {
public:
    explicit preview_view_controller(panel_views& views) : m_views(views) {}

    void resize(int width, int height);
    void button_selected(manip_button::type_e type);
    void key_press(QKeyEvent* event);
    void wheel_event(QWheelEvent* event);
    void mouse_left_down(QMouseEvent* event);
    void mouse_left_up(QMouseEvent* event);
    void mouse_right_down(QMouseEvent* event);
    void mouse_right_up(QMouseEvent* event);
    void mouse_move(QMouseEvent* event);
    void mouse_enter(QEnterEvent* event);
    void mouse_leave(QEvent* event);

    // The orbit camera framed on the model when its bounding box differs from the one seen last.
    void refresh_camera();
    // The orbit camera framed on the model now, and its box remembered.
    void reset_camera();
    void reset_interaction_state();

private:
    panel_views& m_views;
    bool m_left = false, m_right = false;
    QPoint m_drag_start;
};
