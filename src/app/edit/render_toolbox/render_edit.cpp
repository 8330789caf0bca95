/*
 * Connects the render step to its tool box and supplies the help text beside it. Activation
 * replaces the tool box, which in turn calls back through show_help whenever the user switches the
 * kind of output. The kind itself is stored in the scene's render settings, and both sides read it
 * there, so the help matches the setting at the time of the call. The two update methods do
 * nothing until a tool box exists.
 */
#include "render_edit.h"

#include <QCoreApplication>

#include "scene.h"

render_edit::render_edit(scene* owner) : base_edit(owner) {}

render_edit::~render_edit() = default;

void render_edit::activate() {
    // The old tool box is destroyed before the new one is built. Assigning alone would construct
    // the new one first, and for a moment both would be working with the same container and scene.
    toolbox_.reset();
    // The constructor already calls back into show_help through switch_mode, while toolbox_ is
    // still null. Whatever the callbacks of this class do must therefore work without toolbox_.
    toolbox_ = std::make_unique<render_toolbox>(this, owner(), toolbox());
    owner()->section_lines_shown = 0;  // no camera lines to drag while rendering
    // The kind is read again after construction because the constructor can change it: a stored 1
    // has no mode button, so the still image is selected and 0 is stored.
    show_help();
}

void render_edit::show_help() {
    owner()->set_information_text(help_text(owner()->render.simulation_kind));
}

void render_edit::update_toolbox() {
    if (toolbox_) toolbox_->sensor_points_changed();
}

// Rebuilding the sky list is part of the tool box's general availability update, so render type,
// size and quality controls are reloaded from the scene as well.
void render_edit::refresh_toolbox() {
    if (toolbox_ && owner()->sky_types_changed) toolbox_->update_render_type_availability();
}

QString render_edit::help_text(int simulation_kind) {
    // The lambda fixes the translation context to "render_edit". Each source text is also the key
    // of its translation, so changing even one character of it shows the untranslated text until
    // the translations follow.
    auto tr = [](const char* text) { return QCoreApplication::translate("render_edit", text); };
    // The numbers are those of render_settings::simulation_kind: 0 a still image, 1 an annual
    // overview, 2 an animation, 3 an annual simulation. The tool box's switch_mode stores 0, 2 and
    // 3.
    switch (simulation_kind) {
        case 0:
            return tr(
                "<h5>Creating a still image</h5><ol>"
                "<li>Choose the render type: luminance, illuminance or daylight factor.</li>"
                "<li>Choose the sky condition. More sky conditions can be offered in the preferences.</li>"
                "<li>Set the time of year and the time of day. Both are inactive for the daylight factor, "
                "which does not depend on time.</li>"
                "<li>Choose a resolution, or a custom width and height.</li>"
                "<li>Set the render quality and whether direct sunlight is included.</li>"
                "<li>In plan view, choose the outputs: the plan view image, the zones and the sensor "
                "points.</li>"
                "<li>Click \"Render\".</li></ol>"
                "<h5>In the rendering window</h5><ol>"
                "<li>Click into the image to measure point values, drag to measure area values; clear the "
                "values when done.</li>"
                "<li>Adjust the exposure, switch to false colours and set their scale.</li>"
                "<li>Save or print the image, and show the grid values.</li>"
                "<li>For daylight factor renderings, browse the zone images and create the zone "
                "report.</li></ol>");
        case 1:
            return tr(
                "<h5>Creating an annual overview</h5><ol>"
                "<li>Make the same choices as for a still image; the chosen hour of the day is used for "
                "every month.</li>"
                "<li>Click \"Render\": one image is made per month.</li></ol>"
                "<h5>In the rendering window</h5><ol>"
                "<li>Step through the months.</li>"
                "<li>Measure values and show the grid values.</li>"
                "<li>Adjust the exposure, the false colours and their scale.</li>"
                "<li>Save one image per month.</li></ol>");
        case 2:
            return tr(
                "<h5>Creating an animation</h5><ol>"
                "<li>Choose the render type (the daylight factor does not fluctuate over the day and is "
                "not offered).</li>"
                "<li>Choose the sky condition, the month and the time range of the day.</li>"
                "<li>Choose the resolution, the quality and whether sunlight is included.</li>"
                "<li>Click \"Render\" and set the movie file, its duration, frame rate and exposure in the "
                "movie settings.</li></ol>");
        case 3:
            return tr(
                "<h5>Creating an annual simulation</h5><ol>"
                "<li>Choose the resolution and the quality.</li>"
                "<li>Choose what to simulate: the plan view, the zones and the sensor points.</li>"
                "<li>Click \"Simulate\".</li></ol>"
                "<h5>In the rendering window</h5><ol>"
                "<li>Choose the daylight metric: daylight autonomy, useful daylight illuminance or the "
                "hourly illuminance, and set its targets.</li>"
                "<li>Step through the zones and create the zone report.</li></ol>"
                "<h5>In the sensor point window</h5><ol>"
                "<li>Read the metrics per sensor point and export the hourly illuminance as CSV.</li></ol>");
        // Any other number gets the general hint, so an unexpected stored kind still shows some
        // help.
        default:
            return tr(
                "<h5>Select an output option</h5><ol>"
                "<li>Select between a single still image, an annual overview, an annual simulation or an "
                "animation.</li></ol>");
    }
}
