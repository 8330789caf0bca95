#pragma once
// The cross-section canvas of the main panel: its size, zoom and pan, the measuring ruler, the
// edges of the camera's second output area, and the section's own handles (heights, the camera),
// which the 3D preview widget picks and drags.

#include <QPoint>
#include <QPointF>

#include "gl_view_controller.h"
#include "manip_button.h"

class QEnterEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class panel_views;

class section_view_controller final : public gl_view_controller {
public:
    explicit section_view_controller(panel_views& views) : m_views(views) {}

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

    // Section pointer positions to section coordinates and back (logical pixels).
    QPointF pixel_to_model(QPoint p) const;
    QPoint model_to_pixel(double x, double y) const;

    // The measuring line while a measuring drag is under way.
    bool measuring() const { return m_measuring; }
    QPoint drag_start() const { return m_drag_start; }
    QPoint drag_end() const { return m_drag_end; }
    float measured_distance() const { return m_distance; }
    bool pointer_inside() const { return m_pointer_inside; }
    void reset_interaction_state();

private:
    void zoom(float factor);
    void drag_area_edge(QPoint pos);
    void hover_area_edge(QPoint pos);

    panel_views& m_views;
    bool m_measuring = false;
    QPoint m_drag_start;
    QPoint m_drag_end;
    float m_distance = 0.0f;
    bool m_pointer_inside = false;
    bool m_left = false, m_right = false;
    bool m_dragging_area_edge = false;
    int m_hovered_area_edge = -1;
};
