#pragma once
// The illumination module "appm": progressive photon mapping with an eye-path integrator, two
// photon map sets re-shot on every photon pass and a gather cache at the first diffuse bounce.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "vorn/color.h"
#include "vorn/illum.h"
#include "vorn/types.h"

namespace vorn::appm {

class PhotonMapSet;
class GatherCache;
struct PathVertex;

// Per-thread sample block (36 bytes in every render thread's data).
struct SampleBlock {
    float indirect[3];         // the sample's indirect colour
    int32_t use_indirect_map;  // the indirect map is looked up directly at this vertex
    float first_pass_sum[3];
    int32_t first_pass_count;
    float reference_level;
};
static_assert(sizeof(SampleBlock) == 36, "per-thread sample block is 36 bytes");

constexpr int kDefaultPhotonCount = 100000;
// Environment directions drawn at the camera's hits in a frame (a few seconds of shadow rays),
// spread over its pixels and their samples as strata a side (twice the strata squared directions
// a hit), 1 to 16: small plan views get many, large images the single draw.
constexpr double kCameraEnvironmentDrawsPerFrame = 32.0e6;
inline int camera_environment_strata(int samples_per_pixel, int width, int height) {
    const double hits = double(std::max(1, samples_per_pixel)) * std::max(1, width) * std::max(1, height);
    const double draws = kCameraEnvironmentDrawsPerFrame / hits;
    return std::clamp(static_cast<int>(std::lround(std::sqrt(0.5 * draws))), 1, 16);
}
// The same for a picture rendered at fewer pixels than it is shown, `step` shown pixels a rendered
// one each way: the environment is drawn as densely over the view as in the shown picture.
inline int camera_environment_strata(int samples_per_pixel, int width, int height, int step) {
    step = std::max(1, step);
    if (step == 1) return camera_environment_strata(samples_per_pixel, width, height);
    const int shown = camera_environment_strata(samples_per_pixel, width * step, height * step);
    const double per_hit = (shown > 1 ? 2.0 * shown * shown : 1.0) * step * step;
    return std::clamp(static_cast<int>(std::lround(std::sqrt(0.5 * per_hit))), 1, 16);
}

// Search radius, in pixel footprints, of the photon pass with this index.
inline float indirect_radius_factor(int pass_index) {
    return 1000.0f / (pass_index + 50) + 2.0f;
}
// The same for measured lookups (sensor squares, illuminance work planes): it stops shrinking at
// pass 64. Their disc already follows the path's length, and taken with every photon in it the
// estimate is right on average at any size; but a disc a few millimetres wide holds a photon
// only now and then, so a run's value would rest on rare large ones and read low the more passes
// it made (higher quality, worse numbers). Light under a work plane varies over metres, not over
// the few centimetres this disc keeps.
inline float measured_radius_factor(int pass_index) {
    return indirect_radius_factor(std::min(pass_index, 63));
}
inline float caustic_radius_factor(int pass_index) {
    return 40.0f / (pass_index + 10) + 2.0f;
}

class IllumModule final : public vornIllum_api {
public:
    IllumModule();
    ~IllumModule() override;

    int compute_radiance(vornColor& out, vornRay& ray) const override;
    void init_frame(vornScene& scene) override;
    void exit_frame(vornScene& scene) override;
    int init(vornScene& scene) override;
    void exit(vornScene& scene) override;
    void reset(vornScene& scene, unsigned flags) override;
    void set_frame(vornScene& scene, int frame) override;
    const char* name() const override;
    vornDirect_sampler* get_direct_sampler() override;
    int set_options(vornScene& scene, vornIllum_option option, vornIllum_val& value) override;

    // The installer's (re)build: defaults, then the node's gather-cache flag and photon count.
    void rebuild(int32_t gather_cache_flag, int32_t photon_count);

    // State, readable for tests.
    int32_t photon_count = kDefaultPhotonCount;
    int32_t frame = -1;
    int32_t pass_index = 0;
    int32_t environment_ambient = 0;
    bool caustics_on = false;
    bool indirect_on = false;
    bool deep_indirect = false;
    bool use_photon_map_deep = true;
    bool initialized = false;
    // Option 2: the photon visibility filter (1 on, 0 keeps every photon); option 3: the seed
    // the photon chains start from; option 4: shown pixels a rendered one spans each way;
    // option 5: environment strata a side at the camera's hits (0: from the frame's budget,
    // camera_environment_strata); option 6: photons a pass of the caustic map (0: the default).
    bool photon_visibility_filter = true;
    uint32_t random_seed = 0;
    int32_t picture_step = 1;
    int32_t camera_strata = 0;
    uint32_t caustic_photons = 0;
    bool environment_lookup = false;
    bool smooth_first_bounce = false;
    bool caches_created = false;
    vornDirect_sampler* direct_sampler = nullptr;
    GatherCache* gather_cache = nullptr;
    PhotonMapSet* indirect_map = nullptr;
    PhotonMapSet* caustic_map = nullptr;
    int32_t photon_tls = -1;
    int32_t sample_tls = -1;
    float surface_offset = 1e-5f;
    vornShader* environment_shader = nullptr;
    float* pixel_clamp = nullptr;
    int64_t pixel_clamp_count = 0;
    int32_t region_x0 = 0, region_y0 = 0, region_width = 0;
    float inv_flux_scale = 1.0f;

    // The integrator (eye_path.cpp).
    struct Trace;
    int trace(vornColor& out, vornRay& root, PathVertex* vertices, int vertex) const;
    int diffuse_bounce(vornColor& out, vornRay& hit, vornRay& child, float importance, PathVertex* vertices,
                       int vertex) const;
    int final_gather(vornColor& out, vornRay& hit, vornRay& gather, PathVertex* vertices, int vertex) const;
    int indirect_lookup(vornColor& out, vornRay& hit) const;

    SampleBlock* sample_block(const vornRay& ray) const;

private:
    void refresh_settings(vornScene& scene);
    void check_environment(vornScene& scene);
    void update_clamp_buffer(vornScene& scene);
    void free_maps(vornScene* scene);
    void apply_photon_options();
    void apply_environment_strata(const vornScene& scene);
    uint32_t caustic_photons_per_pass(const vornOptions& o) const;

    vornScene* scene_ = nullptr;
    // First-pass indirect sums of all render threads, for the clamp's reference level.
    mutable std::atomic<double> first_pass_sum_[3] = {0.0, 0.0, 0.0};
    mutable std::atomic<int64_t> first_pass_count_{0};
    float reference_level_ = 0.0f;
};

}  // namespace vorn::appm
