/*
 * Turns wheel, key, button and mouse input on the preview canvas into changes of the scene's zoom
 * and display mode, or into orbit calls on the preview widget, and then asks the canvas to redraw.
 * Press handlers record which button is down and, for the right one, where; mouse_move reads that
 * state to choose between orbiting and zooming. Camera framing is separate: it depends on the
 * model's bounding box, compared with one remembered for the whole process.
 */
#include "preview_view_controller.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "gl_view.h"
#include "panel_views.h"
#include "scene.h"
#include "view3d_widget.h"

namespace {

// The bounding box the orbit camera was last framed on (process-wide, shared by all panels).
float last_box[6] = {0, 0, 0, 0, 0, 0};

// Through the scene's non-const box, which also keeps the house's own box (saved with the
// project) up to the walls drawn.
void bounding_box(scene& s, float box[6]) {
    float c[3], size[3];
    s.bounding_box(c, size);
    const float b[6] = {c[0], c[1], c[2], size[0], size[1], size[2]};
    std::copy(b, b + 6, box);
}

}  // namespace

void preview_view_controller::refresh_camera() {
    float box[6];
    // The scene reports a centre and a size; packing both into six floats lets one comparison
    // notice a model that moved as well as one that grew.
    bounding_box(m_views.the_scene(), box);
    // An exact match leaves the camera alone, so an orbit set by the user survives refreshes that
    // did not change the model's extent.
    if (std::equal(box, box + 6, last_box)) return;
    m_views.preview_widget().reset_camera(m_views.the_scene());
    std::copy(box, box + 6, last_box);
}

void preview_view_controller::reset_camera() {
    m_views.preview_widget().reset_camera(m_views.the_scene());
    // Remembering the box here keeps the next refresh_camera from framing the same model a second
    // time.
    bounding_box(m_views.the_scene(), last_box);
}

void preview_view_controller::reset_interaction_state() {
    m_left = m_right = false;
    m_drag_start = QPoint();
}

void preview_view_controller::resize(int width, int height) {
    m_views.the_scene().preview_width = static_cast<float>(width);
    m_views.the_scene().preview_height = static_cast<float>(height);
}

void preview_view_controller::wheel_event(QWheelEvent* event) {
    scene& s = m_views.the_scene();
    const int d = event->angleDelta().y();
    // A delta of 120 gives 0.12, so the zoom is multiplied by 0.88, or by 1.12 for -120. The floor
    // of 0.0001 keeps the zoom positive even when a delta above 1000 makes the factor negative.
    const float r = static_cast<float>(std::abs(d)) / 1000.0f;
    s.preview_zoom = std::max(0.0001f, s.preview_zoom * (d < 0 ? 1.0f + r : 1.0f - r));
    m_views.preview->update();
}

void preview_view_controller::key_press(QKeyEvent* event) {
    if (event->key() == Qt::Key_F && ctrl_held(event)) {
        m_views.the_scene().preview_zoom = 1.0f;
        m_views.preview->update();
    }
}

void preview_view_controller::button_selected(manip_button::type_e type) {
    scene& s = m_views.the_scene();
    // Chooses which of the two stored display modes the shading buttons change: slot 1 for the
    // camera view, slot 0 otherwise.
    const bool camera_view =
        (s.edit_mode_number == 7 || s.edit_mode_number == 8) && s.current_camera.type == 2;
    switch (type) {
        case manip_button::zoom_in:
            s.preview_zoom = std::max(0.0001f, s.preview_zoom * 0.9f);
            break;
        case manip_button::zoom_out:
            s.preview_zoom = std::max(0.0001f, s.preview_zoom * 1.1f);
            break;
        case manip_button::fit:
            s.preview_zoom = 1.0f;
            break;
        case manip_button::shaded:
        case manip_button::wired:
            // The stored value is the "wired" choice of the orbit view and of the camera view.
            s.preview_display_modes[camera_view ? 1 : 0] = type == manip_button::wired ? 1 : 0;
            break;
        default:
            break;
    }
    m_views.preview->set_button_pressed(type, false, false);
    m_views.preview->update();
}

void preview_view_controller::mouse_enter(QEnterEvent* event) {
    (void)event;
    // Key events go to the focused widget, so taking focus on entry lets Ctrl+F work without a
    // click first.
    m_views.preview->setFocus(Qt::OtherFocusReason);
}

void preview_view_controller::mouse_leave(QEvent* event) {
    (void)event;
    m_left = m_right = false;
}

void preview_view_controller::mouse_left_down(QMouseEvent* event) {
    m_left = true;
    const QPoint pos = truncated(event->position());
    m_views.preview_widget().orbit_begin(pos.x(), pos.y());
}

void preview_view_controller::mouse_left_up(QMouseEvent* event) {
    (void)event;
    m_left = false;
}

void preview_view_controller::mouse_right_down(QMouseEvent* event) {
    m_right = true;
    m_drag_start = truncated(event->position());
}

void preview_view_controller::mouse_right_up(QMouseEvent* event) {
    (void)event;
    m_right = false;
}

void preview_view_controller::mouse_move(QMouseEvent* event) {
    const QPoint pos = truncated(event->position());
    if (m_left && !m_right) {
        m_views.preview_widget().orbit_drag(pos.x(), pos.y());
        m_views.preview->update();
    } else if (m_right && !m_left) {
        scene& s = m_views.the_scene();
        const int dx = pos.x() - m_drag_start.x();
        const float w3 = s.preview_width;
        // The step is a fraction of the canvas width: 80 pixels right on an 800 pixel canvas
        // multiplies the zoom by 1.1, 80 left by 0.9. A width of zero leaves the zoom as it is.
        const float ratio = w3 > 0.0f ? std::fabs(dx / w3) : 0.0f;
        s.preview_zoom = std::max(0.0001f, s.preview_zoom * (dx < 0 ? 1.0f - ratio : 1.0f + ratio));
        m_views.preview->update();
        // Moving the start point along makes each event scale by its own step only; otherwise
        // earlier movement would be applied again.
        m_drag_start = pos;
    }
}
