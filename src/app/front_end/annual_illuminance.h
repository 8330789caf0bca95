#pragma once
// Hourly annual illuminance of every evaluation point, split into direct sun, indirect sun,
// direct sky and indirect sky: one daylight-coefficient simulation for all points, one annual
// sky matrix (the sky without the sun) from the weather, and the sun of every hour placed on the
// sun directions the coefficients were computed for.

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dcm_simulations.h"
#include "dcm_sky_illuminance.h"
#include "direct_sun.h"
#include "evaluation.h"
#include "indirect_dcm.h"
#include "progress.h"
#include "sky_matrix.h"
#include "sun_position_approximation.h"
#include "weather_data.h"

namespace render {
class StopToken;
}

namespace sensor_point_evaluation {

// Everything the per-point combination reads; shared read-only by all points of a calculation.
struct AnnualInputs {
    const weather_data* weather = nullptr;
    const std::vector<sky_matrix::Column>* skyMatrix = nullptr;
    // The same as luminance times solid angle, made once per calculation; when set, the sky
    // passes read it instead of skyMatrix.
    const SkyLuminanceMatrix* skyLuminance = nullptr;
    // The sun's hours on the sun directions of the direct and of the indirect sun's coefficients,
    // made once per calculation.
    cbdm::DirectSunPlan directSunPlan;
    cbdm::DirectSunPlan indirectSunPlan;
    const render::DirectionCoefficientMatrix* directSun = nullptr;
    const render::DirectionCoefficientMatrix* indirectSun = nullptr;
    const render::DcmRecordMatrix* directSky = nullptr;
    const render::DcmRecordMatrix* indirectSky = nullptr;
    // The records' first moments in altitude (may be null or short: none).
    const render::DcmMomentMatrix* directSkyMoments = nullptr;
    const render::DcmMomentMatrix* indirectSkyMoments = nullptr;
};

// The five series of point n. A point without coefficients (beyond the end of a list) counts as
// having zero coefficients there.
AnnualIlluminance combinePoint(const AnnualInputs& inputs, std::size_t n);
// The same for the points first to first + count - 1, into out[0] to out[count - 1], with one
// pass over the sky's luminance matrix for all of them (each point's own pass read the whole
// matrix again). The series are exactly those combinePoint gives.
void combinePointsInto(const AnnualInputs& inputs, std::size_t first, std::size_t count,
                       AnnualIlluminance* out);

// Points a block of the combination takes: enough blocks to keep `threads` busy (four each), at
// most 16 points a block.
std::size_t combinationBlock(std::size_t points, int threads);

// Makes `output` `points` empty series and runs combine(first, count, &output[first]) over
// consecutive blocks of `block` points on the global thread pool, each block filling its points in
// place, reporting progress in [0, 1].
void mapPointBlocksWithProgress(
    std::size_t points, std::size_t block,
    const std::function<void(std::size_t, std::size_t, AnnualIlluminance*)>& combine,
    std::vector<AnnualIlluminance>& output, const EvaluationProgress& progress);

// The hours of weather the annual metrics need: a year.
inline constexpr std::size_t annualWeatherHours = 8760;

// Why the weather of the file named cannot give annual metrics: it holds less than a year of hours
// (a record lasts 1/n of an hour). Empty when it holds a year.
QString annualWeatherProblem(const weather_data& weather, const QString& weatherFile);

class SkySide;

class ComponentAnnualIlluminanceCalculation : public Evaluation<AnnualIlluminance> {
public:
    // longitude west-positive, latitude north-positive and the north angle, all in degrees, as the
    // project's location stores them.
    ComponentAnnualIlluminanceCalculation(const weather_data& weather, float longitude, float latitude,
                                          float northAngle, bool visible,
                                          SunPositionApproximation sunPositionApproximation,
                                          bool fixedDewPoint);

    // Refuses, before any work, the project's weather file (the document's) when it holds less
    // than a year.
    EvaluationResult<AnnualIlluminance> evaluate(scene* document, const std::vector<vornVector>& positions,
                                                 const std::vector<std::size_t>& normalIndex,
                                                 const std::vector<vornVector>& normals,
                                                 const StatusFunction& status,
                                                 const EvaluationProgress& progress) override;
    QString failureMessage() const override;

    const weather_data& weather() const { return weather_; }
    float longitude() const { return longitude_; }
    float latitude() const { return latitude_; }
    float northAngle() const { return northAngle_; }
    bool visible() const { return visible_; }
    SunPositionApproximation sunPositionApproximation() const { return sunPositionApproximation_; }
    bool fixedDewPoint() const { return fixedDewPoint_; }
    // The coefficients' indirect paths: their seed (0: the paths' own; runs of other seeds differ
    // as the paths' noise does), and settings in place of the render quality's (a converged run).
    void setIndirectPaths(std::uint64_t seed, std::optional<render::IndirectDcmSettings> settings = {}) {
        indirectSeed_ = seed;
        indirectSettings_ = std::move(settings);
    }

    // The four coefficient lists of one simulation.
    struct Coefficients {
        render::DirectionCoefficientMatrix directSun;
        render::DirectionCoefficientMatrix indirectSun;
        render::DcmRecordMatrix directSky;
        render::DcmRecordMatrix indirectSky;
        render::DcmMomentMatrix directSkyMoments;
        render::DcmMomentMatrix indirectSkyMoments;
    };

protected:
    // The engine's parts, replaceable so the combination can be exercised without them. The
    // coefficients' indirect sun is one per sun direction, as the direct sun's (the hours' sun is
    // placed on the same directions for both); usedSunDirections_ tells which of them some hour
    // takes when computeCoefficients runs. createSkyMatrix runs on a thread of its own. Once it looks at
    // skyMatrixStopped, the matrix counts as under way and the coefficients are computed alongside it (a
    // failed matrix then stops them and ends the run with its message); a matrix that ends without looking is
    // awaited before the coefficients start.
    virtual sky_matrix::Result createSkyMatrix(const weather_data& weather, float rotationDegrees);
    // True once the job is stopped; for createSkyMatrix, from its thread.
    bool skyMatrixStopped();
    virtual bool computeCoefficients(scene* document, const std::vector<vornVector>& positions,
                                     const std::vector<std::size_t>& normalIndex,
                                     const std::vector<vornVector>& normals,
                                     const std::vector<vornVector>& sunDirections,
                                     const std::vector<vornVector>& patchCentres, Coefficients& out,
                                     const ProgressFunction& progress, std::int32_t& sessionValue);

    std::vector<bool> usedSunDirections_;

private:
    // The other side of a run while its matrix is made (set for the run's life).
    SkySide* skySide_ = nullptr;
    weather_data weather_;
    float longitude_;
    float latitude_;
    float northAngle_;
    bool visible_;
    SunPositionApproximation sunPositionApproximation_;
    bool fixedDewPoint_;
    std::uint64_t indirectSeed_ = 0;
    std::optional<render::IndirectDcmSettings> indirectSettings_;
};

}  // namespace sensor_point_evaluation
