#include "panel_views.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "gl_view.h"
#include "scene.h"
#include "view3d_widget.h"

namespace {

// Process-wide interaction memory, shared by all panels.
int last_plan_button = 0;
int last_section_button = 0;

}  // namespace

double panel_views::pixel_ratio() const {
    const QWidget* top = m_panel->window();
    return top ? top->devicePixelRatioF() : m_panel->devicePixelRatioF();
}

view3d_widget& panel_views::preview_widget() const {
    if (!m_scene->preview_state) m_scene->preview_state = std::make_shared<view3d_widget>();
    m_scene->preview_state->set_pixel_ratio(pixel_ratio());
    return *m_scene->preview_state;
}

void panel_views::sync_view_buttons() {
    plan->set_button_pressed(manip_button::pan, plan_pan_mode, false);
    plan->set_button_pressed(manip_button::measure, plan_measure_mode, false);
    section->set_button_pressed(manip_button::pan, section_pan_mode, false);
    section->set_button_pressed(manip_button::measure, section_measure_mode, false);
    last_plan_button = plan_pan_mode ? manip_button::pan : plan_measure_mode ? manip_button::measure : 0;
    last_section_button = section_pan_mode       ? manip_button::pan
                          : section_measure_mode ? manip_button::measure
                                                 : 0;
}

void panel_views::escape_all() {
    plan_pan_mode = plan_measure_mode = section_pan_mode = section_measure_mode = false;
    m_scene->key_press(128);
    sync_view_buttons();
    plan->update();
}

void panel_views::update_all() {
    plan->update();
    section->update();
    preview->update();
}

void panel_views::remember_plan_button(int type) {
    last_plan_button = type;
}

void panel_views::remember_section_button(int type) {
    last_section_button = type;
}

unsigned mouse_modifier_bits(const QMouseEvent* event) {
    unsigned bits = 0;
    const Qt::KeyboardModifiers m = event->modifiers();
    if (m & Qt::AltModifier) bits |= 1;
    if (m & (Qt::ControlModifier | Qt::MetaModifier)) bits |= 2;
    if (m & Qt::ShiftModifier) bits |= 4;
    if (event->button() == Qt::LeftButton) bits |= 16;
    return bits;
}

bool ctrl_held(const QKeyEvent* event) {
    return event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
}

QPoint truncated(const QPointF& p) {
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

void straighten(const QPoint& start, QPoint& end) {
    if (std::abs(start.x() - end.x()) > std::abs(start.y() - end.y()))
        end.setY(start.y());
    else
        end.setX(start.x());
}
