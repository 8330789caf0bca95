#include "annual_illuminance.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrent>
#include <condition_variable>
#include <mutex>

#include "dcm_sky_illuminance.h"
#include "direction_sets.h"
#include "export_model.h"
#include "job_stop.h"
#include "model/scene.h"
#include "project_geometry_source.h"
#include "render_task.h"
#include "sensor_point_dcm.h"
#include "vorn/scene.h"

namespace sensor_point_evaluation {

namespace {

QString qobjectText(const char* text) {
    return QCoreApplication::translate("QObject", text);
}

const float* skyCoefficients(const render::DcmRecordMatrix* matrix, std::size_t n) {
    static const render::DcmRecord none{};
    return matrix && n < matrix->size() ? (*matrix)[n].data() : none.data();
}

const std::vector<float>& sunCoefficients(const render::DirectionCoefficientMatrix* matrix, std::size_t n) {
    static const std::vector<float> none;
    return matrix && n < matrix->size() ? (*matrix)[n] : none;
}

void addTo(std::vector<float>& total, const std::vector<float>& part) {
    const std::size_t n = std::min(total.size(), part.size());
    for (std::size_t h = 0; h < n; ++h) total[h] += part[h];
}

}  // namespace

AnnualIlluminance combinePoint(const AnnualInputs& inputs, std::size_t n) {
    AnnualIlluminance result;
    if (!inputs.weather) return result;
    const std::size_t hours = inputs.weather->time_stamps.size();
    result.directSun = cbdm::directSunIlluminance(inputs.directSunPlan, sunCoefficients(inputs.directSun, n));
    result.indirectSun =
        cbdm::directSunIlluminance(inputs.indirectSunPlan, sunCoefficients(inputs.indirectSun, n));
    result.directSun.resize(hours, 0.0f);
    result.indirectSun.resize(hours, 0.0f);
    // One value per hour: a matrix shorter than the weather leaves the remaining hours dark.
    result.directSky.assign(hours, 0.0f);
    result.indirectSky.assign(hours, 0.0f);
    if (inputs.skyLuminance) {
        // Both passes over the matrix at once.
        const float* coefficients[2] = {skyCoefficients(inputs.directSky, n),
                                        skyCoefficients(inputs.indirectSky, n)};
        float* outputs[2] = {result.directSky.data(), result.indirectSky.data()};
        accumulateSkyIlluminance(*inputs.skyLuminance, coefficients, outputs, 2, hours);
    } else if (inputs.skyMatrix) {
        accumulateSkyIlluminance(result.directSky, *inputs.skyMatrix, *inputs.weather,
                                 skyCoefficients(inputs.directSky, n));
        accumulateSkyIlluminance(result.indirectSky, *inputs.skyMatrix, *inputs.weather,
                                 skyCoefficients(inputs.indirectSky, n));
    }
    result.total.assign(hours, 0.0f);
    addTo(result.total, result.directSun);
    addTo(result.total, result.indirectSun);
    addTo(result.total, result.directSky);
    addTo(result.total, result.indirectSky);
    return result;
}

void mapPointsWithProgress(const std::vector<vornVector>& positions,
                           const std::function<AnnualIlluminance(std::size_t)>& combine,
                           std::vector<AnnualIlluminance>& output, const EvaluationProgress& progress) {
    const vornVector* first = positions.data();
    std::function<AnnualIlluminance(const vornVector&)> map = [first, &combine](const vornVector& position) {
        return combine(static_cast<std::size_t>(&position - first));
    };

    // The watcher reports on this thread: it runs an event loop of its own until the map is done.
    QFutureWatcher<AnnualIlluminance> watcher;
    int minimum = 0;
    int maximum = 100;
    QObject::connect(&watcher, &QFutureWatcherBase::progressRangeChanged, [&](int low, int high) {
        minimum = low;
        maximum = high;
    });
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, [&](int value) {
        if (progress && maximum > minimum)
            progress(static_cast<double>(value - minimum) / static_cast<double>(maximum - minimum));
    });
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QFuture<AnnualIlluminance> future =
        QtConcurrent::mapped(QThreadPool::globalInstance(), positions.begin(), positions.end(), map);
    watcher.setFuture(future);
    if (!watcher.isFinished()) loop.exec();
    future.waitForFinished();

    output.clear();
    output.reserve(positions.size());
    const int count = future.resultCount();
    for (int i = 0; i < count; ++i) output.push_back(future.resultAt(i));
    if (progress) progress(1.0);
}

ComponentAnnualIlluminanceCalculation::ComponentAnnualIlluminanceCalculation(const weather_data& weather,
                                                                             float longitude, float latitude,
                                                                             float northAngle, bool visible,
                                                                             bool sunPositionApproximation,
                                                                             bool fixedDewPoint)
    : weather_(weather),
      longitude_(longitude),
      latitude_(latitude),
      northAngle_(northAngle),
      visible_(visible),
      sunPositionApproximation_(sunPositionApproximation),
      fixedDewPoint_(fixedDewPoint) {}

QString ComponentAnnualIlluminanceCalculation::failureMessage() const {
    return qobjectText("Could not create daylight coefficient matrices.");
}

sky_matrix::Result ComponentAnnualIlluminanceCalculation::createSkyMatrix(const weather_data& weather,
                                                                          float rotationDegrees) {
    // The sun enters through the direct-sun accumulation, so the matrix holds the sky alone. The
    // stop is looked at every few hundredths of a second while the matrix is made and read. The
    // weather outlives the thread: evaluate waits for the matrix before it returns.
    const bool visible = visible_;
    makeSkyMatrixAlongside([&weather, rotationDegrees, visible](const sky_matrix::StopCheck& stopped) {
        return sky_matrix::create(weather, rotationDegrees, sky_matrix::SkyOnly, visible, stopped);
    });
    return {};
}

void ComponentAnnualIlluminanceCalculation::makeSkyMatrixAlongside(
    std::function<sky_matrix::Result(const sky_matrix::StopCheck&)> make) {
    const std::shared_ptr<render::StopToken> stop = skyMatrixStop_;
    pendingSkyMatrix_ = std::async(std::launch::async, [make = std::move(make), stop] {
        return make([stop] { return render::all_sessions_stopping() || (stop && stop->requested()); });
    });
}

bool ComponentAnnualIlluminanceCalculation::computeCoefficients(
    scene* document, const std::vector<vornVector>& positions, const std::vector<std::size_t>& normalIndex,
    const std::vector<vornVector>& normals, const std::vector<vornVector>& sunDirections,
    const std::vector<vornVector>& patchCentres, Coefficients& out, const ProgressFunction& progress,
    std::int32_t& sessionValue) {
    if (!document || !pointsArePlaceable(positions, normalIndex, normals)) return false;
    // The engine's view of the project, made the way render tasks make it. Zone and work-plane
    // samples take the precision the other evaluations give them.
    const auto geometry = render::make_geometry_source(*document);
    if (!geometry) return false;
    render::ExportModel model(*document, *geometry);
    return render::compute_sensor_point_dcm(
        model, positions, normalIndex, normals, sunDirections, patchCentres, out.directSun, out.indirectSun,
        out.directSky, out.indirectSky, this, progress,
        [&sessionValue](vornOptions* options) { sessionValue = sessionValueOf(options); },
        sensorPointCount());
}

namespace {

// The other side of a coefficient run that goes along with the sky matrix: it waits for the
// matrix, makes what the combination reads of the weather, and passes the job's stop (or a
// failed matrix) on to the coefficients' own stop until they are done.
class SkySide {
public:
    SkySide(std::shared_ptr<render::StopToken> job, std::shared_ptr<render::StopToken> coefficients)
        : job_(std::move(job)), coefficients_(std::move(coefficients)) {}

    bool jobStopping() const { return render::all_sessions_stopping() || (job_ && job_->requested()); }

    // Runs on its own thread; the matrix's status.
    sky_matrix::Status run(std::future<sky_matrix::Result>* matrix, sky_matrix::Result& sky,
                           const std::function<void()>& weatherInputs) {
        sky = matrix->get();
        const sky_matrix::Status status = sky.status;
        if (status != sky_matrix::Status::Ok) {
            coefficients_->request();
        } else {
            weatherInputs();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            if (jobStopping()) coefficients_->request();
            wake_.wait_for(lock, std::chrono::milliseconds(5));
        }
        return status;
    }

    void coefficientsDone() {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        wake_.notify_all();
    }

private:
    std::shared_ptr<render::StopToken> job_;
    std::shared_ptr<render::StopToken> coefficients_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
};

}  // namespace

EvaluationResult<AnnualIlluminance> ComponentAnnualIlluminanceCalculation::evaluate(
    scene* document, const std::vector<vornVector>& positions, const std::vector<std::size_t>& normalIndex,
    const std::vector<vornVector>& normals, const StatusFunction& status,
    const EvaluationProgress& progress) {
    const auto say = [&status](const char* text) {
        if (status) status(qobjectText(text));
    };
    say("Processing weather file.");
    const std::shared_ptr<render::StopToken> job = render::current_stop_token();
    skyMatrixStop_ = job;
    sky_matrix::Result sky = createSkyMatrix(weather_, northAngle_);
    skyMatrixStop_.reset();
    std::future<sky_matrix::Result> pending = std::move(pendingSkyMatrix_);
    const auto skyFailed = [] {
        return EvaluationResult<AnnualIlluminance>::failed(qobjectText("Could not create sky matrix."));
    };
    if (!pending.valid()) {
        // A stop while the matrix was made ends the run before the renderer's session opens.
        if (render::stop_requested_here())
            return EvaluationResult<AnnualIlluminance>::failed(failureMessage());
        if (sky.status != sky_matrix::Status::Ok) return skyFailed();
    }

    say("Computing annual illuminance.");
    const ProgressFunction report = progress ? progress : ProgressFunction([](double) {});
    const std::vector<ProgressFunction> parts = split_progress_at(report, 0.95);

    EvaluationResult<AnnualIlluminance> result;
    const std::vector<vornVector> sunDirections =
        sunPositionApproximation_ ? sky_division::patch_centres(3) : hemisphere_ring_directions(28);
    const std::vector<vornVector> patchCentres = sky_division::patch_centres(3);

    // What the combination reads besides the coefficients (the sky matrix as luminance, the sun's
    // hours on both direction sets) depends on the weather alone: it is made on another thread
    // while this one computes the coefficients.
    AnnualInputs inputs;
    SkyLuminanceMatrix skyLuminance;
    const auto makeWeatherInputs = [&] {
        skyLuminance = SkyLuminanceMatrix(sky.columns, weather_);
        SphericalPointSet sunSet;
        sunSet.points = sunDirections;
        SphericalPointSet patchSet;
        patchSet.points = patchCentres;
        inputs.directSunPlan = cbdm::planDirectSun(weather_, latitude_, longitude_, northAngle_, sunSet,
                                                   visible_, sunPositionApproximation_, fixedDewPoint_);
        inputs.indirectSunPlan = cbdm::planDirectSun(weather_, latitude_, longitude_, northAngle_, patchSet,
                                                     visible_, sunPositionApproximation_, fixedDewPoint_);
    };

    Coefficients coefficients;
    bool computed = false;
    if (pending.valid()) {
        // The coefficients run under a stop of their own: a failed matrix ends them without
        // stopping the job, and the job's stop reaches them through the other side.
        const auto coefficientsStop = std::make_shared<render::StopToken>();
        SkySide side(job, coefficientsStop);
        std::future<sky_matrix::Status> skyStatus =
            std::async(std::launch::async, [&] { return side.run(&pending, sky, makeWeatherInputs); });
        {
            render::CurrentStopToken current(coefficientsStop);
            if (!side.jobStopping())
                computed = computeCoefficients(document, positions, normalIndex, normals, sunDirections,
                                               patchCentres, coefficients, parts[0], result.sessionValue);
        }
        side.coefficientsDone();
        // The other thread writes into this frame: it ends before anything returns.
        const sky_matrix::Status made = skyStatus.get();
        if (render::stop_requested_here())
            return EvaluationResult<AnnualIlluminance>::failed(failureMessage());
        if (made != sky_matrix::Status::Ok) return skyFailed();
    } else {
        QFuture<void> weatherInputs = QtConcurrent::run(QThreadPool::globalInstance(), makeWeatherInputs);
        computed = computeCoefficients(document, positions, normalIndex, normals, sunDirections, patchCentres,
                                       coefficients, parts[0], result.sessionValue);
        // The pool thread writes into this frame: it ends before anything returns.
        weatherInputs.waitForFinished();
    }
    if (!computed) return EvaluationResult<AnnualIlluminance>::failed(failureMessage());
    if (render::stop_requested_here()) return EvaluationResult<AnnualIlluminance>::failed(failureMessage());
    parts[0](1.0);

    inputs.weather = &weather_;
    inputs.skyMatrix = &sky.columns;
    inputs.skyLuminance = &skyLuminance;
    inputs.directSun = &coefficients.directSun;
    inputs.indirectSun = &coefficients.indirectSun;
    inputs.directSky = &coefficients.directSky;
    inputs.indirectSky = &coefficients.indirectSky;

    // The combination runs on other threads: they look at this thread's job directly.
    const std::shared_ptr<render::StopToken> token = render::current_stop_token();
    mapPointsWithProgress(
        positions,
        [&inputs, token](std::size_t n) {
            if ((token && token->requested()) || render::all_sessions_stopping()) return AnnualIlluminance{};
            return combinePoint(inputs, n);
        },
        *result.values, parts[1]);
    if (render::stop_requested_here()) return EvaluationResult<AnnualIlluminance>::failed(failureMessage());
    return result;
}

}  // namespace sensor_point_evaluation
