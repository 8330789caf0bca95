#include "sensor_point_dcm.h"

#include <QDebug>
#include <algorithm>

#include "export_model.h"
#include "irradiance_simulation.h"
#include "model/geometry/sky_division.h"
#include "model/render_settings.h"
#include "progress.h"
#include "render_session.h"
#include "sensor_point_simulation.h"
#include "sky_sun.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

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

bool run_irradiance(RenderSession& session, const EvaluationPointLists& points,
                    const SensorGeometry& geometry, double quality, const std::vector<std::size_t>& index,
                    const std::vector<vornColor>& colours, std::vector<float>& output, QObject* context,
                    const ProgressFunction& progress) {
    using namespace sensor_point_simulation;
    auto simulation = std::make_unique<IrradianceSimulation>(
        output, std::make_unique<SPGeometryIrradianceStrategy>(geometry, quality),
        std::make_unique<DovuvudaCoefficientOutputStrategy>(index, colours));
    return run_simulation_thread(session, points.positions, points.normal_indices, points.normals,
                                 std::move(simulation), context, progress);
}

}  // namespace

double dcm_quality(float render_quality) {
    return std::clamp(static_cast<double>(render_quality) / 10.0, 0.0, 1.0);
}

DcmSession::DcmSession(ExportModel& model, int scheme, const EvaluationPointLists& points) {
    render_settings settings = model.settings();
    settings.result_type = 2;
    quality_ = dcm_quality(settings.quality);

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
    session_ = open_render_session(model, settings, *sky_, *sun_, providers);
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

bool compute_direct_sky_dcm(RenderSession& session, const PatchEmissionTable& table,
                            const EvaluationPointLists& points, DcmRecordMatrix& direct_sky, QObject* context,
                            const ProgressFunction& progress) {
    DiscretizedUniformSkyShader* sky = uniform_sky(session);
    if (!session.scene || !sky) return false;
    if (!darken_sun(session)) return false;
    if (!sky->setPatchIndex(-1)) {
        vorn_critical("Could not update sky patch id");
        return false;
    }
    reinitialize_shader(session, sky->shader());
    reset_illumination(session);

    auto simulation = std::make_unique<sensor_point_simulation::DirectSkyDcmSimulation<3>>(direct_sky, table);
    VisibilityFlag flag(session.scene);
    return run_simulation_thread(session, points.positions, points.normal_indices, points.normals,
                                 std::move(simulation), context, progress);
}

bool compute_indirect_ground_dcm(RenderSession& session, const PatchEmissionTable& table, double quality,
                                 const EvaluationPointLists& points, const SensorGeometry& geometry,
                                 DcmRecordMatrix& indirect, QObject* context,
                                 const ProgressFunction& progress) {
    DiscretizedUniformSkyShader* sky = uniform_sky(session);
    if (!session.scene || !sky) return false;
    if (!darken_sun(session)) return false;

    const std::size_t n = points.positions.size();
    indirect.resize(n, DcmRecord{});
    const std::vector<std::size_t> index(n, 0);
    std::vector<vornColor> colours(1);
    std::vector<float> accumulators(n, 0.0f);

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
    colours[0] = table[0];
    if (!run_irradiance(session, points, geometry, quality, index, colours, accumulators, context, {}))
        return false;
    for (std::size_t i = 0; i < n; ++i) indirect[i][0] = accumulators[i];
    if (progress) progress(1.0);
    return true;
}

bool compute_indirect_sun_dcm(RenderSession& session, const EvaluationPointLists& points,
                              const SensorGeometry& geometry, const std::vector<vornVector>& sun_directions,
                              double quality, DirectionCoefficientMatrix& indirect_sun, QObject* context,
                              const ProgressFunction& progress) {
    DiscretizedUniformSkyShader* sky = uniform_sky(session);
    if (!session.scene || !session.sun || !sky) return false;
    const std::vector<vornColor> colours{vornColor(dcm_sun_emittance)};
    if (!set_sun_emittance(session.sun, dcm_sun_emittance)) return false;

    // The ground patch stays dark, so the sky adds nothing while the sun moves.
    if (!sky->setPatchIndex(0)) return false;
    if (!sky->setUseCustomGroundPatchIllum(true) || !sky->setCustomGroundPatchIllum(0.0f) ||
        !sky->setCustomGroundPatchIllumSourceEmittance(0.0f)) {
        vorn_critical("Could not set ground patch illum");
        return false;
    }
    reinitialize_shader(session, sky->shader());

    const std::size_t n = points.positions.size();
    const std::size_t m = sun_directions.size();
    const std::vector<std::size_t> index(n, 0);
    std::vector<float> accumulators(n, 0.0f);
    indirect_sun.resize(n);
    for (std::vector<float>& entry : indirect_sun) entry.resize(m, 0.0f);

    // Every run costs at least one progress tick of its job; without points there is nothing to
    // light, and the matrix is complete as it is.
    const std::size_t runs = n == 0 ? 0 : m;
    bool result = true;
    for (std::size_t k = 0; k < runs && result; ++k) {
        if (!set_sun_direction(session.sun, sun_directions[k])) {
            vorn_critical("Could not update sun direction");
            result = false;
            break;
        }
        reinitialize_shader(session, session.sun);
        reset_illumination(session);
        const double md = static_cast<double>(m);
        const ProgressFunction run_progress = [&progress, k, md](double p) {
            if (progress) progress((static_cast<double>(k) + p) / md);
        };
        std::fill(accumulators.begin(), accumulators.end(), 0.0f);
        if (!run_irradiance(session, points, geometry, quality, index, colours, accumulators, context,
                            run_progress)) {
            result = false;
            break;
        }
        for (std::size_t i = 0; i < n; ++i) indirect_sun[i][k] = accumulators[i];
        if (progress) progress(static_cast<double>(k + 1) / md);
    }
    if (runs == 0 && progress) progress(1.0);

    if (!sky->resetGroundPatch()) {
        vorn_critical("Could not reset ground patch illum");
        return false;
    }
    reinitialize_shader(session, sky->shader());
    reset_illumination(session);
    return result;
}

bool compute_sensor_point_dcm(ExportModel& model, const std::vector<vornVector>& positions,
                              const std::vector<std::size_t>& normal_indices,
                              const std::vector<vornVector>& normals,
                              const std::vector<vornVector>& sun_directions,
                              const std::vector<vornVector>& patch_centres,
                              DirectionCoefficientMatrix& direct_sun,
                              DirectionCoefficientMatrix& indirect_sun, DcmRecordMatrix& direct_sky,
                              DcmRecordMatrix& indirect, QObject* context, const ProgressFunction& progress,
                              const OptionsCallback& options) {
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
    DcmSession s(model, dc_scheme, points);
    if (!s.usable()) return false;
    if (options) options(&s.session().scene->options);
    const double quality = s.quality();

    const std::vector<ProgressFunction> ranges = split_progress(progress, {0.02, 0.04, 0.07});
    if (!compute_direct_sun_dcm(s.session(), points, sun_directions, direct_sun, context, ranges[0])) {
        qDebug().noquote() << "Compute direct sun DCM failed";
        return false;
    }
    const PatchEmissionTable table = sky_patch_emission_table(s.session());
    if (!compute_direct_sky_dcm(s.session(), table, points, direct_sky, context, ranges[1])) {
        qDebug().noquote() << "Compute direct sky DCM failed";
        return false;
    }
    if (!compute_indirect_ground_dcm(s.session(), table, quality, points, s.geometry(), indirect, context,
                                     ranges[2])) {
        qDebug().noquote() << "Compute indirect sun DCM failed";
        return false;
    }
    if (!compute_indirect_sun_dcm(s.session(), points, s.geometry(), patch_centres, quality, indirect_sun,
                                  context, ranges[3])) {
        qDebug().noquote() << "Compute indirect sun DCM failed";
        return false;
    }
    // Coefficient k of the indirect sun belongs to patch k + 1.
    for (std::size_t i = 0; i < indirect_sun.size() && i < indirect.size(); ++i) {
        const std::size_t count = std::min(indirect_sun[i].size(), sky_patches);
        std::copy_n(indirect_sun[i].begin(), count, indirect[i].begin() + 1);
    }
    return true;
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
