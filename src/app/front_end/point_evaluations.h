#pragma once
// Evaluations that each run one simulation of the engine: illuminance or daylight factor under
// the project's sky, all daylight coefficients, or only the indirect-sun coefficients.

#include <QObject>

#include "evaluation.h"
#include "sun_position_approximation.h"

namespace sensor_point_evaluation {

class DefaultEvaluation : public Evaluation<float> {
public:
    DefaultEvaluation() = default;
    EvaluationResult<float> evaluate(scene* document, const std::vector<vornVector>& positions,
                                     const std::vector<std::size_t>& normalIndex,
                                     const std::vector<vornVector>& normals, const StatusFunction& status,
                                     const EvaluationProgress& progress) override;
    QString failureMessage() const override;
};

// The daylight coefficients of the zone samples (and of any sensor points before them), at the
// sun directions the approximation gives. Every value of one result shares the direction sets.
class DCMCalculation : public Evaluation<DCMData> {
public:
    explicit DCMCalculation(SunPositionApproximation sunPositionApproximation)
        : sunPositionApproximation_(sunPositionApproximation) {}
    EvaluationResult<DCMData> evaluate(scene* document, const std::vector<vornVector>& positions,
                                       const std::vector<std::size_t>& normalIndex,
                                       const std::vector<vornVector>& normals, const StatusFunction& status,
                                       const EvaluationProgress& progress) override;
    QString failureMessage() const override;
    SunPositionApproximation sunPositionApproximation() const { return sunPositionApproximation_; }

private:
    SunPositionApproximation sunPositionApproximation_;
};

class IndirectSunDCMCalculation : public Evaluation<SunDCMData> {
    Q_OBJECT
public:
    IndirectSunDCMCalculation() = default;
    EvaluationResult<SunDCMData> evaluate(scene* document, const std::vector<vornVector>& positions,
                                          const std::vector<std::size_t>& normalIndex,
                                          const std::vector<vornVector>& normals,
                                          const StatusFunction& status,
                                          const EvaluationProgress& progress) override;
    QString failureMessage() const override;
};

}  // namespace sensor_point_evaluation
