#pragma once
// The evaluation family: one result per evaluation point (an illuminance or daylight factor, the
// daylight coefficients, or hourly annual illuminance), computed by driving the simulation
// engine. Evaluations report status texts and progress through callbacks and return their error
// text instead of throwing. The namespace serves the samples of zones as well as the sensor
// points it is named for; the zone coefficients' own entries are zone_modes::computeZoneDcm,
// DCMCalculation and render::compute_zone_dcm.

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dcm_data.h"
#include "evaluation_points.h"
#include "vorn/vector.h"

class scene;
struct vornOptions;

namespace sensor_point_evaluation {

// Hourly illuminance of one point (lux), one value per weather record; the field order is the
// component order of every report and export.
struct AnnualIlluminance {
    std::vector<float> directSun;
    std::vector<float> indirectSun;
    std::vector<float> directSky;
    std::vector<float> indirectSky;
    std::vector<float> total;  // the sum of the four, hour by hour
};

template <typename T>
struct EvaluationResult {
    std::shared_ptr<std::vector<T>> values = std::make_shared<std::vector<T>>();  // never null
    float externalIlluminance = 0.0f;
    float diffuseHorizontal[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t sessionValue = 0;
    QString errorMessage;  // empty on success

    // A failed result: no values, zero numbers, the text.
    static EvaluationResult failed(const QString& message) {
        EvaluationResult r;
        r.errorMessage = message;
        return r;
    }
};

using StatusFunction = std::function<void(const QString&)>;
using EvaluationProgress = std::function<void(double)>;

// The renderer's session value: the core's options record carries it in session_value, which the
// engine hands to the options callback right after it has set up its renderer instance.
std::int32_t sessionValueOf(const vornOptions* options);

// Every point can be placed in the renderer: a finite position, and a normal index that names a
// normal of finite, non-zero length. The evaluations refuse any other point list.
bool pointsArePlaceable(const std::vector<vornVector>& positions, const std::vector<std::size_t>& normalIndex,
                        const std::vector<vornVector>& normals);

// Why the renderer could not compute values for these points, for the failure text: no project,
// the first point it cannot place, or why it does not start (a plug-in it cannot load, say); else
// that it failed on the project's scene.
QString renderFailureReason(const scene* document, const std::vector<vornVector>& positions,
                            const std::vector<std::size_t>& normalIndex,
                            const std::vector<vornVector>& normals);

// "Could not create daylight coefficient matrices: <reason>."
QString coefficientMatricesFailure(const QString& reason);

template <typename T>
class Evaluation : public QObject {
public:
    Evaluation() : QObject(nullptr) {}
    // Runs on the calling thread until every simulation has finished or one has failed.
    virtual EvaluationResult<T> evaluate(scene* document, const std::vector<vornVector>& positions,
                                         const std::vector<std::size_t>& normalIndex,
                                         const std::vector<vornVector>& normals, const StatusFunction& status,
                                         const EvaluationProgress& progress) = 0;
    // The evaluation's own failure text, also reported when its task fails for any other reason.
    virtual QString failureMessage() const = 0;

    // The points before this index are sensor points, the rest samples of zones or of the work
    // plane, which an evaluation may compute to another precision. All are sensor points unless
    // set.
    void setSensorPointCount(std::size_t count) { sensorPointCount_ = count; }
    std::size_t sensorPointCount() const { return sensorPointCount_; }

private:
    std::size_t sensorPointCount_ = static_cast<std::size_t>(-1);
};

}  // namespace sensor_point_evaluation
