#include "scene.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <cmath>

void scene::set_edit_mode_factory(edit_mode_factory factory) {
    edit_mode_dispatch::set_factory(std::move(factory));
}

scene::scene() {
    reset();
    modes_.create(this);
}

scene::~scene() {
    modes_.clear();
}

void scene::reset() {
    building.clear();
    location.reset();
    current_camera.reset();
    render.reset();
    imported.clear();
    colour_scale.reset_all();
    weather_record.reset();
    if (current_camera.type == 0) render.result_type = 1;
    clear_selections();
    design_steps_ = 0;
    update_marker_size();
    edit_mode_number = 1;
    drawing_view = 0;
    project_path = default_file_name();
    sensor_point_file_path.clear();
    keep_sensor_points(QString(), {});
    sensor_point_render_output = sensor_point_simulation_output = true;
    saved_views.reset();  // the views belong to the project they were saved in
    x_offset = y_offset = 0.0f;
    preview_zoom = 1.0f;
    section_zoom = 1.0f;
    section_x_offset = section_y_offset = 0.0f;
    roof_pointer = vornVector(0, 0, 0);
    visible_width = 20.0f;
    cursor_shape = 0;
    imported_flag = 0;
    section_lines_shown = 1;
    creator_version[0] = creator_version[1] = creator_version[2] = 0;
}

void scene::clear_selections() {
    current_wall = hover_wall = raise_wall = nullptr;
    current_opening = nullptr;
    current_hole = nullptr;
    current_furniture = nullptr;
    roof_pick = nullptr;
    custom_pick = custom_pick_2 = nullptr;
    wall_pick_flag = 0;
}

base_edit* scene::edit_mode(int number) const {
    return modes_.mode(number);
}

// Pointer input is dropped while a section or preview paint borrows the shared drawing code.
void scene::mouse_left_down(float x, float y, unsigned m) {
    if (drawing_view == 0) modes_.mouse_left_down(edit_mode_number, x, y, m);
}
void scene::mouse_left_up(float x, float y, unsigned m) {
    if (drawing_view == 0) modes_.mouse_left_up(edit_mode_number, x, y, m);
}
void scene::mouse_move(float x, float y, unsigned m) {
    if (drawing_view == 0) modes_.mouse_move(edit_mode_number, x, y, m);
}
void scene::mouse_double_click(float x, float y, unsigned m) {
    if (drawing_view == 0) modes_.mouse_double_click(edit_mode_number, x, y, m);
}
void scene::key_press(int code) {
    if (drawing_view == 0) modes_.key_press(edit_mode_number, code);
}
void scene::copy() {
    if (drawing_view == 0) modes_.copy(edit_mode_number);
}
void scene::paste() {
    if (drawing_view == 0) modes_.paste(edit_mode_number);
}

void scene::refresh_tool_box() {
    modes_.refresh_tool_box(edit_mode_number);
}

void scene::set_edit_mode(int number) {
    edit_mode_number = number;
    if (!modes_.activate(number)) cursor_shape = 0;
}

void scene::set_tool_box_host(gl_view* plan_canvas, QObject* canvas) {
    repaint_canvas = canvas;
    modes_.set_view(plan_canvas);
}

void scene::set_mode_widgets(toolbox_widget* container) {
    modes_.set_toolbox_widget(container);
}

void scene::set_information_widget(QObject* text_edit) {
    information_text_ = text_edit;
}

void scene::set_information_text(const QString& text) {
    if (information_text_) QMetaObject::invokeMethod(information_text_, "setText", Q_ARG(QString, text));
}

void scene::set_main_window(main_frame* window, std::function<void()> tabs_changed) {
    main_window_ = window;
    tabs_changed_ = std::move(tabs_changed);
}

void scene::set_window_requests(std::function<void()> modified, std::function<void(bool)> new_project) {
    modified_ = std::move(modified);
    new_project_ = std::move(new_project);
}

void scene::mark_modified() {
    if (modified_) modified_();
}

void scene::request_new_project(bool prompt_settings) {
    if (new_project_) new_project_(prompt_settings);
}

void scene::set_step_flags(std::int32_t bits) {
    design_steps_ = bits;
    if (main_window_ && tabs_changed_) tabs_changed_();
}

void scene::reset_step_flags() {
    design_steps_ = design_step::outline_closed | design_step::roof_made;
    building.remove_products();
    // Every pick that could refer to a removed product goes with it.
    raise_wall = nullptr;
    current_wall = nullptr;
    current_opening = nullptr;
    current_hole = nullptr;
    current_furniture = nullptr;
    roof_pick = nullptr;
}

void scene::snap_to_grid(float& x, float& y) const {
    const float g = plan.grid_step;
    auto snap = [g](float v) {
        const float q = v / g;
        return (q - std::floor(q) < 0.5f) ? std::floor(q) * g : std::ceil(q) * g;
    };
    x = snap(x);
    y = snap(y);
}

float scene::update_marker_size() {
    marker_size_x = visible_width / 10.0f * plan.marker_factor_x;
    marker_size_y = visible_width / 10.0f * plan.marker_factor_y;
    return marker_size_x;
}

void scene::bounding_box(float centre[3], float size[3]) {
    if (imported_flag) {
        imported.get_bounds(centre, size);
        return;
    }
    building.update_bounds();
    for (int i = 0; i < 3; ++i) {
        centre[i] = building.centre[i];
        size[i] = building.size[i];
    }
}

void scene::bounding_box(float centre[3], float size[3]) const {
    if (imported_flag)
        imported.get_bounds(centre, size);
    else
        building.bounds(centre, size);
}

vornVector scene::section_to_plan(float horizontal, float height) const {
    if (section_to_plan_) return section_to_plan_(*this, horizontal, height);
    const bool along_y = current_camera.section_direction == 2 || current_camera.section_direction == 3;
    return along_y ? vornVector(horizontal, current_camera.section_y, height)
                   : vornVector(current_camera.section_x, horizontal, height);
}

QString scene::project_name() const {
    const QString name = QFileInfo(project_path).baseName();
    return name.isEmpty() ? QStringLiteral("untitled") : name;
}

QString scene::dialog_folder() const {
    if (!project_path.isEmpty() && project_path != default_file_name()) {
        const QFileInfo project(project_path);
        if (project.absoluteDir().exists()) return project.absolutePath();
    }
    return QDir::homePath();
}

QString scene::default_file_name() {
    return QStringLiteral("untitled") + QStringLiteral(".vuo");
}
