#pragma once
// Light arriving at evaluation points, read from the renderer's illumination module. Each point
// is present in the scene as a small square; the module traces its photons in passes, and
// between passes every square is sampled. An irradiance strategy accumulates the mean colour per
// point; an output strategy turns it into the value the caller wants (lux, or a ratio to a
// reference colour).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "geometry_providers.h"
#include "sensor_point_simulation.h"
#include "vorn/color.h"

struct vornBarrier;

namespace sensor_point_simulation {

class IrradianceStrategy {
public:
    virtual ~IrradianceStrategy() = default;
    virtual void prepare(vornScene* scene) = 0;
    virtual void accumulate(int thread, int thread_count, vornRay& ray,
                            const std::vector<vornVector>& positions,
                            const std::vector<std::size_t>& normal_indices,
                            const std::vector<vornVector>& normals, std::vector<vornColor>& accumulators,
                            std::size_t block_count, std::size_t block_size,
                            std::atomic<std::size_t>& counter, const ProgressFunction& progress) = 0;
    virtual void finish() = 0;
};

// Samples the squares of the sensor geometry (one per point, in point order) through the scene's
// illumination module, S x S stratified samples per point and pass.
class SPGeometryIrradianceStrategy : public IrradianceStrategy {
public:
    SPGeometryIrradianceStrategy(std::shared_ptr<const std::vector<render::SensorPointGeometry>> geometry,
                                 double quality);
    ~SPGeometryIrradianceStrategy() override;
    void prepare(vornScene* scene) override;
    void accumulate(int thread, int thread_count, vornRay& ray, const std::vector<vornVector>& positions,
                    const std::vector<std::size_t>& normal_indices, const std::vector<vornVector>& normals,
                    std::vector<vornColor>& accumulators, std::size_t block_count, std::size_t block_size,
                    std::atomic<std::size_t>& counter, const ProgressFunction& progress) override;
    void finish() override;

    // Photon passes and samples per side for a quality 0..1.
    static int passes(double quality);
    static int samples_per_side(double quality);
    // Sky directions a side of the strata the direct sampler draws at every sample of a square
    // (twice its square a sample): a budget of the points' own, whatever the image size.
    static int sky_strata(double quality);
    // The same at the hits of the gathers that leave the squares (one draw a stratum).
    static int gather_sky_strata(double quality);
    // The generator state of point u in pass k: one stream per point, so a point's samples do not
    // depend on which worker took its block, and neighbouring points do not share their errors.
    // run_seed moves every stream, for independent repeated runs.
    static void seed_point(vornRay& ray, std::size_t point, int pass, uint32_t run_seed = 0);

    // The run's seed (points and photon chains) and whether the photon module may drop photons
    // where few camera paths looked (off by default: a measured value keeps every photon).
    void set_run(uint32_t seed, bool photon_visibility_filter) {
        run_seed_ = seed;
        photon_visibility_filter_ = photon_visibility_filter;
    }

    // Called on one worker after each pass with that pass's own value of every point (the mean
    // of its samples, before averaging over passes): the run's convergence can be watched.
    using PassObserver = std::function<void(int pass, const std::vector<vornColor>& values)>;
    void set_pass_observer(PassObserver observer) { observer_ = std::move(observer); }

private:
    void free_barriers();
    void report_pass(int pass, const std::vector<vornColor>& accumulators);

    std::shared_ptr<const std::vector<render::SensorPointGeometry>> geometry_;
    double quality_;
    uint32_t run_seed_ = 0;
    bool photon_visibility_filter_ = false;
    PassObserver observer_;
    std::vector<vornColor> reported_;
    vornScene* scene_ = nullptr;
    vornBarrier* barriers_[2] = {nullptr, nullptr};
    std::atomic<bool> stopped_{false};
};

class OutputStrategy {
public:
    virtual ~OutputStrategy() = default;
    // Writes the outputs of the blocks this worker takes. The result means nothing.
    virtual bool write(const std::vector<vornColor>& accumulators, std::vector<float>& output,
                       std::size_t block_count, std::size_t block_size,
                       std::atomic<std::size_t>& counter) = 0;
};

// Illuminance in lux: 100 x the luminance-weighted colour.
class IlluminanceOutputStrategy : public OutputStrategy {
public:
    bool write(const std::vector<vornColor>& accumulators, std::vector<float>& output,
               std::size_t block_count, std::size_t block_size, std::atomic<std::size_t>& counter) override;
    static float illuminance(const vornColor& c);
};

// The luminance-weighted ratio of each point's colour to its reference colour, channel by channel;
// a reference channel below 1e-8 contributes nothing.
class DovuvudaCoefficientOutputStrategy : public OutputStrategy {
public:
    DovuvudaCoefficientOutputStrategy(const std::vector<std::size_t>& index,
                                      const std::vector<vornColor>& colours)
        : index_(index), colours_(colours) {}
    bool write(const std::vector<vornColor>& accumulators, std::vector<float>& output,
               std::size_t block_count, std::size_t block_size, std::atomic<std::size_t>& counter) override;
    static float coefficient(const vornColor& value, const vornColor& reference);

private:
    const std::vector<std::size_t>& index_;
    const std::vector<vornColor>& colours_;
};

// Accumulation on all workers, then the write pass over the same blocks.
class IrradianceSimulation : public Simulation {
public:
    IrradianceSimulation(std::vector<float>& output, std::unique_ptr<IrradianceStrategy> irradiance,
                         std::unique_ptr<OutputStrategy> output_strategy);
    ~IrradianceSimulation() override;

    bool prepare(vornScene& scene, std::size_t point_count) override;
    void compute(int thread, int thread_count, vornRay& ray, const std::vector<vornVector>& positions,
                 const std::vector<std::size_t>& normal_indices, const std::vector<vornVector>& normals,
                 std::size_t block_count, std::size_t block_size, std::atomic<std::size_t>& counter,
                 const ProgressFunction& progress) override;
    void finish() override;

    const std::vector<vornColor>& accumulators() const { return accumulators_; }

private:
    void free_barriers();

    std::unique_ptr<IrradianceStrategy> irradiance_;
    std::unique_ptr<OutputStrategy> output_strategy_;
    std::vector<vornColor> accumulators_;
    std::vector<float>& output_;
    vornBarrier* barriers_[2] = {nullptr, nullptr};
};

}  // namespace sensor_point_simulation
