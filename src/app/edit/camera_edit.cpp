/*
 * Lets the user choose what a rendering looks at, working directly on the scene's current camera.
 * Activation builds a tool box and clicks the button for the camera's type, so the program and the
 * user set up the controls by the same path. A mouse press decides what the following drag does by
 * raising a flag; moves act on that flag and the release clears it. In perspective a drag moves or
 * aims the camera, in a plan view it resizes the output area. Tool box refreshes run with its
 * quiet counter raised, so showing values does not mark the scene modified.
 */
#include "camera_edit.h"

#include <QObject>
#include <algorithm>
#include <cmath>

#include "camera_toolbox.h"
#include "scene.h"
#include "toolbox_widget.h"

namespace {
constexpr int arrow_cursor = 0;     // Qt::ArrowCursor
constexpr int size_ver_cursor = 5;  // Qt::SizeVerCursor
constexpr int size_hor_cursor = 6;  // Qt::SizeHorCursor
}  // namespace

camera_edit::camera_edit(scene* owner) : base_edit(owner) {}

camera_edit::~camera_edit() = default;

// Each activation discards the former tool box and builds a new one, so pointers to its buttons do
// not outlive the next activation. The container may be null; then no title is set.
void camera_edit::activate() {
    scene& s = *owner();
    toolbox_.reset();
    toolbox_ = std::make_unique<camera_toolbox>(this, &s, toolbox());
    if (toolbox()) toolbox()->set_title(QObject::tr("Select view"));
    toolbox_->build();

    // Showing the camera's own type is no edit of the user's.
    ++toolbox_->quiet;
    // The click runs select_view_type in the tool box at once, which shows the controls for the
    // type and fills the saved view list. The camera already holds its type, so a perspective
    // camera is not seen as fresh and keeps its position. An unknown type ends up as a plan view,
    // with 0 stored in the camera.
    switch (s.current_camera.type) {
        case 1:
            toolbox_->cross_section_button()->click();
            break;
        case 2:
            toolbox_->perspective_button()->click();
            break;
        default:
            toolbox_->plan_view_button()->click();
            break;
    }
    toolbox_->refresh();
    --toolbox_->quiet;

    s.set_step_flags(s.step_flags() | design_step::camera_set);
    // Reads the type again, because the click above may have turned an unknown one into 0.
    s.section_lines_shown = s.current_camera.type != 2 ? 1 : 0;
    show_help();
}

void camera_edit::update_toolbox() {
    if (!toolbox_) return;
    ++toolbox_->quiet;
    toolbox_->refresh();
    --toolbox_->quiet;
}

// The first branch serves drawn models in plan and cross section; the switch serves imported
// models and also the perspective and unknown types of drawn ones. The literals are translation
// keys, so editing one means updating its translations as well.
QString camera_edit::help_text(int view_type, bool imported) {
    if (!imported && (view_type == 0 || view_type == 1)) {
        // The tool box of a drawn model has no sensor-point buttons: the File menu loads them.
        const QString points = QObject::tr(
            "<li>Optionally load sensor points with File &gt; Select sensor points file: a text file with "
            "the x, y and z coordinates and the x, y and z direction of each point, one point a line. File "
            "&gt; Clear sensor points removes them.</li>");
        if (view_type == 0)
            return QObject::tr(
                       "<h5>Plan view options</h5><ol><li>Enter a value or drag the blue line in the cross "
                       "section view to set the view height, which is where the daylight levels will be "
                       "calculated.</li><li>Optionally set a custom simulation area by clicking \"Set "
                       "area\" and adjusting the box on the floor plan view. Remove the custom box by "
                       "clicking \"Clear area\".</li>") +
                   points + QStringLiteral("</ol>");
        return QObject::tr(
                   "<h5>Cross section options</h5><ol><li>Adjust the cross section view by selecting the "
                   "horizontal or vertical blue line on the floor plan and moving it to a new position. "
                   "Check the resulting view in the cross section window.</li>") +
               points + QStringLiteral("</ol>");
    }
    switch (view_type) {
        case 0:
            return QObject::tr(
                "<h5>Plan view options</h5><ol><li>Enter a value or drag the blue line in the cross section "
                "view "
                "to set the view height, which is where the daylight levels will be "
                "calculated.</li><li>Optionally "
                "set a custom simulation area by clicking \"Set area\" and adjusting the box on the floor "
                "plan "
                "view. Remove the custom box by clicking \"Clear area\".</li><li>Optionally add a sensor "
                "point file "
                "by clicking \"Select sensor\" and uploading a.csv file. The sensor point file should "
                "include the "
                "x, y, and z coordinates and the x, y and z directional component of each sensor point, one "
                "column "
                "for each value and one point per row.Remove the sensor point file by clicking \"Clear "
                "sensor\".</li>");
        case 1:
            return QObject::tr(
                "<h5>Cross section options</h5><ol><li>Adjust the cross section view by selecting the "
                "horizontal "
                "or vertical blue line on the floor plan and moving it to a new position. Check the "
                "resulting view "
                "in the cross section window.</li><li>Optionally add a sensor point file by clicking "
                "\"Select "
                "sensor\" and uploading a.csv file. The sensor point file should include the x, y, and z "
                "coordinates and the x, y and z directional component of each sensor point, one column for "
                "each "
                "value and one point per row.Remove the sensor point file by clicking \"Clear "
                "sensor\".</li>");
        case 2:
            return QObject::tr(
                "<h5>Perspective options</h5><ol><li>Adjust the camera position by dragging it on the floor "
                "plan.</li><li>Adjust the camera rotation angle by entering a value or by dragging the "
                "anchor "
                "point on the floor plan view of the camera.</li><li>Adjust the camera tilt by entering a "
                "value or "
                "by dragging the anchor point on the cross section view of the camera.</li><li>Adjust the "
                "camera "
                "height by dragging it on the cross section or by entering a numerical value.</li><li>Adjust "
                "the "
                "camera focal length by selecting a value from the drop - down menu.</li></ol>");
        default:
            return QObject::tr(
                "<h5>Select a view</h5><ol><li>Select between a plan view, a cross section or a perspective "
                "view.</li></ol>");
    }
}

void camera_edit::show_help() {
    owner()->set_information_text(help_text(owner()->current_camera.type, owner()->imported_flag != 0));
}

void camera_edit::aim_at(float x, float y) {
    camera& cam = owner()->current_camera;
    // The x difference is the first argument, so 0 degrees points along +y and the angle grows
    // towards +x. From a camera at (2, 2), the point (5, 2) gives 90, while (0, 2) gives -90,
    // which becomes 270.
    double angle = std::atan2(double(x) - cam.position_x(), double(y) - cam.position_y()) * 180.0 / M_PI;
    if (angle < 0.0) angle += 360.0;
    if (angle > 360.0) angle -= 360.0;
    cam.rotation = static_cast<float>(angle);
    if (toolbox_) {
        ++toolbox_->quiet;
        toolbox_->refresh();
        --toolbox_->quiet;
    }
}

// In perspective the press takes effect before any move: on the camera it puts the camera at the
// pressed point and starts moving, elsewhere it turns the camera to the point and starts aiming.
// In a plan view it only arms resizing, and in a cross section it just repaints.
void camera_edit::on_mouse_left_down(float x, float y, unsigned) {
    scene& s = *owner();
    camera& cam = s.current_camera;
    if (cam.type == 2) {
        if (cam.hit_position(x, y, s)) {
            cam.set_position_x(x);
            cam.set_position_y(y);
            moving_ = true;
        } else {
            aim_at(x, y);
            aiming_ = true;
        }
        s.mark_modified();
    } else if (cam.type == 0) {
        press_plan_view(x, y);
    }
    update_view();
}

void camera_edit::press_plan_view(float x, float y) {
    const scene& s = *owner();
    const output_area& a = s.current_camera.plan_area;
    if (!a.set) return;
    // The corners may be stored in either order, since a drag can carry one edge past the other,
    // so they are sorted before use.
    const float xmin = std::min(a.x1, a.x2), xmax = std::max(a.x1, a.x2);
    const float ymin = std::min(a.y1, a.y2), ymax = std::max(a.y1, a.y2);
    const float xm = (xmin + xmax) / 2.0f, ym = (ymin + ymax) / 2.0f;
    // The grab distance is one percent of the largest visible or area extent: a visible 20 by 10
    // with an area of 4 by 6 gives 0.2.
    const float t = 0.01f * std::max({s.visible_height, s.visible_width, ymax - ymin, xmax - xmin});
    // The four handles are the edge midpoints.
    if (((std::fabs(xmin - x) < t || std::fabs(xmax - x) < t) && std::fabs(ym - y) < t) ||
        (std::fabs(xm - x) < t && (std::fabs(ymax - y) < t || std::fabs(ymin - y) < t)))
        resizing_ = true;
}

// Drags an edge while the button is held and otherwise only picks the cursor. Dragging needs no
// test of the area's set flag, because a press raises resizing_ only for a set area.
void camera_edit::move_plan_view(float x, float y, bool held) {
    scene& s = *owner();
    output_area& a = s.current_camera.plan_area;
    const float xmin = std::min(a.x1, a.x2), xmax = std::max(a.x1, a.x2);
    const float ymin = std::min(a.y1, a.y2), ymax = std::max(a.y1, a.y2);
    const float xm = (xmin + xmax) / 2.0f, ym = (ymin + ymax) / 2.0f;
    if (held) {
        if (resizing_) {
            // The edge to move is decided anew at every move, so an edge may pass the opposite one.
            if (std::fabs(ym - y) > std::fabs(xm - x)) {
                if (std::fabs(a.y2 - y) > std::fabs(a.y1 - y))
                    a.y1 = y;
                else
                    a.y2 = y;
                s.cursor_shape = size_ver_cursor;
            } else {
                // The axis on which the pointer is farther from the centre is chosen, then the
                // nearer of its two edges moves. For an area from (0, 0) to (4, 2), a pointer at
                // (4.2, 1.1) is 2.2 from the centre in x and 0.1 in y, so x2 becomes 4.2.
                if (std::fabs(a.x2 - x) > std::fabs(a.x1 - x))
                    a.x1 = x;
                else
                    a.x2 = x;
                s.cursor_shape = size_hor_cursor;
            }
            s.mark_modified();
        } else {
            s.cursor_shape = arrow_cursor;
        }
        update_view();
        return;
    }
    s.cursor_shape = arrow_cursor;
    if (!a.set) return;
    // The marker size has to be brought up to date first, as the hover test below uses it as its
    // reach in both directions.
    s.update_marker_size();
    const float m = s.marker_size_y;
    auto near = [m, x, y](float px, float py) { return std::fabs(px - x) < m && std::fabs(py - y) < m; };
    if (near(xmin, ym) || near(xmax, ym))
        s.cursor_shape = size_hor_cursor;
    else if (near(xm, ymax) || near(xm, ymin))
        s.cursor_shape = size_ver_cursor;
}

void camera_edit::on_mouse_move(float x, float y, unsigned modifiers) {
    scene& s = *owner();
    camera& cam = s.current_camera;
    const bool held = (modifiers & edit_input::left_button) != 0;
    if (cam.type == 2) {
        if (held) {
            if (moving_) {
                cam.set_position_x(x);
                cam.set_position_y(y);
                s.mark_modified();
            } else if (aiming_) {
                aim_at(x, y);
                s.mark_modified();
            }
            update_view();
        }
        s.cursor_shape = arrow_cursor;
    } else if (cam.type == 0) {
        move_plan_view(x, y, held);
    } else {
        s.cursor_shape = arrow_cursor;
        if (held) update_view();
    }
}

// Ends whichever drag was running. If resizing_ stayed raised, the next plan view drag would
// resize even when its press missed the handles, because press_plan_view never clears it.
void camera_edit::on_mouse_left_up(float, float, unsigned) {
    moving_ = aiming_ = resizing_ = false;
    owner()->cursor_shape = arrow_cursor;
}
