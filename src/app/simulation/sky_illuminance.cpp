/*
 * Computes the light of sky and sun on an open horizontal plane and uses it as the reference for
 * illuminance or daylight factors at sensor points. For points, a render session is opened, the
 * horizontal components are computed first as NormalVectorThread jobs, and the points then go
 * either to the traced estimate or to the photon map simulation. An output strategy turns the
 * resulting irradiance into the values returned. The jobs share the session's scene and write into
 * vectors owned by the calling function, so both have to outlive the workers.
 */
#include "sky_illuminance.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "export_model.h"
#include "geometry_providers.h"
#include "irradiance_simulation.h"
#include "one_sky_points.h"
#include "ray_thread_progress.h"
#include "render_output.h"
#include "render_session.h"
#include "render_settings.h"
#include "sky_sun.h"
#include "vorn/camera.h"
#include "vorn/lights.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace render {

namespace {

constexpr uint64_t sampler_seed = 10000;
// One step below the float nearest to pi, as the diffuse estimate has always used.
constexpr float diffuse_pi = 3.1415925f;

// The weights add up to 1, so equal channels such as (2, 2, 2) give 2.
float luminance(float r, float g, float b) {
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

struct BoundingSphere {
    vornVector centre;
    double radius = 0.0;
};

// If the query fails the radius stays 0, and a receiver moved out by 1.1 radii then sits at the
// centre itself.
BoundingSphere bounding_sphere(vornScene* scene) {
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    BoundingSphere s;
    if (vorn_query(scene, VORN_QUERY_BOUNDING_SPHERE, v)) {
        s.centre = {v[0], v[1], v[2]};
        s.radius = v[3];
    }
    return s;
}

}  // namespace

// ---- sky illuminance -------------------------------------------------------------------------------

bool evaluate_sky_illuminance(vornScene* scene, vornScene_api& api, ExportModel& model, SkyIlluminance& out) {
    vornShader* sky = define_cie_sky(api, model);
    if (!sky || !scene) {
        vorn_warning("No daylight available for the sky illuminance computation.\n");
        return false;
    }
    vornRay* ray = vorn_get_primary_ray(scene, 0, VORN_RAY_DIFFUSE);
    if (!ray) return false;
    ray->set_receiver(vornVector(0.0, 0.0, 0.0), vornVector(0.0, 0.0, 1.0));
    ray->reset_samples(sampler_seed);
    // The shader was defined after the session's set-up started its shaders.
    vorn_call_init_shader(ray, sky);

    vornColor sum;
    // Stratified sampling of the upper hemisphere: 32 rings by 128 sectors, one jittered direction
    // in each of the 4096 cells. u is the squared sine of the angle from the zenith, so the
    // directions are cosine-weighted and the irradiance is pi times the mean colour. With r1 =
    // 0.5, ring 0 gives u = 0.0156 and z = 0.992, near the zenith; ring 31 gives z = 0.125, near
    // the horizon.
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 128; ++j) {
            const float r1 = ray->uniform();
            const float r2 = ray->uniform();
            const double u = (r1 + i) / 32.0;
            const double phi = 6.283185 * (r2 + j) / 128.0;
            // fabs keeps the root's argument from going negative should rounding carry u past 1.
            ray->direction = vornVector(std::cos(phi) * std::sqrt(u), std::sin(phi) * std::sqrt(u),
                                        std::sqrt(std::fabs(1.0 - u)));
            vornColor c;
            vorn_call_shader(ray, sky, &c);
            sum += c;
            ray->release_scratch();
        }
    }
    const vornColor diffuse = sum * diffuse_pi / 4096.0f;

    // The direct part is taken above the whole scene, so that no geometry shades the receiver:
    // with a radius of 10 it lies 11 above the centre, 1 above the top of the sphere, and faces
    // up.
    const BoundingSphere sphere = bounding_sphere(scene);
    ray->set_receiver(sphere.centre + vornVector(0.0, 0.0, 1.1 * sphere.radius), vornVector(0.0, 0.0, 1.0));
    vornColor direct;
    vorn_compute_direct_irradiance(ray, &direct);

    // The record is written only here, after both parts are done; the early returns leave the
    // caller's record as it was. diffuse holds the sky alone, global_horizontal the sky and the
    // direct light together.
    out.diffuse[0] = diffuse.r;
    out.diffuse[1] = diffuse.g;
    out.diffuse[2] = diffuse.b;
    out.global_horizontal =
        100.0f * luminance(direct.r + diffuse.r, direct.g + diffuse.g, direct.b + diffuse.b);
    ray->release_scratch();
    vorn_release_primary_ray(scene, ray);
    return true;
}

// Gives back a default record both when no session opens and when the evaluation fails; only the
// second case is logged here.
SkyIlluminance compute_sky_illuminance(ExportModel& model) {
    CIE2003SkyShaderCreator sky;
    std::unique_ptr<SunProviderCreator> sun = sun_provider_for(model);
    std::vector<GeometryProvider*> providers;
    // The sky and the sun are evaluated directly: nothing reads a photon map here.
    RenderSession session = open_render_session(model, model.settings(), sky, *sun, providers, false);
    SkyIlluminance record;
    if (session.render) {
        if (!evaluate_sky_illuminance(session.scene, *session.render->scene_api(), model, record))
            vorn_critical("Could not compute sky illuminance.\n");
        close_render_session(session);
    }
    return record;
}

// Result type 2 needs the sky's diffuse light as the divisor for its mapper. For other types, or
// when that light cannot be computed, the pass-through mapper is installed, so the drivers are
// registered in either case. A false return therefore says that no reference was computed, not
// that the installation failed, and reference is then left unchanged.
bool install_output_mapper(vornScene* scene, vornScene_api& api, ExportModel& model,
                           std::shared_ptr<RenderOutputEmitter> emitter, int shown_width, int shown_height,
                           SkyIlluminance* reference) {
    std::unique_ptr<RenderOutputMapper> mapper;
    if (model.settings().result_type == 2) {
        SkyIlluminance record;
        if (evaluate_sky_illuminance(scene, api, model, record)) {
            mapper = std::make_unique<RenderOutputDovuvudaFactorMapper>(record.diffuse);
            if (reference) *reference = record;
        } else {
            vorn_critical("Could not compute sky illuminance.\n");
        }
    }
    const bool computed = mapper != nullptr;
    if (!mapper) mapper = std::make_unique<RenderOutputPassThroughMapper>();
    register_output_drivers(scene, std::move(emitter), std::move(mapper), shown_width, shown_height);
    return computed;
}

// ---- illuminance at points ---------------------------------------------------------------------------

bool compute_sensor_point_illuminance(ExportModel& model, const std::vector<vornVector>& positions,
                                      const std::vector<std::size_t>& normal_indices,
                                      const std::vector<vornVector>& normals, std::vector<float>& values,
                                      float diffuse_horizontal[3], float& sky_illuminance, QObject* context,
                                      const ProgressFunction& progress,
                                      const std::function<void(vornOptions*)>& options_callback,
                                      const SensorPointRun& run, std::vector<float>* standard_errors) {
    // Zeroed before anything can fail: early returns and the photon map route, which computes no
    // errors, leave one 0 per point.
    if (standard_errors) standard_errors->assign(positions.size(), 0.0f);
    const std::vector<vornVector> component_normals{vornVector(0.0, 0.0, 1.0)};
    std::vector<vornColor> component_output;
    // Maps each sensor point to entry 0 of component_output, the result for the one upward normal.
    const std::vector<std::size_t> index(positions.size(), 0);

    CIE2003SkyShaderCreator sky;
    std::unique_ptr<SunProviderCreator> sun = sun_provider_for(model);
    auto geometry = std::make_shared<const std::vector<SensorPointGeometry>>(
        make_sensor_point_geometry(positions, normal_indices, normals, false, 0.04f));
    SceneGeometryProvider scene_geometry;
    SensorPointGeometryProvider squares(geometry);
    // The traced estimate starts its paths at the points themselves: no squares, no photons.
    const bool photon_maps = run.photon_maps || run.photon_visibility_filter || run.pass_observer;
    // A photon visibility filter or a pass observer selects the photon route even when
    // run.photon_maps is off, as the traced estimate is given neither of them.
    std::vector<GeometryProvider*> providers{&scene_geometry};
    if (photon_maps) providers.push_back(&squares);
    const render_settings& settings = model.settings();
    // Maps the quality setting from 0..10 to 0..1: 5 gives 0.5, and 12 is held at 1.
    const float f = std::clamp(settings.quality / 10.0f, 0.0f, 1.0f);
    const bool daylight_factor = settings.result_type == 2;

    // The start is reported before the session opens, and each stage's start: the first stages
    // take a few hundredths of a second, less than the workers take to report at all.
    if (progress) progress(0.0);
    RenderSession session = open_render_session(model, settings, sky, *sun, providers, photon_maps);
    if (!session.scene) return false;
    // A stop that came while the session opened ends the job before its first stage.
    if (vorn_stop_requested(session.scene)) {
        close_render_session(session);
        return false;
    }
    // Called before the first job starts, so changed options hold for the stages that follow.
    if (options_callback) options_callback(&session.scene->options);

    // Maps a stage's own 0..1 to its slice of the total: the global part has 0 to 0.05, the
    // diffuse part 0.05 to 0.1 and the points 0.1 to 1, so the points half done give 0.1 + 0.9 *
    // 0.5 = 0.55. The returned function refers to progress by reference and must not be kept after
    // this call ends.
    auto report = [&progress](double offset, double width) -> ProgressFunction {
        return [&progress, offset, width](double p) {
            if (progress) progress(offset + width * p);
        };
    };

    bool result = false;
    if (progress) progress(0.0);
    {
        // The job lives in a block of its own: its destructor waits for the workers, so none is
        // left writing when component_output is read below.
        NormalVectorThread global(
            std::make_unique<daylight::GlobalHorizontalComponentSimulation>(f, &component_output),
            component_normals);
        result = run_ray_thread(global, static_cast<unsigned>(renderer_thread_count()), session, context,
                                report(0.0, 0.05));
    }
    if (result && !component_output.empty()) {
        const vornColor& c = component_output.front();
        sky_illuminance = 100.0f * luminance(c.r, c.g, c.b);
    }

    std::unique_ptr<sensor_point_simulation::OutputStrategy> output =
        std::make_unique<sensor_point_simulation::IlluminanceOutputStrategy>();
    // For daylight factors component_output is replaced by the diffuse part alone, so the direct
    // light is not in the divisor. For illuminance it keeps the global value, and the error floor
    // further down takes whichever of the two is there. diffuse_horizontal is written in this
    // branch only.
    if (result && daylight_factor) {
        component_output.clear();
        NormalVectorThread diffuse(
            std::make_unique<daylight::DiffuseHorizontalComponentSimulation>(f, &component_output),
            component_normals);
        result = run_ray_thread(diffuse, static_cast<unsigned>(renderer_thread_count()), session, context,
                                report(0.05, 0.05));
        if (result && !component_output.empty()) {
            for (int k = 0; k < 3; ++k) diffuse_horizontal[k] = component_output.front()[k];
            output = std::make_unique<sensor_point_simulation::DovuvudaCoefficientOutputStrategy>(
                index, component_output);
        }
    }
    // The ring loop leaves early on a stop and its worker still reports itself done, so a job may
    // count as completed with a partial sum. This check keeps such a sum from serving as the
    // reference for the points.
    if (result && vorn_stop_requested(session.scene)) result = false;
    if (result && progress) progress(0.1);
    if (result && !photon_maps) {
        // Points below 1 % of the open sky's horizontal light (the diffuse part for daylight
        // factors, all of it for illuminance) aim at the error of 1 %.
        OneSkySettings one_sky = one_sky_settings(f, run.seed, run.zone_samples_from);
        if (!component_output.empty()) {
            const vornColor& open = component_output.front();
            one_sky.error_floor = 0.01 * luminance(open.r, open.g, open.b);
        }
        // Called after the error floor is set, so the caller's adjustment has the last word on it.
        if (run.adjust_one_sky) run.adjust_one_sky(one_sky);
        std::vector<vornColor> irradiance, errors;
        result = compute_one_sky_irradiance(session, positions, normal_indices, normals, one_sky, irradiance,
                                            context, report(0.1, 0.9), run.one_sky_statistics, &errors);
        if (result) {
            values.resize(positions.size());
            // The conversion runs on this thread as a single block that spans the points. The
            // maximum with 1 keeps the block size from being 0 when there are no points.
            std::atomic<std::size_t> counter{0};
            output->write(irradiance, values, 1, std::max<std::size_t>(1, positions.size()), counter);
            if (daylight_factor)
                for (float& v : values) v *= 100.0f;
            // Both outputs weigh the channels linearly: the errors' channels, fully correlated at
            // worst, pass through the same weights.
            if (standard_errors) {
                // The first write has taken the counter's one block; without the reset the second
                // would find none left.
                counter.store(0);
                output->write(errors, *standard_errors, 1, std::max<std::size_t>(1, positions.size()),
                              counter);
                if (daylight_factor)
                    for (float& e : *standard_errors) e *= 100.0f;
            }
        }
    } else if (result) {
        // Here the simulation converts while it runs: it takes over the output strategy and writes
        // straight into values.
        auto strategy = std::make_unique<sensor_point_simulation::SPGeometryIrradianceStrategy>(geometry, f);
        strategy->set_run(run.seed, run.photon_visibility_filter);
        if (run.pass_observer) strategy->set_pass_observer(run.pass_observer);
        result = run_simulation_thread(session, positions, normal_indices, normals,
                                       std::make_unique<sensor_point_simulation::IrradianceSimulation>(
                                           values, std::move(strategy), std::move(output)),
                                       context, report(0.1, 0.9));
        // Turns the fraction into per cent, as the traced branch does: 0.02 becomes 2.
        if (daylight_factor)
            for (float& v : values) v *= 100.0f;
    }
    close_render_session(session);
    return result;
}

// ---- daylight components ---------------------------------------------------------------------------

namespace daylight {

void ComponentSimulation::compute(vornRay& ray, const std::vector<vornVector>& normals, std::size_t start,
                                  std::size_t end, const ProgressFunction& progress) {
    // Without an output vector there is nothing to compute, but progress still goes to 1 so that a
    // listener sees the work end.
    if (output_)
        computeInto(ray, normals, *output_, start, end, progress);
    else if (progress)
        progress(1.0);
}

// Sets n entries to a fresh colour. This has to come before the workers start, since computeInto
// adds to the entries and does not resize the vector.
void ComponentSimulation::clear_output(std::size_t n) {
    if (output_) output_->assign(n, vornColor());
}

// Rings for a quality f in 0..1: 32 at 0, 64 at 0.5 (16 + 16 + 32) and 128 at 1. With four sectors
// per ring index, a normal takes 4 * R * R directions, which is 4096, 16,384 and 65,536.
int DiffuseHorizontalComponentSimulation::rings(float f) {
    return static_cast<int>(std::floor(64.0f * f * f + 32.0f * f + 32.0f));
}

bool DiffuseHorizontalComponentSimulation::prepare(vornScene& scene, std::size_t n) {
    clear_output(n);
    vornCamera* camera = vorn_camera_get(&scene);
    if (!camera) {
        vorn_error("No camera available?\n");
        return false;
    }
    // Kept for the workers, which evaluate this shader directly for each direction. Without one
    // the job is refused here, before any sampling.
    environment_ = camera->environment;
    if (!environment_) {
        vorn_warning("No daylight available for the daylight factor computation\n");
        return false;
    }
    return true;
}

void DiffuseHorizontalComponentSimulation::computeInto(vornRay& ray, const std::vector<vornVector>& normals,
                                                       std::vector<vornColor>& output, std::size_t start,
                                                       std::size_t end, const ProgressFunction& progress) {
    const int R = rings(quality_);
    const int per_ring = 4 * R;
    // The weight of one cosine-weighted direction, pi over the number of directions: pi / 4096 for
    // 32 rings.
    const float scale = static_cast<float>(M_PI / (4.0 * R * R));
    // Holds the range inside both vectors. An empty range skips the loop, so the division by end -
    // start below cannot meet 0.
    end = std::min({end, normals.size(), output.size()});
    for (std::size_t i = start; i < end; ++i) {
        const vornVector& n = normals[i];
        vornVector t;
        // Chooses a tangent at right angles to n without normalising a vector of near-zero length.
        // For n = (0, 0, 1) the first case gives t = (1, 0, 0) and b = (0, 1, 0); a normal with x
        // and y both clearly non-zero is turned by 90 degrees in the horizontal plane; a normal
        // with y near 0 takes the y axis. n is expected to have unit length, since b is not
        // normalised.
        if (std::fabs(n.x) <= 1e-5)
            t = vornVector(1.0, 0.0, 0.0);
        else if (std::fabs(n.y) > 1e-5) {
            t = vornVector(n.y, -n.x, 0.0);
            t.normalize();
        } else
            t = vornVector(0.0, -1.0, 0.0);
        const vornVector b = n.cross(t);
        ray.set_receiver(n * 1e-5, n);
        vornColor sum;
        if (environment_) {
            for (int j = 0; j < R; ++j) {
                // A fine quality draws 65,536 directions: a stop is seen between rings.
                if (vorn_stop_requested(ray.scene)) break;
                for (int k = 0; k < per_ring; ++k) {
                    const float r1 = ray.uniform();
                    const float r2 = ray.uniform();
                    // The same cosine-weighted cells as in evaluate_sky_illuminance, with R rings
                    // by 4 * R sectors, but laid out around n through t and b instead of around
                    // the vertical.
                    const double u = (r1 + j) / R;
                    const double phi = 2.0 * M_PI * (r2 + k) / per_ring;
                    ray.direction = t * (std::cos(phi) * std::sqrt(u)) + b * (std::sin(phi) * std::sqrt(u)) +
                                    n * std::sqrt(std::fabs(1.0 - u));
                    vornColor c;
                    vorn_call_shader(&ray, environment_, &c);
                    sum += c;
                    ray.release_scratch();
                }
            }
        }
        // Added, not assigned: the global simulation has already put the direct part into the same
        // entry.
        output[i] += sum * scale;
        if (progress) progress(static_cast<double>(i - start + 1) / static_cast<double>(end - start));
    }
}

bool DirectNormalComponentSimulation::prepare(vornScene&, std::size_t n) {
    clear_output(n);
    return true;
}

void DirectNormalComponentSimulation::computeInto(vornRay& ray, const std::vector<vornVector>& normals,
                                                  std::vector<vornColor>& output, std::size_t start,
                                                  std::size_t end, const ProgressFunction& progress) {
    // The receiver stands 1.1 radii out along its own normal and faces away from the scene. The
    // sphere lies wholly behind its plane, so geometry cannot shade it whichever way the normal
    // points.
    const BoundingSphere sphere = bounding_sphere(ray.scene);
    end = std::min({end, normals.size(), output.size()});
    for (std::size_t i = start; i < end; ++i) {
        const vornVector& n = normals[i];
        ray.set_receiver(sphere.centre + n * (1.1 * sphere.radius), n);
        vornColor direct;
        vorn_compute_direct_irradiance(&ray, &direct);
        ray.release_scratch();
        output[i] += direct;
        if (progress) progress(static_cast<double>(i - start + 1) / static_cast<double>(end - start));
    }
}

bool GlobalHorizontalComponentSimulation::prepare(vornScene& scene, std::size_t n) {
    clear_output(n);
    // Both parts are prepared before the results are combined, so a failure of the first does not
    // skip the second and its message.
    const bool direct = direct_.prepare(scene, n);
    const bool diffuse = diffuse_.prepare(scene, n);
    return direct && diffuse;
}

void GlobalHorizontalComponentSimulation::computeInto(vornRay& ray, const std::vector<vornVector>& normals,
                                                      std::vector<vornColor>& output, std::size_t start,
                                                      std::size_t end, const ProgressFunction& progress) {
    // The direct part takes one evaluation per normal and gets the first 5 % of the progress; the
    // sampled diffuse part gets the rest, so half of it done shows as 0.05 + 0.95 * 0.5 = 0.525.
    // Both write into the output passed in, one after the other on the same ray.
    direct_.computeInto(ray, normals, output, start, end, [&progress](double p) {
        if (progress) progress(0.05 * p);
    });
    diffuse_.computeInto(ray, normals, output, start, end, [&progress](double p) {
        if (progress) progress(0.05 + 0.95 * p);
    });
}

}  // namespace daylight

// ---- the worker job ---------------------------------------------------------------------------------

NormalVectorThread::NormalVectorThread(std::unique_ptr<NormalVectorSimulation> simulation,
                                       const std::vector<vornVector>& normals)
    : simulation_(std::move(simulation)), normals_(normals) {}

// The wait belongs here and not in the base class: the workers use the simulation, the mutex and
// the emitter, which are destroyed as soon as this body ends.
NormalVectorThread::~NormalVectorThread() {
    wait_for_threads();
}

std::weak_ptr<VornRayThreadProgressProvider> NormalVectorThread::start(vornScene& scene,
                                                                       unsigned thread_count) {
    thread_count_ = static_cast<int>(std::max(1u, thread_count));
    // Rounded down, with the remainder left to the last chunk: 10 normals on 4 workers give 2, 2,
    // 2 and 4. With one normal on 16 workers the chunk is 0, so fifteen get an empty range and the
    // last gets [0, 1).
    chunk_ = normals_.size() / static_cast<std::size_t>(thread_count_);
    taken_ = 0;
    // The outputs are sized before a worker exists. A failure is only noted here; the workers
    // still start, and each reports it through the emitter, which is how the waiting caller learns
    // of it.
    failed_ = !simulation_ || !simulation_->prepare(scene, normals_.size());
    emitter_ = std::make_shared<VornRayThreadProgressEmitter>(static_cast<unsigned>(thread_count_));
    // No worker will report in this case, so each slot is marked failed here; otherwise the caller
    // would go on waiting for them.
    if (!start_threads(scene, static_cast<unsigned>(thread_count_))) {
        vorn_error("Could not start the renderer threads\n");
        for (int i = 0; i < thread_count_; ++i) emitter_->setThreadFailed(i);
    }
    return emitter_;
}

void NormalVectorThread::run(vornRay& ray, int index) {
    // The emitter is locked afresh for each report, so a worker does not keep it alive between
    // reports.
    std::weak_ptr<VornRayThreadProgressEmitter> weak = emitter_;
    if (auto e = weak.lock()) e->setThreadProgress(index, 0.0);
    if (failed_) {
        if (auto e = weak.lock()) e->setThreadFailed(index);
        return;
    }
    std::size_t begin = 0, end = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Chunks go out in order of arrival, not by worker index, and the mutex gives each number
        // to one worker. The index serves the progress reports alone.
        const int k = taken_++;
        begin = static_cast<std::size_t>(k) * chunk_;
        end = k + 1 == thread_count_ ? normals_.size() : begin + chunk_;
    }
    ray.reset_samples(sampler_seed);
    // One stream whichever worker arrives first: the chunk's numbers, and so the sky's
    // horizontal illuminance, are the same in every run.
    if (ray.random) ray.random->seed(sampler_seed);
    simulation_->compute(ray, normals_, begin, end, [weak, index](double p) {
        if (auto e = weak.lock()) e->setThreadProgress(index, p);
    });
    // Sent after compute has returned, so the worker's output is complete by then. A worker with
    // an empty range also comes through here and counts as done.
    if (auto e = weak.lock()) e->setThreadDone(index);
}

}  // namespace render
