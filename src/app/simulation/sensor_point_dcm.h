#pragma once
// Daylight coefficients of evaluation points, computed on the renderer core in one session of
// their own: direct sun (one coefficient per sun direction), direct sky (one per sky patch),
// indirect (the ground patch, and each sky patch as light from all over it) and the indirect-sun
// matrix. The visibility steps trace rays; the indirect steps trace backward paths from the
// points that every source shares (indirect_dcm.h).
//
// Units: direct sun, illuminance per unit direct normal illuminance; direct sky, illuminance per
// unit patch emission (radiance times solid angle); indirect, irradiance per unit source colour.

#include <QObject>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "dcm_simulations.h"
#include "geometry_providers.h"
#include "render_session.h"
#include "sky_sun.h"
#include "vorn/vector.h"

struct vornOptions;

namespace render {

class ExportModel;
struct IndirectDcmSettings;
struct IndirectDcmStatistics;

using OptionsCallback = std::function<void(vornOptions*)>;

// The sun's emittance per channel while it stands for a sky patch or a sun direction.
constexpr float dcm_sun_emittance = 100000.0f;

// All four matrices (passed empty; filled in place). patch_centres must be the 145 centre
// directions of the daylight-coefficient sky division: the indirect records 1 to 145 are their
// patches'. The indirect-sun matrix holds one coefficient per direction of indirect_sun_directions
// when given (the sun's own directions), else one per patch (compute_indirect_all_dcm). With
// indirect_moments and direct_moments, also the records' first moments in altitude.
// Progress: direct sun [0, 0.02], direct sky [0.02, 0.04], ground [0.04, 0.07], indirect sun
// [0.07, 1]. On false the matrices hold what the finished steps wrote. The points from
// zone_samples_from on are samples of zones: read together as a zone's grid and statistics (a
// higher quality gives a zone more of them), their indirect part aims at the lowest quality's error;
// the points before them at the annual metrics' (annual_indirect_dcm_settings). The indirect paths take
// indirect_settings when given instead of the quality's (a converged run), and seed when not 0 (runs of other
// seeds differ as the paths' noise does).
bool compute_sensor_point_dcm(
    ExportModel& model, const std::vector<vornVector>& positions,
    const std::vector<std::size_t>& normal_indices, const std::vector<vornVector>& normals,
    const std::vector<vornVector>& sun_directions, const std::vector<vornVector>& patch_centres,
    DirectionCoefficientMatrix& direct_sun, DirectionCoefficientMatrix& indirect_sun,
    DcmRecordMatrix& direct_sky, DcmRecordMatrix& indirect, QObject* context,
    const ProgressFunction& progress, const OptionsCallback& options,
    std::size_t zone_samples_from = static_cast<std::size_t>(-1),
    const std::vector<vornVector>* indirect_sun_directions = nullptr,
    DcmMomentMatrix* indirect_moments = nullptr, DcmMomentMatrix* direct_moments = nullptr,
    const IndirectDcmSettings* indirect_settings = nullptr, std::uint64_t seed = 0);

// Only the indirect-sun matrix, for any list of sun directions.
bool compute_sensor_point_indirect_sun_dcm(ExportModel& model, const std::vector<vornVector>& positions,
                                           const std::vector<std::size_t>& normal_indices,
                                           const std::vector<vornVector>& normals,
                                           const std::vector<vornVector>& sun_directions,
                                           DirectionCoefficientMatrix& indirect_sun, QObject* context,
                                           const ProgressFunction& progress, const OptionsCallback& options);

// The evaluation points of one computation.
struct EvaluationPointLists {
    const std::vector<vornVector>& positions;
    const std::vector<std::size_t>& normal_indices;
    const std::vector<vornVector>& normals;
};

// The daylight coefficients of the samples of zones, the points from zone_samples_from on (any
// points before them are sensor points): the zone coefficients' own entry into
// compute_sensor_point_dcm, with one indirect-sun coefficient per patch, no moments and the
// quality's indirect settings.
bool compute_zone_dcm(ExportModel& model, const EvaluationPointLists& points, std::size_t zone_samples_from,
                      const std::vector<vornVector>& sun_directions,
                      const std::vector<vornVector>& patch_centres, DirectionCoefficientMatrix& direct_sun,
                      DirectionCoefficientMatrix& indirect_sun, DcmRecordMatrix& direct_sky,
                      DcmRecordMatrix& indirect, QObject* context, const ProgressFunction& progress,
                      const OptionsCallback& options);

using SensorGeometry = std::shared_ptr<const std::vector<SensorPointGeometry>>;

// The session of one computation: the uniform sky of the scheme showing all patches, the manual
// sun straight up with the emittance above, the model and an indirect-only square per point.
// Closed when destroyed. Not usable when the point lists disagree or the session lacks its
// scene, sky or sun.
class DcmSession {
public:
    DcmSession(ExportModel& model, int scheme, const EvaluationPointLists& points);
    ~DcmSession();
    DcmSession(const DcmSession&) = delete;
    DcmSession& operator=(const DcmSession&) = delete;

    bool usable() const;
    RenderSession& session() { return session_; }
    const SensorGeometry& geometry() const { return geometry_; }
    // The render quality as a fraction.
    double quality() const { return quality_; }

private:
    std::unique_ptr<SkyShaderCreator> sky_;
    std::unique_ptr<SunProviderCreator> sun_;
    SensorGeometry geometry_;
    std::vector<std::unique_ptr<GeometryProvider>> providers_;
    RenderSession session_;
    double quality_ = 0.0;
    std::future<void> directions_;  // waited for when the session goes
};

// The steps, on an open session whose sky is a DiscretizedUniformSkyShader.
bool compute_direct_sun_dcm(RenderSession& session, const EvaluationPointLists& points,
                            const std::vector<vornVector>& sun_directions,
                            DirectionCoefficientMatrix& direct_sun, QObject* context,
                            const ProgressFunction& progress);
// The direct sky aims its rays at what each point sees (DirectSkyDcmSimulation); every_ray
// traces every sample instead. rays (may be null) gets the number of rays traced.
bool compute_direct_sky_dcm(RenderSession& session, const PatchEmissionTable& table,
                            const EvaluationPointLists& points, DcmRecordMatrix& direct_sky, QObject* context,
                            const ProgressFunction& progress, bool every_ray = false,
                            std::size_t* rays = nullptr, DcmMomentMatrix* moments = nullptr);
// Both direct parts as one job (the direct sun's items, then the direct sky's, without a wait
// between them): what the two calls above give.
bool compute_direct_dcm(RenderSession& session, const PatchEmissionTable& table,
                        const EvaluationPointLists& points, const std::vector<vornVector>& sun_directions,
                        DirectionCoefficientMatrix& direct_sun, DcmRecordMatrix& direct_sky, QObject* context,
                        const ProgressFunction& progress, DcmMomentMatrix* direct_moments = nullptr);
bool compute_indirect_ground_dcm(RenderSession& session, const PatchEmissionTable& table, double quality,
                                 const EvaluationPointLists& points, const SensorGeometry& geometry,
                                 DcmRecordMatrix& indirect, QObject* context,
                                 const ProgressFunction& progress);
bool compute_indirect_sun_dcm(RenderSession& session, const EvaluationPointLists& points,
                              const SensorGeometry& geometry, const std::vector<vornVector>& sun_directions,
                              double quality, DirectionCoefficientMatrix& indirect_sun, QObject* context,
                              const ProgressFunction& progress);
// Steps 3 and 4 together, as the whole computation runs them, from one run of paths shared by
// all sources: the ground patch (index 0 of the indirect records) and each sky patch as a source
// of uniform radiance over its solid angle (indices 1 to 145; per unit normal irradiance, the mean
// of an indirect-only sun's over the patch). The indirect-sun matrix holds one coefficient per
// direction of sun_directions when given, else the patches' (one per patch, in the order of
// patch_centres: the sun anywhere in the patch). patch_centres must be the 145 patches' centres.
// With moments, also the indirect records' first moments in altitude (dcm_simulations.h). With settings, the
// paths take those instead of the quality's (a test's precision); settings with sky weights judge
// the points under that sky, with the direct sky of direct_sky known.
bool compute_indirect_all_dcm(
    RenderSession& session, const EvaluationPointLists& points, const std::vector<vornVector>& patch_centres,
    double quality, DcmRecordMatrix& indirect, DirectionCoefficientMatrix& indirect_sun, QObject* context,
    const ProgressFunction& progress, IndirectDcmStatistics* statistics = nullptr,
    std::size_t zone_samples_from = static_cast<std::size_t>(-1),
    const std::vector<vornVector>* sun_directions = nullptr, DcmMomentMatrix* moments = nullptr,
    const IndirectDcmSettings* settings = nullptr, const DcmRecordMatrix* direct_sky = nullptr);

// The render quality (0 to 10) as a fraction, clamped to [0, 1].
double dcm_quality(float render_quality);

}  // namespace render
