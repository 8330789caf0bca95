/*
 * Estimates the light arriving at sensor points by sampling the small square that stands for each
 * of them, then turns the accumulated colours into output numbers. The simulation's prepare() must
 * run before the workers enter compute(), and finish() after they have left it. In compute() the
 * workers share one block counter and one accumulator vector; thread 0 does the single-threaded
 * work of a pass between two barriers while the others wait. The strategy keeps its own pair of
 * barriers for the passes, and the simulation has a second pair between accumulation and output.
 */
#include "irradiance_simulation.h"

#include <algorithm>
#include <cmath>

#include "vorn/illum.h"
#include "vorn/lights.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

namespace sensor_point_simulation {

namespace {
// Options of the photon-mapping module: its visibility filter and its seed.
constexpr vornIllum_option kPhotonVisibilityOption = 2;
constexpr vornIllum_option kRandomSeedOption = 3;
}  // namespace

// ---- sampling the squares ----------------------------------------------------------------------

SPGeometryIrradianceStrategy::SPGeometryIrradianceStrategy(
    std::shared_ptr<const std::vector<render::SensorPointGeometry>> geometry, double quality)
    : geometry_(std::move(geometry)), quality_(quality) {}

// Covers a run that ended without finish(); after finish() the pointers are null and nothing is
// freed twice.
SPGeometryIrradianceStrategy::~SPGeometryIrradianceStrategy() {
    free_barriers();
}

// Linear from 64 passes at quality 0 to 256 at quality 1, rounded down: 0.1 gives 25.6 + 57.6 =
// 83.2, so 83. The 1e-9 keeps a sum that lands a hair under a whole number from losing a pass.
// There is no clamp here, so the quality must already lie in 0..1.
int SPGeometryIrradianceStrategy::passes(double f) {
    return static_cast<int>(std::floor(256.0 * f + 64.0 * (1.0 - f) + 1e-9));
}

// Both ends of the blend are 8, so every quality gives 8 x 8 = 64 samples per point and pass.
// Without the 1e-9 a rounded sum just under 8 would floor to 7.
int SPGeometryIrradianceStrategy::samples_per_side(double f) {
    return static_cast<int>(std::floor(8.0 * (1.0 - f) + 8.0 * f + 1e-9));
}

// Runs from 12 to 16, rounded to nearest: quality 0.6 gives 14.4, so 14. Out-of-range qualities
// are clamped first.
int SPGeometryIrradianceStrategy::sky_strata(double f) {
    f = std::clamp(f, 0.0, 1.0);
    return static_cast<int>(std::lround(12.0 + 4.0 * f));
}

int SPGeometryIrradianceStrategy::gather_sky_strata(double f) {
    f = std::clamp(f, 0.0, 1.0);
    return static_cast<int>(std::lround(4.0 + 4.0 * f));
}

// The pass and the run shift the first seed value, the point is passed as the second: pass 2 of
// run 0 gives 10000 + 2 * 7919 = 25838. The run's product is 64-bit and may wrap, which is well
// defined for unsigned values. A ray without a generator is left alone.
void SPGeometryIrradianceStrategy::seed_point(vornRay& ray, std::size_t point, int pass, uint32_t run_seed) {
    if (ray.random)
        ray.random->seed(10000u + static_cast<uint64_t>(pass) * 7919u + run_seed * 0x9E3779B97F4A7C15ull,
                         point);
}

// Recovers one pass's own mean from the running sum: the growth since the last report is that
// pass's samples divided by S S P, and multiplying by P leaves the division by S S. With P = 64, a
// growth of 0.01 reports 0.64. No worker may be adding to the accumulators meanwhile, and the
// caller must have checked that an observer is set.
void SPGeometryIrradianceStrategy::report_pass(int pass, const std::vector<vornColor>& accumulators) {
    // The accumulators hold the sum of the passes so far, each weighed by 1 / (S S P).
    reported_.resize(accumulators.size());
    std::vector<vornColor> values(accumulators.size());
    // The qualified name is needed because the local variable hides the static function from its
    // own initializer.
    const float passes = static_cast<float>(SPGeometryIrradianceStrategy::passes(quality_));
    for (std::size_t i = 0; i < accumulators.size(); ++i) {
        values[i] = (accumulators[i] - reported_[i]) * passes;
        reported_[i] = accumulators[i];
    }
    observer_(pass, values);
}

void SPGeometryIrradianceStrategy::prepare(vornScene* scene) {
    scene_ = scene;
    // Forgets the sums of an earlier run, so that the first report measures its growth from zero.
    reported_.clear();
    free_barriers();
    barriers_[0] = vorn_barrier_alloc();
    barriers_[1] = vorn_barrier_alloc();
}

// Nulls each pointer after freeing it, so repeated calls from prepare(), finish() and the
// destructor are harmless. No worker may still be waiting on a barrier when this runs.
void SPGeometryIrradianceStrategy::free_barriers() {
    for (vornBarrier*& b : barriers_) {
        if (b) vorn_barrier_free(b);
        b = nullptr;
    }
}

void SPGeometryIrradianceStrategy::finish() {
    free_barriers();
}

// Run by every worker with the same thread_count, since the barriers count on all of them
// arriving. Adds to the accumulators without clearing them; the sums are true means once all P
// passes have run, because the scale is fixed in advance.
void SPGeometryIrradianceStrategy::accumulate(int thread, int thread_count, vornRay& ray,
                                              const std::vector<vornVector>& positions,
                                              const std::vector<std::size_t>& normal_indices,
                                              const std::vector<vornVector>& normals,
                                              std::vector<vornColor>& accumulators, std::size_t block_count,
                                              std::size_t block_size, std::atomic<std::size_t>& counter,
                                              const ProgressFunction& progress) {
    // Both early exits depend on state the workers share, so they all leave here before any of
    // them waits at a barrier.
    if (!scene_) {
        vorn_critical("Scene not registered for indirect component strategy.");
        if (progress) progress(1.0);
        return;
    }
    if (!barriers_[0] || !barriers_[1]) {
        vorn_critical("Barrier not set up for indirect component strategy.");
        if (progress) progress(1.0);
        return;
    }
    const std::size_t n = positions.size();
    const int P = passes(quality_);
    const int S = samples_per_side(quality_);
    // Weight of one sample in the final mean: at quality 0 it is 1 / (8 * 8 * 64) = 1/4096.
    const float scale = 1.0f / static_cast<float>(S * S * P);
    std::vector<vornColor> buffer(block_size);
    const BlockRange range{n, block_count, block_size, &counter};
    // The square answers a camera-like ray as the work plane does in a rendering: with the light
    // arriving at it, so a point and the image pixel over it read the same quantity.
    const int32_t sample_type = ray.type;

    for (int pass = 0; pass < P; ++pass) {
        // Waits until every worker has added its last block of the previous pass; only then may
        // thread 0 read the accumulators, renew the module's frame and rewind the counter.
        if (thread_count > 1) vorn_barrier_wait(barriers_[0], thread_count);
        if (thread == 0) {
            if (pass > 0 && observer_) report_pass(pass - 1, accumulators);
            // Set once, ahead of the first init_frame(), so that the first pass already runs with
            // these settings.
            if (pass == 0 && scene_->illum) {
                if (vornDirect_sampler* direct = scene_->illum->get_direct_sampler()) {
                    direct->camera_environment_strata = sky_strata(quality_);
                    direct->measuring_environment_strata = gather_sky_strata(quality_);
                }
                // Photon modules that know these options (others ignore them).
                vornIllum_val filter = photon_visibility_filter_ ? 1 : 0;
                vornIllum_val seed = static_cast<vornIllum_val>(run_seed_);
                scene_->illum->set_options(*scene_, kPhotonVisibilityOption, filter);
                scene_->illum->set_options(*scene_, kRandomSeedOption, seed);
            }
            // One pass of the module serves every square; no worker samples meanwhile.
            if (scene_->illum && !vorn_stop_requested(scene_)) scene_->illum->init_frame(*scene_);
            // Decided by one thread for all, so every worker leaves at the same barrier.
            stopped_.store(vorn_stop_requested(scene_));
            // The previous pass used up the blocks; without the rewind the next one would find
            // none left.
            counter.store(0);
        }
        // Holds the other workers back until thread 0 has finished the frame, the stop decision
        // and the counter.
        if (thread_count > 1) vorn_barrier_wait(barriers_[1], thread_count);
        if (stopped_.load()) break;

        vornIllum_api* module = scene_->illum;
        for (BlockRange::Cursor block(range); !block.exhausted(); block.next()) {
            // A fine quality's pass takes seconds: a stop is seen between points, and the
            // workers meet at the next pass's barrier, where thread 0 ends the run for all.
            if (vorn_stop_requested(scene_)) break;
            // The buffer is reused from block to block, and points skipped below must add zero
            // rather than a former block's colour.
            std::fill(buffer.begin(), buffer.end(), vornColor());
            for (std::size_t u = block.begin(); u < block.end(); ++u) {
                // A point without a square, or a scene without a module, keeps what it has
                // accumulated.
                if (!module || !geometry_ || u >= geometry_->size()) continue;
                if (vorn_stop_requested(scene_)) break;
                const render::SensorPointSample s =
                    render::sensor_point_sample(positions, normal_indices, normals, u);
                const render::SensorPointGeometry& square = (*geometry_)[u];
                vornColor sum;
                seed_point(ray, u, pass, run_seed_);
                for (int i = 0; i < S; ++i) {
                    for (int j = 0; j < S; ++j) {
                        const float r1 = ray.uniform();
                        const float r2 = ray.uniform();
                        // Jitters inside cell (i, j) of the square: with S = 8, i = 3 and r1 = 0.5
                        // the first coordinate is 3.5 / 8 = 0.4375.
                        const vornVector p = square.point_at((r1 + i) / S, (r2 + j) / S);
                        ray.set_surface_hit(p, s.normal);
                        ray.type = sample_type;
                        ray.path_flags = static_cast<uint32_t>(sample_type);
                        // No image pixel: keeps per-pixel state of the module out of it.
                        ray.pixel_x = ray.pixel_y = -1;
                        vornColor c;
                        // A sample for which the module returns false counts as black, since the
                        // scale still divides by all S S samples.
                        if (module->compute_radiance(c, ray)) sum += c;
                        ray.release_scratch();
                    }
                }
                buffer[u - block.begin()] += sum;
            }
            // No lock guards this addition: it relies on a block going to a single worker within a
            // pass.
            for (std::size_t u = block.begin(); u < block.end(); ++u)
                accumulators[u] += buffer[u - block.begin()] * scale;
        }
        // Called by every worker at its own pace, so the callback must stand concurrent calls and
        // repeated values.
        if (progress) progress(static_cast<double>(pass + 1) / P);
    }
    // The loop reports a pass at the start of the next one, so the last needs its own report,
    // again after all workers have stopped adding.
    if (observer_ && P > 0) {
        if (thread_count > 1) vorn_barrier_wait(barriers_[0], thread_count);
        if (thread == 0) report_pass(P - 1, accumulators);
    }
}

// ---- outputs -------------------------------------------------------------------------------------

float IlluminanceOutputStrategy::illuminance(const vornColor& c) {
    return 100.0f * (0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
}

// Expects the counter at zero and the accumulators final; compute() arranges both. Taking the
// smaller size keeps the index inside both vectors.
bool IlluminanceOutputStrategy::write(const std::vector<vornColor>& accumulators, std::vector<float>& output,
                                      std::size_t block_count, std::size_t block_size,
                                      std::atomic<std::size_t>& counter) {
    const BlockRange range{std::min(accumulators.size(), output.size()), block_count, block_size, &counter};
    for (BlockRange::Cursor block(range); !block.exhausted(); block.next())
        for (std::size_t i = block.begin(); i < block.end(); ++i) output[i] = illuminance(accumulators[i]);
    return false;
}

// Equal colours give 1. For a = (0.2, 0.5, 0.1) and k = (0.4, 0.5, 0) the result is 0.299 * 0.5 +
// 0.587 * 1 + 0 = 0.7365. The weights are not rescaled when a channel drops out.
float DovuvudaCoefficientOutputStrategy::coefficient(const vornColor& a, const vornColor& k) {
    auto q = [](float x, float y) { return y < 1e-8f ? 0.0f : x / y; };
    return 0.299f * q(a.r, k.r) + 0.587f * q(a.g, k.g) + 0.114f * q(a.b, k.b);
}

// index_ and colours_ are references to the caller's vectors, which must outlive this strategy and
// stay unchanged while workers write.
bool DovuvudaCoefficientOutputStrategy::write(const std::vector<vornColor>& accumulators,
                                              std::vector<float>& output, std::size_t block_count,
                                              std::size_t block_size, std::atomic<std::size_t>& counter) {
    const std::size_t n = std::min({index_.size(), accumulators.size(), output.size()});
    const BlockRange range{n, block_count, block_size, &counter};
    for (BlockRange::Cursor block(range); !block.exhausted(); block.next()) {
        for (std::size_t i = block.begin(); i < block.end(); ++i) {
            // A point whose reference lies outside the list has nothing to compare with.
            const std::size_t k = index_[i];
            output[i] = k < colours_.size() ? coefficient(accumulators[i], colours_[k]) : 0.0f;
        }
    }
    return false;
}

// ---- the simulation ------------------------------------------------------------------------------

IrradianceSimulation::IrradianceSimulation(std::vector<float>& output,
                                           std::unique_ptr<IrradianceStrategy> irradiance,
                                           std::unique_ptr<OutputStrategy> output_strategy)
    : irradiance_(std::move(irradiance)), output_strategy_(std::move(output_strategy)), output_(output) {}

IrradianceSimulation::~IrradianceSimulation() {
    free_barriers();
}

void IrradianceSimulation::free_barriers() {
    for (vornBarrier*& b : barriers_) {
        if (b) vorn_barrier_free(b);
        b = nullptr;
    }
}

// Sizes the caller's output vector here, before the workers start, because they write its elements
// concurrently and it must not reallocate under them.
bool IrradianceSimulation::prepare(vornScene& scene, std::size_t n) {
    accumulators_.resize(n);
    output_.resize(n);
    free_barriers();
    barriers_[0] = vorn_barrier_alloc();
    barriers_[1] = vorn_barrier_alloc();
    if (irradiance_) irradiance_->prepare(&scene);
    return true;
}

// Every worker runs both stages. The barriers between them keep a fast worker from converting a
// point that another is still adding to.
void IrradianceSimulation::compute(int thread, int thread_count, vornRay& ray,
                                   const std::vector<vornVector>& positions,
                                   const std::vector<std::size_t>& normal_indices,
                                   const std::vector<vornVector>& normals, std::size_t block_count,
                                   std::size_t block_size, std::atomic<std::size_t>& counter,
                                   const ProgressFunction& progress) {
    if (irradiance_)
        irradiance_->accumulate(thread, thread_count, ray, positions, normal_indices, normals, accumulators_,
                                block_count, block_size, counter, progress);
    if (thread_count > 1) vorn_barrier_wait(barriers_[0], thread_count);
    // Accumulation left the counter used up; the write stage hands out the same blocks from the
    // start, and the second barrier keeps anyone from drawing one before the reset.
    if (thread == 0) counter.store(0);
    if (thread_count > 1) vorn_barrier_wait(barriers_[1], thread_count);
    if (output_strategy_) output_strategy_->write(accumulators_, output_, block_count, block_size, counter);
}

// Call after all workers have returned from compute(), as it frees the barriers they wait on.
void IrradianceSimulation::finish() {
    if (irradiance_) irradiance_->finish();
    free_barriers();
}

}  // namespace sensor_point_simulation
