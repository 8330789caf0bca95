#pragma once
// The background evaluation of sensor points, zone samples and the workplane grid: prepares the
// points, runs one evaluation over all of them, gathers the values back onto the zones and
// hands the result to the shared result receiver before it signals done().

#include <QCoreApplication>
#include <QRunnable>
#include <QString>
#include <atomic>
#include <exception>
#include <memory>
#include <vector>

#include "evaluation.h"
#include "io/sensor_point_set.h"
#include "job_stop.h"
#include "progress.h"
#include "scene.h"
#include "task_receivers.h"
#include "zone_results.h"
#include "zone_sample_gen.h"

namespace sensor_point_evaluation {

template <typename T>
class Task : public QRunnable {
public:
    // Takes ownership of the evaluation.
    Task(scene* document, Evaluation<T>* evaluation) : scene_(document), evaluation_(evaluation) {
        setAutoDelete(true);
    }

    void run() override {
        // The renderer sessions the evaluation starts on this thread stop with the token.
        const render::CurrentStopToken current(stopToken);
        // Nothing may leave a pool thread: whatever goes wrong is reported as the evaluation's
        // failure, like any failed evaluation.
        try {
            runEvaluation();
        } catch (const zone_sample_gen::ZoneTooLarge& tooLarge) {
            // The zone, its size and the spacing it would need: the user can act on it.
            if (stopped())
                endStopped();
            else if (progressReceiver)
                emit progressReceiver->error(QString::fromStdString(tooLarge.what()));
        } catch (...) {
            if (stopped())
                endStopped();
            else if (progressReceiver)
                emit progressReceiver->error(evaluation_
                                                 ? evaluation_->failureMessage()
                                                 : QStringLiteral("Evaluation of sensor points failed!"));
        }
    }

    const Evaluation<T>* evaluation() const { return evaluation_.get(); }
    scene* document() const { return scene_; }

    bool evaluateSensorPoints = false;
    bool evaluateZones = false;
    bool evaluateWorkplane = false;
    bool hasWorkplaneArea = false;
    zone_sample_gen::WorkplaneArea workplaneArea;
    std::shared_ptr<TaskProgressReceiver> progressReceiver;
    std::shared_ptr<TaskResultReceiver<T>> resultReceiver;
    // Stops the evaluation when requested (null: it cannot be stopped); a stopped task reports
    // cancelled() and nothing else, and leaves the result receiver alone.
    std::shared_ptr<render::StopToken> stopToken;

private:
    bool stopped() const { return render::stop_requested_here(); }

    void endStopped() const {
        if (progressReceiver) emit progressReceiver->cancelled(lastProgress_->load());
    }

    void status(const char* text) const {
        if (progressReceiver)
            emit progressReceiver->evaluationStatus(QCoreApplication::translate("QObject", text));
    }

    void finish() const {
        if (!progressReceiver) return;
        emit progressReceiver->progress(1.0);
        emit progressReceiver->done();
    }

    void runEvaluation() {
        TaskProgressReceiver* receiver = progressReceiver.get();
        const std::shared_ptr<render::StopToken> token = stopToken;
        const std::shared_ptr<std::atomic<double>> last = lastProgress_;
        const ProgressFunction report = [receiver, token, last](double p) {
            // Progress comes often while the engine runs: a stop the engine missed while it was
            // setting a scene up is made again here.
            if (token) token->reassert();
            last->store(p);
            if (receiver) emit receiver->progress(p);
        };
        const std::vector<ProgressFunction> ranges = split_progress(report, {0.05, 0.1, 0.95, 0.975});

        EvaluationPoints points;
        std::size_t sensorPointCount = 0;
        const bool importedModel = scene_ && scene_->imported_flag != 0;
        const double quality = scene_ ? scene_->render.quality : 0.0;
        const double workplaneHeight = scene_ ? scene_->current_camera.plan_view_height : 0.85;

        if (evaluateSensorPoints && scene_ && !scene_->sensor_point_file_path.isEmpty()) {
            status("Preparing sensor points");
            ranges[0](0.0);
            QString fileError;
            sensorPointCount =
                appendSensorPointFile(points, scene_->sensor_point_file_path, &fileError,
                                      scene_->kept_sensor_points_of(scene_->sensor_point_file_path),
                                      sensor_point_set::model_offset_of(*scene_));
            if (!fileError.isEmpty()) {
                // A sensor the renderer cannot place (or a line that does not read): nothing is
                // evaluated, and the message names the file and the line.
                if (progressReceiver) emit progressReceiver->error(fileError);
                return;
            }
            ranges[0](1.0);
        }
        zone_sample_gen::SampleSet zones;
        if (evaluateZones && scene_) {
            status("Preparing zones");
            zones =
                importedModel
                    ? zone_sample_gen::zonesFromImport(points, scene_->imported, quality, ranges[1])
                    : zone_sample_gen::zonesFromHouse(points, *scene_, workplaneHeight, quality, ranges[1]);
        }
        zone_sample_gen::SampleSet workplane;
        if (evaluateWorkplane && scene_) {
            status("Preparing workplane zone");
            const zone_sample_gen::WorkplaneArea* area = hasWorkplaneArea ? &workplaneArea : nullptr;
            workplane = importedModel
                            ? zone_sample_gen::workplaneFromImport(points, scene_->imported, workplaneHeight,
                                                                   area, quality, ranges[1])
                            : zone_sample_gen::workplaneFromHouse(points, *scene_, workplaneHeight, area,
                                                                  quality, ranges[1]);
        }

        if (stopped()) return endStopped();
        const bool anything = evaluateSensorPoints || evaluateZones || evaluateWorkplane;
        if (!anything || points.positions.empty() || !evaluation_) {
            const float none[3] = {0.0f, 0.0f, 0.0f};
            if (resultReceiver) resultReceiver->setResult(nullptr, nullptr, nullptr, none, 0.0f, 0);
            finish();
            return;
        }

        status("Evaluating sensor points");
        ranges[2](0.0);
        const StatusFunction forward = [receiver](const QString& text) {
            if (receiver) emit receiver->evaluationStatus(text);
        };
        evaluation_->setSensorPointCount(sensorPointCount);
        EvaluationResult<T> result = evaluation_->evaluate(scene_, points.positions, points.normalIndex,
                                                           points.normals, forward, ranges[2]);
        // A stopped engine ends early, with or without an error: its values are incomplete.
        if (stopped()) return endStopped();
        if (!result.errorMessage.isEmpty()) {
            if (progressReceiver) emit progressReceiver->error(result.errorMessage);
            return;
        }
        ranges[2](1.0);
        if (!result.values) result.values = std::make_shared<std::vector<T>>();

        status("Gathering results");
        std::shared_ptr<std::vector<Zone<T>>> zoneResults;
        if (evaluateZones) {
            ranges[3](0.0);
            zoneResults = gatherZones(points, zones, *result.values, ranges[3]);
            ranges[3](1.0);
        }
        std::shared_ptr<std::vector<Zone<T>>> workplaneResults;
        if (evaluateWorkplane) {
            ranges[4](0.0);
            workplaneResults = gatherZones(points, workplane, *result.values, ranges[4]);
            ranges[4](1.0);
        }
        std::shared_ptr<std::vector<T>> sensorValues;
        if (evaluateSensorPoints) {
            // The zone and workplane values follow the sensor points' and are in the zones now.
            if (result.values->size() > sensorPointCount) result.values->resize(sensorPointCount);
            sensorValues = result.values;
        }
        if (resultReceiver)
            resultReceiver->setResult(std::move(sensorValues), std::move(zoneResults),
                                      std::move(workplaneResults), result.diffuseHorizontal,
                                      result.externalIlluminance, result.sessionValue);
        finish();
    }

    scene* scene_;
    std::unique_ptr<Evaluation<T>> evaluation_;
    std::shared_ptr<std::atomic<double>> lastProgress_ = std::make_shared<std::atomic<double>>(0.0);
};

}  // namespace sensor_point_evaluation
