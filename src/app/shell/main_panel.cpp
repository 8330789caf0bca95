#include "main_panel.h"

#include <GL/gl.h>

#include <QDebug>
#include <QEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>

#include "gl_view.h"
#include "model/custom_object.h"
#include "model/diagnostics.h"
#include "model/house.h"
#include "model/io/sensor_point_set.h"
#include "model/mesh/model_mesh.h"
#include "model/scene.h"
#include "model/wall.h"
#include "plan/plan_gl.h"
#include "plan/plan_painter.h"
#include "small_widgets.h"
#include "toolbox_widget.h"
#include "view3d_widget.h"

namespace {

// Process-wide interaction memory, shared by all panels.
int last_plan_button = 0;
int last_section_button = 0;
int last_plan_cursor = -1;  // -1: not applied yet
float last_box[6] = {0, 0, 0, 0, 0, 0};

void colour_of(const QColor& c, float out[3]) {
    out[0] = static_cast<float>(c.redF());
    out[1] = static_cast<float>(c.greenF());
    out[2] = static_cast<float>(c.blueF());
}

void gl_colour(const QColor& c) {
    glColor4f(static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF()),
              static_cast<float>(c.alphaF()));
}

bool ctrl_held(const QKeyEvent* event) {
    return event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
}

QPoint truncated(const QPointF& p) {
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

// The line is made axis-parallel along its longer extent.
void straighten(const QPoint& start, QPoint& end) {
    if (std::abs(start.x() - end.x()) > std::abs(start.y() - end.y()))
        end.setY(start.y());
    else
        end.setX(start.x());
}

}  // namespace

main_panel::main_panel(scene* s, QWidget* parent) : QWidget(parent), m_scene(s) {
    setObjectName(QStringLiteral("MainPanel"));
    if (!m_scene->preview_state) m_scene->preview_state = std::make_shared<view3d_widget>();
    // Plan pixels become metres at the window's device pixel ratio.
    m_scene->set_pixel_ratio_source([this] { return pixel_ratio(); });
    m_scene->set_section_to_plan([](const scene& sc, float horizontal, float height) {
        return sc.preview_state->section_to_plan(sc, horizontal, height);
    });

    m_plan_view = new gl_view(0, nullptr);
    m_preview_view = new gl_view(1, nullptr);
    m_preview_view->set_caption(tr("3D"));
    m_section_view = new gl_view(0, nullptr);
    m_section_view->set_caption(tr("Section"));
    for (gl_view* v : {m_plan_view, m_preview_view, m_section_view})
        v->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    gl_view* p = m_plan_view;
    connect(p, &gl_view::on_paint, this, &main_panel::on_gl_canvas_paint);
    connect(p, &gl_view::on_ending_paint, this, &main_panel::on_gl_canvas_ending_paint);
    connect(p, &gl_view::on_resize, this, &main_panel::on_gl_canvas_resize);
    connect(p, &gl_view::on_button_selected, this, &main_panel::on_gl_canvas_button_selected);
    connect(p, &gl_view::on_key_press, this, &main_panel::on_gl_canvas_key_press);
    connect(p, &gl_view::on_wheel_event, this, &main_panel::on_gl_canvas_wheel_event);
    connect(p, &gl_view::on_mouse_left_down, this, &main_panel::on_gl_canvas_mouse_left_down);
    connect(p, &gl_view::on_mouse_left_up, this, &main_panel::on_gl_canvas_mouse_left_up);
    connect(p, &gl_view::on_mouse_right_down, this, &main_panel::on_gl_canvas_mouse_right_down);
    connect(p, &gl_view::on_mouse_right_up, this, &main_panel::on_gl_canvas_mouse_right_up);
    connect(p, &gl_view::on_mouse_double_click, this, &main_panel::on_gl_canvas_mouse_double_click);
    connect(p, &gl_view::on_mouse_move, this, &main_panel::on_gl_canvas_mouse_move);
    connect(p, &gl_view::on_mouse_enter, this, &main_panel::on_gl_canvas_mouse_enter);
    connect(p, &gl_view::on_mouse_leave, this, &main_panel::on_gl_canvas_mouse_leave);

    gl_view* v = m_preview_view;
    connect(v, &gl_view::on_paint, this, &main_panel::on_gl_preview_paint);
    connect(v, &gl_view::on_resize, this, &main_panel::on_gl_preview_resize);
    connect(v, &gl_view::on_button_selected, this, &main_panel::on_gl_preview_button_selected);
    connect(v, &gl_view::on_key_press, this, &main_panel::on_gl_preview_key_press);
    connect(v, &gl_view::on_wheel_event, this, &main_panel::on_gl_preview_wheel_event);
    connect(v, &gl_view::on_mouse_left_down, this, &main_panel::on_gl_preview_mouse_left_down);
    connect(v, &gl_view::on_mouse_left_up, this, &main_panel::on_gl_preview_mouse_left_up);
    connect(v, &gl_view::on_mouse_right_down, this, &main_panel::on_gl_preview_mouse_right_down);
    connect(v, &gl_view::on_mouse_right_up, this, &main_panel::on_gl_preview_mouse_right_up);
    connect(v, &gl_view::on_mouse_move, this, &main_panel::on_gl_preview_mouse_move);
    connect(v, &gl_view::on_mouse_enter, this, &main_panel::on_gl_preview_mouse_enter);
    connect(v, &gl_view::on_mouse_leave, this, &main_panel::on_gl_preview_mouse_leave);

    gl_view* c = m_section_view;
    connect(c, &gl_view::on_paint, this, &main_panel::on_gl_cross_paint);
    connect(c, &gl_view::on_ending_paint, this, &main_panel::on_gl_cross_ending_paint);
    connect(c, &gl_view::on_resize, this, &main_panel::on_gl_cross_resize);
    connect(c, &gl_view::on_button_selected, this, &main_panel::on_gl_cross_button_selected);
    connect(c, &gl_view::on_key_press, this, &main_panel::on_gl_cross_key_press);
    connect(c, &gl_view::on_wheel_event, this, &main_panel::on_gl_cross_wheel_event);
    connect(c, &gl_view::on_mouse_left_down, this, &main_panel::on_gl_cross_mouse_left_down);
    connect(c, &gl_view::on_mouse_left_up, this, &main_panel::on_gl_cross_mouse_left_up);
    connect(c, &gl_view::on_mouse_right_down, this, &main_panel::on_gl_cross_mouse_right_down);
    connect(c, &gl_view::on_mouse_right_up, this, &main_panel::on_gl_cross_mouse_right_up);
    connect(c, &gl_view::on_mouse_move, this, &main_panel::on_gl_cross_mouse_move);
    connect(c, &gl_view::on_mouse_enter, this, &main_panel::on_gl_cross_mouse_enter);
    connect(c, &gl_view::on_mouse_leave, this, &main_panel::on_gl_cross_mouse_leave);

    m_tool_box = new toolbox_widget();
    m_tool_box->setMinimumSize(400, 210);
    m_tool_box->setFixedHeight(210);
    m_tool_box->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    m_information = new QTextEdit();
    m_information->setFrameShape(QFrame::Box);
    m_information->setText(tr("Information"));
    m_information->setReadOnly(true);
    m_information->setAcceptRichText(true);
    m_information->setFixedWidth(400);

    m_scene->set_mode_widgets(m_tool_box);
    m_scene->set_information_widget(m_information);
    m_scene->set_tool_box_host(m_plan_view, m_preview_view);
    m_scene->section_view = m_section_view;

    m_vertical_splitter = new QSplitter(Qt::Vertical);
    m_vertical_splitter->setContentsMargins(0, 0, 0, 0);
    m_vertical_splitter->setChildrenCollapsible(false);
    m_vertical_splitter->addWidget(m_preview_view);
    m_vertical_splitter->addWidget(m_section_view);

    m_horizontal_splitter = new QSplitter();
    m_horizontal_splitter->setContentsMargins(0, 0, 0, 0);
    m_horizontal_splitter->setChildrenCollapsible(false);
    m_horizontal_splitter->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_horizontal_splitter->addWidget(m_plan_view);
    m_horizontal_splitter->addWidget(m_vertical_splitter);
    const int w = m_horizontal_splitter->width();
    m_horizontal_splitter->setSizes({w - w / 3, w / 3});

    auto* bottom = new QWidget();
    auto* bottom_layout = new QHBoxLayout(bottom);
    bottom_layout->addWidget(m_tool_box, 1);
    bottom_layout->addWidget(m_information, 0);
    bottom->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_horizontal_splitter);
    layout->addWidget(bottom);

    const QSettings store;
    m_vertical_splitter->restoreState(store.value(QStringLiteral("vertical.splitter.state")).toByteArray());
    m_horizontal_splitter->restoreState(
        store.value(QStringLiteral("horizontal.splitter.state")).toByteArray());
}

main_panel::~main_panel() {
    QSettings store;
    store.setValue(QStringLiteral("vertical.splitter.state"), m_vertical_splitter->saveState());
    store.setValue(QStringLiteral("horizontal.splitter.state"), m_horizontal_splitter->saveState());
    // The scene keeps no pointers into a panel that is gone.
    m_scene->set_mode_widgets(nullptr);
    m_scene->set_information_widget(nullptr);
    m_scene->set_tool_box_host(nullptr, nullptr);
    m_scene->section_view = nullptr;
    m_scene->set_pixel_ratio_source({});
    delete m_plan_view;
    delete m_preview_view;
    delete m_section_view;
    delete m_tool_box;
    delete m_information;
}

view3d_widget& main_panel::preview() const {
    if (!m_scene->preview_state) m_scene->preview_state = std::make_shared<view3d_widget>();
    m_scene->preview_state->set_pixel_ratio(pixel_ratio());
    return *m_scene->preview_state;
}

double main_panel::pixel_ratio() const {
    const QWidget* top = window();
    return top ? top->devicePixelRatioF() : devicePixelRatioF();
}

unsigned main_panel::mouse_modifier_bits(const QMouseEvent* event) {
    unsigned bits = 0;
    const Qt::KeyboardModifiers m = event->modifiers();
    if (m & Qt::AltModifier) bits |= 1;
    if (m & (Qt::ControlModifier | Qt::MetaModifier)) bits |= 2;
    if (m & Qt::ShiftModifier) bits |= 4;
    if (event->button() == Qt::LeftButton) bits |= 16;
    return bits;
}

void main_panel::plan_point(const QMouseEvent* event, float& x, float& y) const {
    const QPoint p = truncated(event->position());
    m_scene->screen_to_model(static_cast<float>(p.x()), static_cast<float>(p.y()), x, y);
}

void main_panel::update_plan_markers() {
    m_scene->update_marker_size();
}

// ---------------------------------------------------------------------------------------------
// Public operations

void main_panel::select_edit_mode(int mode) {
    if (mode >= 1 && mode <= 9) m_scene->set_edit_mode(mode);
    m_scene->current_wall = nullptr;
    m_scene->hover_wall = nullptr;
    m_scene->current_opening = nullptr;
    m_scene->current_hole = nullptr;
    m_scene->current_furniture = nullptr;
    m_scene->custom_pick = nullptr;
    m_scene->custom_pick_2 = nullptr;
    m_scene->roof_pick = nullptr;
    if (mode == 2 && m_scene->building.the_roof.type == 1)
        m_scene->current_wall = m_scene->building.the_roof.raise_wall;
    m_scene->set_step_flags(m_scene->step_flags());
    m_plan_view->update();
}

void main_panel::fit() {
    float c[3], s[3];
    m_scene->bounding_box(c, s);
    const float cw = m_scene->canvas_width, ch = m_scene->canvas_height;
    if (cw <= 0.0f || ch <= 0.0f) return;
    float W = 1.3f * s[0];
    float H = W * ch / cw;
    if (1.3f * s[1] > H) {
        W = 1.3f * s[1] * cw / ch;
        H = 1.3f * s[1];
    }
    if (W > H && W > 100000.0f) {
        W = 100000.0f;
        H = ch * W / cw;
    } else if (H > W && H > 100000.0f) {
        H = 100000.0f;
        W = cw * H / ch;
    }
    m_scene->visible_width = W;
    m_scene->visible_height = H;
    m_scene->x_offset = c[0] - W / 2.0f;
    m_scene->y_offset = c[1] - H / 2.0f;
    m_plan_view->update();
}

void main_panel::frame_model() {
    float c[3], s[3];
    m_scene->bounding_box(c, s);
    // An empty drawn house has only a default box: it keeps the reset window to draw in.
    const bool empty_house = !m_scene->imported_flag && !m_scene->building.outer_walls;
    if (!empty_house && std::isfinite(s[0]) && std::isfinite(s[1]) && (s[0] > 0.0f || s[1] > 0.0f)) {
        fit();
    } else if (m_scene->canvas_width > 0.0f && m_scene->canvas_height > 0.0f) {
        // Nothing to fit: keep the width, and the height the canvas's shape gives it.
        m_scene->visible_height = m_scene->canvas_height * m_scene->visible_width / m_scene->canvas_width;
    }
    update_plan_markers();
    preview().reset_camera(*m_scene);
    const float box[6] = {c[0], c[1], c[2], s[0], s[1], s[2]};
    std::copy(box, box + 6, last_box);
    m_scene->preview_zoom = 1.0f;
    m_scene->section_zoom = 1.0f;
    m_scene->section_x_offset = m_scene->section_y_offset = 0.0f;
    update_all_views();
}

void main_panel::zoom_plan(float f) {
    const float W = m_scene->visible_width * f, H = m_scene->visible_height * f;
    const float limit = m_scene->imported_flag ? 100000.0f : 100.0f;
    if (W < 1.0f || W > limit || H < 1.0f || H > limit) return;
    if (m_scene->canvas_width <= 0.0f) return;
    const float old_w = m_scene->visible_width, old_h = m_scene->visible_height;
    m_scene->visible_width = W;
    m_scene->visible_height = m_scene->canvas_height * W / m_scene->canvas_width;
    m_scene->x_offset += (old_w - m_scene->visible_width) / 2.0f;
    m_scene->y_offset += (old_h - m_scene->visible_height) / 2.0f;
    update_plan_markers();
    m_plan_view->update();
}

void main_panel::update_all_views() {
    m_plan_view->update();
    m_section_view->update();
    m_preview_view->update();
}

void main_panel::reset_interaction_state() {
    m_section_measuring = m_plan_measuring = false;
    m_drag_start = m_drag_end = QPoint();
    m_distance = 0.0f;
    m_dragging_section_line = m_pointer_in_section = false;
    m_plan_pan_mode = m_plan_measure_mode = m_section_pan_mode = m_section_measure_mode = false;
    m_near_vertical = m_near_horizontal = false;
    m_plan_left = m_plan_right = m_section_left = m_section_right = false;
    m_dragging_area_edge = false;
    m_hovered_area_edge = -1;
    m_preview_left = m_preview_right = false;
}

void main_panel::refresh_preview_camera() {
    float c[3], s[3];
    m_scene->bounding_box(c, s);
    const float box[6] = {c[0], c[1], c[2], s[0], s[1], s[2]};
    if (std::equal(box, box + 6, last_box)) return;
    preview().reset_camera(*m_scene);
    std::copy(box, box + 6, last_box);
}

void main_panel::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    emit modified();
}

// ---------------------------------------------------------------------------------------------
// Plan drawing

void main_panel::draw_plan() {
    if (!gl_context_current()) return;
    scene& s = *m_scene;
    if (s.imported_flag) {
        preview().draw_imported_plan(s);
    } else {
        draw_grid();
        // Under the house: the lines never hide the walls, handles and labels they cross.
        if (s.edit_mode_number != 8) draw_section_lines();
        plan_style style;
        colour_of(m_selected, style.selected);
        colour_of(m_error, style.error);
        style.pixel_ratio = pixel_ratio();
        plan_painter painter(s, style);
        painter.paint_canvas();
        painter.paint_sensor_points(sensor_points());
    }
    const int mode = s.edit_mode_number;
    if (mode == 3 && s.canvas_width > 0.0f) {
        glColor4f(0.8f, 0.9f, 1.0f, 0.7f);
        glPushAttrib(GL_POLYGON_BIT);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // The arrow's head points to -x; turned so that it points to +y at a north angle of 0.
        gl_draw_arrow(s.x_offset + s.visible_width / 2.0f, s.y_offset + s.visible_height / 2.0f,
                      -90.0f - s.location.north_angle, s.visible_width / s.canvas_width * 20.0f);
        glPopAttrib();
    }
    if (mode == 7 && s.current_camera.type == 2) draw_camera_mark();
    if (mode != 8 && s.imported_flag) draw_section_lines();
    if ((mode == 7 || mode == 8) && s.current_camera.plan_area.set) draw_output_area();
}

const std::vector<std::array<double, 6>>& main_panel::sensor_points() {
    sensor_point_cache& c = m_sensor_points;
    const QString& path = m_scene->sensor_point_file_path;
    if (path.isEmpty()) {
        c = sensor_point_cache{};
        return c.points;
    }
    const QFileInfo file(path);
    const QDateTime modified = file.exists() ? file.lastModified() : QDateTime();
    const qint64 size = file.exists() ? file.size() : -1;
    if (path != c.path || modified != c.modified || size != c.size) {
        c.path = path;
        c.modified = modified;
        c.size = size;
        // The points read before a bad line are still where the user put them.
        c.points = sensor_point_set(path, *m_scene).points();
    }
    return c.points;
}

void main_panel::draw_grid() {
    const scene& s = *m_scene;
    const float step = s.plan.grid_step;
    if (!(step > 0.0f)) return;
    const float x0 = s.x_offset, x1 = s.x_offset + s.visible_width;
    const float y0 = s.y_offset, y1 = s.y_offset + s.visible_height;
    // A grid finer than the screen can show is left out rather than drawn line by line.
    if ((x1 - x0) / step > 4000.0f || (y1 - y0) / step > 4000.0f) return;
    glPushAttrib(GL_LINE_BIT);
    gl_colour(m_grid_line);
    glLineWidth(0.1f);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0xAAAA);
    glBegin(GL_LINES);
    for (float x = std::ceil(x0 / step) * step; x <= x1; x += step) {
        glVertex2f(x, y0);
        glVertex2f(x, y1);
    }
    for (float y = std::ceil(y0 / step) * step; y <= y1; y += step) {
        glVertex2f(x0, y);
        glVertex2f(x1, y);
    }
    glEnd();
    glPopAttrib();
}

void main_panel::draw_camera_mark() {
    const scene& s = *m_scene;
    const camera& cam = s.current_camera;
    const float x = cam.position_x(), y = cam.position_y();
    const float r = s.visible_width / std::max(1.0f, s.canvas_width) * 10.0f;
    glPushAttrib(GL_LINE_BIT);
    glColor3f(0.9f, 0.2f, 0.1f);
    gl_draw_disc(x, y, r, 16);
    // The field of view as two rays.
    const double half = cam.field_of_view() / 2.0 * 3.14159265358979 / 180.0;
    const double heading = cam.rotation * 3.14159265358979 / 180.0;
    const double len = s.visible_width / 8.0;
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    for (double a : {heading - half, heading + half}) {
        glVertex2f(x, y);
        glVertex2d(x + std::sin(a) * len, y + std::cos(a) * len);
    }
    glEnd();
    glPopAttrib();
}

void main_panel::draw_section_lines() {
    const scene& s = *m_scene;
    const camera& cam = s.current_camera;
    const bool vertical_current = cam.section_direction == 0 || cam.section_direction == 1;
    auto line_colour = [&](bool current, bool near) {
        if (!s.section_lines_shown) return m_disabled_cross;
        if (current && (m_pointer_in_section || near)) return m_active_cross;
        return m_normal_cross;
    };
    glPushAttrib(GL_LINE_BIT);
    gl_colour(line_colour(vertical_current, m_near_vertical));
    glLineWidth(vertical_current ? 4.0f : 2.0f);
    glBegin(GL_LINES);
    glVertex2f(cam.section_x, s.y_offset);
    glVertex2f(cam.section_x, s.y_offset + s.visible_height);
    glEnd();
    gl_colour(line_colour(!vertical_current, m_near_horizontal));
    glLineWidth(vertical_current ? 2.0f : 4.0f);
    glBegin(GL_LINES);
    glVertex2f(s.x_offset, cam.section_y);
    glVertex2f(s.x_offset + s.visible_width, cam.section_y);
    glEnd();
    if (s.edit_mode_number == 7 && cam.type == 1) {
        static const float angles[4] = {0.0f, 180.0f, -90.0f, 90.0f};
        const int d = std::clamp(cam.section_direction, 0, 3);
        gl_colour(line_colour(true, true));
        glPushAttrib(GL_POLYGON_BIT);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (vertical_current)
            gl_draw_arrow(cam.section_x, s.y_offset + s.visible_height / 2.0f, angles[d],
                          s.visible_width / 75.0f);
        else
            gl_draw_arrow(s.x_offset + s.visible_width / 2.0f, cam.section_y, angles[d],
                          s.visible_width / 75.0f);
        glPopAttrib();
    }
    glPopAttrib();
}

void main_panel::draw_output_area() {
    const scene& s = *m_scene;
    const output_area& a = s.current_camera.plan_area;
    const float ax0 = std::min(a.x1, a.x2), ax1 = std::max(a.x1, a.x2);
    const float ay0 = std::min(a.y1, a.y2), ay1 = std::max(a.y1, a.y2);
    const float x0 = s.x_offset, x1 = s.x_offset + s.visible_width;
    const float y0 = s.y_offset, y1 = s.y_offset + s.visible_height;
    glPushAttrib(GL_POLYGON_BIT | GL_LINE_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(0.3f, 0.3f, 0.3f, 0.2f);
    auto quad = [](float qx0, float qy0, float qx1, float qy1) {
        if (qx1 <= qx0 || qy1 <= qy0) return;
        glBegin(GL_QUADS);
        glVertex2f(qx0, qy0);
        glVertex2f(qx1, qy0);
        glVertex2f(qx1, qy1);
        glVertex2f(qx0, qy1);
        glEnd();
    };
    quad(x0, y0, ax0, y1);
    quad(ax1, y0, x1, y1);
    quad(ax0, y0, ax1, ay0);
    quad(ax0, ay1, ax1, y1);
    glColor3f(0.1f, 0.1f, 0.1f);
    glLineWidth(2.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(ax0, ay0);
    glVertex2f(ax1, ay0);
    glVertex2f(ax1, ay1);
    glVertex2f(ax0, ay1);
    glEnd();
    const float r = s.marker_size_y;
    gl_draw_disc(ax0, (ay0 + ay1) / 2.0f, r, 16);
    gl_draw_disc(ax1, (ay0 + ay1) / 2.0f, r, 16);
    gl_draw_disc((ax0 + ax1) / 2.0f, ay0, r, 16);
    gl_draw_disc((ax0 + ax1) / 2.0f, ay1, r, 16);
    glPopAttrib();
}

QString main_panel::draw_measure_overlay(QPainter* painter, QPoint start, QPoint end, float distance) const {
    painter->setPen(QColor(0, 0, 0, 255));
    painter->setBrush(QColor(0, 0, 0, 255));
    painter->drawEllipse(start.x() - 2, start.y() - 2, 4, 4);
    painter->drawLine(start.x(), start.y(), end.x(), end.y());
    painter->drawEllipse(end.x() - 2, end.y() - 2, 4, 4);

    double factor = 1000.0;
    int unit = 2;
    if (m_scene->imported_flag) {
        unit = m_scene->imported.units();
        static const double factors[5] = {1.0, 100.0, 1000.0, 39.37008, 3.28084};
        factor = unit >= 0 && unit <= 4 ? factors[unit] : 1.0;
    }
    const QString text = tr("Distance: %1 %2").arg(distance * factor, 0, 'f', 1).arg(unit_symbol(unit));
    const QSize size = QFontMetrics(painter->font()).size(Qt::TextSingleLine, text);
    const int mx = (start.x() + end.x()) / 2, my = (start.y() + end.y()) / 2;
    if (start.y() == end.y())
        painter->drawText(mx - size.width() / 2, my - 2, text);
    else
        painter->drawText(mx, my, text);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Plan canvas

void main_panel::on_gl_canvas_paint(QPainter* painter) {
    (void)painter;
    if (!gl_context_current()) return;
    // A simulation or rendering task may be building the house's lists for its export.
    std::lock_guard<std::recursive_mutex> lock(house_geometry_mutex());
    scene& s = *m_scene;
    // The drawing modes (floor plan, openings, roof) change the house: its mesh is rebuilt here,
    // in the other modes only when it has none yet; then the plan checks the placements again.
    const int mode = s.edit_mode_number;
    if (mode == 1 || mode == 2 || mode == 4 || s.building.mesh.floor.empty())
        s.building.mesh.build(s.building);
    model_checks_enabled = 1;

    glClearColor(static_cast<float>(m_view_background.redF()), static_cast<float>(m_view_background.greenF()),
                 static_cast<float>(m_view_background.blueF()), 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gl_plan_line_state();
    if (s.imported_flag) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        float c[3], size[3];
        s.bounding_box(c, size);
        const double near_plane = std::max(1.0, static_cast<double>(c[2] + size[2]));
        const double far_plane = std::min(-1.0, static_cast<double>(-c[2] - size[2]));
        glOrtho(s.x_offset, s.x_offset + s.visible_width, s.y_offset, s.y_offset + s.visible_height,
                near_plane, far_plane);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_NEVER);
        glOrtho(s.x_offset, s.x_offset + s.visible_width, s.y_offset, s.y_offset + s.visible_height, 1.0,
                -1.0);
    }
    glMatrixMode(GL_MODELVIEW);
    draw_plan();
    m_preview_view->update();
    m_section_view->update();
}

void main_panel::on_gl_canvas_ending_paint(QPainter* painter) {
    if (m_plan_measure_mode && m_plan_measuring)
        draw_measure_overlay(painter, m_drag_start, m_drag_end, m_distance);
    if (m_scene->edit_mode_number == 3) {
        const double r = pixel_ratio();
        QTransform t = painter->transform();
        t.translate(static_cast<int>(static_cast<int>(m_scene->canvas_width) / (2 * r)),
                    static_cast<int>(static_cast<int>(m_scene->canvas_height) / (2 * r)));
        t.rotate(m_scene->location.north_angle, Qt::ZAxis);
        painter->setTransform(t, false);
        painter->drawText(static_cast<int>(-5 / r), static_cast<int>(-90 / r), tr("N"));
    }
}

void main_panel::on_gl_canvas_resize(int width, int height) {
    update_plan_markers();
    m_scene->canvas_width = static_cast<float>(width);
    m_scene->canvas_height = static_cast<float>(height);
    if (width > 0)
        m_scene->visible_height = m_scene->canvas_height * m_scene->visible_width / m_scene->canvas_width;
}

void main_panel::on_gl_canvas_button_selected(manip_button::type_e type) {
    switch (type) {
        case manip_button::pan:
        case manip_button::measure: {
            const bool pan = type == manip_button::pan;
            bool& mine = pan ? m_plan_pan_mode : m_plan_measure_mode;
            bool& other = pan ? m_plan_measure_mode : m_plan_pan_mode;
            other = false;
            m_section_pan_mode = m_section_measure_mode = false;
            const bool was_on = mine;
            mine = !mine;
            if (was_on) m_scene->cursor_shape = 0;
            sync_view_buttons();
            break;
        }
        case manip_button::zoom_in:
        case manip_button::zoom_out:
        case manip_button::fit: {
            if (type == manip_button::zoom_in)
                zoom_plan(0.9f);
            else if (type == manip_button::zoom_out)
                zoom_plan(1.1f);
            else
                fit();
            // Push buttons: they spring back, and the pan or measure toggle keeps its state.
            m_plan_view->set_button_pressed(type, false, false);
            sync_view_buttons();
            break;
        }
        default:
            last_plan_button = (m_plan_view->button_state(type) & manip_button::down_bit) ? type : 0;
            break;
    }
}

void main_panel::sync_view_buttons() {
    m_plan_view->set_button_pressed(manip_button::pan, m_plan_pan_mode, false);
    m_plan_view->set_button_pressed(manip_button::measure, m_plan_measure_mode, false);
    m_section_view->set_button_pressed(manip_button::pan, m_section_pan_mode, false);
    m_section_view->set_button_pressed(manip_button::measure, m_section_measure_mode, false);
    last_plan_button = m_plan_pan_mode ? manip_button::pan : m_plan_measure_mode ? manip_button::measure : 0;
    last_section_button = m_section_pan_mode       ? manip_button::pan
                          : m_section_measure_mode ? manip_button::measure
                                                   : 0;
}

void main_panel::escape_all() {
    m_plan_pan_mode = m_plan_measure_mode = m_section_pan_mode = m_section_measure_mode = false;
    m_scene->key_press(128);
    sync_view_buttons();
    m_plan_view->update();
}

void main_panel::on_gl_canvas_key_press(QKeyEvent* event) {
    const bool ctrl = ctrl_held(event);
    switch (event->key()) {
        case Qt::Key_C:
            m_scene->key_press(ctrl ? 34 : 32);
            m_plan_view->update();
            break;
        case Qt::Key_V:
            m_scene->key_press(ctrl ? 66 : 64);
            m_plan_view->update();
            break;
        case Qt::Key_F:
            if (ctrl) {
                fit();
                m_plan_view->update();
            }
            break;
        case Qt::Key_M:
            if (ctrl) {
                const bool down = m_plan_view->button_state(manip_button::measure) & manip_button::down_bit;
                if (down) {
                    m_plan_pan_mode = m_plan_measure_mode = false;
                    m_scene->cursor_shape = 0;
                    sync_view_buttons();
                } else {
                    m_plan_view->set_button_pressed(manip_button::measure, true, true);
                }
            }
            break;
        case Qt::Key_Escape:
            escape_all();
            m_scene->cursor_shape = 0;
            break;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            m_scene->key_press(8);
            refresh_preview_camera();
            m_plan_view->update();
            break;
        default:
            break;
    }
}

void main_panel::on_gl_canvas_wheel_event(QWheelEvent* event) {
    const int d = event->angleDelta().y();
    const float r = static_cast<float>(std::abs(d)) / 1000.0f;
    zoom_plan(d < 0 ? 1.0f + r : 1.0f - r);
}

void main_panel::on_gl_canvas_mouse_left_down(QMouseEvent* event) {
    m_plan_left = true;
    float x, y;
    plan_point(event, x, y);
    camera& cam = m_scene->current_camera;
    if (handle_at(x, y)) m_near_vertical = m_near_horizontal = false;
    if (m_near_vertical) {
        cam.section_direction = cam.section_x <= x ? 1 : 0;
        m_dragging_section_line = true;
        cam.section_x = x;
    } else if (m_near_horizontal) {
        cam.section_direction = cam.section_y > y ? 3 : 2;
        m_dragging_section_line = true;
        cam.section_y = y;
    } else if (m_plan_pan_mode || m_plan_measure_mode) {
        m_drag_start = m_drag_end = truncated(event->position());
        m_distance = 0.0f;
        m_plan_measuring = true;
    } else {
        m_scene->mouse_left_down(x, y, mouse_modifier_bits(event));
    }
    refresh_preview_camera();
    m_plan_view->update();
}

void main_panel::on_gl_canvas_mouse_left_up(QMouseEvent* event) {
    m_plan_left = false;
    m_dragging_section_line = false;
    m_plan_measuring = false;
    float x, y;
    plan_point(event, x, y);
    m_scene->mouse_left_up(x, y, mouse_modifier_bits(event));
    refresh_preview_camera();
    m_plan_view->update();
    emit modified();
}

void main_panel::on_gl_canvas_mouse_right_down(QMouseEvent* event) {
    m_plan_right = true;
    m_drag_start = truncated(event->position());
}

void main_panel::on_gl_canvas_mouse_right_up(QMouseEvent* event) {
    (void)event;
    m_plan_right = false;
    emit modified();
}

void main_panel::on_gl_canvas_mouse_double_click(QMouseEvent* event) {
    float x, y;
    plan_point(event, x, y);
    m_scene->mouse_double_click(x, y, mouse_modifier_bits(event));
    emit modified();
}

void main_panel::on_gl_canvas_mouse_move(QMouseEvent* event) {
    scene& s = *m_scene;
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
    } else if (m_plan_measure_mode && m_plan_left) {
        m_drag_end = pos;
        straighten(m_drag_start, m_drag_end);
        float sx, sy, ex, ey;
        s.screen_to_model(static_cast<float>(m_drag_start.x()), static_cast<float>(m_drag_start.y()), sx, sy);
        s.screen_to_model(static_cast<float>(m_drag_end.x()), static_cast<float>(m_drag_end.y()), ex, ey);
        m_distance = std::hypot(ex - sx, ey - sy);
    } else if (m_plan_left && (m_plan_right || m_plan_pan_mode)) {
        const int dx = pos.x() - m_drag_start.x(), dy = pos.y() - m_drag_start.y();
        if (s.canvas_width > 0.0f && s.canvas_height > 0.0f) {
            s.x_offset -= dx / s.canvas_width * s.visible_width;
            s.y_offset += dy / s.canvas_height * s.visible_height;
        }
        m_drag_start = pos;
        s.cursor_shape = Qt::OpenHandCursor;
    } else if (m_plan_right && !m_plan_left) {
        const int dx = pos.x() - m_drag_start.x();
        const float ratio = s.canvas_width > 0.0f ? std::fabs(dx / s.canvas_width) : 0.0f;
        zoom_plan(dx < 0 ? 1.0f - ratio : 1.0f + ratio);
        m_drag_start = pos;
    } else {
        s.mouse_move(x, y, mouse_modifier_bits(event) | (m_plan_left ? 16u : 0u));
    }

    if (m_plan_pan_mode)
        s.cursor_shape = Qt::OpenHandCursor;
    else if (m_plan_measure_mode)
        s.cursor_shape = Qt::WhatsThisCursor;

    if (s.section_lines_shown && s.canvas_width > 0.0f) {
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
    if (s.edit_mode_number == 7 && cam.type == 2) {
        if (cam.hit_position(x, y, s)) {
            s.cursor_shape = Qt::SizeAllCursor;
            m_near_vertical = m_near_horizontal = false;
            m_dragging_section_line = false;
        } else {
            s.cursor_shape = 0;
        }
    }
    apply_plan_cursor();
    if (m_plan_left || m_plan_right || s.edit_mode_number == 1 || s.edit_mode_number == 2) {
        refresh_preview_camera();
        m_plan_view->update();
    }
}

bool main_panel::handle_at(float x, float y) const {
    const scene& s = *m_scene;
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

void main_panel::apply_plan_cursor() {
    if (last_plan_cursor < 0) last_plan_cursor = m_scene->cursor_shape;
    if (m_scene->cursor_shape == last_plan_cursor) return;
    m_plan_view->setCursor(QCursor(static_cast<Qt::CursorShape>(m_scene->cursor_shape)));
    last_plan_cursor = m_scene->cursor_shape;
}

void main_panel::on_gl_canvas_mouse_enter(QEnterEvent* event) {
    (void)event;
    m_plan_view->setFocus(Qt::OtherFocusReason);
}

void main_panel::on_gl_canvas_mouse_leave(QEvent* event) {
    (void)event;
    m_plan_left = m_plan_right = false;
}

// ---------------------------------------------------------------------------------------------
// Section view

QPointF main_panel::section_pixel_to_model(QPoint p) const {
    view3d_widget& v = preview();
    v.update_section_window(*m_scene);
    return v.section_pixel_to_model(*m_scene, p);
}

QPoint main_panel::section_model_to_pixel(double x, double y) const {
    view3d_widget& v = preview();
    v.update_section_window(*m_scene);
    return v.section_model_to_pixel(*m_scene, x, y);
}

void main_panel::on_gl_cross_paint(QPainter* painter) {
    (void)painter;
    if (!gl_context_current()) return;
    std::lock_guard<std::recursive_mutex> lock(house_geometry_mutex());
    glClearColor(static_cast<float>(m_view_background.redF()), static_cast<float>(m_view_background.greenF()),
                 static_cast<float>(m_view_background.blueF()), 1.0f);
    glPushAttrib(0xFFFFF);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClear(GL_COLOR_BUFFER_BIT);
    const int d = m_scene->current_camera.section_direction;
    m_scene->drawing_view = (d == 0 || d == 1) ? 2 : 1;
    preview().paint(*m_scene, m_preview_view->viewport()->size() * m_preview_view->devicePixelRatioF());
    m_scene->drawing_view = 0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPopAttrib();
}

void main_panel::draw_section_output_area(QPainter* painter) {
    const output_area& area = m_scene->current_camera.section_area;
    if (!area.set) return;
    const QPoint p = section_model_to_pixel(area.x1, area.y1);
    const QPoint q = section_model_to_pixel(area.x2, area.y2);
    // The window may run mirrored: the shading takes the rectangle's extremes on screen.
    const QPoint a(std::min(p.x(), q.x()), std::min(p.y(), q.y()));
    const QPoint b(std::max(p.x(), q.x()), std::max(p.y(), q.y()));
    const int sw = static_cast<int>(m_scene->section_width), sh = static_cast<int>(m_scene->section_height);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.2f));
    painter->drawRect(0, 0, a.x(), sh);
    painter->drawRect(b.x(), 0, sw - b.x(), sh);
    painter->drawRect(a.x(), b.y(), b.x() - a.x(), sh - b.y());
    painter->drawRect(a.x(), 0, b.x() - a.x(), a.y());
    painter->setPen(QColor(25, 25, 25, 255));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(a, b));
    painter->setBrush(QColor(25, 25, 25));
    painter->drawEllipse((a.x() + b.x()) / 2, a.y() - 5, 10, 10);
    painter->drawEllipse((a.x() + b.x()) / 2, b.y() - 5, 10, 10);
    painter->drawEllipse(a.x() - 5, (a.y() + b.y()) / 2, 10, 10);
    painter->drawEllipse(b.x() - 5, (a.y() + b.y()) / 2, 10, 10);
}

void main_panel::on_gl_cross_ending_paint(QPainter* painter) {
    draw_section_output_area(painter);
    if (m_section_measuring && m_section_measure_mode)
        draw_measure_overlay(painter, m_drag_start, m_drag_end, m_distance);
}

void main_panel::on_gl_cross_resize(int width, int height) {
    m_scene->section_width = static_cast<float>(width);
    m_scene->section_height = static_cast<float>(height);
    m_section_view->update();
}

void main_panel::zoom_section(float factor) {
    m_scene->section_zoom = std::max(0.00001f, m_scene->section_zoom * factor);
}

void main_panel::on_gl_cross_wheel_event(QWheelEvent* event) {
    const int d = event->angleDelta().y();
    const float r = static_cast<float>(std::abs(d)) / 1000.0f;
    zoom_section(d < 0 ? 1.0f + r : 1.0f - r);
    m_section_view->update();
}

void main_panel::on_gl_cross_key_press(QKeyEvent* event) {
    const bool ctrl = ctrl_held(event);
    if (event->key() == Qt::Key_F && ctrl) {
        m_scene->section_zoom = 1.0f;
        m_scene->section_x_offset = m_scene->section_y_offset = 0.0f;
        m_section_view->update();
    } else if (event->key() == Qt::Key_M && ctrl) {
        m_section_pan_mode = false;
        m_section_measure_mode = !m_section_measure_mode;
    } else if (event->key() == Qt::Key_Escape) {
        escape_all();
    }
}

void main_panel::on_gl_cross_button_selected(manip_button::type_e type) {
    switch (type) {
        case manip_button::pan:
        case manip_button::measure: {
            const bool pan = type == manip_button::pan;
            (pan ? m_section_measure_mode : m_section_pan_mode) = false;
            bool& mine = pan ? m_section_pan_mode : m_section_measure_mode;
            mine = !mine;
            m_plan_pan_mode = m_plan_measure_mode = false;
            sync_view_buttons();
            break;
        }
        case manip_button::zoom_in:
        case manip_button::zoom_out:
        case manip_button::fit: {
            if (type == manip_button::fit) {
                m_scene->section_zoom = 1.0f;
                m_scene->section_x_offset = m_scene->section_y_offset = 0.0f;
            } else {
                zoom_section(type == manip_button::zoom_in ? 0.9f : 1.1f);
            }
            m_section_view->update();
            m_section_view->set_button_pressed(type, false, false);
            sync_view_buttons();
            break;
        }
        default:
            last_section_button = (m_section_view->button_state(type) & manip_button::down_bit) ? type : 0;
            break;
    }
}

void main_panel::on_gl_cross_mouse_enter(QEnterEvent* event) {
    (void)event;
    m_pointer_in_section = true;
    m_section_view->setFocus(Qt::OtherFocusReason);
    m_section_view->update();
}

void main_panel::on_gl_cross_mouse_leave(QEvent* event) {
    (void)event;
    m_pointer_in_section = false;
    m_section_measuring = false;
    preview().section_mouse_up(*m_scene, 0, 0);
    m_section_left = m_section_right = false;
    m_section_view->update();
}

void main_panel::on_gl_cross_mouse_right_down(QMouseEvent* event) {
    m_section_right = true;
    m_drag_start = truncated(event->position());
}

void main_panel::on_gl_cross_mouse_right_up(QMouseEvent* event) {
    (void)event;
    m_section_right = false;
}

void main_panel::on_gl_cross_mouse_left_down(QMouseEvent* event) {
    m_section_left = true;
    const QPoint pos = truncated(event->position());
    m_drag_start = pos;
    qDebug() << "POS      : " << pos;
    qDebug() << "SCENE POS: " << section_pixel_to_model(pos);
    if (!m_section_right && m_section_measure_mode) {
        m_section_measuring = true;
        m_drag_end = pos;
        m_distance = 0.0f;
        return;
    }
    if (m_hovered_area_edge >= 0) m_dragging_area_edge = true;
    preview().update_section_window(*m_scene);
    if (preview().section_mouse_down(*m_scene, pos.x(), pos.y())) {
        m_section_view->update();
        m_preview_view->update();
        m_scene->refresh_tool_box();
    }
}

void main_panel::on_gl_cross_mouse_left_up(QMouseEvent* event) {
    if (m_section_measuring) m_section_view->update();
    m_section_left = false;
    const QPoint pos = truncated(event->position());
    preview().section_mouse_up(*m_scene, pos.x(), pos.y());
    m_section_measuring = false;
    m_dragging_area_edge = false;
}

void main_panel::on_gl_cross_mouse_move(QMouseEvent* event) {
    scene& s = *m_scene;
    const QPoint pos = truncated(event->position());
    view3d_widget& v = preview();
    v.update_section_window(s);
    int cursor = 0;
    if (m_section_measuring && m_section_left && m_section_measure_mode) {
        m_drag_end = pos;
        straighten(m_drag_start, m_drag_end);
        const QPointF a = v.section_pixel_to_model(s, m_drag_start),
                      b = v.section_pixel_to_model(s, m_drag_end);
        m_distance = static_cast<float>(std::hypot(b.x() - a.x(), b.y() - a.y()));
        m_section_view->update();
        cursor = Qt::WhatsThisCursor;
    } else if (m_section_left && (m_section_right || m_section_pan_mode)) {
        const int dx = pos.x() - m_drag_start.x(), dy = pos.y() - m_drag_start.y();
        // Horizontal pan in model units; the vertical pan is a pixel offset of the drawing.
        s.section_x_offset -= static_cast<float>(dx * v.section_scale());
        s.section_y_offset += static_cast<float>(dy * pixel_ratio());
        m_drag_start = pos;
        m_section_view->update();
        cursor = Qt::OpenHandCursor;
    } else if (m_section_right && !m_section_left) {
        const int dx = pos.x() - m_drag_start.x();
        const float ratio = s.section_width > 0.0f ? std::fabs(dx / s.section_width) : 0.0f;
        zoom_section(dx < 0 ? 1.0f - ratio : 1.0f + ratio);
        m_section_view->update();
        m_drag_start = pos;
    } else if (m_section_left) {
        if (m_dragging_area_edge && m_hovered_area_edge >= 0) {
            const QPointF q = v.section_pixel_to_model(s, pos);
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
            m_section_view->update();
        } else if (v.section_mouse_drag(s, pos.x(), pos.y())) {
            update_all_views();
            s.refresh_tool_box();
            if (v.dragging_camera()) cursor = Qt::SizeVerCursor;
        }
    } else {
        const QPointF q = v.section_pixel_to_model(s, pos);
        const output_area& a = s.current_camera.section_area;
        // The edge order of the section area: left, right, top, bottom.
        output_area ordered = a;
        ordered.x1 = std::min(a.x1, a.x2);
        ordered.x2 = std::max(a.x1, a.x2);
        ordered.y1 = std::max(a.y1, a.y2);
        ordered.y2 = std::min(a.y1, a.y2);
        m_hovered_area_edge =
            a.set ? camera::pick_output_area_edge(ordered, static_cast<float>(q.x()),
                                                  static_cast<float>(q.y()), 2.0f * s.marker_size_x)
                  : -1;
    }
    if (m_section_pan_mode)
        cursor = Qt::OpenHandCursor;
    else if (m_section_measure_mode)
        cursor = Qt::WhatsThisCursor;
    else if (v.section_hover_height(s, pos.x(), pos.y()) || v.section_hover_camera(s, pos.x(), pos.y()))
        cursor = Qt::SizeVerCursor;
    else if (m_hovered_area_edge == 0 || m_hovered_area_edge == 1)
        cursor = Qt::SizeHorCursor;
    else if (m_hovered_area_edge == 2 || m_hovered_area_edge == 3)
        cursor = Qt::SizeVerCursor;
    m_section_view->setCursor(QCursor(static_cast<Qt::CursorShape>(cursor)));
}

// ---------------------------------------------------------------------------------------------
// 3D preview

void main_panel::on_gl_preview_paint(QPainter* painter) {
    (void)painter;
    if (!gl_context_current()) return;
    std::lock_guard<std::recursive_mutex> lock(house_geometry_mutex());
    scene& s = *m_scene;
    glClearColor(static_cast<float>(m_view_background.redF()), static_cast<float>(m_view_background.greenF()),
                 static_cast<float>(m_view_background.blueF()), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    s.drawing_view = 3;
    preview().paint(s, m_preview_view->viewport()->size() * m_preview_view->devicePixelRatioF());
    s.drawing_view = 0;
    if ((s.edit_mode_number == 7 || s.edit_mode_number == 8) && s.current_camera.type == 2 &&
        s.render.height > 0 && s.render.width > 0) {
        const float W3 = s.preview_width, H3 = s.preview_height;
        const float a = static_cast<float>(s.render.width) / static_cast<float>(s.render.height);
        const float hw = H3 * a / 2.0f, hh = W3 / (2.0f * a);
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, W3, 0, H3, 1, -1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glPushAttrib(GL_POLYGON_BIT);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColor4f(0.2f, 0.2f, 0.2f, 0.8f);
        glBegin(GL_POLYGON);
        glVertex2f(0, 0);
        glVertex2f(W3 / 2 - hw, H3 / 2 - hh);
        glVertex2f(W3 / 2 - hw, H3 / 2 + hh);
        glVertex2f(0, H3 / 2 + hh);
        glEnd();
        glBegin(GL_POLYGON);
        glVertex2f(W3 / 2 + hw, H3 / 2 - hh);
        glVertex2f(W3 / 2 + hw, H3 / 2 + hh);
        glVertex2f(W3, H3 / 2 + hh);
        glVertex2f(W3, H3 / 2 - hh);
        glEnd();
        glPopAttrib();
        glEnable(GL_DEPTH_TEST);
    }
    refresh_preview_camera();
}

void main_panel::on_gl_preview_resize(int width, int height) {
    m_scene->preview_width = static_cast<float>(width);
    m_scene->preview_height = static_cast<float>(height);
}

void main_panel::on_gl_preview_wheel_event(QWheelEvent* event) {
    const int d = event->angleDelta().y();
    const float r = static_cast<float>(std::abs(d)) / 1000.0f;
    m_scene->preview_zoom = std::max(0.0001f, m_scene->preview_zoom * (d < 0 ? 1.0f + r : 1.0f - r));
    m_preview_view->update();
}

void main_panel::on_gl_preview_key_press(QKeyEvent* event) {
    if (event->key() == Qt::Key_F && ctrl_held(event)) {
        m_scene->preview_zoom = 1.0f;
        m_preview_view->update();
    }
}

void main_panel::on_gl_preview_button_selected(manip_button::type_e type) {
    scene& s = *m_scene;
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
    m_preview_view->set_button_pressed(type, false, false);
    m_preview_view->update();
}

void main_panel::on_gl_preview_mouse_enter(QEnterEvent* event) {
    (void)event;
    m_preview_view->setFocus(Qt::OtherFocusReason);
}

void main_panel::on_gl_preview_mouse_leave(QEvent* event) {
    (void)event;
    m_preview_left = m_preview_right = false;
}

void main_panel::on_gl_preview_mouse_left_down(QMouseEvent* event) {
    m_preview_left = true;
    const QPoint pos = truncated(event->position());
    preview().orbit_begin(pos.x(), pos.y());
}

void main_panel::on_gl_preview_mouse_left_up(QMouseEvent* event) {
    (void)event;
    m_preview_left = false;
}

void main_panel::on_gl_preview_mouse_right_down(QMouseEvent* event) {
    m_preview_right = true;
    m_drag_start = truncated(event->position());
}

void main_panel::on_gl_preview_mouse_right_up(QMouseEvent* event) {
    (void)event;
    m_preview_right = false;
}

void main_panel::on_gl_preview_mouse_move(QMouseEvent* event) {
    const QPoint pos = truncated(event->position());
    if (m_preview_left && !m_preview_right) {
        preview().orbit_drag(pos.x(), pos.y());
        m_preview_view->update();
    } else if (m_preview_right && !m_preview_left) {
        const int dx = pos.x() - m_drag_start.x();
        const float w3 = m_scene->preview_width;
        const float ratio = w3 > 0.0f ? std::fabs(dx / w3) : 0.0f;
        m_scene->preview_zoom =
            std::max(0.0001f, m_scene->preview_zoom * (dx < 0 ? 1.0f - ratio : 1.0f + ratio));
        m_preview_view->update();
        m_drag_start = pos;
    }
}
