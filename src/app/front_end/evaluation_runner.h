#pragma once
// The evaluations the render step starts: a still image's evaluation of sensor points and zones,
// and the annual simulation of the workplane, zones and sensor points; each a task on the thread
// pool with its progress and result receivers and a stop request. Also the check of the project's
// sensor-point file before a start and the sensor-point report a still image writes. What the user
// sees of them (the progress dialog, the messages, the results windows) is the tool box's: it
// listens to the receivers and asks here for the result when one is done.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "evaluation.h"
#include "task_receivers.h"

class QRunnable;
class scene;
namespace render {
class StopToken;
}  // namespace render

namespace sensor_point_evaluation {

// What an annual simulation evaluates.
struct AnnualChoice {
    bool workplane = false;
    bool zones = false;
    bool sensor_points = false;
};

class EvaluationRunner {
public:
    using StillResult = TaskResultReceiver<float>;
    using AnnualResult = TaskResultReceiver<AnnualIlluminance>;

    explicit EvaluationRunner(scene* document);
    // A task still running has nobody left to report to: it stops.
    ~EvaluationRunner();
    EvaluationRunner(const EvaluationRunner&) = delete;
    EvaluationRunner& operator=(const EvaluationRunner&) = delete;

    // Who starts the evaluation tasks: the global thread pool unless replaced (tests look at the
    // task before it runs).
    static void set_task_launcher(std::function<void(QRunnable*)> launcher);
    // Where the sensor-point report of a project goes: a trailing ".vuo" (any case) becomes
    // ".sensor_points.html", any other name gets it appended; an untitled project's report gets a
    // fresh name in the user's own cache folder (empty when none can be made; problem, when given,
    // then names the folder and why).
    static QString sensor_point_report_path(const QString& projectPath, QString* problem = nullptr);

    // Empty when the project's sensor-point file reads; otherwise what is wrong (the file and the
    // line). The file is read again: it may have changed since it was chosen; a file that has gone
    // gives no points, as the evaluation would find.
    QString sensor_point_file_problem() const;

    // Starts a still image's evaluation (its end opens the results window); show_progress runs
    // before the task when it evaluates sensor points or zones. Of nothing, the task only reports
    // an empty result: the render tool box then starts none (skip_still) and opens the window.
    void start_still(bool sensor_points, bool zones, const std::function<void()>& show_progress);
    // A still image with nothing to evaluate: no task; the report an earlier evaluation wrote is
    // not this image's.
    void skip_still() { written_report_.clear(); }
    // Starts the annual simulation over the project's weather year; show_progress runs before it.
    void start_annual(const AnnualChoice& what, const std::function<void()>& show_progress);
    // Asks the running evaluation to stop; its end is reported by its progress receiver.
    void stop();

    // The result of the still image's evaluation that reported done, with its sensor-point report
    // written and opened; none when it has no result or the user stopped it.
    std::optional<StillResult> finish_still();
    // The result of the annual simulation that reported done; none as above.
    std::optional<AnnualResult> finish_annual();

    // The stop request of the evaluation last started (null before the first).
    const std::shared_ptr<render::StopToken>& running() const { return running_stop_; }
    // The sensor-point report the still-image evaluation last wrote and opened (empty: none).
    const QString& written_report() const { return written_report_; }
    const std::shared_ptr<TaskProgressReceiver>& still_progress() const { return still_progress_; }
    const std::shared_ptr<StillResult>& still_result() const { return still_result_; }
    const std::shared_ptr<TaskProgressReceiver>& annual_progress() const { return annual_progress_; }
    const std::shared_ptr<AnnualResult>& annual_result() const { return annual_result_; }

private:
    static void launch(QRunnable* task);
    // A fresh stop request for a task about to start.
    std::shared_ptr<render::StopToken> new_stop_token();
    // True when the user stopped the evaluation whose end is being reported.
    bool stopped() const;
    void write_sensor_point_report(const std::vector<float>& values, float externalIlluminance);

    scene* scene_;
    std::shared_ptr<render::StopToken> running_stop_;
    QString written_report_;
    std::shared_ptr<TaskProgressReceiver> still_progress_;
    std::shared_ptr<StillResult> still_result_;
    std::shared_ptr<TaskProgressReceiver> annual_progress_;
    std::shared_ptr<AnnualResult> annual_result_;
};

}  // namespace sensor_point_evaluation
