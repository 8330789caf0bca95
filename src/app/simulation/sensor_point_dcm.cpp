#include "sensor_point_dcm.h"

#include <QDebug>
#include <algorithm>
#include <future>
#include <system_error>

#include "dcm_simulations.h"
#include "export_model.h"
#include "indirect_dcm.h"
#include "irradiance_simulation.h"
#include "progress.h"
#include "render_session.h"
#include "render_settings.h"
#include "sensor_point_simulation.h"
#include "sky_sun.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "weather/sky_division.h"

namespace render {
namespace {

constexpr int dc_scheme = sky_division::patches_145_dc;
// Raised in the scene's flag word while visibility rays are traced for the coefficients.
constexpr uint32_t visibility_steps_flag = 2;

// Raises the visibility flag for the life of the object and restores the previous word.
class VisibilityFlag {
public:
    explicit VisibilityFlag(vornScene* scene) : scene_(scene), previous_(scene->options.flags) {
        scene_->options.flags |= visibility_steps_flag;
    }
    ~VisibilityFlag() { scene_->options.flags = previous_; }
    VisibilityFlag(const VisibilityFlag&) = delete;
    VisibilityFlag& operator=(const VisibilityFlag&) = delete;

private:
    vornScene* scene_;
    uint32_t previous_;
};

DiscretizedUniformSkyShader* uniform_sky(RenderSession& session) {
    return dynamic_cast<DiscretizedUniformSkyShader*>(session.sky);
}

// The sun shows nothing while the sky patches are measured.
bool darken_sun(RenderSession& session) {
    if (!session.sun) return true;
    if (!set_sun_emittance(session.sun, 0.0f)) {
        vorn_critical("Could not set sun emittance to 0.0");
        return false;
    }
    reinitialize_shader(session, session.sun);
    return true;
}

const std::vector<vornVector>& no_directions() {
    static const std::vector<vornVector> none;
    return none;
}

}  // namespace

double dcm_quality(float render_quality) {
    return std::clamp(static_cast<double>(render_quality) / 10.0, 0.0, 1.0);
}

DcmSession::DcmSession(ExportModel& model, int scheme, const EvaluationPointLists& points) {
    // The direct sky's sample directions are made while the session opens (once a process).
    try {
        directions_ = std::async(std::launch::async,
                                 [] { sensor_point_simulation::DirectSkyDcmSimulation<3>::directions(); });
    } catch (const std::system_error&) {
        // No thread to spare: the direct sky makes them when it starts.
    }
    render_settings settings = model.settings();
    settings.result_type = 2;
    quality_ = dcm_quality(settings.quality);
    // No image is made: the renderer's per-pixel buffers need not take the project's image size.
    settings.width = std::min(settings.width, 64);
    settings.height = std::min(settings.height, 64);

    sky_ = std::make_unique<DiscretizedUniformSkyShaderCreator>(scheme, -1);
    sun_ = std::make_unique<ManualSunProviderCreator>(vornVector(0.0, 0.0, 1.0), dcm_sun_emittance);
    geometry_ = std::make_shared<const std::vector<SensorPointGeometry>>(
        make_sensor_point_geometry(points.positions, points.normal_indices, points.normals, true, 0.04f));
    // The squares are made only from consistent lists (else with an error); the steps index the
    // same lists, so inconsistent ones get no session.
    if (geometry_->size() != points.positions.size()) return;

    providers_.push_back(std::make_unique<SceneGeometryProvider>());
    providers_.push_back(std::make_unique<SensorPointGeometryProvider>(geometry_));
    std::vector<GeometryProvider*> providers;
    for (const auto& p : providers_) providers.push_back(p.get());
    // The steps trace visibility and paths of their own and read no photon map.
    session_ = open_render_session(model, settings, *sky_, *sun_, providers, false);
}

DcmSession::~DcmSession() {
    if (session_.render) close_render_session(session_);
}

bool DcmSession::usable() const {
    return session_.scene && session_.sky && session_.sun;
}

bool compute_direct_sun_dcm(RenderSession& session, const EvaluationPointLists& points,
                            const std::vector<vornVector>& sun_directions,
                            DirectionCoefficientMatrix& direct_sun, QObject* context,
                            const ProgressFunction& progress) {
    if (!session.scene) return false;
    reset_illumination(session);
    auto simulation =
        std::make_unique<sensor_point_simulation::DirectSunDcmSimulation>(direct_sun, sun_directions);
    VisibilityFlag flag(session.scene);
    return run_simulation_thread(session, points.positions, points.normal_indices, points.normals,
                                 std::move(simulation), context, progress);
}

namespace {

// The whole sky shown, the sun dark: what the direct sky's rays see.
bool show_whole_sky(RenderSession& session) {
    DiscretizedUniformSkyShader* sky = uniform_sky(session);
    if (!session.scene || !sky) return false;
    if (!darken_sun(session)) return false;
    if (!sky->setPatchIndex(-1)) {
        vorn_critical("Could not update sky patch id");
        return false;
    }
    reinitialize_shader(session, sky->shader());
    reset_illumination(session);
    return true;
}

}  // namespace

bool compute_direct_sky_dcm(RenderSession& session, const PatchEmissionTable& table,
                            const EvaluationPointLists& points, DcmRecordMatrix& direct_sky, QObject* context,
                            const ProgressFunction& progress, bool every_ray, std::size_t* rays,
                            DcmMomentMatrix* moments) {
    if (!show_whole_sky(session)) return false;
    auto simulation = std::make_unique<sensor_point_simulation::DirectSkyDcmSimulation<3>>(
        direct_sky, table, every_ray, rays, moments);
    VisibilityFlag flag(session.scene);
    return run_simulation_thread(session, points.positions, points.normal_indices, points.normals,
                                 std::move(simulation), context, progress);
}

bool compute_direct_dcm(RenderSession& session, const PatchEmissionTable& table,
                        const EvaluationPointLists& points, const std::vector<vornVector>& sun_directions,
                        DirectionCoefficientMatrix& direct_sun, DcmRecordMatrix& direct_sky, QObject* context,
                        const ProgressFunction& progress, DcmMomentMatrix* direct_moments) {
    // The sun's visibility rays see no shader's light: the sky's set-up serves both.
    if (!show_whole_sky(session)) return false;
    auto both = std::make_unique<sensor_point_simulation::SimulationChain>(
        std::make_unique<sensor_point_simulation::DirectSunDcmSimulation>(direct_sun, sun_directions),
        std::make_unique<sensor_point_simulation::DirectSkyDcmSimulation<3>>(direct_sky, table, false,
                                                                             nullptr, direct_moments));
    VisibilityFlag flag(session.scene);
    return run_simulation_thread(session, points.positions, points.normal_indices, points.normals,
                                 std::move(both), context, progress);
}

bool compute_indirect_ground_dcm(RenderSession& session, const PatchEmissionTable&, double quality,
                                 const EvaluationPointLists& points, const SensorGeometry&,
                                 DcmRecordMatrix& indirect, QObject* context,
                                 const ProgressFunction& progress) {
    DiscretizedUniformSkyShader* sky = uniform_sky(session);
    if (!session.scene || !sky) return false;
    if (!darken_sun(session)) return false;

    const std::size_t n = points.positions.size();
    indirect.resize(n, DcmRecord{});

    if (!sky->setOnlyIndirect(true)) {
        vorn_critical("Could not set sky to only indirect");
        return false;
    }
    // The ground patch alone.
    if (!sky->setPatchIndex(0)) {
        vorn_critical("Could not update sky patch id");
        return false;
    }
    reinitialize_shader(session, sky->shader());
    reset_illumination(session);
    const SunDirections none(no_directions());
    std::vector<std::vector<float>> coefficients;
    if (!compute_indirect_dcm(session, points.positions, points.normal_indices, points.normals, none, true,
                              indirect_dcm_settings(quality), coefficients, context, progress))
        return false;
    for (std::size_t i = 0; i < n; ++i) indirect[i][0] = coefficients[i][0];
    return true;
}

// The points' squares stay in the scene, where the paths pass through them; the estimate itself
// starts at the points.
bool compute_indirect_sun_dcm(RenderSession& session, const EvaluationPointLists& points,
                              const SensorGeometry&, const std::vector<vornVector>& sun_directions,
                              double quality, DirectionCoefficientMatrix& indirect_sun, QObject* context,
                              const ProgressFunction& progress) {
    DiscretizedUniformSkyShader* sky = uniform_sky(session);
    if (!session.scene || !session.sun || !sky) return false;
    if (!set_sun_emittance(session.sun, dcm_sun_emittance)) return false;

    // The ground patch stays dark, so the sky adds nothing while the sun moves.
    if (!sky->setPatchIndex(0)) return false;
    if (!sky->setUseCustomGroundPatchIllum(true) || !sky->setCustomGroundPatchIllum(0.0f) ||
        !sky->setCustomGroundPatchIllumSourceEmittance(0.0f)) {
        vorn_critical("Could not set ground patch illum");
        return false;
    }
    reinitialize_shader(session, sky->shader());

    // All directions in one run of backward paths from the points.
    const SunDirections suns(sun_directions);
    const bool result =
        compute_indirect_dcm(session, points.positions, points.normal_indices, points.normals, suns, false,
                             indirect_dcm_settings(quality), indirect_sun, context, progress);

    if (!sky->resetGroundPatch()) {
        vorn_critical("Could not reset ground patch illum");
        return false;
    }
    reinitialize_shader(session, sky->shader());
    reset_illumination(session);
    return result;
}

bool compute_indirect_all_dcm(RenderSession& session, const EvaluationPointLists& points,
                              const std::vector<vornVector>& patch_centres, double quality,
                              DcmRecordMatrix& indirect, DirectionCoefficientMatrix& indirect_sun,
                              QObject* context, const ProgressFunction& progress,
                              IndirectDcmStatistics* statistics, std::size_t zone_samples_from,
                              const std::vector<vornVector>* sun_directions, DcmMomentMatrix* moments,
                              const IndirectDcmSettings* given, const DcmRecordMatrix* direct_sky) {
    if (!session.scene) return false;
    const std::size_t n = points.positions.size();
    const std::vector<SunDirections::Patch> patches = SunDirections::sky_patches(dc_scheme);
    if (patch_centres.size() != patches.size()) return false;
    const std::size_t m = patches.size();
    const std::vector<vornVector> none;
    const std::vector<vornVector>& directions = sun_directions ? *sun_directions : none;
    const std::size_t d = directions.size();
    indirect.resize(n, DcmRecord{});
    // A sky patch's light reaches the rooms from all over it, not from its centre alone: a sun
    // at the centre of the patches read the indirect light of a side-lit room's sky up to 1 % off.
    const std::size_t q = moments ? static_cast<std::size_t>(dcm_moment_patches) : 0;
    const SunDirections sources(directions, patches, q);
    std::vector<std::vector<float>> coefficients;
    IndirectDcmSettings settings = indirect_dcm_settings(quality);
    settings.relaxed_from = zone_samples_from;
    settings.relaxed_error_target = indirect_dcm_settings(0.0).error_target;
    settings.relaxed_max_chunks = indirect_dcm_settings(0.0).max_chunks;
    if (given) settings = *given;
    // Judged under a sky: its weights on the patch slots and the ground's (the sun directions and
    // the moments carry none), the points' direct sky under it known.
    if (settings.sky_weights.size() == static_cast<std::size_t>(dcm_patch_slots)) {
        const std::size_t count = std::min<std::size_t>(m, dcm_patch_slots - 1);
        settings.total_weights.assign(d + m + q + 1, 0.0);
        for (std::size_t j = 0; j < count; ++j) settings.total_weights[d + j] = settings.sky_weights[j + 1];
        settings.total_weights[d + m + q] = settings.sky_weights[0];
        settings.known.assign(n, 0.0);
        settings.known_variance.assign(n, 0.0);
        if (direct_sky)
            for (std::size_t i = 0; i < n && i < direct_sky->size(); ++i)
                for (std::size_t j = 0; j < settings.sky_weights.size(); ++j)
                    settings.known[i] += static_cast<double>((*direct_sky)[i][j]) * settings.sky_weights[j];
    }
    if (!compute_indirect_dcm(session, points.positions, points.normal_indices, points.normals, sources, true,
                              settings, coefficients, context, progress, statistics))
        return false;
    const std::size_t suns = sun_directions ? d : m;
    const std::size_t first_sun = sun_directions ? 0 : d;
    indirect_sun.assign(n, std::vector<float>(suns, 0.0f));
    if (moments) moments->assign(n, DcmMoments{});
    for (std::size_t i = 0; i < n; ++i) {
        std::copy_n(coefficients[i].begin() + static_cast<std::ptrdiff_t>(first_sun), suns,
                    indirect_sun[i].begin());
        indirect[i][0] = coefficients[i][d + m + q];
        if (moments)
            std::copy_n(coefficients[i].begin() + static_cast<std::ptrdiff_t>(d + m), q,
                        (*moments)[i].begin());
        const std::size_t count = std::min<std::size_t>(m, dcm_patch_slots - 1);
        std::copy_n(coefficients[i].begin() + static_cast<std::ptrdiff_t>(d), count, indirect[i].begin() + 1);
    }
    return true;
}

bool compute_sensor_point_dcm(
    ExportModel& model, const std::vector<vornVector>& positions,
    const std::vector<std::size_t>& normal_indices, const std::vector<vornVector>& normals,
    const std::vector<vornVector>& sun_directions, const std::vector<vornVector>& patch_centres,
    DirectionCoefficientMatrix& direct_sun, DirectionCoefficientMatrix& indirect_sun,
    DcmRecordMatrix& direct_sky, DcmRecordMatrix& indirect, QObject* context,
    const ProgressFunction& progress, const OptionsCallback& options, std::size_t zone_samples_from,
    const std::vector<vornVector>* indirect_sun_directions, DcmMomentMatrix* indirect_moments,
    DcmMomentMatrix* direct_moments, const IndirectDcmSettings* indirect_settings, std::uint64_t seed) {
    // The indirect records hold one coefficient per sky patch at the patch's number; other
    // directions would not fit them.
    const std::size_t sky_patches = static_cast<std::size_t>(sky_division::patch_count(dc_scheme));
    if (patch_centres.size() != sky_patches) {
        qCritical().noquote() << QString(
                                     "Indirect daylight coefficients need the %1 sky patch centres, got %2")
                                     .arg(sky_patches)
                                     .arg(patch_centres.size());
        return false;
    }

    const EvaluationPointLists points{positions, normal_indices, normals};
    // Each stage reports its start and its end too: a short one (the direct sun takes a few
    // milliseconds) has ended before its workers' first report could reach this thread.
    if (progress) progress(0.0);
    DcmSession s(model, dc_scheme, points);
    if (!s.usable()) return false;
    if (options) options(&s.session().scene->options);
    const double quality = s.quality();

    const std::vector<ProgressFunction> ranges = split_progress(progress, {0.06});
    const PatchEmissionTable table = sky_patch_emission_table(s.session());
    if (ranges[0]) ranges[0](0.0);
    if (!compute_direct_dcm(s.session(), table, points, sun_directions, direct_sun, direct_sky, context,
                            ranges[0], direct_moments)) {
        qDebug().noquote() << "Compute direct DCM failed";
        return false;
    }
    // A stop ends the run between its stages as well as within them.
    if (vorn_stop_requested(s.session().scene)) return false;
    // The ground patch, the sky patches and the indirect sun come from one run of paths shared
    // by all sources.
    if (ranges[1]) ranges[1](0.0);
    IndirectDcmSettings settings;
    if (indirect_settings) {
        settings = *indirect_settings;
    } else {
        settings = annual_indirect_dcm_settings(quality);
        settings.relaxed_from = zone_samples_from;
        settings.relaxed_error_target = indirect_dcm_settings(0.0).error_target;
        settings.relaxed_max_chunks = indirect_dcm_settings(0.0).max_chunks;
    }
    if (seed != 0) settings.seed = seed;
    if (!compute_indirect_all_dcm(s.session(), points, patch_centres, quality, indirect, indirect_sun,
                                  context, ranges[1], nullptr, zone_samples_from, indirect_sun_directions,
                                  indirect_moments, &settings, &direct_sky)) {
        qDebug().noquote() << "Compute indirect sun DCM failed";
        return false;
    }
    return true;
}

bool compute_zone_dcm(ExportModel& model, const EvaluationPointLists& points, std::size_t zone_samples_from,
                      const std::vector<vornVector>& sun_directions,
                      const std::vector<vornVector>& patch_centres, DirectionCoefficientMatrix& direct_sun,
                      DirectionCoefficientMatrix& indirect_sun, DcmRecordMatrix& direct_sky,
                      DcmRecordMatrix& indirect, QObject* context, const ProgressFunction& progress,
                      const OptionsCallback& options) {
    return compute_sensor_point_dcm(model, points.positions, points.normal_indices, points.normals,
                                    sun_directions, patch_centres, direct_sun, indirect_sun, direct_sky,
                                    indirect, context, progress, options, zone_samples_from);
}

bool compute_sensor_point_indirect_sun_dcm(ExportModel& model, const std::vector<vornVector>& positions,
                                           const std::vector<std::size_t>& normal_indices,
                                           const std::vector<vornVector>& normals,
                                           const std::vector<vornVector>& sun_directions,
                                           DirectionCoefficientMatrix& indirect_sun, QObject* context,
                                           const ProgressFunction& progress, const OptionsCallback& options) {
    const EvaluationPointLists points{positions, normal_indices, normals};
    DcmSession s(model, sky_division::whole_sky, points);
    if (!s.usable()) return false;
    if (options) options(&s.session().scene->options);
    return compute_indirect_sun_dcm(s.session(), points, s.geometry(), sun_directions, s.quality(),
                                    indirect_sun, context, progress);
}

}  // namespace render
