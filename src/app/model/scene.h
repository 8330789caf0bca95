#pragma once
// The open project: the drawn house (or an imported model in its place) and every setting saved
// with it. It carries the view state that the plan, section and preview canvases share (its
// base, so that they reach its fields by their names) and the edit modes, to which it forwards
// the plan canvas's input.

#include <QMap>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "base_edit.h"
#include "camera.h"
#include "edit_mode_dispatch.h"
#include "false_color_settings.h"
#include "house.h"
#include "imported_model.h"
#include "location_settings.h"
#include "plan_settings.h"
#include "render_settings.h"
#include "scene_view_state.h"
#include "vorn/vector.h"
#include "wall_hole.h"
#include "weather.h"

class QObject;
class wall;
class opening;
class furniture_item;
struct custom_object;
class view3d_widget;
class main_frame;

class scene : public scene_view_state {
public:
    scene();
    ~scene();
    scene(const scene&) = delete;
    scene& operator=(const scene&) = delete;

    // The new-project state.
    void reset();

    // The edit modes live in the edit subsystem, which registers a factory for them; without one
    // the scene makes modes that ignore all input.
    using edit_mode_factory = edit_mode_dispatch::factory;
    static void set_edit_mode_factory(edit_mode_factory factory);

    // Input forwarding to the current edit mode.
    void mouse_left_down(float x, float y, unsigned modifiers);
    void mouse_left_up(float x, float y, unsigned modifiers);
    void mouse_move(float x, float y, unsigned modifiers);
    void mouse_double_click(float x, float y, unsigned modifiers);
    void key_press(int code);
    void copy();
    void paste();
    void refresh_tool_box();

    void set_edit_mode(int number);
    base_edit* edit_mode(int number) const;
    void set_tool_box_host(gl_view* plan_canvas, QObject* repaint_canvas);
    void set_mode_widgets(toolbox_widget* container);
    void set_information_widget(QObject* text_edit);
    void set_information_text(const QString& text);
    // tabs_changed is called whenever the design steps change (the window refreshes its tabs).
    void set_main_window(main_frame* window, std::function<void()> tabs_changed = {});
    // The 3D preview turns a point of the cross-section view (horizontal, height) into plan
    // coordinates; without a preview the section's horizontal axis is taken as the plan axis it
    // runs along.
    using section_to_plan_fn = std::function<vornVector(const scene& s, float horizontal, float height)>;
    void set_section_to_plan(section_to_plan_fn f) { section_to_plan_ = std::move(f); }
    vornVector section_to_plan(float horizontal, float height) const;

    // What the edit modes ask of the main window: mark the project unsaved after an edit that the
    // plan canvas does not report itself (tool boxes, keys, paste), and start a new project.
    void set_window_requests(std::function<void()> modified,
                             std::function<void(bool prompt_settings)> new_project);
    void mark_modified();
    void request_new_project(bool prompt_settings);

    std::int32_t step_flags() const { return design_steps_; }
    void set_step_flags(std::int32_t bits);
    void reset_step_flags();

    void snap_to_grid(float& x, float& y) const;
    float update_marker_size();
    // The model's box; for a drawn house this also updates the house's own centre and size.
    void bounding_box(float centre[3], float size[3]);
    void bounding_box(float centre[3], float size[3]) const;
    QString project_name() const;
    static QString default_file_name();
    // Where file dialogs about this project start: the saved project's folder, else the home
    // folder.
    QString dialog_folder() const;

    // The scene block of the project file.
    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    house building;
    plan_settings plan;
    std::shared_ptr<view3d_widget> preview_state;  // made and used by the application shell
    location_settings location;
    camera current_camera;
    render_settings render;
    false_color_settings colour_scale;
    weather weather_record;
    std::shared_ptr<QMap<QString, camera>> saved_views;  // created on the first insertion
    imported_model imported;

    std::int32_t edit_mode_number = 1;

    // The edit modes' picks (not owned).
    wall* current_wall = nullptr;
    wall* hover_wall = nullptr;
    wall* raise_wall = nullptr;
    opening* current_opening = nullptr;
    wall_hole* current_hole = nullptr;
    furniture_item* current_furniture = nullptr;
    void* roof_pick = nullptr;
    custom_object* custom_pick = nullptr;
    custom_object* custom_pick_2 = nullptr;
    std::int32_t wall_pick_flag = 0;

    QString project_path;
    // The sensor-point text file of evaluations (empty when none), kept with the project together
    // with the points it held when last saved or opened and the "Sensor Points" output choices of
    // the still rendering and of the annual simulation.
    QString sensor_point_file_path;
    std::vector<std::array<double, 6>> kept_sensor_points;
    QString kept_sensor_points_path;  // the file the kept points were read from
    // The kept points when they are those of the file at `path`; null otherwise.
    const std::vector<std::array<double, 6>>* kept_sensor_points_of(const QString& path) const {
        return !path.isEmpty() && path == kept_sensor_points_path ? &kept_sensor_points : nullptr;
    }
    // Keeps the points read from the file at `path` (none and no file when `path` is empty).
    void keep_sensor_points(const QString& path, std::vector<std::array<double, 6>> points) {
        kept_sensor_points_path = path;
        kept_sensor_points = path.isEmpty() ? decltype(points){} : std::move(points);
    }
    bool sensor_point_render_output = true;
    bool sensor_point_simulation_output = true;
    std::int32_t floor_plan_target = 0;  // 0 outer walls, 1 inner walls, 2 custom objects
    std::uint8_t old_two_slope_roof = 0;
    std::uint8_t imported_flag = 0;
    // Set when the preferences change the CIE skies offered; not saved with the project.
    std::uint8_t sky_types_changed = 0;
    vornVector roof_pointer;
    std::int32_t creator_version[3] = {0, 0, 0};
    // Whether the stored creator version is one a program can have had: numbers read from the
    // wrong place of a damaged file (a float, say) are no version, and no newer program either.
    bool creator_version_plausible() const {
        return creator_version[0] >= 0 && creator_version[0] < 100 && creator_version[1] >= 0 &&
               creator_version[1] < 100 && creator_version[2] >= 0 && creator_version[2] < 10000;
    }

private:
    void clear_selections();

    std::int32_t design_steps_ = 0;
    edit_mode_dispatch modes_;
    main_frame* main_window_ = nullptr;
    std::function<void()> tabs_changed_;
    std::function<void()> modified_;
    std::function<void(bool)> new_project_;
    QObject* information_text_ = nullptr;
    section_to_plan_fn section_to_plan_;
};
