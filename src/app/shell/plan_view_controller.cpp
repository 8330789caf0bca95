#include "plan_view_controller.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "custom_object.h"
#include "gl_view.h"
#include "house.h"
#include "panel_views.h"
#include "preview_view_controller.h"
#include "scene.h"
#include "wall.h"

namespace {

// The cursor shape last applied to the plan (process-wide); -1: not applied yet.
int last_plan_cursor = -1;

}  // namespace

void plan_view_controller::plan_point(const QMouseEvent* event, float& x, float& y) const {
    const QPoint p = truncated(event->position());
    m_views.the_scene().screen_to_model(static_cast<float>(p.x()), static_cast<float>(p.y()), x, y);
}

void plan_view_controller::update_markers() {
    m_views.the_scene().update_marker_size();
}

void plan_view_controller::reset_interaction_state() {
    m_measuring = false;
    m_drag_start = m_drag_end = QPoint();
    m_distance = 0.0f;
    m_dragging_section_line = false;
    m_near_vertical = m_near_horizontal = false;
    m_left = m_right = false;
}

void plan_view_controller::fit() {
    scene& s = m_views.the_scene();
    float c[3], size[3];
    s.bounding_box(c, size);
    const float cw = s.canvas_width, ch = s.canvas_height;
    if (cw <= 0.0f || ch <= 0.0f) return;
    float W = 1.3f * size[0];
    float H = W * ch / cw;
    if (1.3f * size[1] > H) {
        W = 1.3f * size[1] * cw / ch;
        H = 1.3f * size[1];
    }
    if (W > H && W > 100000.0f) {
        W = 100000.0f;
        H = ch * W / cw;
    } else if (H > W && H > 100000.0f) {
        H = 100000.0f;
        W = cw * H / ch;
    }
    s.visible_width = W;
    s.visible_height = H;
    s.x_offset = c[0] - W / 2.0f;
    s.y_offset = c[1] - H / 2.0f;
    m_views.plan->update();
}

void plan_view_controller::zoom(float f) {
    scene& s = m_views.the_scene();
    const float W = s.visible_width * f, H = s.visible_height * f;
    const float limit = s.imported_flag ? 100000.0f : 100.0f;
    if (W < 1.0f || W > limit || H < 1.0f || H > limit) return;
    if (s.canvas_width <= 0.0f) return;
    const float old_w = s.visible_width, old_h = s.visible_height;
    s.visible_width = W;
    s.visible_height = s.canvas_height * W / s.canvas_width;
    s.x_offset += (old_w - s.visible_width) / 2.0f;
    s.y_offset += (old_h - s.visible_height) / 2.0f;
    update_markers();
    m_views.plan->update();
}

void plan_view_controller::resize(int width, int height) {
    scene& s = m_views.the_scene();
    update_markers();
    s.canvas_width = static_cast<float>(width);
    s.canvas_height = static_cast<float>(height);
    if (width > 0) s.visible_height = s.canvas_height * s.visible_width / s.canvas_width;
}

void plan_view_controller::button_selected(manip_button::type_e type) {
    switch (type) {
        case manip_button::pan:
        case manip_button::measure: {
            const bool pan = type == manip_button::pan;
            bool& mine = pan ? m_views.plan_pan_mode : m_views.plan_measure_mode;
            bool& other = pan ? m_views.plan_measure_mode : m_views.plan_pan_mode;
            other = false;
            m_views.section_pan_mode = m_views.section_measure_mode = false;
            const bool was_on = mine;
            mine = !mine;
            if (was_on) m_views.the_scene().cursor_shape = 0;
            m_views.sync_view_buttons();
            break;
        }
        case manip_button::zoom_in:
        case manip_button::zoom_out:
        case manip_button::fit: {
            if (type == manip_button::zoom_in)
                zoom(0.9f);
            else if (type == manip_button::zoom_out)
                zoom(1.1f);
            else
                fit();
            // Push buttons: they spring back, and the pan or measure toggle keeps its state.
            m_views.plan->set_button_pressed(type, false, false);
            m_views.sync_view_buttons();
            break;
        }
        default:
            panel_views::remember_plan_button(
                (m_views.plan->button_state(type) & manip_button::down_bit) ? type : 0);
            break;
    }
}

void plan_view_controller::key_press(QKeyEvent* event) {
    scene& s = m_views.the_scene();
    gl_view* plan = m_views.plan;
    const bool ctrl = ctrl_held(event);
    switch (event->key()) {
        case Qt::Key_C:
            s.key_press(ctrl ? 34 : 32);
            plan->update();
            break;
        case Qt::Key_V:
            s.key_press(ctrl ? 66 : 64);
            plan->update();
            break;
        case Qt::Key_F:
            if (ctrl) {
                fit();
                plan->update();
            }
            break;
        case Qt::Key_M:
            if (ctrl) {
                const bool down = plan->button_state(manip_button::measure) & manip_button::down_bit;
                if (down) {
                    m_views.plan_pan_mode = m_views.plan_measure_mode = false;
                    s.cursor_shape = 0;
                    m_views.sync_view_buttons();
                } else {
                    plan->set_button_pressed(manip_button::measure, true, true);
                }
            }
            break;
        case Qt::Key_Escape:
            m_views.escape_all();
            s.cursor_shape = 0;
            break;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            s.key_press(8);
            m_preview.refresh_camera();
            plan->update();
            break;
        default:
            break;
    }
}

void plan_view_controller::wheel_event(QWheelEvent* event) {
    const int d = event->angleDelta().y();
    const float r = static_cast<float>(std::abs(d)) / 1000.0f;
    zoom(d < 0 ? 1.0f + r : 1.0f - r);
}

void plan_view_controller::mouse_left_down(QMouseEvent* event) {
    m_left = true;
    float x, y;
    plan_point(event, x, y);
    camera& cam = m_views.the_scene().current_camera;
    if (handle_at(x, y)) m_near_vertical = m_near_horizontal = false;
    if (m_near_vertical) {
        cam.section_direction = cam.section_x <= x ? 1 : 0;
        m_dragging_section_line = true;
        cam.section_x = x;
    } else if (m_near_horizontal) {
        cam.section_direction = cam.section_y > y ? 3 : 2;
        m_dragging_section_line = true;
        cam.section_y = y;
    } else if (m_views.plan_pan_mode || m_views.plan_measure_mode) {
        m_drag_start = m_drag_end = truncated(event->position());
        m_distance = 0.0f;
        m_measuring = true;
    } else {
        m_views.the_scene().mouse_left_down(x, y, mouse_modifier_bits(event));
    }
    m_preview.refresh_camera();
    m_views.plan->update();
}

void plan_view_controller::mouse_left_up(QMouseEvent* event) {
    m_left = false;
    m_dragging_section_line = false;
    m_measuring = false;
    float x, y;
    plan_point(event, x, y);
    m_views.the_scene().mouse_left_up(x, y, mouse_modifier_bits(event));
    m_preview.refresh_camera();
    m_views.plan->update();
}

void plan_view_controller::mouse_right_down(QMouseEvent* event) {
    m_right = true;
    m_drag_start = truncated(event->position());
}

void plan_view_controller::mouse_right_up(QMouseEvent* event) {
    (void)event;
    m_right = false;
}

void plan_view_controller::mouse_double_click(QMouseEvent* event) {
    float x, y;
    plan_point(event, x, y);
    m_views.the_scene().mouse_double_click(x, y, mouse_modifier_bits(event));
}

void plan_view_controller::mouse_move(QMouseEvent* event) {
    scene& s = m_views.the_scene();
    camera& cam = s.current_camera;
    float x, y;
    plan_point(event, x, y);
    const QPoint pos = truncated(event->position());
    if (m_dragging_section_line) {
        if (cam.section_direction == 2 || cam.section_direction == 3) {
            if (cam.section_y > y) cam.section_direction = 3;
            if (cam.section_y < y) cam.section_direction = 2;
            cam.section_y = y;
        } else {
            if (cam.section_x > x) cam.section_direction = 0;
            if (cam.section_x < x) cam.section_direction = 1;
            cam.section_x = x;
        }
    } else if (m_views.plan_measure_mode && m_left) {
        m_drag_end = pos;
        straighten(m_drag_start, m_drag_end);
        float sx, sy, ex, ey;
        s.screen_to_model(static_cast<float>(m_drag_start.x()), static_cast<float>(m_drag_start.y()), sx, sy);
        s.screen_to_model(static_cast<float>(m_drag_end.x()), static_cast<float>(m_drag_end.y()), ex, ey);
        m_distance = std::hypot(ex - sx, ey - sy);
    } else if (m_left && (m_right || m_views.plan_pan_mode)) {
        const int dx = pos.x() - m_drag_start.x(), dy = pos.y() - m_drag_start.y();
        if (s.canvas_width > 0.0f && s.canvas_height > 0.0f) {
            s.x_offset -= dx / s.canvas_width * s.visible_width;
            s.y_offset += dy / s.canvas_height * s.visible_height;
        }
        m_drag_start = pos;
        s.cursor_shape = Qt::OpenHandCursor;
    } else if (m_right && !m_left) {
        const int dx = pos.x() - m_drag_start.x();
        const float ratio = s.canvas_width > 0.0f ? std::fabs(dx / s.canvas_width) : 0.0f;
        zoom(dx < 0 ? 1.0f - ratio : 1.0f + ratio);
        m_drag_start = pos;
    } else {
        s.mouse_move(x, y, mouse_modifier_bits(event) | (m_left ? 16u : 0u));
    }

    if (m_views.plan_pan_mode)
        s.cursor_shape = Qt::OpenHandCursor;
    else if (m_views.plan_measure_mode)
        s.cursor_shape = Qt::WhatsThisCursor;

    follow_section_lines(x, y);
    if (s.edit_mode_number == 7 && cam.type == 2) {
        if (cam.hit_position(x, y, s)) {
            s.cursor_shape = Qt::SizeAllCursor;
            m_near_vertical = m_near_horizontal = false;
            m_dragging_section_line = false;
        } else {
            s.cursor_shape = 0;
        }
    }
    apply_cursor();
    if (m_left || m_right || s.edit_mode_number == 1 || s.edit_mode_number == 2) {
        m_preview.refresh_camera();
        m_views.plan->update();
    }
}

void plan_view_controller::follow_section_lines(float x, float y) {
    scene& s = m_views.the_scene();
    const camera& cam = s.current_camera;
    if (!s.section_lines_shown || !(s.canvas_width > 0.0f)) return;
    const float t = s.visible_width / s.canvas_width * 6.0f;
    // A wall's or object's handle under the pointer takes the click before a section line.
    const bool handle = !m_dragging_section_line && handle_at(x, y);
    if (handle) {
        if (m_near_vertical || m_near_horizontal) s.cursor_shape = 0;
        m_near_vertical = m_near_horizontal = false;
    } else if (std::fabs(cam.section_x - x) < t) {
        s.cursor_shape = Qt::SizeHorCursor;
        m_near_vertical = true;
        m_near_horizontal = false;
    } else if (std::fabs(cam.section_y - y) < t) {
        s.cursor_shape = Qt::SizeVerCursor;
        m_near_vertical = false;
        m_near_horizontal = true;
    } else if (m_near_vertical || m_near_horizontal) {
        s.cursor_shape = 0;
        m_near_vertical = m_near_horizontal = false;
    }
}

bool plan_view_controller::handle_at(float x, float y) const {
    const scene& s = m_views.the_scene();
    const int mode = s.edit_mode_number;
    if (s.imported_flag || (mode != 1 && mode != 2)) return false;
    // The tolerance the floor plan and roof modes pick handles with.
    const float reach = 2.0f * s.marker_size_y;
    const vornVector p(x, y, 0);
    for (const wall* list : {s.building.outer_walls, s.building.inner_walls})
        for (const wall* w = list; w; w = w->next)
            if (w->near_handle(p, reach)) return true;
    if (mode == 1)
        for (const custom_object& o : s.building.custom_objects)
            if (std::hypot(o.x - x, o.y - y) < reach) return true;
    return false;
}

void plan_view_controller::apply_cursor() {
    const scene& s = m_views.the_scene();
    if (last_plan_cursor < 0) last_plan_cursor = s.cursor_shape;
    if (s.cursor_shape == last_plan_cursor) return;
    m_views.plan->setCursor(QCursor(static_cast<Qt::CursorShape>(s.cursor_shape)));
    last_plan_cursor = s.cursor_shape;
}

void plan_view_controller::mouse_enter(QEnterEvent* event) {
    (void)event;
    m_views.plan->setFocus(Qt::OtherFocusReason);
}

void plan_view_controller::mouse_leave(QEvent* event) {
    (void)event;
    m_left = m_right = false;
}
