/*
 * Starts still and annual evaluations as background tasks and collects their results. Each start
 * function builds a task, gives it the receivers of its kind and a fresh stop token, and launches
 * it; the matching finish function returns nothing until the receiver holds a result, then moves
 * it out. The two kinds have separate receivers but share one stop token member, so a stop request
 * and the test for it concern the run started last. A finished still evaluation with point values
 * also gets its report written and opened.
 */
#include "evaluation_runner.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "annual_illuminance.h"
#include "diagnostics.h"
#include "dovuvuda_metric.h"
#include "evaluation_task.h"
#include "io/sensor_point_set.h"
#include "job_stop.h"
#include "point_evaluations.h"
#include "scene.h"
#include "sensor_point_report.h"

namespace sensor_point_evaluation {

namespace {

// One launcher for the whole program, made on first use and empty until one is set.
std::function<void(QRunnable*)>& installed_launcher() {
    static std::function<void(QRunnable*)> launcher;
    return launcher;
}

// Moves the result out of its receiver, which is left empty.
template <typename T>
TaskResultReceiver<T> take_result(TaskResultReceiver<T>& from) {
    // The flag has to be cleared by hand, since moving the receiver does not reset it. Cleared, it
    // lets a result be handed out once: the next finish call returns nothing until another result
    // arrives.
    TaskResultReceiver<T> taken = std::move(from);
    from.points.reset();
    from.zones.reset();
    from.workplaneZones.reset();
    from.hasResult = false;
    taken.hasResult = false;
    return taken;
}

}  // namespace

// The receivers are made once and reused by every run of their kind. The scene is borrowed, not
// owned.
EvaluationRunner::EvaluationRunner(scene* document)
    : scene_(document),
      still_progress_(std::make_shared<TaskProgressReceiver>()),
      still_result_(std::make_shared<StillResult>()),
      annual_progress_(std::make_shared<TaskProgressReceiver>()),
      annual_result_(std::make_shared<AnnualResult>()) {}

// Only asks the last run to stop; it does not wait for the task to end.
EvaluationRunner::~EvaluationRunner() {
    if (running_stop_) running_stop_->request();
}

// Takes effect for every runner. Setting an empty function brings back the thread pool.
void EvaluationRunner::set_task_launcher(std::function<void(QRunnable*)> launcher) {
    installed_launcher() = std::move(launcher);
}

// The task must be fully set up before this call, because it may run at once, and the pool deletes
// an auto-deleting task when it is done.
void EvaluationRunner::launch(QRunnable* task) {
    if (installed_launcher()) {
        installed_launcher()(task);
        return;
    }
    QThreadPool::globalInstance()->start(task, 0);
}

// Gives an empty path, with the reason in problem if the caller passed one, when no file can be
// reserved for an untitled project. For a saved project it only builds the name and touches no
// file: /a/house.vuo gives /a/house.sensor_points.html, and a file named just .vuo keeps its whole
// name as the base.
QString EvaluationRunner::sensor_point_report_path(const QString& projectPath, QString* problem) {
    if (projectPath.isEmpty()) {
        // An untitled project: a fresh name in the user's own cache folder, never a fixed name in
        // the shared temporary folder that another user could have placed there.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.cache/solmere");
        folder += QStringLiteral("/reports");
        const auto refuse = [&](const QString& why) {
            if (problem) *problem = QDir::toNativeSeparators(folder) + QStringLiteral(": ") + why;
            return QString();
        };
        // With an error code the call reports failure instead of throwing; a folder that already
        // exists is no error.
        std::error_code made;
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()),
                                            made);
        if (made) return refuse(QString::fromLocal8Bit(made.message()));
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Opening creates the file under a unique name. Without auto-removal off, it would be
        // deleted on return and the name would be free again.
        QTemporaryFile reserve(folder + QStringLiteral("/untitled-XXXXXX.sensor_points.html"));
        reserve.setAutoRemove(false);
        if (!reserve.open()) return refuse(reserve.errorString());
        return reserve.fileName();
    }
    static const QString suffix = QStringLiteral(".sensor_points.html");
    const QFileInfo info(projectPath);
    const QString name = info.fileName();
    QString base = name;
    if (name.endsWith(QStringLiteral(".vuo"), Qt::CaseInsensitive)) base.chop(4);
    if (base.isEmpty()) base = name;
    // Cutting the given path at its last slash keeps the folder as written; without a slash the
    // report name stays relative too.
    const int slash = projectPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? projectPath.left(slash + 1) : QString();
    return folder + base + suffix;
}

// Reads the point file just for its verdict; an empty text means it can be used.
QString EvaluationRunner::sensor_point_file_problem() const {
    const sensor_point_set points(scene_->sensor_point_file_path, *scene_);
    if (points.valid()) return {};
    return points.error();
}

// A new token for each run, since a stop requested for the previous one would otherwise end the
// next at once.
std::shared_ptr<render::StopToken> EvaluationRunner::new_stop_token() {
    running_stop_ = std::make_shared<render::StopToken>();
    return running_stop_;
}

// False as well before the first run, when there is no token.
bool EvaluationRunner::stopped() const {
    return running_stop_ && running_stop_->requested();
}

void EvaluationRunner::stop() {
    if (running_stop_) running_stop_->request();
}

void EvaluationRunner::start_still(bool sensor_points, bool zones,
                                   const std::function<void()>& show_progress) {
    auto* task = new Task<float>(scene_, new DefaultEvaluation);
    task->evaluateSensorPoints = sensor_points;
    task->evaluateZones = zones;
    task->progressReceiver = still_progress_;
    task->resultReceiver = still_result_;
    task->stopToken = new_stop_token();
    // Progress is shown before the launch, as a launcher may run the task straight away. With
    // neither points nor zones asked for, the task is still launched, but without progress.
    if ((task->evaluateSensorPoints || task->evaluateZones) && show_progress) show_progress();
    launch(task);
}

void EvaluationRunner::start_annual(const AnnualChoice& what, const std::function<void()>& show_progress) {
    const bool approximation = scene_->render.cbdm_sun_pos_approximation == 1;
    const location_settings& where = scene_->location;
    // Longitude goes before latitude here, the reverse of planDirectSun. Only the setting 1
    // selects the patch centres; any other value means no approximation.
    auto* calculation = new ComponentAnnualIlluminanceCalculation(
        scene_->weather_record.data(), where.longitude, where.latitude, where.north_angle, true,
        approximation ? SunPositionApproximation::patchCentres : SunPositionApproximation::none,
        approximation);
    auto* task = new Task<AnnualIlluminance>(scene_, calculation);
    if (what.workplane) {
        task->evaluateWorkplane = true;
        const output_area& area = scene_->current_camera.plan_area;
        if (area.set) {
            // The camera keeps two corners; the workplane wants left, right, top, bottom.
            task->hasWorkplaneArea = true;
            // The corners may come in any order: (4, 1) and (0, 3) give left 0, right 4, top 3,
            // bottom 1. Top is the larger y.
            task->workplaneArea.left = std::min(area.x1, area.x2);
            task->workplaneArea.right = std::max(area.x1, area.x2);
            task->workplaneArea.top = std::max(area.y1, area.y2);
            task->workplaneArea.bottom = std::min(area.y1, area.y2);
        }
    }
    if (what.zones) task->evaluateZones = true;
    if (what.sensor_points) task->evaluateSensorPoints = true;
    task->progressReceiver = annual_progress_;
    task->resultReceiver = annual_result_;
    task->stopToken = new_stop_token();
    if (show_progress) show_progress();
    launch(task);
}

std::optional<EvaluationRunner::StillResult> EvaluationRunner::finish_still() {
    if (!still_result_ || !still_result_->hasResult) return std::nullopt;
    // Taken before the stop test, so a stopped run's result is discarded and cannot turn up in a
    // later call.
    StillResult result = take_result(*still_result_);
    // Finished just as the user stopped it: what was asked to stop opens nothing.
    if (stopped()) return std::nullopt;
    // Cleared before writing, so that after a failed write no earlier report passes for this
    // one's.
    written_report_.clear();
    if (result.points && !result.points->empty())
        write_sensor_point_report(*result.points, result.externalIlluminance);
    return result;
}

// Same order as for the still result, take first and then test for a stop, but no report is
// written.
std::optional<EvaluationRunner::AnnualResult> EvaluationRunner::finish_annual() {
    if (!annual_result_ || !annual_result_->hasResult) return std::nullopt;
    AnnualResult result = take_result(*annual_result_);
    if (stopped()) return std::nullopt;
    return result;
}

void EvaluationRunner::write_sensor_point_report(const std::vector<float>& values,
                                                 float externalIlluminance) {
    // The point file is read again at this moment, so the report describes the points as the file
    // now has them; if it is not valid, no report is made.
    const sensor_point_set points(scene_->sensor_point_file_path, *scene_);
    if (!points.valid()) return;
    // A project not yet saved carries the default name with no folder: its report goes to the
    // cache folder, not into whatever folder the program was started from.
    const QString project =
        scene_->project_path == scene::default_file_name() ? QString() : scene_->project_path;
    QString noRoom;
    const QString path = sensor_point_report_path(project, &noRoom);
    if (path.isEmpty() && !noRoom.isEmpty()) {
        show_user_message(
            message_kind::warning,
            QCoreApplication::translate("sensor_point_evaluation::EvaluationRunner", "Sensor point report"),
            QCoreApplication::translate("sensor_point_evaluation::EvaluationRunner",
                                        "Could not write the sensor point report in %1.")
                .arg(noRoom));
        return;
    }
    // Never over the project itself (a link to it under the report's name). Qt takes two files
    // that are not there for the same: a project whose folder has gone is no such case, and its
    // report fails below with the reason.
    if (path.isEmpty() ||
        (!project.isEmpty() && QFileInfo::exists(path) && QFileInfo(path) == QFileInfo(project)))
        return;
    // A failed write keeps an older report: open only what this evaluation wrote, and say why the
    // report the user waits for is not there.
    QString why;
    if (!sensor_point_report::write(points, path, scene_->project_name(),
                                    dovuvuda_metric::metricForRenderType(scene_->render.result_type),
                                    externalIlluminance, values.data(), values.data() + values.size(),
                                    &why)) {
        // A failure that comes without a reason is not announced.
        if (!why.isEmpty())
            show_user_message(message_kind::warning,
                              QCoreApplication::translate("sensor_point_evaluation::EvaluationRunner",
                                                          "Sensor point report"),
                              QCoreApplication::translate("sensor_point_evaluation::EvaluationRunner",
                                                          "Could not write the sensor point report %1: %2.")
                                  .arg(QDir::toNativeSeparators(path), why));
        return;
    }
    // Recorded only after a successful write, and whether or not the desktop manages to open the
    // file.
    written_report_ = path;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace sensor_point_evaluation
