#pragma once
// The 3D preview canvas of the main panel: its size, zoom, orbiting and shading buttons, and the
// orbit camera framed again whenever the model's bounding box changes.

#include <QPoint>

#include "gl_view_controller.h"
#include "manip_button.h"

class QEnterEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class panel_views;

class preview_view_controller final : public gl_view_controller {
public:
    explicit preview_view_controller(panel_views& views) : m_views(views) {}

    void resize(int width, int height) override;
    void button_selected(manip_button::type_e type) override;
    void key_press(QKeyEvent* event) override;
    void wheel_event(QWheelEvent* event) override;
    void mouse_left_down(QMouseEvent* event) override;
    void mouse_left_up(QMouseEvent* event) override;
    void mouse_right_down(QMouseEvent* event) override;
    void mouse_right_up(QMouseEvent* event) override;
    void mouse_move(QMouseEvent* event) override;
    void mouse_enter(QEnterEvent* event) override;
    void mouse_leave(QEvent* event) override;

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
