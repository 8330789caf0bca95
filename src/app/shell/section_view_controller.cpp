#include "section_view_controller.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "camera.h"
#include "gl_view.h"
#include "panel_views.h"
#include "scene.h"
#include "view3d_widget.h"

QPointF section_view_controller::pixel_to_model(QPoint p) const {
    view3d_widget& v = m_views.preview_widget();
    v.update_section_window(m_views.the_scene());
    return v.section_pixel_to_model(m_views.the_scene(), p);
}

QPoint section_view_controller::model_to_pixel(double x, double y) const {
    view3d_widget& v = m_views.preview_widget();
    v.update_section_window(m_views.the_scene());
    return v.section_model_to_pixel(m_views.the_scene(), x, y);
}

void section_view_controller::reset_interaction_state() {
    m_measuring = false;
    m_drag_start = m_drag_end = QPoint();
    m_distance = 0.0f;
    m_pointer_inside = false;
    m_left = m_right = false;
    m_dragging_area_edge = false;
    m_hovered_area_edge = -1;
}

void section_view_controller::resize(int width, int height) {
    m_views.the_scene().section_width = static_cast<float>(width);
    m_views.the_scene().section_height = static_cast<float>(height);
    m_views.section->update();
}

void section_view_controller::zoom(float factor) {
    scene& s = m_views.the_scene();
    s.section_zoom = std::max(0.00001f, s.section_zoom * factor);
}

void section_view_controller::wheel_event(QWheelEvent* event) {
    const int d = event->angleDelta().y();
    const float r = static_cast<float>(std::abs(d)) / 1000.0f;
    zoom(d < 0 ? 1.0f + r : 1.0f - r);
    m_views.section->update();
}

void section_view_controller::key_press(QKeyEvent* event) {
    scene& s = m_views.the_scene();
    const bool ctrl = ctrl_held(event);
    if (event->key() == Qt::Key_F && ctrl) {
        s.section_zoom = 1.0f;
        s.section_x_offset = s.section_y_offset = 0.0f;
        m_views.section->update();
    } else if (event->key() == Qt::Key_M && ctrl) {
        m_views.section_pan_mode = false;
        m_views.section_measure_mode = !m_views.section_measure_mode;
    } else if (event->key() == Qt::Key_Escape) {
        m_views.escape_all();
    }
}

void section_view_controller::button_selected(manip_button::type_e type) {
    scene& s = m_views.the_scene();
    switch (type) {
        case manip_button::pan:
        case manip_button::measure: {
            const bool pan = type == manip_button::pan;
            (pan ? m_views.section_measure_mode : m_views.section_pan_mode) = false;
            bool& mine = pan ? m_views.section_pan_mode : m_views.section_measure_mode;
            mine = !mine;
            m_views.plan_pan_mode = m_views.plan_measure_mode = false;
            m_views.sync_view_buttons();
            break;
        }
        case manip_button::zoom_in:
        case manip_button::zoom_out:
        case manip_button::fit: {
            if (type == manip_button::fit) {
                s.section_zoom = 1.0f;
                s.section_x_offset = s.section_y_offset = 0.0f;
            } else {
                zoom(type == manip_button::zoom_in ? 0.9f : 1.1f);
            }
            m_views.section->update();
            m_views.section->set_button_pressed(type, false, false);
            m_views.sync_view_buttons();
            break;
        }
        default:
            panel_views::remember_section_button(
                (m_views.section->button_state(type) & manip_button::down_bit) ? type : 0);
            break;
    }
}

void section_view_controller::mouse_enter(QEnterEvent* event) {
    (void)event;
    m_pointer_inside = true;
    m_views.section->setFocus(Qt::OtherFocusReason);
    m_views.section->update();
}

void section_view_controller::mouse_leave(QEvent* event) {
    (void)event;
    m_pointer_inside = false;
    m_measuring = false;
    m_views.preview_widget().section_mouse_up(m_views.the_scene(), 0, 0);
    m_left = m_right = false;
    m_views.section->update();
}

void section_view_controller::mouse_right_down(QMouseEvent* event) {
    m_right = true;
    m_drag_start = truncated(event->position());
}

void section_view_controller::mouse_right_up(QMouseEvent* event) {
    (void)event;
    m_right = false;
}

void section_view_controller::mouse_left_down(QMouseEvent* event) {
    m_left = true;
    const QPoint pos = truncated(event->position());
    m_drag_start = pos;
    qDebug() << "POS      : " << pos;
    qDebug() << "SCENE POS: " << pixel_to_model(pos);
    if (!m_right && m_views.section_measure_mode) {
        m_measuring = true;
        m_drag_end = pos;
        m_distance = 0.0f;
        return;
    }
    if (m_hovered_area_edge >= 0) m_dragging_area_edge = true;
    scene& s = m_views.the_scene();
    view3d_widget& v = m_views.preview_widget();
    v.update_section_window(s);
    if (v.section_mouse_down(s, pos.x(), pos.y())) {
        m_views.section->update();
        m_views.preview->update();
        s.refresh_tool_box();
    }
}

void section_view_controller::mouse_left_up(QMouseEvent* event) {
    if (m_measuring) m_views.section->update();
    m_left = false;
    const QPoint pos = truncated(event->position());
    m_views.preview_widget().section_mouse_up(m_views.the_scene(), pos.x(), pos.y());
    m_measuring = false;
    m_dragging_area_edge = false;
}

void section_view_controller::drag_area_edge(QPoint pos) {
    scene& s = m_views.the_scene();
    const QPointF q = m_views.preview_widget().section_pixel_to_model(s, pos);
    output_area& a = s.current_camera.section_area;
    // Left and right are the area's extremes along the section, top and bottom in height.
    float& left = a.x1 <= a.x2 ? a.x1 : a.x2;
    float& right = a.x1 <= a.x2 ? a.x2 : a.x1;
    float& top = a.y1 >= a.y2 ? a.y1 : a.y2;
    float& bottom = a.y1 >= a.y2 ? a.y2 : a.y1;
    const float qx = static_cast<float>(q.x()), qy = static_cast<float>(q.y());
    switch (m_hovered_area_edge) {
        case 0:
            if (qx < right) left = qx;
            break;
        case 1:
            if (qx > left) right = qx;
            break;
        case 2:
            if (qy > bottom) top = qy;
            break;
        case 3:
            if (qy < top) bottom = qy;
            break;
        default:
            break;
    }
    m_views.section->update();
}

void section_view_controller::hover_area_edge(QPoint pos) {
    const scene& s = m_views.the_scene();
    const QPointF q = m_views.preview_widget().section_pixel_to_model(s, pos);
    const output_area& a = s.current_camera.section_area;
    // The edge order of the section area: left, right, top, bottom.
    output_area ordered = a;
    ordered.x1 = std::min(a.x1, a.x2);
    ordered.x2 = std::max(a.x1, a.x2);
    ordered.y1 = std::max(a.y1, a.y2);
    ordered.y2 = std::min(a.y1, a.y2);
    m_hovered_area_edge =
        a.set ? camera::pick_output_area_edge(ordered, static_cast<float>(q.x()), static_cast<float>(q.y()),
                                              2.0f * s.marker_size_x)
              : -1;
}

void section_view_controller::mouse_move(QMouseEvent* event) {
    scene& s = m_views.the_scene();
    const QPoint pos = truncated(event->position());
    view3d_widget& v = m_views.preview_widget();
    v.update_section_window(s);
    int cursor = 0;
    if (m_measuring && m_left && m_views.section_measure_mode) {
        m_drag_end = pos;
        straighten(m_drag_start, m_drag_end);
        const QPointF a = v.section_pixel_to_model(s, m_drag_start),
                      b = v.section_pixel_to_model(s, m_drag_end);
        m_distance = static_cast<float>(std::hypot(b.x() - a.x(), b.y() - a.y()));
        m_views.section->update();
        cursor = Qt::WhatsThisCursor;
    } else if (m_left && (m_right || m_views.section_pan_mode)) {
        const int dx = pos.x() - m_drag_start.x(), dy = pos.y() - m_drag_start.y();
        // Horizontal pan in model units; the vertical pan is a pixel offset of the drawing.
        s.section_x_offset -= static_cast<float>(dx * v.section_scale());
        s.section_y_offset += static_cast<float>(dy * m_views.pixel_ratio());
        m_drag_start = pos;
        m_views.section->update();
        cursor = Qt::OpenHandCursor;
    } else if (m_right && !m_left) {
        const int dx = pos.x() - m_drag_start.x();
        const float ratio = s.section_width > 0.0f ? std::fabs(dx / s.section_width) : 0.0f;
        zoom(dx < 0 ? 1.0f - ratio : 1.0f + ratio);
        m_views.section->update();
        m_drag_start = pos;
    } else if (m_left) {
        if (m_dragging_area_edge && m_hovered_area_edge >= 0) {
            drag_area_edge(pos);
        } else if (v.section_mouse_drag(s, pos.x(), pos.y())) {
            m_views.update_all();
            s.refresh_tool_box();
            if (v.dragging_camera()) cursor = Qt::SizeVerCursor;
        }
    } else {
        hover_area_edge(pos);
    }
    if (m_views.section_pan_mode)
        cursor = Qt::OpenHandCursor;
    else if (m_views.section_measure_mode)
        cursor = Qt::WhatsThisCursor;
    else if (v.section_hover_height(s, pos.x(), pos.y()) || v.section_hover_camera(s, pos.x(), pos.y()))
        cursor = Qt::SizeVerCursor;
    else if (m_hovered_area_edge == 0 || m_hovered_area_edge == 1)
        cursor = Qt::SizeHorCursor;
    else if (m_hovered_area_edge == 2 || m_hovered_area_edge == 3)
        cursor = Qt::SizeVerCursor;
    m_views.section->setCursor(QCursor(static_cast<Qt::CursorShape>(cursor)));
}
