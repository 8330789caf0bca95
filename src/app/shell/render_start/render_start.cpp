/*
 * Prepares the images, zone results, colour toolsets and jobs for Render and Simulate and hands
 * them to a results window. The start and open methods each build a camera image manager, a zone
 * manager or both, set scale and site on them, and pass ownership to open_window, which locks the
 * editor, starts the work and shows the window. The editor is unlocked when the window signals
 * doneEvaluation. The main window is looked up through the scene it shows, so the code also runs
 * when there is none.
 */
#include "render_start.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "annual_overview_image_manager.h"
#include "cbdm_zone_manager.h"
#include "color_mapping_toolset.h"
#include "dovuvuda_autonomy_toolset.h"
#include "io/sensor_point_set.h"
#include "left_out_areas.h"
#include "movie_image_manager.h"
#include "movie_job_parameters.h"
#include "movie_settings_dialog.h"
#include "plan_gl.h"
#include "plan_painter.h"
#include "project_window.h"
#include "render_job.h"
#include "render_task.h"
#include "render_toolbox.h"
#include "scene.h"
#include "sensor_point_report_window.h"
#include "sensor_point_zone_manager.h"
#include "still_image_manager.h"
#include "total_annual_illuminance_toolset.h"
#include "udi_toolset.h"
#include "user_prompts.h"
#include "window.h"
#include "zone_image_manager_wrapper.h"
#include "zone_results.h"

using namespace render_output;

namespace {

// QPointer turns null by itself when the window is destroyed, so last_window never returns a
// dangling pointer. The function-local static is created on first use.
QPointer<Window>& last_opened() {
    static QPointer<Window> window;
    return window;
}

// The drawn house's plan as a rendering's overlay: only for a plan-view camera over a house.
QImage plan_picture(scene& document) {
    // A null image tells the callers that there is no plan to draw over the rendering.
    if (document.imported_flag != 0 || document.current_camera.type != 0) return {};
    return render_plan_image(document, document.render.width, document.render.height);
}

// Side of a pixel in metres of a picture of `area` at the render size; 0 without a plan scale.
float metres_per_pixel(const plan_extent& area, const render_settings& r) {
    if (r.width <= 0 || r.height <= 0) return 0.0f;
    // The coarser of the two axes counts: 16 m by 9 m at 1600 by 900 pixels gives 0.01 on both,
    // while at 1600 by 450 the height decides with 0.02. The absolute values allow an extent with
    // swapped edges, and a result that is not finite becomes 0, meaning no scale.
    const float m = std::max(std::fabs(area.x1 - area.x0) / float(r.width),
                             std::fabs(area.y1 - area.y0) / float(r.height));
    return std::isfinite(m) ? m : 0.0f;
}

// The plan scale of a rendering of the current camera: only a plan view has one.
float camera_metres_per_pixel(const scene& document) {
    if (document.current_camera.type != 0) return 0.0f;
    return metres_per_pixel(plan_view_extent(document), document.render);
}

// The angle a pixel at the middle of a perspective rendering spans (the field of view runs across
// the width); 0 for other cameras.
float camera_radians_per_pixel(const scene& document) {
    const camera& c = document.current_camera;
    const int width = document.render.width;
    const double fov = double(c.field_of_view()) * 3.14159265358979 / 180.0;
    // The negated comparisons also reject NaN. The upper limit of 3.1 radians stays below pi,
    // where the tangent of half the angle grows without bound.
    if (c.type != 2 || width <= 0 || !(fov > 0.0) || !(fov < 3.1)) return 0.0f;
    // The picture plane at distance 1 is 2 tan(fov / 2) wide. A field of view of 90 degrees over
    // 1000 pixels gives 2 * 1 / 1000 = 0.002 radians per pixel.
    return float(2.0 * std::tan(fov / 2.0) / double(width));
}

// What the plan pictures leave out at the work plane's height. The annual work plane is cut to
// the camera's output area when one is set.
LeftOutAreas left_out_areas(scene& document, bool cut_to_area) {
    // The two corners of the output area may be stored in either order, so they are sorted into
    // left, right, bottom and top first. A null area means no cut, which is also the case when the
    // cut is asked for but no area is set.
    const output_area& a = document.current_camera.plan_area;
    const float area[4] = {std::min(a.x1, a.x2), std::max(a.x1, a.x2), std::min(a.y1, a.y2),
                           std::max(a.y1, a.y2)};
    return LeftOutAreas::ofScene(document, document.current_camera.plan_view_height,
                                 cut_to_area && a.set ? area : nullptr);
}

// A project with a weather file names its site after the file's city.
template <typename Manager>
void name_weather_site(Manager& manager, const scene& document) {
    // Without a file path the record is not read, and a file that names no city leaves the
    // manager's site untouched.
    if (document.weather_record.path().empty()) return;
    const weather_data& weather = document.weather_record.data();
    if (!weather.city.isEmpty()) manager.setWeatherSite(weather.city, weather.latitude, weather.longitude);
}

// Gives the manager both scales. At most one is non-zero, since the first needs camera type 0 and
// the second type 2; other cameras get zero for both. It has to run before open_window, which
// takes the manager away and starts its job.
template <typename Manager>
void set_picture_scale(Manager& manager, const scene& document) {
    manager.setMetresPerPixel(camera_metres_per_pixel(document));
    manager.setRadiansPerPixel(camera_radians_per_pixel(document));
}

std::array<float, 3> triple(const float values[3]) {
    return {values[0], values[1], values[2]};
}

// The results window over the main window, its job started here; it deletes itself when closed.
void open_window(scene& document, const QString& title, bool perspective,
                 std::unique_ptr<CameraImageManager> camera, std::unique_ptr<ZoneManager> zones,
                 const QString& note = QString()) {
    // May be null when no top-level widget shows this scene. The results window then has no
    // parent, and there is no editor to lock or unlock.
    project_window* frame = render_start::window_of(document);
    QWidget* parent = frame ? frame->window_widget() : nullptr;
    auto* window =
        new Window(title, document.project_name(), perspective, std::move(camera), std::move(zones), parent);
    window->setDialogFolder(document.dialog_folder());
    window->setNote(note);
    if (frame) {
        // The parent widget is the connection's context, so the connection goes when that widget
        // is destroyed and the captured frame is not called afterwards. The direct connection
        // unlocks the editor within the emit itself, without waiting for the event loop.
        QObject::connect(
            window, &Window::doneEvaluation, parent, [frame] { frame->set_central_widget_enabled(true); },
            Qt::DirectConnection);
    }
    // What the rendering freed stays in the allocator's arenas until trimmed: given back once
    // its window has gone.
    QObject::connect(window, &QObject::destroyed, [] { render_start::give_back_freed_memory(); });
    // Recorded before the observer runs, so an observer that asks for last_window gets this
    // window.
    last_opened() = window;
    if (render_start::window_observer()) render_start::window_observer()(*window);
    // The editor stays locked while the window's work runs (until doneEvaluation).
    if (frame) frame->set_central_widget_enabled(false);
    window->start();
    window->show();
    // Called after show, once the window has been placed.
    keepWindowOnScreen(*window);
}

}  // namespace

bool render_start::perspective_flag(const scene& document) {
    return document.current_camera.type == 2 && document.render.result_type != 2;
}

std::array<float, 4> render_start::workplane_rectangle(const scene& document, const AnnualZone* first) {
    // The plan view's extent is the answer for a drawn house, and also for an imported model that
    // has no zone to measure.
    plan_extent area = plan_view_extent(document);
    if (document.imported_flag != 0 && first) {
        const auto x0 = static_cast<float>(first->gridOrigin.x), y0 = static_cast<float>(first->gridOrigin.y);
        // The grid's origin is its lower corner in x and y, so an origin of (2, 3) with width 10
        // and depth 5 spans 2 to 12 and 3 to 8.
        const plan_extent grid{x0, x0 + first->gridWidth, y0, y0 + first->gridDepth};
        const render_settings& r = document.render;
        // A render height of zero or less falls back to a square picture instead of dividing by
        // it.
        area = fit_rect_to_aspect(grid, r.height > 0 ? float(r.width) / float(r.height) : 1.0f);
    }
    return {area.x0, area.x1, area.y0, area.y1};
}

// The setting concerns allocations made after the call, so it belongs before the first rendering;
// install_render_start makes it at installation. The threshold is 1 << 20 bytes, that is 1 MiB.
void render_start::keep_large_buffers_returnable() {
#ifdef __GLIBC__
    // A rendering allocates buffers of one to some tens of megabytes (frame sums, photon maps,
    // the plan picture's copies). glibc maps the first of them and, once it is freed, raises its
    // mapping threshold to its size: the next renderings take theirs from the render threads'
    // arenas, which keep what is freed and grew by about 90 MB a rendering. A fixed threshold
    // maps every such buffer and gives it back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void render_start::give_back_freed_memory() {
#ifdef __GLIBC__
    // The argument is the padding to leave at the top of the heap; zero keeps as little as
    // possible.
    malloc_trim(0);
#endif
}

// Returned by reference so that a caller can assign or clear the observer. An empty function means
// nobody is watching, which open_window tests before calling.
std::function<void(Window&)>& render_start::window_observer() {
    static std::function<void(Window&)> observer;
    return observer;
}

project_window* render_start::window_of(const scene& document) {
    // project_window is not a QWidget, so a dynamic_cast across the class hierarchy finds the
    // widgets that implement it. Scenes are compared by address: an equal copy of the document
    // does not match.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* frame = dynamic_cast<project_window*>(w); frame && &frame->shown_document() == &document)
            return frame;
    return nullptr;
}

Window* render_start::last_window() {
    return last_opened().data();
}

// Disables the whole main window, unlike set_central_widget_enabled below, which reaches only the
// editor. Both do nothing when the tool box has no document or no window shows it.
void render_start::set_main_window_enabled(render_toolbox& box, bool enabled) {
    if (box.document())
        if (project_window* frame = window_of(*box.document())) frame->window_widget()->setEnabled(enabled);
}

void render_start::set_central_widget_enabled(render_toolbox& box, bool enabled) {
    if (box.document())
        if (project_window* frame = window_of(*box.document())) frame->set_central_widget_enabled(enabled);
}

bool render_start::movie_settings(render_toolbox& box, scene& document, movie_choice& choice) {
    movie_settings_dialog::project_access project;
    // The dialog reaches the project's name and saving through these callbacks. They stay empty
    // when no main window shows the document.
    if (project_window* frame = window_of(document)) {
        project.has_project_name = [frame] { return frame->has_project_name(); };
        project.save_project = [frame] { frame->save_project(); };
    }
    movie_settings_dialog dialog(&document, std::move(project), &box);
    // Cancelling returns before anything is written, so the caller's choice keeps its former
    // values.
    if (user_prompts::current().run(&dialog) != QDialog::Accepted) return false;
    choice.movie_file = dialog.movie_file_name();
    choice.frame_rate = dialog.frame_rate();
    choice.duration = dialog.duration();
    choice.exposure = dialog.exposure();
    return true;
}

void render_start::start_annual_overview(render_toolbox&, scene& document) {
    const render_settings& r = document.render;
    // The plan is drawn first, because the manager takes it in its constructor.
    QImage plan = plan_picture(document);
    auto job = std::make_unique<RenderTaskJob<RenderTaskAnnualOverview>>(QStringLiteral("scene"), &document);
    // The sky values of the project's time come with the job's first frame.
    job->setSkyReferenceWanted(true);
    auto toolset = std::make_unique<ColorMappingToolset>(document.colour_scale, document.render);
    // The zeros stand for the sky values and external illuminance, which are not known yet; the
    // job asked for them above delivers them.
    auto manager = std::make_unique<AnnualOverviewImageManager>(r.result_type, std::array<float, 3>{}, 0.0f,
                                                                document.location, r.width, r.height,
                                                                std::move(toolset), std::move(job), plan);
    set_picture_scale(*manager, document);
    open_window(document, QObject::tr("Render"), render_start::perspective_flag(document), std::move(manager),
                nullptr);
}

void render_start::start_movie(render_toolbox&, scene& document) {
    const render_settings& r = document.render;
    QImage plan = plan_picture(document);
    // The fields are filled by position: both hours come before both minutes, so the order here
    // must follow the struct's declaration.
    const movie_job_parameters movie{r.movie_file,      r.frame_rate,    r.duration,
                                     r.range_from_hour, r.range_to_hour, r.range_from_minute,
                                     r.range_to_minute, r.exposure};
    auto job = std::make_unique<RenderTaskJob<RenderTaskMovie>>(QStringLiteral("scene"), &document);
    job->setSkyReferenceWanted(true);  // as for the annual overview
    auto manager =
        std::make_unique<MovieImageManager>(r.result_type, std::array<float, 3>{}, 0.0f, document.location,
                                            r.width, r.height, std::move(job), plan, movie);
    set_picture_scale(*manager, document);
    // A movie passes false for the viewpoint flag whatever the camera type, unlike the still
    // picture and the annual overview. It has no zone manager either.
    open_window(document, QObject::tr("Render"), false, std::move(manager), nullptr);
}

// Shows the camera picture, the sensor point zones or both in one window. Despite its name,
// planView asks for the camera picture with a camera of any type; the code tests the camera type
// separately where only a plan will do.
void render_start::open_still_results(render_toolbox& box, scene& document, bool planView,
                                      InstantResult result) {
    const render_settings& r = document.render;
    // Stays null without a camera picture, in which case the window has only zones that are
    // already computed.
    std::unique_ptr<RenderJob> job;
    if (planView)
        job = std::make_unique<RenderTaskJob<RenderTaskImage>>(QStringLiteral("render_task"), &document);

    std::array<float, 3> imageSky{0.0f, 0.0f, 0.0f};
    float imageExternal = 0.0f;
    // Only a plan view shows the plane from above.
    const LeftOutAreas leftOut =
        document.current_camera.type == 0 ? left_out_areas(document, false) : LeftOutAreas();
    std::unique_ptr<ZoneManager> zones;
    // Zones may be absent or empty, and both count as none. The manager takes the zones over, so
    // they must not be read from the result after this block.
    if (result.zones && !result.zones->empty()) {
        auto manager = std::make_unique<SensorPointZoneManager>(
            r.result_type, triple(result.diffuseHorizontal), result.externalIlluminance, document.location,
            r.width, r.height, std::make_unique<ColorMappingToolset>(document.colour_scale, document.render),
            std::move(*result.zones));
        manager->setLeftOutAreas(leftOut);
        name_weather_site(*manager, document);
        zones = std::move(manager);
        // The camera picture reuses the sky measured with the zones, so both halves of the window
        // start from the same values. Without zones they stay zero.
        imageSky = triple(result.diffuseHorizontal);
        imageExternal = result.externalIlluminance;
    }

    std::unique_ptr<CameraImageManager> camera;
    if (planView) {
        std::unique_ptr<QImage> plan;
        if (document.imported_flag == 0 && document.current_camera.type == 0) {
            plan = std::make_unique<QImage>(render_plan_image(document, r.width, r.height));
        }
        // Without a plan drawn over it the picture takes the sky values of its own rendering;
        // with one, only the information panel's lux value where no zone measured the sky.
        const bool skyFromJob = !plan;
        // Three cases follow: no plan takes sky and lux from the job; a plan without zones takes
        // the lux only; a plan with zones takes neither, and useJobSkyReference is not called.
        const bool luxFromJob = !plan || !zones;
        auto still = std::make_unique<StillImageManager>(
            r.result_type, imageSky, imageExternal, document.location, r.width, r.height,
            std::make_unique<ColorMappingToolset>(document.colour_scale, document.render), std::move(job),
            std::move(plan));
        if (luxFromJob) still->useJobSkyReference(skyFromJob);
        // The left-out areas are known in metres, so the overlay needs the plan rectangle together
        // with the pixel size to place them on the picture.
        const plan_extent frame = plan_view_extent(document);
        still->setLeftOut(leftOut.overlay(
            LeftOutAreas::renderedPicture(frame.x0, frame.x1, frame.y0, frame.y1, r.width, r.height), r.width,
            r.height, true));
        set_picture_scale(*still, document);
        name_weather_site(*still, document);
        camera = std::move(still);
    }
    // With neither a picture nor zones there is nothing to show, and the editor is never locked.
    if (!camera && !zones) return;
    const QString report = box.written_sensor_point_report();
    open_window(document, QObject::tr("Render"), render_start::perspective_flag(document), std::move(camera),
                std::move(zones),
                report.isEmpty() ? QString() : render_toolbox::sensor_point_report_note(report));
}

// Sensor points get a report window of their own; workplane and zone results share one results
// window. Each kind may be absent or empty, and a failure to read the points does not keep the
// others from opening.
void render_start::open_annual_results(render_toolbox& box, scene& document, AnnualResult result) {
    const bool hasPoints = result.points && !result.points->empty();
    const bool hasZones = result.zones && !result.zones->empty();
    const bool hasWorkplane = result.workplaneZones && !result.workplaneZones->empty();
    project_window* frame = window_of(document);
    // The tool box stands in as parent when no main window shows the document, so the report and
    // the warning still have an owner.
    QWidget* parent = frame ? frame->window_widget() : static_cast<QWidget*>(&box);

    if (hasPoints) {
        // The point set is built anew from the file path and may fail although results exist, for
        // instance when the file can no longer be read. The results are then not shown, and the
        // warning gives the reason.
        const sensor_point_set points(document.sensor_point_file_path, document);
        if (points.valid()) {
            const weather_data& weather = document.weather_record.data();
            auto* report = new SensorPointReportWindow(
                QObject::tr("Sensor Point Report Export"), document.project_name(),
                SensorPointReportWindow::HourTable{weather.time_stamps,
                                                   weather.diffuse_horizontal_illuminance},
                points, std::move(*result.points), parent);
            report->setDialogFolder(document.dialog_folder());
            report->show();
            keepWindowOnScreen(*report);
        } else {
            user_prompts::current().warning(
                parent, QObject::tr("Sensor Point Simulation failed"),
                QObject::tr("Could not read the sensor points: %1.").arg(points.problem()));
        }
    }
    if (!hasWorkplane && !hasZones) return;

    const render_settings& r = document.render;
    const weather_data& weather = document.weather_record.data();
    std::unique_ptr<CameraImageManager> content;
    if (hasWorkplane) {
        std::vector<AnnualZone> workplane = sensor_point_evaluation::toHourlyZones(*result.workplaneZones);
        // The rectangle is worked out here because it needs the first zone, and the zones are
        // moved into the manager further down.
        const std::array<float, 4> box =
            workplane_rectangle(document, workplane.empty() ? nullptr : &workplane[0]);
        const plan_extent area{box[0], box[1], box[2], box[3]};
        QImage plan;
        // A drawn house gets its plan for any camera type, which is why plan_picture is not used.
        // An imported model gets a section at the work plane's height, cut to the same rectangle
        // as the results so that the two line up.
        if (document.imported_flag == 0) {
            plan = render_plan_image(document, r.width, r.height);
        } else if (!workplane.empty()) {
            plan = render_section_image(document.imported, document, document.current_camera.plan_view_height,
                                        area, r.width, r.height);
        }
        // The vertical edges go in as top and then bottom, the reverse of their order in
        // plan_extent.
        auto manager = std::make_unique<CbdmZoneManager>(
            r.width, r.height, area.x0, area.x1, area.y1, area.y0, weather, document.location,
            std::move(workplane),
            CbdmToolsets{.dovuvudaAutonomy = std::make_unique<DovuvudaAutonomyToolset>(document.colour_scale,
                                                                                       document.render),
                         .udi = std::make_unique<UdiToolset>(document.colour_scale, document.render),
                         .totalAnnualIlluminance = std::make_unique<TotalAnnualIlluminanceToolset>(
                             document.colour_scale, document.render)},
            plan);
        manager->setLeftOutAreas(left_out_areas(document, true));
        // The wrapper lets a zone manager take the window's camera image place, which leaves the
        // zone place free for the sensor point zones below.
        content = std::make_unique<ZoneImageManagerWrapper>(std::move(manager));
        // The scale comes from the workplane rectangle and not from the camera, so it holds for
        // every camera type and for the widened rectangle of an imported model.
        content->setMetresPerPixel(metres_per_pixel(area, r));
    }
    std::unique_ptr<ZoneManager> zones;
    if (hasZones) {
        // The constructor without a rectangle is used here, with a null image in place of a plan.
        auto manager = std::make_unique<CbdmZoneManager>(
            r.width, r.height, weather, document.location,
            sensor_point_evaluation::toHourlyZones(*result.zones),
            CbdmToolsets{.dovuvudaAutonomy = std::make_unique<DovuvudaAutonomyToolset>(document.colour_scale,
                                                                                       document.render),
                         .udi = std::make_unique<UdiToolset>(document.colour_scale, document.render),
                         .totalAnnualIlluminance = std::make_unique<TotalAnnualIlluminanceToolset>(
                             document.colour_scale, document.render)},
            QImage());
        // Zones are not cut to the camera's output area; only the workplane above is.
        manager->setLeftOutAreas(left_out_areas(document, false));
        zones = std::move(manager);
    }
    open_window(document, QStringLiteral("Render"), false, std::move(content), std::move(zones));
}

void install_render_start() {
    render_start::keep_large_buffers_returnable();
    // The tool box takes ownership of the hooks, and its Render and Simulate reach this code
    // through them.
    render_toolbox::set_start_hooks(std::make_unique<render_start>());
}
