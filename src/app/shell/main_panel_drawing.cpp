// The main panel's drawing: the plan (grid, house or imported model, north arrow, camera and
// section marks, output-area shading, the measuring line) and the paints of the three canvases.

#include <GL/gl.h>

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "diagnostics.h"
#include "gl_view.h"
#include "house.h"
#include "io/sensor_point_set.h"
#include "main_panel.h"
#include "mesh/model_mesh.h"
#include "panel_views.h"
#include "plan_gl.h"
#include "plan_painter.h"
#include "plan_view_controller.h"
#include "preview_view_controller.h"
#include "scene.h"
#include "section_view_controller.h"
#include "small_widgets.h"
#include "view3d_widget.h"

namespace {

void colour_of(const QColor& c, float out[3]) {
    out[0] = static_cast<float>(c.redF());
    out[1] = static_cast<float>(c.greenF());
    out[2] = static_cast<float>(c.blueF());
}

void gl_colour(const QColor& c) {
    glColor4f(static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF()),
              static_cast<float>(c.alphaF()));
}

}  // namespace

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
        if (current && (m_section->pointer_inside() || near)) return m_active_cross;
        return m_normal_cross;
    };
    glPushAttrib(GL_LINE_BIT);
    gl_colour(line_colour(vertical_current, m_plan->near_vertical()));
    glLineWidth(vertical_current ? 4.0f : 2.0f);
    glBegin(GL_LINES);
    glVertex2f(cam.section_x, s.y_offset);
    glVertex2f(cam.section_x, s.y_offset + s.visible_height);
    glEnd();
    gl_colour(line_colour(!vertical_current, m_plan->near_horizontal()));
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

void main_panel::on_gl_canvas_paint(QPainter* painter) {
    (void)painter;
    if (!gl_context_current()) return;
    // A simulation or rendering task may be building the house's lists for its export.
    std::lock_guard<std::recursive_mutex> lock(house_geometry_mutex());
    scene& s = *m_scene;
    // The drawing modes (floor plan, openings, roof) change the house: its mesh is rebuilt here,
    // in the other modes only when it has none yet; then the plan checks the placements again.
    const int mode = s.edit_mode_number;
    if (mode == 1 || mode == 2 || mode == 4 || s.building.mesh().floor.empty())
        s.building.mesh().build(s.building);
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
    m_views->preview->update();
    m_views->section->update();
}

void main_panel::on_gl_canvas_ending_paint(QPainter* painter) {
    if (m_views->plan_measure_mode && m_plan->measuring())
        draw_measure_overlay(painter, m_plan->drag_start(), m_plan->drag_end(), m_plan->measured_distance());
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

QPointF main_panel::section_pixel_to_model(QPoint p) const {
    return m_section->pixel_to_model(p);
}

QPoint main_panel::section_model_to_pixel(double x, double y) const {
    return m_section->model_to_pixel(x, y);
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
    preview().paint(*m_scene, m_views->preview->viewport()->size() * m_views->preview->devicePixelRatioF());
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
    if (m_section->measuring() && m_views->section_measure_mode)
        draw_measure_overlay(painter, m_section->drag_start(), m_section->drag_end(),
                             m_section->measured_distance());
}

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
    preview().paint(s, m_views->preview->viewport()->size() * m_views->preview->devicePixelRatioF());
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
    m_preview->refresh_camera();
}
