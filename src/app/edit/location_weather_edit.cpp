/*
 * Runs the location mode: sets up its tool box and turns clicks and drags on the plan into a north
 * angle. The tool box edits the same scene::location and asks for repaints through
 * repaint_views(), so plan and controls stay in step.
 */
#include "location_weather_edit.h"

#include <QMetaObject>
#include <QObject>
#include <cmath>

#include "geometry_utils.h"
#include "location_weather_toolbox.h"
#include "scene.h"
#include "small_widgets.h"

location_weather_edit::location_weather_edit(scene* owner) : base_edit(owner) {}

location_weather_edit::~location_weather_edit() = default;

void location_weather_edit::activate() {
    scene& s = *owner();
    toolbox_.reset();
    toolbox_ = std::make_unique<location_weather_toolbox>(this, &s, toolbox());
    toolbox_->build();

    s.section_lines_shown = 0;
    // The location step is recorded only once the roof step is there; before that, opening this
    // mode leaves the flags alone.
    if (s.step_flags() & design_step::roof_made) s.set_step_flags(s.step_flags() | design_step::location_set);
    s.set_information_text(QObject::tr(
        "<h5>Select the location and orientation</h5><ol><li>Select one of the locations from the dropdown "
        "list or select \"Custom\" in the end of the list and enter the longitude and "
        "latitude.</li><li>Adjust "
        "the orientation by dragging the compass arrowhead on the floor plan or by entering a numerical "
        "value "
        "for the rotation angle of the compass.</li></ol><p>Alternatively an EPW weather file can be "
        "imported "
        "to enable annual simulations. The location of the weather file will be used after import.</p>"));
}

void location_weather_edit::repaint_views() const {
    update_view();
    if (owner()->section_view) QMetaObject::invokeMethod(owner()->section_view, "update");
}

void location_weather_edit::point_north(float x, float y) {
    scene& s = *owner();
    const double cx = s.x_offset + s.visible_width / 2.0;
    const double cy = s.y_offset + s.visible_height / 2.0;
    // The arguments are x before y, so the angle starts at +y and grows towards +x: a point right
    // of the centre gives 90, one to the left gives -90, wrapped to 270.
    double angle = std::atan2(x - cx, y - cy) * 180.0 / M_PI;
    if (angle < 0.0) angle += 360.0;
    s.location.north_angle = static_cast<float>(angle);
    s.mark_modified();
    // The box's change signal stores the whole-degree value it shows.
    if (toolbox_ && toolbox_->orientation_box())
        toolbox_->orientation_box()->setValue(round_to_int(s.location.north_angle));
    update_view();
}

void location_weather_edit::on_mouse_left_down(float x, float y, unsigned) {
    point_north(x, y);
}

void location_weather_edit::on_mouse_move(float x, float y, unsigned modifiers) {
    if (modifiers & edit_input::left_button) point_north(x, y);
}
