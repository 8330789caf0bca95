/*
 * Runs each kind of sensor-point evaluation as one engine simulation and packs the output into an
 * EvaluationResult. Every evaluate follows the same path: check that the points can be placed,
 * export the project through ProjectExport, hand the model to a render compute function, then
 * either fill the result's values or return a failed result with a text. The reason in that text
 * is worked out only after a failure, by renderFailureReason, and is left out when the job was
 * stopped. The session value reaches the result through a callback that the engine run is given.
 */
#include "point_evaluations.h"

#include <QCoreApplication>
#include <cmath>
#include <string>

#include "direction_sets.h"
#include "export_model.h"
#include "geometry_source_factory.h"
#include "job_stop.h"
#include "project_geometry_source.h"
#include "render_session.h"
#include "scene.h"
#include "sensor_point_dcm.h"
#include "sky_illuminance.h"
#include "vorn/scene.h"

namespace sensor_point_evaluation {

// Null options give 0, so the caller need not test the pointer.
std::int32_t sessionValueOf(const vornOptions* options) {
    return options ? options->session_value : 0;
}

namespace {

// The first point that cannot be placed, or the number of points when every one can.
std::size_t firstUnplaceablePoint(const std::vector<vornVector>& positions,
                                  const std::vector<std::size_t>& normalIndex,
                                  const std::vector<vornVector>& normals) {
    // Rejects NaN as well as both infinities in any coordinate.
    const auto finite = [](const vornVector& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // The size test comes first because it guards the read of normalIndex[i]. An index equal
        // to normals.size() is already out of range.
        if (i >= normalIndex.size() || !finite(positions[i]) || normalIndex[i] >= normals.size()) return i;
        const vornVector& n = normals[normalIndex[i]];
        const double length2 = n.x * n.x + n.y * n.y + n.z * n.z;
        // Finite components can still give an unusable length: huge ones overflow to infinity when
        // squared, tiny ones underflow to 0. Writing the test as !(length2 > 0.0) also catches
        // NaN, for which every comparison is false.
        if (!finite(n) || !(length2 > 0.0) || !std::isfinite(length2)) return i;
    }
    return positions.size();
}

// Looks the text up in the translation context QObject, so the translations of these strings must
// stand under that name. IndirectSunDCMCalculation has Q_OBJECT and uses its own tr context
// instead.
QString qobjectText(const char* text) {
    return QCoreApplication::translate("QObject", text);
}

}  // namespace

bool pointsArePlaceable(const std::vector<vornVector>& positions, const std::vector<std::size_t>& normalIndex,
                        const std::vector<vornVector>& normals) {
    // The lengths are compared here because firstUnplaceablePoint notices only an index list that
    // is too short, not one that is too long. Two empty lists pass.
    return normalIndex.size() == positions.size() &&
           firstUnplaceablePoint(positions, normalIndex, normals) == positions.size();
}

// Finds the reason after a run has failed, by testing the possible causes from the cheapest to the
// dearest. The result is a clause without capital or full stop, since callers set it into a
// sentence of their own. The null test must stay first because the document is read further down.
QString renderFailureReason(const scene* document, const std::vector<vornVector>& positions,
                            const std::vector<std::size_t>& normalIndex,
                            const std::vector<vornVector>& normals) {
    if (!document) return qobjectText("no project is open");
    if (normalIndex.size() != positions.size())
        return qobjectText("the lists of the points and of their directions differ in length");
    const std::size_t bad = firstUnplaceablePoint(positions, normalIndex, normals);
    // Users count points from 1, so index 0 is reported as point 1.
    if (bad < positions.size())
        return qobjectText("point %1 has no finite position or no direction").arg(bad + 1);
    // The session's failure was logged, not handed on: a renderer that does not start says why when
    // started again (its plug-ins are looked for in the same folder).
    vornRender* render = nullptr;
    vornCore* core = nullptr;
    std::string why;
    // This start serves only to fill why; nothing is rendered with it. It uses the project's own
    // rendering method, so that it meets the same conditions as the project's setting asks for.
    const bool started = render::start_renderer(render, core, "test.mzl", false,
                                                document->render.new_rendering_method != 0, false, &why);
    // Called after a failed start too, with whatever the start left in the two pointers, which
    // begin as null.
    render::release_renderer(render, core);
    if (!started)
        return why.empty()
                   ? qobjectText("the renderer could not be started")
                   : qobjectText("the renderer could not be started: %1").arg(QString::fromStdString(why));
    // Reached only when the document, the points and the renderer's start all passed, which leaves
    // the scene as the remaining cause.
    return qobjectText("the renderer failed on the project's scene");
}

// Adds the closing full stop itself, so the reason must come without one.
QString coefficientMatricesFailure(const QString& reason) {
    return qobjectText("Could not create daylight coefficient matrices: %1.").arg(reason);
}

namespace {

// The engine's view of the project, made the way render tasks make it.
struct ProjectExport {
    // Declared before model because members are destroyed in reverse order: the model built from
    // *geometry goes first, then the geometry.
    std::unique_ptr<render::ModelGeometrySource> geometry;
    std::unique_ptr<render::ExportModel> model;

    // Without a document or a geometry source the model stays null. Callers test project.model
    // before the run and treat null as a failed run.
    explicit ProjectExport(scene* document) {
        if (!document) return;
        geometry = render::make_geometry_source(*document);
        if (geometry) model = std::make_unique<render::ExportModel>(*document, *geometry);
    }
};

// The set is shared and constant, so all values of one result can point to a single list of
// directions instead of each holding a copy.
std::shared_ptr<const SphericalPointSet> pointSet(std::vector<vornVector> directions) {
    auto set = std::make_shared<SphericalPointSet>();
    set->points = std::move(directions);
    return set;
}

template <typename T>
std::function<void(vornOptions*)> storeSessionValue(EvaluationResult<T>& result) {
    // Captures the result by reference: the function may be called only while the evaluate that
    // owns the result is still running.
    return [&result](vornOptions* options) { result.sessionValue = sessionValueOf(options); };
}

}  // namespace

// The text without a reason, which evaluate also uses when the job was stopped.
QString DefaultEvaluation::failureMessage() const {
    return qobjectText("Evaluation of sensor points failed!");
}

QString DCMCalculation::failureMessage() const {
    return qobjectText("Could not create daylight coefficient matrices.");
}

QString IndirectSunDCMCalculation::failureMessage() const {
    return tr("Could not compute indirect sun coefficients.");
}

EvaluationResult<float> DefaultEvaluation::evaluate(scene* document, const std::vector<vornVector>& positions,
                                                    const std::vector<std::size_t>& normalIndex,
                                                    const std::vector<vornVector>& normals,
                                                    const StatusFunction&,
                                                    const EvaluationProgress& progress) {
    EvaluationResult<float> result;
    // Why, after the evaluation's own text; a stopped job keeps the plain text.
    const auto failed = [&] {
        // Tested before the reason is sought, because renderFailureReason may start a renderer,
        // which would be wasted work for a stopped job.
        if (render::stop_requested_here()) return EvaluationResult<float>::failed(failureMessage());
        return EvaluationResult<float>::failed(
            qobjectText("Evaluation of sensor points failed: %1.")
                .arg(renderFailureReason(document, positions, normalIndex, normals)));
    };
    // Comes before the export, so that bad points cost no export and no simulation.
    if (!pointsArePlaceable(positions, normalIndex, normals)) return failed();
    ProjectExport project(document);
    render::SensorPointRun run;
    // Positions before this index are sensor points and those from it on are zone samples: with 10
    // sensor points the zone samples begin at index 10.
    run.zone_samples_from = sensorPointCount();
    // The run is skipped when the export gave no model. Otherwise the engine writes straight into
    // the result's values, so on failure the whole result is dropped and a failed one is returned.
    const bool ok = project.model && render::compute_sensor_point_illuminance(
                                         *project.model, positions, normalIndex, normals, *result.values,
                                         result.diffuseHorizontal, result.externalIlluminance, this, progress,
                                         storeSessionValue(result), run);
    if (ok) return result;
    return failed();
}

EvaluationResult<DCMData> DCMCalculation::evaluate(scene* document, const std::vector<vornVector>& positions,
                                                   const std::vector<std::size_t>& normalIndex,
                                                   const std::vector<vornVector>& normals,
                                                   const StatusFunction& status,
                                                   const EvaluationProgress& progress) {
    EvaluationResult<DCMData> result;
    status(qobjectText("Computing daylight coefficients."));
    if (!pointsArePlaceable(positions, normalIndex, normals))
        return EvaluationResult<DCMData>::failed(
            coefficientMatricesFailure(renderFailureReason(document, positions, normalIndex, normals)));
    // Only the direct-sun directions depend on the chosen approximation.
    const auto sunSet = pointSet(sunPositionApproximation_ == SunPositionApproximation::patchCentres
                                     ? sky_division::patch_centres(3)
                                     : hemisphere_ring_directions(28));
    // The indirect-sun coefficients belong to these patch centres whichever sun directions were
    // chosen. The sets stored with the values below must be the ones passed to the engine, as a
    // coefficient means nothing without its direction.
    const auto patchSet = pointSet(sky_division::patch_centres(3));

    render::DirectionCoefficientMatrix directSun, indirectSun;
    render::DcmRecordMatrix directSky, indirectSky;
    ProjectExport project(document);
    const bool ok =
        project.model &&
        render::compute_zone_dcm(*project.model, {positions, normalIndex, normals}, sensorPointCount(),
                                 sunSet->points, patchSet->points, directSun, indirectSun, directSky,
                                 indirectSky, this, progress, storeSessionValue(result));
    if (!ok)
        return EvaluationResult<DCMData>::failed(
            render::stop_requested_here()
                ? failureMessage()
                : coefficientMatricesFailure(renderFailureReason(document, positions, normalIndex, normals)));

    auto& values = *result.values;
    values.reserve(directSun.size());
    // The outer index of all four matrices is the point. The direct-sun matrix sets how many
    // values there are; a point that another matrix lacks keeps the default or an empty list for
    // that part.
    for (std::size_t k = 0; k < directSun.size(); ++k) {
        DCMData data;
        // std::copy checks no length, so the target array must be at least as long as the engine's
        // record.
        if (k < directSky.size()) std::copy(directSky[k].begin(), directSky[k].end(), data.directSky.begin());
        if (k < indirectSky.size())
            std::copy(indirectSky[k].begin(), indirectSky[k].end(), data.indirectSky.begin());
        // Moves only the inner list, so directSun.size() in the loop condition does not change.
        data.directSun = {sunSet, std::move(directSun[k])};
        data.indirectSun = {patchSet,
                            k < indirectSun.size() ? std::move(indirectSun[k]) : std::vector<float>{}};
        values.push_back(std::move(data));
    }
    return result;
}

EvaluationResult<SunDCMData> IndirectSunDCMCalculation::evaluate(scene* document,
                                                                 const std::vector<vornVector>& positions,
                                                                 const std::vector<std::size_t>& normalIndex,
                                                                 const std::vector<vornVector>& normals,
                                                                 const StatusFunction& status,
                                                                 const EvaluationProgress& progress) {
    EvaluationResult<SunDCMData> result;
    status(tr("Computing indirect sun daylight coefficients."));
    const auto failed = [&] {
        if (render::stop_requested_here()) return EvaluationResult<SunDCMData>::failed(failureMessage());
        return EvaluationResult<SunDCMData>::failed(
            tr("Could not compute indirect sun coefficients: %1.")
                .arg(renderFailureReason(document, positions, normalIndex, normals)));
    };
    // Here too the points are checked before the patch centres and the export are made.
    if (!pointsArePlaceable(positions, normalIndex, normals)) return failed();
    const auto patchSet = pointSet(sky_division::patch_centres(3));
    render::DirectionCoefficientMatrix coefficients;
    ProjectExport project(document);
    const bool ok = project.model && render::compute_sensor_point_indirect_sun_dcm(
                                         *project.model, positions, normalIndex, normals, patchSet->points,
                                         coefficients, this, progress, storeSessionValue(result));
    if (!ok) return failed();
    auto& values = *result.values;
    values.reserve(coefficients.size());
    // Moves each point's list out of the matrix, in the engine's order, and lets all values share
    // the one patch set.
    for (auto& list : coefficients) values.push_back(SunDCMData{patchSet, std::move(list)});
    return result;
}

}  // namespace sensor_point_evaluation
