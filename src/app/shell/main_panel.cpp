/*
 * Builds the editor's main area, with a plan canvas on the left, the 3D preview over the section
 * on the right, and the tool box and information text below, and joins them to the scene. The
 * canvases and the pan and measure flags live in one panel_views object, which the panel and its
 * three view controllers share. Canvas signals come to the panel, which passes input on to the
 * matching controller, while most public methods just forward to a controller or to panel_views.
 * The scene is given raw pointers and a callback into the panel when it is built, and the
 * destructor takes them back.
 */
#include "main_panel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSettings>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "gl_view.h"
#include "house.h"
#include "panel_views.h"
#include "plan_view_controller.h"
#include "preview_view_controller.h"
#include "scene.h"
#include "section_view_controller.h"
#include "toolbox_widget.h"
#include "view3d_widget.h"

// Members are built in the order the class declares them, so m_views must be declared before the
// controllers and m_preview before m_plan. The controllers are built before the canvases exist, so
// their constructors cannot use a canvas.
main_panel::main_panel(scene* s, QWidget* parent)
    : QWidget(parent),
      m_scene(s),
      m_views(std::make_unique<panel_views>(s, this)),
      m_preview(std::make_unique<preview_view_controller>(*m_views)),
      m_plan(std::make_unique<plan_view_controller>(*m_views, *m_preview)),
      m_section(std::make_unique<section_view_controller>(*m_views)) {
    setObjectName(QStringLiteral("MainPanel"));
    // The 3D state belongs to the scene and is created only when absent, so a second panel over
    // the same scene takes up the state the first one left.
    if (!m_scene->preview_state) m_scene->preview_state = std::make_shared<view3d_widget>();
    // Plan pixels become metres at the window's device pixel ratio.
    m_scene->set_pixel_ratio_source([this] { return pixel_ratio(); });
    // This callback captures nothing and works only on the scene passed in, so unlike the pixel
    // ratio source it can stay set after the panel is gone. It dereferences preview_state, which
    // therefore has to be set first.
    m_scene->set_section_to_plan([](const scene& sc, float horizontal, float height) {
        return sc.preview_state->section_to_plan(sc, horizontal, height);
    });

    m_views->plan = new gl_view(0, nullptr);
    m_views->preview = new gl_view(1, nullptr);
    m_views->preview->set_caption(tr("3D"));
    m_views->section = new gl_view(0, nullptr);
    m_views->section->set_caption(tr("Section"));
    for (gl_view* v : {m_views->plan, m_views->preview, m_views->section})
        v->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Each canvas paints through the panel and hands its input to its view controller; the plan's
    // releases and double clicks also tell the main window that the project may have changed.
    gl_view* p = m_views->plan;
    connect(p, &gl_view::on_paint, this, &main_panel::on_gl_canvas_paint);
    connect(p, &gl_view::on_ending_paint, this, &main_panel::on_gl_canvas_ending_paint);
    // Slots run in the order they were connected, so the controller handles a release or double
    // click before modified is emitted, and receivers see the scene as the controller left it.
    connect_input(p, *m_plan);
    connect(p, &gl_view::on_mouse_left_up, this, &main_panel::modified);
    connect(p, &gl_view::on_mouse_right_up, this, &main_panel::modified);
    connect(p, &gl_view::on_mouse_double_click, this, &main_panel::modified);

    gl_view* v = m_views->preview;
    connect(v, &gl_view::on_paint, this, &main_panel::on_gl_preview_paint);
    connect_input(v, *m_preview);

    gl_view* c = m_views->section;
    connect(c, &gl_view::on_paint, this, &main_panel::on_gl_cross_paint);
    connect(c, &gl_view::on_ending_paint, this, &main_panel::on_gl_cross_ending_paint);
    connect_input(c, *m_section);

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
    m_scene->set_tool_box_host(m_views->plan, m_views->preview);
    m_scene->section_view = m_views->section;

    // Adding a canvas to a splitter makes the splitter its parent. Collapsing is off so that a
    // view cannot be dragged down to nothing.
    m_vertical_splitter = new QSplitter(Qt::Vertical);
    m_vertical_splitter->setContentsMargins(0, 0, 0, 0);
    m_vertical_splitter->setChildrenCollapsible(false);
    m_vertical_splitter->addWidget(m_views->preview);
    m_vertical_splitter->addWidget(m_views->section);

    m_horizontal_splitter = new QSplitter();
    m_horizontal_splitter->setContentsMargins(0, 0, 0, 0);
    m_horizontal_splitter->setChildrenCollapsible(false);
    m_horizontal_splitter->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_horizontal_splitter->addWidget(m_views->plan);
    m_horizontal_splitter->addWidget(m_vertical_splitter);
    // The plan gets two thirds and the right column one third, with the rounding remainder going
    // to the plan: a width of 640 gives 427 and 213.
    const int w = m_horizontal_splitter->width();
    m_horizontal_splitter->setSizes({w - w / 3, w / 3});

    auto* bottom = new QWidget();
    auto* bottom_layout = new QHBoxLayout(bottom);
    // Only the tool box has a stretch factor, so it takes the spare width while the information
    // box keeps its fixed 400 pixels.
    bottom_layout->addWidget(m_tool_box, 1);
    bottom_layout->addWidget(m_information, 0);
    bottom->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_horizontal_splitter);
    layout->addWidget(bottom);

    // The saved state can only be applied once the splitters hold their children. With nothing
    // stored yet the byte array is empty, restoreState fails, and the sizes set above remain.
    const QSettings store;
    m_vertical_splitter->restoreState(store.value(QStringLiteral("vertical.splitter.state")).toByteArray());
    m_horizontal_splitter->restoreState(
        store.value(QStringLiteral("horizontal.splitter.state")).toByteArray());
}

// Splitter states are saved first, while the canvases are still in place. The canvases are deleted
// here rather than left to the base class, because members are destroyed before it runs and a late
// canvas signal would then reach a controller that no longer exists. Deleting a child also removes
// it from its parent, so nothing is deleted twice.
main_panel::~main_panel() {
    QSettings store;
    store.setValue(QStringLiteral("vertical.splitter.state"), m_vertical_splitter->saveState());
    store.setValue(QStringLiteral("horizontal.splitter.state"), m_horizontal_splitter->saveState());
    // The scene keeps no pointers into a panel that is gone.
    m_scene->set_mode_widgets(nullptr);
    m_scene->set_information_widget(nullptr);
    m_scene->set_tool_box_host(nullptr, nullptr);
    m_scene->section_view = nullptr;
    // The source captured this panel, so leaving it set would have the scene call into a destroyed
    // object.
    m_scene->set_pixel_ratio_source({});
    delete m_views->plan;
    delete m_views->preview;
    delete m_views->section;
    delete m_tool_box;
    delete m_information;
}

view3d_widget& main_panel::preview() const {
    return m_views->preview_widget();
}

double main_panel::pixel_ratio() const {
    return m_views->pixel_ratio();
}

unsigned main_panel::mouse_modifier_bits(const QMouseEvent* event) {
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::mouse_modifier_bits(event);
}

gl_view* main_panel::plan_view() const {
    return m_views->plan;
}

gl_view* main_panel::preview_view() const {
    return m_views->preview;
}

gl_view* main_panel::section_view() const {
    return m_views->section;
}

bool main_panel::plan_pan_mode() const {
    return m_views->plan_pan_mode;
}

bool main_panel::plan_measure_mode() const {
    return m_views->plan_measure_mode;
}

bool main_panel::section_pan_mode() const {
    return m_views->section_pan_mode;
}

bool main_panel::section_measure_mode() const {
    return m_views->section_measure_mode;
}

// This asks the controller about its own state, whereas plan_measure_mode reads the shared flag.
bool main_panel::plan_measuring() const {
    return m_plan->measuring();
}

QPoint main_panel::drag_start() const {
    return m_plan->drag_start();
}

QPoint main_panel::drag_end() const {
    return m_plan->drag_end();
}

float main_panel::measured_distance() const {
    return m_plan->measured_distance();
}

// ---------------------------------------------------------------------------------------------
// Public operations

void main_panel::select_edit_mode(int mode) {
    // A mode outside 1 to 9 leaves the scene's edit mode as it is, but the picks below are still
    // cleared.
    if (mode >= 1 && mode <= 9) m_scene->set_edit_mode(mode);
    m_scene->current_wall = nullptr;
    m_scene->hover_wall = nullptr;
    m_scene->current_opening = nullptr;
    m_scene->current_hole = nullptr;
    m_scene->current_furniture = nullptr;
    m_scene->custom_pick = nullptr;
    m_scene->custom_pick_2 = nullptr;
    m_scene->roof_pick = nullptr;
    // This has to follow the clearing above, which would otherwise wipe the wall chosen here.
    if (mode == 2 && m_scene->building.the_roof.type == 1)
        m_scene->current_wall = m_scene->building.the_roof.raise_wall;
    m_scene->set_step_flags(m_scene->step_flags());
    m_views->plan->update();
}

void main_panel::fit() {
    m_plan->fit();
}

void main_panel::frame_model() {
    float c[3], s[3];
    m_scene->bounding_box(c, s);
    // An empty drawn house has only a default box: it keeps the reset window to draw in.
    const bool empty_house = !m_scene->imported_flag && !m_scene->building.outer_walls;
    // One positive extent is enough, so a box 5 by 0 is fitted and one 0 by 0 is not; infinite or
    // NaN sizes are refused too. Otherwise a canvas of 800 by 600 with a visible width of 20 gets
    // a visible height of 600 * 20 / 800 = 15. The canvas size check also prevents a division by
    // zero before the canvas has a size.
    if (!empty_house && std::isfinite(s[0]) && std::isfinite(s[1]) && (s[0] > 0.0f || s[1] > 0.0f)) {
        fit();
    } else if (m_scene->canvas_width > 0.0f && m_scene->canvas_height > 0.0f) {
        // Nothing to fit: keep the width, and the height the canvas's shape gives it.
        m_scene->visible_height = m_scene->canvas_height * m_scene->visible_width / m_scene->canvas_width;
    }
    m_plan->update_markers();
    m_preview->reset_camera();
    m_scene->preview_zoom = 1.0f;
    m_scene->section_zoom = 1.0f;
    m_scene->section_x_offset = m_scene->section_y_offset = 0.0f;
    update_all_views();
}

void main_panel::zoom_plan(float f) {
    m_plan->zoom(f);
}

bool main_panel::handle_at(float x, float y) const {
    return m_plan->handle_at(x, y);
}

void main_panel::sync_view_buttons() {
    m_views->sync_view_buttons();
}

void main_panel::update_all_views() {
    m_views->update_all();
}

void main_panel::reset_interaction_state() {
    // The shared flags are cleared before the controllers reset, so a controller that reads them
    // meanwhile finds both modes off.
    m_views->plan_pan_mode = m_views->plan_measure_mode = false;
    m_views->section_pan_mode = m_views->section_measure_mode = false;
    m_plan->reset_interaction_state();
    m_section->reset_interaction_state();
    m_preview->reset_interaction_state();
}

void main_panel::refresh_preview_camera() {
    m_preview->refresh_camera();
}

void main_panel::mouseReleaseEvent(QMouseEvent* event) {
    // Releases on the panel itself, or ones a child widget ignored, arrive here. The signal is
    // sent whether or not anything changed.
    QWidget::mouseReleaseEvent(event);
    emit modified();
}

// ---------------------------------------------------------------------------------------------
// A canvas' input goes to its view controller, one connection for each signal.

void main_panel::connect_input(gl_view* view, gl_view_controller& controller) {
    // The lambdas keep a plain pointer, so the controller must outlive the canvas's signals.
    // Connections are direct, as they must be, since the event pointers are valid only during the
    // call. Calling this twice for one canvas would deliver every event twice.
    gl_view_controller* c = &controller;
    connect(view, &gl_view::on_resize, this, [c](int width, int height) { c->resize(width, height); });
    connect(view, &gl_view::on_button_selected, this,
            [c](manip_button::type_e type) { c->button_selected(type); });
    connect(view, &gl_view::on_key_press, this, [c](QKeyEvent* event) { c->key_press(event); });
    connect(view, &gl_view::on_wheel_event, this, [c](QWheelEvent* event) { c->wheel_event(event); });
    connect(view, &gl_view::on_mouse_left_down, this, [c](QMouseEvent* event) { c->mouse_left_down(event); });
    connect(view, &gl_view::on_mouse_left_up, this, [c](QMouseEvent* event) { c->mouse_left_up(event); });
    connect(view, &gl_view::on_mouse_right_down, this,
            [c](QMouseEvent* event) { c->mouse_right_down(event); });
    connect(view, &gl_view::on_mouse_right_up, this, [c](QMouseEvent* event) { c->mouse_right_up(event); });
    connect(view, &gl_view::on_mouse_double_click, this,
            [c](QMouseEvent* event) { c->mouse_double_click(event); });
    connect(view, &gl_view::on_mouse_move, this, [c](QMouseEvent* event) { c->mouse_move(event); });
    connect(view, &gl_view::on_mouse_enter, this, [c](QEnterEvent* event) { c->mouse_enter(event); });
    connect(view, &gl_view::on_mouse_leave, this, [c](QEvent* event) { c->mouse_leave(event); });
}
