#pragma once
// A photon map set: its lights, 256 Markov chains that explore photon paths, a visibility grid
// of where camera paths met surfaces, and the photon stores it rebuilds on every photon pass.

#include <atomic>
#include <cstdint>
#include <vector>

#include "photon_chain.h"
#include "photon_store.h"
#include "spin_lock.h"
#include "vorn/color.h"
#include "vorn/types.h"
#include "vorn/vector.h"

namespace vorn::appm {

// A light the chains trace photons from.
struct LightSource {
    vornShader* shader = nullptr;      // emission shader
    vornObject* object = nullptr;      // null for the environment
    vornShader* hit_shader = nullptr;  // the object's surface shader (null for the environment)
    vornMedium* medium = nullptr;
    float power = 0.0f;
    // When the shader offers no emission sampler, the module emits from it itself: the
    // environment through its radiance, an emitting mesh from its triangles.
    enum Emitter { kShaderSampler, kEnvironment, kMesh } emitter = kShaderSampler;
    std::vector<double> triangle_cdf;   // kMesh: cumulative world areas
    std::vector<vornVector> triangles;  // kMesh: three world points each
    vornColor radiance;                 // kMesh
    bool two_sided = false;             // kMesh
};

class PhotonTask;

class PhotonMapSet {
public:
    enum : unsigned {
        kCausticRule = 1,  // caustic paths only, jittered radius, visibility test from pass 2
        kMediaStore = 4,   // a second store for photons scattered in media
    };
    static constexpr int kGrid = 128;

    PhotonMapSet(vornScene* scene, int thread_block_offset, uint32_t photons, unsigned flags);
    ~PhotonMapSet();
    PhotonMapSet(const PhotonMapSet&) = delete;
    PhotonMapSet& operator=(const PhotonMapSet&) = delete;

    // The photon count applies only while the set is active; a restart begins at pass 1.
    void set_photon_count(vornScene* scene, uint32_t photons);
    void restart() { pass_ = 1; }
    void set_trace_depth(int depth) { trace_depth_ = depth; }

    void start_pass(vornScene* scene);
    void finish_pass(vornScene* scene);
    void clear(vornScene* scene);

    // Camera paths mark the cells where they meet surfaces: every cell of the surface's plane
    // that the density estimate there reaches into (radius), so that the photons it will use
    // are kept.
    void mark_visible(const vornVector& position, const vornVector& geometric_normal, float radius = 0.0f);
    // A photon goes to the main store only where camera paths met a surface not facing away.
    Photon* store_visible(PhotonThreadBlock& block, const vornVector& position, const vornVector& direction,
                          const vornVector& normal, uint32_t path_flags, const vornColor& power);

    PhotonStore& main_store() { return main_; }
    const PhotonStore& main_store() const { return main_; }
    PhotonStore* media_store() { return media_; }
    const PhotonStore* media_store() const { return media_; }
    bool active(const vornScene* scene) const;
    int pass() const { return pass_; }
    uint32_t photons_per_pass() const { return photons_per_pass_; }
    const std::vector<LightSource>& lights() const { return lights_; }
    const PhotonChain* chains() const { return chains_; }
    uint8_t grid_cell(const vornVector& p) const { return grid_ ? grid_[cell(p)] : 0; }
    int visibility_start_pass() const { return caustic_rule_ ? 2 : 64; }
    // Off: store_visible keeps every photon, as before the start pass. Measured values (sensor
    // points, illuminance images) turn it off: a lookup in a cell that few camera paths reached
    // would otherwise miss photons its estimate needs.
    // Off also traces the chains plainly: every path from a fresh uniform sample, kept as it
    // is, weighed by one over the paths traced. The chains' mutations put photons where the
    // camera sees; a measurement keeps every photon anyway, and without the chains' bookkeeping
    // a pass runs about twice as fast.
    void set_visibility_filter(bool on) { visibility_filter_ = on; }
    bool visibility_filter() const { return visibility_filter_; }
    // Moves the generators of all chains (taken at the first pass): runs with different seeds
    // are independent, each stays repeatable.
    void set_random_seed(uint32_t seed) { random_seed_ = seed; }

    // Runs chain a on the task's thread (PhotonTask).
    void run_chain(PhotonTask& task, int a);

private:
    void make_tasks(vornScene* scene);
    void end_tasks(vornScene* scene);
    void build_lights(vornScene* scene);
    void assign_lights();
    void reset_grid(vornScene* scene);
    uint32_t cell(const vornVector& p) const;
    int trace_path(PhotonTask& task, PhotonChain& chain, vornRay& ray, PhotonThreadBlock& block);
    // The chain's paths of a pass without mutations (the visibility filter off).
    void trace_plainly(PhotonTask& task, PhotonChain& chain, vornRay& ray, PhotonThreadBlock& block,
                       uint32_t paths);
    bool emit(PhotonTask& task, const LightSource& light, vornRay& ray, const float* sample,
              vornVector& origin, vornVector& direction, vornColor& power);

    vornScene* scene_;
    std::vector<LightSource> lights_;
    PhotonStore main_;
    PhotonStore* media_ = nullptr;
    std::vector<PhotonTask*> tasks_;
    uint32_t photons_per_pass_ = 0;
    uint32_t requested_photons_ = 0;
    int thread_block_offset_;
    uint8_t* grid_ = nullptr;
    // Whether a bit was set since the grid was last cleared: a session that never marks it
    // (no visibility filter, or no rendering at all) never touches its two megabytes.
    std::atomic<bool> grid_marked_{false};
    float grid_origin_[3] = {0, 0, 0}, grid_inv_size_[3] = {0, 0, 0};
    PhotonChain* chains_ = nullptr;
    std::vector<float> light_table_;
    float total_light_power_ = 0.0f;
    int trace_depth_ = 10;
    bool caustic_rule_;
    int pass_ = 1;
    bool visibility_filter_ = true;
    uint32_t random_seed_ = 0;
    SpinLock lock_;
};

}  // namespace vorn::appm
