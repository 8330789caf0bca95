#pragma once
// The main window's central panel: the plan, 3D preview and cross-section canvases, the tool box
// host of the edit modes and the information text. It lays out the three canvases and connects
// each one's input once to its view controller (plan_view_controller, section_view_controller,
// preview_view_controller, through their common gl_view_controller), which turns it into plan coordinates,
// modifier bits and key codes for the scene (and so the current edit mode) and does that view's navigation:
// pan, zoom, fit, measuring, orbiting, section-line and output-area dragging. The panel draws the plan
// (main_panel_drawing.cpp) and owns the colours the plan drawing reads.

#include <QColor>
#include <QDateTime>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "manip_button.h"

class QEnterEvent;
class QSplitter;
class QTextEdit;
class gl_view;
class gl_view_controller;
class panel_views;
class plan_view_controller;
class preview_view_controller;
class scene;
class section_view_controller;
class toolbox_widget;
class view3d_widget;

class main_panel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(
        QColor disabledCrossSectionColor READ disabledCrossSectionColor WRITE setDisabledCrossSectionColor)
    Q_PROPERTY(QColor activeCrossSectionColor READ activeCrossSectionColor WRITE setActiveCrossSectionColor)
    Q_PROPERTY(QColor normalCrossSectionColor READ normalCrossSectionColor WRITE setNormalCrossSectionColor)
    Q_PROPERTY(QColor gridLineColor READ gridLineColor WRITE setGridLineColor)
    Q_PROPERTY(QColor viewBackgroundColor READ viewBackgroundColor WRITE setViewBackgroundColor)
    Q_PROPERTY(QColor selectedColor READ selectedColor WRITE setSelectedColor)
    Q_PROPERTY(QColor errorColor READ errorColor WRITE setErrorColor)

public:
    explicit main_panel(scene* s, QWidget* parent = nullptr);
    ~main_panel() override;

    void select_edit_mode(int mode);
    void fit();
    // After a new project, an open or an import: the whole model fitted in the plan with square
    // cells, the 3D view framed on it, every view repainted.
    void frame_model();
    // True where a handle of a wall or custom object that the current mode picks lies.
    bool handle_at(float x, float y) const;
    // The pan and measure buttons of the plan and section views show the modes as they are.
    void sync_view_buttons();
    void zoom_plan(float factor);
    void update_all_views();
    void reset_interaction_state();
    void refresh_preview_camera();

    gl_view* plan_view() const;
    gl_view* preview_view() const;
    gl_view* section_view() const;
    toolbox_widget* tool_box() const { return m_tool_box; }
    QTextEdit* information() const { return m_information; }
    view3d_widget& preview() const;

    // Plan drawing (plan projection in place, GL context current).
    void draw_plan();
    void draw_grid();
    void draw_camera_mark();
    void draw_section_lines();
    void draw_output_area();
    // The measuring line with its end dots and label; returns the label.
    QString draw_measure_overlay(QPainter* painter, QPoint start, QPoint end, float distance) const;
    void draw_section_output_area(QPainter* painter);
    // Section pointer positions to section coordinates and back (logical pixels).
    QPointF section_pixel_to_model(QPoint p) const;
    QPoint section_model_to_pixel(double x, double y) const;

    // Modifier bits of a mouse event: 1 Alt, 2 Ctrl or Meta, 4 Shift, 16 left button.
    static unsigned mouse_modifier_bits(const QMouseEvent* event);

    // Interaction state, read by tests and the main window (the drag is the plan's).
    bool plan_pan_mode() const;
    bool plan_measure_mode() const;
    bool section_pan_mode() const;
    bool section_measure_mode() const;
    bool plan_measuring() const;
    QPoint drag_start() const;
    QPoint drag_end() const;
    float measured_distance() const;

    QColor disabledCrossSectionColor() const { return m_disabled_cross; }
    void setDisabledCrossSectionColor(const QColor& c) { m_disabled_cross = c; }
    QColor activeCrossSectionColor() const { return m_active_cross; }
    void setActiveCrossSectionColor(const QColor& c) { m_active_cross = c; }
    QColor normalCrossSectionColor() const { return m_normal_cross; }
    void setNormalCrossSectionColor(const QColor& c) { m_normal_cross = c; }
    QColor gridLineColor() const { return m_grid_line; }
    void setGridLineColor(const QColor& c) { m_grid_line = c; }
    QColor viewBackgroundColor() const { return m_view_background; }
    void setViewBackgroundColor(const QColor& c) { m_view_background = c; }
    QColor selectedColor() const { return m_selected; }
    void setSelectedColor(const QColor& c) { m_selected = c; }
    QColor errorColor() const { return m_error; }
    void setErrorColor(const QColor& c) { m_error = c; }

signals:
    void modified();

public slots:
    void on_gl_canvas_paint(QPainter* painter);
    void on_gl_canvas_ending_paint(QPainter* painter);

    void on_gl_preview_paint(QPainter* painter);

    void on_gl_cross_paint(QPainter* painter);
    void on_gl_cross_ending_paint(QPainter* painter);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double pixel_ratio() const;
    void connect_input(gl_view* view, gl_view_controller& controller);

    scene* m_scene;
    // Declared before the controllers, which hold references to it.
    std::unique_ptr<panel_views> m_views;
    std::unique_ptr<preview_view_controller> m_preview;
    std::unique_ptr<plan_view_controller> m_plan;
    std::unique_ptr<section_view_controller> m_section;
    toolbox_widget* m_tool_box;
    QTextEdit* m_information;
    QColor m_disabled_cross{QStringLiteral("#80808080")};
    QColor m_active_cross{QStringLiteral("#FF4DB4FF")};
    QColor m_normal_cross{QStringLiteral("#CC80B4FF")};
    QColor m_grid_line{QStringLiteral("#4D4D4D")};
    QColor m_view_background{QStringLiteral("#FFFFFF")};
    QColor m_selected{QStringLiteral("#338C33")};
    QColor m_error{QStringLiteral("#E61A1A")};
    QSplitter* m_vertical_splitter;
    QSplitter* m_horizontal_splitter;
    // The sensor points the plan shows, read again only when the file or its path changes.
    struct sensor_point_cache {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        std::vector<std::array<double, 6>> points;
    } m_sensor_points;
    const std::vector<std::array<double, 6>>& sensor_points();
};
