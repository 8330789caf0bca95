#include "annual_illuminance.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrent>
#include <condition_variable>
#include <future>
#include <mutex>

#include "dcm_sky_illuminance.h"
#include "direction_sets.h"
#include "epw_reader.h"
#include "export_model.h"
#include "geometry_source_factory.h"
#include "job_stop.h"
#include "project_geometry_source.h"
#include "scene.h"
#include "sensor_point_dcm.h"
#include "vorn/scene.h"

namespace sensor_point_evaluation {

static_assert(SkyLuminanceMatrix::momentPatches == render::dcm_moment_patches,
              "the combination reads as many moments as the coefficients hold");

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
    combinePointsInto(inputs, n, 1, &result);
    return result;
}

void combinePointsInto(const AnnualInputs& inputs, std::size_t first, std::size_t count,
                       AnnualIlluminance* results) {
    if (!inputs.weather) return;
    const std::size_t hours = inputs.weather->time_stamps.size();
    std::vector<const float*> coefficients, moments;
    std::vector<float*> outputs;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t n = first + i;
        AnnualIlluminance& result = results[i];
        result.directSun.assign(inputs.directSunPlan.length, 0.0f);
        cbdm::accumulateDirectSunIlluminance(result.directSun, inputs.directSunPlan,
                                             sunCoefficients(inputs.directSun, n));
        result.indirectSun.assign(inputs.indirectSunPlan.length, 0.0f);
        cbdm::accumulateDirectSunIlluminance(result.indirectSun, inputs.indirectSunPlan,
                                             sunCoefficients(inputs.indirectSun, n));
        result.directSun.resize(hours, 0.0f);
        result.indirectSun.resize(hours, 0.0f);
        // One value per hour: a matrix shorter than the weather leaves the remaining hours dark.
        result.directSky.assign(hours, 0.0f);
        result.indirectSky.assign(hours, 0.0f);
        if (inputs.skyLuminance) {
            coefficients.push_back(skyCoefficients(inputs.directSky, n));
            moments.push_back(inputs.directSkyMoments && n < inputs.directSkyMoments->size()
                                  ? (*inputs.directSkyMoments)[n].data()
                                  : nullptr);
            outputs.push_back(result.directSky.data());
            coefficients.push_back(skyCoefficients(inputs.indirectSky, n));
            moments.push_back(inputs.indirectSkyMoments && n < inputs.indirectSkyMoments->size()
                                  ? (*inputs.indirectSkyMoments)[n].data()
                                  : nullptr);
            outputs.push_back(result.indirectSky.data());
        } else if (inputs.skyMatrix) {
            accumulateSkyIlluminance(result.directSky, *inputs.skyMatrix, *inputs.weather,
                                     skyCoefficients(inputs.directSky, n));
            accumulateSkyIlluminance(result.indirectSky, *inputs.skyMatrix, *inputs.weather,
                                     skyCoefficients(inputs.indirectSky, n));
        }
    }
    // Both passes of every point at once.
    if (inputs.skyLuminance && !coefficients.empty())
        accumulateSkyIlluminance(*inputs.skyLuminance, coefficients.data(), moments.data(), outputs.data(),
                                 coefficients.size(), hours);
    for (std::size_t i = 0; i < count; ++i) {
        AnnualIlluminance& result = results[i];
        result.total.assign(hours, 0.0f);
        addTo(result.total, result.directSun);
        addTo(result.total, result.indirectSun);
        addTo(result.total, result.directSky);
        addTo(result.total, result.indirectSky);
    }
}

std::size_t combinationBlock(std::size_t points, int threads) {
    const std::size_t wanted = 4 * static_cast<std::size_t>(std::max(1, threads));
    return std::clamp<std::size_t>(points / wanted, 1, 16);
}

void mapPointBlocksWithProgress(
    std::size_t points, std::size_t block,
    const std::function<void(std::size_t, std::size_t, AnnualIlluminance*)>& combine,
    std::vector<AnnualIlluminance>& output, const EvaluationProgress& progress) {
    block = std::max<std::size_t>(1, block);
    // Each block writes its points' series in place: results handed back through the future were
    // copied, series by series, on this thread.
    output.assign(points, AnnualIlluminance{});
    std::vector<std::size_t> firsts;
    for (std::size_t first = 0; first < points; first += block) firsts.push_back(first);
    AnnualIlluminance* out = output.data();
    const auto map = [points, block, out, &combine](std::size_t& first) {
        combine(first, std::min(block, points - first), out + first);
    };

    // The watcher reports on this thread: it runs an event loop of its own until the map is done.
    QFutureWatcher<void> watcher;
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
    QFuture<void> future = QtConcurrent::map(QThreadPool::globalInstance(), firsts, map);
    watcher.setFuture(future);
    if (!watcher.isFinished()) loop.exec();
    future.waitForFinished();
    if (progress) progress(1.0);
}

QString annualWeatherProblem(const weather_data& weather, const QString& weatherFile) {
    // The metrics count a year of hours: a month's file would give a month's sums as a year's.
    const std::size_t records = weather.time_stamps.size();
    const std::size_t perHour = weather_records_per_hour(weather);
    if (records >= annualWeatherHours * perHour) return {};
    const QString held = perHour == 1 ? qobjectText("%1 hourly records").arg(records)
                                      : qobjectText("%1 records of %2 an hour (%3 hours)")
                                            .arg(records)
                                            .arg(perHour)
                                            .arg(records / perHour);
    return qobjectText("Weather file %1 holds %2; a year needs %3 hours.")
        .arg(QDir::toNativeSeparators(weatherFile), held)
        .arg(annualWeatherHours);
}

ComponentAnnualIlluminanceCalculation::ComponentAnnualIlluminanceCalculation(
    const weather_data& weather, float longitude, float latitude, float northAngle, bool visible,
    SunPositionApproximation sunPositionApproximation, bool fixedDewPoint)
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
    // stop is looked at every few hundredths of a second while the matrix is made and read.
    return sky_matrix::create(weather, rotationDegrees, sky_matrix::SkyOnly, visible_,
                              [this] { return skyMatrixStopped(); });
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
    // The indirect sun at the sun directions some hour of the weather takes (the others stay 0).
    std::vector<vornVector> used;
    std::vector<std::size_t> usedIndex;
    for (std::size_t k = 0; k < sunDirections.size(); ++k) {
        if (k < usedSunDirections_.size() && !usedSunDirections_[k]) continue;
        used.push_back(sunDirections[k]);
        usedIndex.push_back(k);
    }
    render::DirectionCoefficientMatrix indirectSun;
    const bool ok = render::compute_sensor_point_dcm(
        model, positions, normalIndex, normals, sunDirections, patchCentres, out.directSun, indirectSun,
        out.directSky, out.indirectSky, this, progress,
        [&sessionValue](vornOptions* options) { sessionValue = sessionValueOf(options); }, sensorPointCount(),
        &used, &out.indirectSkyMoments, &out.directSkyMoments,
        indirectSettings_ ? &*indirectSettings_ : nullptr, indirectSeed_);
    out.indirectSun.assign(indirectSun.size(), std::vector<float>(sunDirections.size(), 0.0f));
    for (std::size_t n = 0; n < indirectSun.size(); ++n)
        for (std::size_t j = 0; j < usedIndex.size() && j < indirectSun[n].size(); ++j)
            out.indirectSun[n][usedIndex[j]] = indirectSun[n][j];
    return ok;
}

// The matrix's thread beside the coefficients: it tells when the matrix is under way or made,
// makes what the combination reads of the weather, and passes the job's stop (or a failed
// matrix) on to the coefficients' own stop until they are done.
class SkySide {
public:
    SkySide(std::shared_ptr<render::StopToken> job, std::shared_ptr<render::StopToken> coefficients)
        : job_(std::move(job)), coefficients_(std::move(coefficients)) {}

    bool jobStopping() const { return render::all_sessions_stopping() || (job_ && job_->requested()); }

    bool lookedAt() {
        std::lock_guard<std::mutex> lock(mutex_);
        underWay_ = true;
        wake_.notify_all();
        return jobStopping();
    }

    void matrixMade(sky_matrix::Status status) {
        if (status != sky_matrix::Status::Ok) coefficients_->request();
        std::lock_guard<std::mutex> lock(mutex_);
        made_ = true;
        wake_.notify_all();
    }

    // True when the matrix is under way, false when it was made first.
    bool awaitStart() {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return underWay_ || made_; });
        return !made_;
    }

    void watchUntilCoefficientsDone() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            if (jobStopping()) coefficients_->request();
            wake_.wait_for(lock, std::chrono::milliseconds(5));
        }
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
    bool underWay_ = false, made_ = false, done_ = false;
};

bool ComponentAnnualIlluminanceCalculation::skyMatrixStopped() {
    return skySide_ ? skySide_->lookedAt() : render::stop_requested_here();
}

EvaluationResult<AnnualIlluminance> ComponentAnnualIlluminanceCalculation::evaluate(
    scene* document, const std::vector<vornVector>& positions, const std::vector<std::size_t>& normalIndex,
    const std::vector<vornVector>& normals, const StatusFunction& status,
    const EvaluationProgress& progress) {
    const auto say = [&status](const char* text) {
        if (status) status(qobjectText(text));
    };
    if (document && document->weather_record.has_weather_file()) {
        const QString problem =
            annualWeatherProblem(weather_, QString::fromStdString(document->weather_record.path()));
        if (!problem.isEmpty()) return EvaluationResult<AnnualIlluminance>::failed(problem);
    }
    say("Processing weather file.");
    // Without the approximation, each hour's sun is where it stands (placed below); with it, among
    // the patch centres.
    std::vector<vornVector> sunDirections;
    if (sunPositionApproximation_ == SunPositionApproximation::patchCentres)
        sunDirections = sky_division::patch_centres(3);
    const std::vector<vornVector> patchCentres = sky_division::patch_centres(3);

    // What the combination reads besides the coefficients depends on the weather alone. The matrix's
    // thread makes the sky matrix and its luminance while this one computes the coefficients.
    AnnualInputs inputs;
    SkyLuminanceMatrix skyLuminance;
    sky_matrix::Result sky;
    // The coefficients run under a stop of their own: a failed matrix ends them without stopping
    // the job, and the job's stop reaches them through the matrix's thread.
    const auto coefficientsStop = std::make_shared<render::StopToken>();
    SkySide side(render::current_stop_token(), coefficientsStop);
    skySide_ = &side;
    std::future<void> skyThread = std::async(std::launch::async, [&] {
        sky = createSkyMatrix(weather_, northAngle_);
        side.matrixMade(sky.status);
        if (sky.status == sky_matrix::Status::Ok) skyLuminance = SkyLuminanceMatrix(sky.columns, weather_);
        side.watchUntilCoefficientsDone();
    });
    // The thread writes into this frame: it ends before anything returns.
    const auto endSkyThread = [&] {
        side.coefficientsDone();
        skyThread.get();
        skySide_ = nullptr;
    };
    const auto skyFailed = [&sky] {
        return EvaluationResult<AnnualIlluminance>::failed(
            qobjectText("Could not create sky matrix: %1.").arg(sky_matrix::failureReason(sky.status)));
    };
    // The sun's hours are placed on the sun directions before the coefficients: the indirect sun of
    // an hour comes from the same direction as its direct sun (not from the nearest sky patch,
    // which read sunny hours up to 15 % off), and is computed only for the directions some hour
    // takes. They are placed while the matrix's thread writes the weather for gendaymtx and starts
    // it (each took about 20 ms before the coefficients, one after the other).
    try {
        if (sunPositionApproximation_ == SunPositionApproximation::patchCentres) {
            SphericalPointSet sunSet;
            sunSet.points = sunDirections;
            inputs.directSunPlan = cbdm::planDirectSun(weather_, latitude_, longitude_, northAngle_, sunSet,
                                                       visible_, true, fixedDewPoint_);
        } else {
            inputs.directSunPlan = cbdm::planDirectSunOwnDirections(
                weather_, latitude_, longitude_, northAngle_, visible_, fixedDewPoint_, sunDirections);
        }
        inputs.indirectSunPlan = inputs.directSunPlan;
        usedSunDirections_ = cbdm::usedSunPoints(inputs.directSunPlan, sunDirections.size());
    } catch (...) {
        endSkyThread();
        throw;
    }
    if (!side.awaitStart()) {
        // A matrix made before it was under way ends a run it fails before the renderer's
        // session opens, as does a stop while it was made.
        if (render::stop_requested_here() || sky.status != sky_matrix::Status::Ok) {
            endSkyThread();
            if (render::stop_requested_here())
                return EvaluationResult<AnnualIlluminance>::failed(failureMessage());
            return skyFailed();
        }
    }

    say("Computing annual illuminance.");
    const ProgressFunction report = progress ? progress : ProgressFunction([](double) {});
    const std::vector<ProgressFunction> parts = split_progress_at(report, 0.95);

    EvaluationResult<AnnualIlluminance> result;
    Coefficients coefficients;
    bool computed = false;
    {
        render::CurrentStopToken current(coefficientsStop);
        if (!side.jobStopping())
            computed = computeCoefficients(document, positions, normalIndex, normals, sunDirections,
                                           patchCentres, coefficients, parts[0], result.sessionValue);
    }
    endSkyThread();
    if (render::stop_requested_here()) return EvaluationResult<AnnualIlluminance>::failed(failureMessage());
    if (sky.status != sky_matrix::Status::Ok) return skyFailed();
    if (!computed)
        return EvaluationResult<AnnualIlluminance>::failed(
            coefficientMatricesFailure(renderFailureReason(document, positions, normalIndex, normals)));
    if (render::stop_requested_here()) return EvaluationResult<AnnualIlluminance>::failed(failureMessage());
    parts[0](1.0);

    inputs.weather = &weather_;
    inputs.skyMatrix = &sky.columns;
    inputs.skyLuminance = &skyLuminance;
    inputs.directSun = &coefficients.directSun;
    inputs.indirectSun = &coefficients.indirectSun;
    inputs.directSky = &coefficients.directSky;
    inputs.indirectSky = &coefficients.indirectSky;
    inputs.directSkyMoments = &coefficients.directSkyMoments;
    inputs.indirectSkyMoments = &coefficients.indirectSkyMoments;

    // The combination runs on other threads: they look at this thread's job directly.
    const std::shared_ptr<render::StopToken> token = render::current_stop_token();
    mapPointBlocksWithProgress(
        positions.size(), combinationBlock(positions.size(), QThreadPool::globalInstance()->maxThreadCount()),
        [&inputs, token](std::size_t first, std::size_t count, AnnualIlluminance* out) {
            if ((token && token->requested()) || render::all_sessions_stopping()) return;
            combinePointsInto(inputs, first, count, out);
        },
        *result.values, parts[1]);
    if (render::stop_requested_here()) return EvaluationResult<AnnualIlluminance>::failed(failureMessage());
    return result;
}

}  // namespace sensor_point_evaluation
