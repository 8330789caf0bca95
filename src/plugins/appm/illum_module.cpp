/*
 * Carries a progressive photon mapping renderer from setup to release and wraps the tracing of a
 * single sample. init builds the photon map sets, the gather cache, the per-thread slots and the
 * direct sampler. init_frame then advances the frame, derives the pass from it and re-shoots the
 * maps that are due, and compute_radiance traces samples against the result. compute_radiance
 * refuses to run until init_frame has set initialized. reset puts the frame counter back so that
 * the next init_frame starts at frame 0, and exit releases the parts. The caustic and indirect
 * switches are copied from the scene options at init and reset, so a change in between waits for
 * the next reset.
 */
#include "illum_module.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "gather_cache.h"
#include "path_vertex.h"
#include "photon_map_set.h"
#include "vorn/camera.h"
#include "vorn/lights.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace vorn::appm {

namespace {
constexpr int kEnvironmentQuery = 8214;
// Index into the 128-float answer that check_environment receives for the query above.
constexpr int kEnvironmentLookupElement = 76;
// Vertex counts up to 1023 use the stack buffer in compute_radiance; from 1024 on they go to the
// heap.
constexpr int kMaxStackVertices = 1024;
}  // namespace

IllumModule::IllumModule() = default;

IllumModule::~IllumModule() {
    // The core runs this when the scene goes; a rendering that was never ended leaves its parts.
    free_maps(scene_);
    delete direct_sampler;
    direct_sampler = nullptr;
    delete gather_cache;
    gather_cache = nullptr;
    vorn_free(pixel_clamp);
    pixel_clamp = nullptr;
}

const char* IllumModule::name() const {
    return "appm";
}

vornDirect_sampler* IllumModule::get_direct_sampler() {
    return direct_sampler;
}

void IllumModule::exit_frame(vornScene&) {}

// Each set is cleared against the scene before it is deleted, and its pointer is nulled, so a
// second call does nothing. scene may be null when init never ran, because no set exists then.
void IllumModule::free_maps(vornScene* scene) {
    if (indirect_map) {
        indirect_map->clear(scene);
        delete indirect_map;
        indirect_map = nullptr;
    }
    if (caustic_map) {
        caustic_map->clear(scene);
        delete caustic_map;
        caustic_map = nullptr;
    }
}

// Returns the module to its state before init. Options 0 and 1 go back to their defaults, while
// the visibility filter, seed, picture step, camera strata and caustic photon count keep the
// values set through set_options.
void IllumModule::rebuild(int32_t gather_cache_flag, int32_t count) {
    // Whatever a previous build left running is released first.
    free_maps(scene_);
    delete direct_sampler;
    direct_sampler = nullptr;
    delete gather_cache;
    gather_cache = nullptr;
    vorn_free(pixel_clamp);
    pixel_clamp = nullptr;
    pixel_clamp_count = 0;
    region_x0 = region_y0 = region_width = 0;
    // Forgetting the slots makes the next init allocate new ones; exit leaves them in place, so an
    // init after exit reuses them.
    photon_tls = sample_tls = -1;
    use_photon_map_deep = true;
    environment_ambient = 0;
    caustics_on = indirect_on = deep_indirect = false;
    initialized = environment_lookup = caches_created = false;
    environment_shader = nullptr;
    frame = -1;
    pass_index = 0;
    inv_flux_scale = 1.0f;
    reference_level_ = 0.0f;
    smooth_first_bounce = gather_cache_flag != 0;
    photon_count = count;
}

// A newly built set has not been given the module's filter and seed, so this must follow each
// construction as well as each change of the two options. Either pointer may be null.
void IllumModule::apply_photon_options() {
    for (PhotonMapSet* set : {indirect_map, caustic_map}) {
        if (!set) continue;
        set->set_visibility_filter(photon_visibility_filter);
        set->set_random_seed(random_seed);
    }
}

// Null before init has allocated the slot or when the ray carries no thread data; callers need
// their own fallback, as compute_radiance has with its local block.
SampleBlock* IllumModule::sample_block(const vornRay& ray) const {
    if (sample_tls < 0 || !ray.thread_data) return nullptr;
    return reinterpret_cast<SampleBlock*>(ray.thread_data + sample_tls);
}

// ---- settings -----------------------------------------------------------------------------

void IllumModule::refresh_settings(vornScene& scene) {
    vornOptions& o = scene.options;
    smooth_first_bounce = o.first_bounce_smoothing != 0;
    // caustics_seen remembers the switch the caustic set was built for. The flag value 5 or 1 is a
    // constructor argument, so flipping the switch means a new set rather than a changed one.
    // During init no set exists yet and just the remembered value is updated.
    if ((o.caustics != 0) != (o.caustics_seen != 0)) {
        o.caustics_seen = o.caustics ? 1 : 0;
        if (caustic_map) {
            caustic_map->clear(&scene);
            delete caustic_map;
            caustic_map =
                new PhotonMapSet(&scene, photon_tls, caustic_photons_per_pass(o), o.caustics_seen ? 5u : 1u);
            caustic_map->set_trace_depth(static_cast<int>(o.trace_depth));
            apply_photon_options();
        }
    }
    caustics_on = o.caustics != 0;
    indirect_on = o.indirect_illumination != 0;
    deep_indirect = indirect_on && o.indirect_depth > 1 && use_photon_map_deep;
    o.max_depth = std::max(static_cast<int32_t>(o.trace_depth), o.indirect_depth);
    // A scale of 0 counts as 1, which avoids the division by zero.
    inv_flux_scale = o.photon_flux_scale != 0.0f ? 1.0f / o.photon_flux_scale : 1.0f;
}

// Decides whether environment lookups are on and restarts the first-pass statistics. Both init and
// reset come through here, so the clamp's reference level is measured afresh for each rendering.
void IllumModule::check_environment(vornScene& scene) {
    environment_lookup = false;
    vornCamera* camera = vorn_camera_get(&scene);
    vornRay* ray = vorn_get_primary_ray(&scene, 0, VORN_RAY_CAMERA);
    if (camera && camera->environment) {
        environment_shader = camera->environment;
        float answer[128] = {0};
        const int answered = vorn_call_info_shader(ray, environment_shader, kEnvironmentQuery, answer);
        // A shader that does not answer the query is assumed to have an environment; lookups stay
        // off only when it answers with a value of 0 or less.
        if (!answered || answer[kEnvironmentLookupElement] > 0.0f) environment_lookup = true;
    } else {
        // Evaluations on sensor points and zones render without a camera environment: the
        // lookups are simply off.
        vorn_note("No camera or reflection map: environment lookups are off\n");
        environment_shader = nullptr;
    }
    if (ray) {
        if (SampleBlock* sb = sample_block(*ray)) {
            std::fill(sb->first_pass_sum, sb->first_pass_sum + 3, 0.0f);
            sb->first_pass_count = 0;
        }
        vorn_release_primary_ray(&scene, ray);
    }
    first_pass_sum_[0] = first_pass_sum_[1] = first_pass_sum_[2] = 0.0;
    first_pass_count_ = 0;
}

// Sizes the clamp history to the render region, six floats a pixel: three for the previous level,
// then three for the running maximum. A negative upper bound means the image edge: region 100, 50,
// -1, -1 in a 640 by 480 image gives a width of 540 and 540 * 430 = 232200 pixels.
void IllumModule::update_clamp_buffer(vornScene& scene) {
    const vornOptions& o = scene.options;
    const int x0 = std::max(0, o.region[0]), y0 = std::max(0, o.region[1]);
    const int x1 = o.region[2] < 0 ? o.width : o.region[2];
    const int y1 = o.region[3] < 0 ? o.height : o.region[3];
    const int width = std::max(0, x1 - x0);
    const int64_t pixels = static_cast<int64_t>(width) * std::max(0, y1 - y0);
    region_x0 = x0;
    region_y0 = y0;
    // The width must match too, since 200 by 100 and 100 by 200 pixels have the same count but a
    // different row length.
    if (pixel_clamp && pixels == pixel_clamp_count && width == region_width) {
        std::memset(pixel_clamp, 0, static_cast<size_t>(pixels) * 6 * sizeof(float));
        return;
    }
    vorn_free(pixel_clamp);
    pixel_clamp = nullptr;
    pixel_clamp_count = 0;
    region_width = width;
    if (pixels <= 0) return;
    // Zeroed by calloc: pages a session that renders no image never touches cost nothing.
    pixel_clamp = static_cast<float*>(vorn_calloc(static_cast<size_t>(pixels) * 6, sizeof(float)));
    // With no buffer compute_radiance skips the clamp, and init_frame tries the allocation again
    // on each frame.
    if (!pixel_clamp) return;
    pixel_clamp_count = pixels;
}

// ---- operations ---------------------------------------------------------------------------

int IllumModule::init(vornScene& scene) {
    scene_ = &scene;
    vornOptions& o = scene.options;
    o.module_ready = 1;
    o.caustics_by_module = 0;
    o.clamp_level = 1;
    o.module_active = 1;

    // The sets go before refresh_settings runs. It would otherwise rebuild a caustic set when the
    // switch had changed, on a first init even before photon_tls is allocated below.
    free_maps(&scene);
    caches_created = false;
    frame = -1;
    initialized = false;

    float offset[4] = {0, 0, 0, 0};
    if (vorn_query(&scene, VORN_QUERY_SURFACE_OFFSET, offset)) surface_offset = offset[0];
    refresh_settings(scene);
    check_environment(scene);
    delete gather_cache;
    gather_cache = new GatherCache;
    // Running out of memory here is not fatal: the cache stays null, caches_created stays false,
    // and reset and set_frame test both before touching it.
    if (gather_cache->create(&scene)) {
        caches_created = true;
    } else {
        delete gather_cache;
        gather_cache = nullptr;
    }
    vorn_free(pixel_clamp);
    pixel_clamp = nullptr;
    pixel_clamp_count = 0;
    if (photon_tls < 0) photon_tls = vorn_tls_alloc(&scene, sizeof(PhotonThreadBlock));
    if (sample_tls < 0) sample_tls = vorn_tls_alloc(&scene, sizeof(SampleBlock));

    indirect_map =
        new PhotonMapSet(&scene, photon_tls, static_cast<uint32_t>((o.preview ? 1 : 4) * photon_count), 0);
    indirect_map->set_trace_depth(o.indirect_depth);
    caustic_map =
        new PhotonMapSet(&scene, photon_tls, caustic_photons_per_pass(o), o.caustics_seen ? 5u : 1u);
    caustic_map->set_trace_depth(static_cast<int>(o.trace_depth));
    apply_photon_options();

    delete direct_sampler;
    direct_sampler = vorn_get_direct_hybrid_sampler();
    // Without a direct sampler init reports failure; otherwise the result is the sampler's own.
    if (!direct_sampler) return 0;
    apply_environment_strata(scene);
    return direct_sampler->init(scene);
}

// Runs after the sampler is created and whenever option 4 or 5 changes. At 640 by 480 with 1
// sample and step 1 there are 307200 hits for 32 million draws, about 104 each, so the budget is
// round(sqrt(52)) = 7 strata a side; the measuring surfaces then get 4. Option 5 overrides the
// camera value but not the measuring one.
void IllumModule::apply_environment_strata(const vornScene& scene) {
    if (!direct_sampler) return;
    // Sky through a window is a small part of the hemisphere: stratified draws at the camera's
    // hits find it in every pixel.
    const int budget = camera_environment_strata(scene.options.samples, scene.options.width,
                                                 scene.options.height, picture_step);
    direct_sampler->camera_environment_strata = camera_strata > 0 ? camera_strata : budget;
    // The gathers of a measuring surface (the work plane of an illuminance rendering) draw the sky
    // at their hits from the same budget, at most 4 strata a side (32 directions).
    direct_sampler->measuring_environment_strata = std::min(4, budget);
}

uint32_t IllumModule::caustic_photons_per_pass(const vornOptions& o) const {
    if (caustic_photons > 0) return caustic_photons;
    return o.preview ? 50000u : 500000u;
}

void IllumModule::exit(vornScene& scene) {
    vornOptions& o = scene.options;
    o.module_active = 0;
    o.clamp_level = 0;
    o.caustics_seen = 0;
    if (direct_sampler) {
        direct_sampler->exit(scene);
        delete direct_sampler;
        direct_sampler = nullptr;
    }
    if (caches_created) {
        delete gather_cache;
        gather_cache = nullptr;
        caches_created = false;
    }
    free_maps(&scene);
    vorn_free(pixel_clamp);
    pixel_clamp = nullptr;
    pixel_clamp_count = 0;
    initialized = false;
}

// Bit 0 of flags asks to keep what can be reused: the direct sampler is then not reset, the
// indirect set keeps its photon count and the gather cache re-hashes its good records.
void IllumModule::reset(vornScene& scene, unsigned flags) {
    if (sample_tls < 0) {
        vorn_critical("Interior mode not initialized\n");
        return;
    }
    scene_ = &scene;
    vornOptions& o = scene.options;
    const bool keep = (flags & 1u) != 0;
    refresh_settings(scene);
    check_environment(scene);
    // Negative until a frame has begun since the last init or reset, so a second reset in a row
    // refreshes the settings and the caustic set but leaves the clamp history and the gather cache
    // alone.
    const bool running = frame >= 0;
    if (!keep && running && direct_sampler) direct_sampler->reset(scene);
    o.caustics_by_module = caustics_on ? 1 : 0;
    if (caustic_map && caustics_on) {
        caustic_map->set_photon_count(&scene, caustic_photons_per_pass(o));
        caustic_map->set_trace_depth(static_cast<int>(o.trace_depth));
    }
    if (running) {
        update_clamp_buffer(scene);
        if (use_photon_map_deep && caches_created && gather_cache) gather_cache->reset(&scene, keep);
        if (!keep && deep_indirect && indirect_map) {
            indirect_map->set_photon_count(&scene, static_cast<uint32_t>((o.preview ? 1 : 4) * photon_count));
            indirect_map->set_trace_depth(o.indirect_depth);
        }
    }
    frame = -1;
}

void IllumModule::set_frame(vornScene& scene, int new_frame) {
    if (new_frame == 0 && use_photon_map_deep && caches_created && gather_cache)
        gather_cache->reset(&scene, true);
    // init_frame counts on from here.
    frame = new_frame - 1;
}

// Returns 1 for a known option and 0 for others. Option 0 reaches the direct sampler at the next
// init_frame; option 1 reaches deep_indirect at the next reset.
int IllumModule::set_options(vornScene& scene, vornIllum_option option, vornIllum_val& value) {
    switch (option) {
        case 0:
            environment_ambient = value;
            return 1;
        case 1:
            use_photon_map_deep = value != 0;
            return 1;
        case 2:
            photon_visibility_filter = value != 0;
            apply_photon_options();
            return 1;
        case 3:
            random_seed = static_cast<uint32_t>(value);
            apply_photon_options();
            return 1;
        case 4:
            picture_step = static_cast<int32_t>(std::clamp<vornIllum_val>(value, 1, 64));
            apply_environment_strata(scene);
            return 1;
        case 5:
            camera_strata = static_cast<int32_t>(std::clamp<vornIllum_val>(value, 0, 16));
            apply_environment_strata(scene);
            return 1;
        case 6:
            caustic_photons = static_cast<uint32_t>(std::clamp<vornIllum_val>(value, 0, 100000000));
            // With caustics off the number is just stored, and reset hands it to the set once they
            // are on.
            if (caustic_map && caustics_on)
                caustic_map->set_photon_count(&scene, caustic_photons_per_pass(scene.options));
            return 1;
        default:
            return 0;
    }
}

void IllumModule::init_frame(vornScene& scene) {
    scene_ = &scene;
    const vornOptions& o = scene.options;
    frame += 1;
    if (!pixel_clamp) update_clamp_buffer(scene);
    // An ambient lookup brings the environment in at diffuse bounces; otherwise the direct
    // sampler takes it as a light.
    if (direct_sampler) direct_sampler->environment = environment_ambient == 0;
    const int per_pass = std::max(1, o.frames_per_pass);
    pass_index = frame / per_pass;
    // For frame 0 the division truncates towards zero: with 4 frames a pass, -1 / 4 is 0, the same
    // as pass_index. The test on frame <= 2 below is what makes the first shot due in that case.
    const int previous = (frame - 1) / per_pass;

    // Sums grow only during pass 0, so repeating this on each frame of pass 1 gives the same
    // level. Sums of 30, 20 and 10 over 10 samples give 3; with no samples the tiny term in n
    // makes it 0 instead of NaN.
    if (pass_index == 1) {
        // The reference level of the per-pixel clamp: the brightest first-pass mean, over all
        // render threads.
        const double n = first_pass_count_.load() + 1e-10;
        reference_level_ = static_cast<float>(std::max(
            {first_pass_sum_[0].load() / n, first_pass_sum_[1].load() / n, first_pass_sum_[2].load() / n}));
    }
    if (vornRay* ray = vorn_get_primary_ray(&scene, 0, VORN_RAY_CAMERA)) {
        if (pass_index == 1)
            if (SampleBlock* sb = sample_block(*ray)) sb->reference_level = reference_level_;
        if (direct_sampler) direct_sampler->new_frame(*ray, frame);
        vorn_release_primary_ray(&scene, ray);
    }

    // The indirect set is re-shot on a new pass, on the first three frames or while its store is
    // not built. The caustic set below is re-shot on every frame while caustics are on.
    const bool due = deep_indirect && indirect_map &&
                     (pass_index != previous || frame <= 2 || !indirect_map->main_store().built());
    // Even with nothing to shoot, samples may be taken from here on.
    initialized = true;
    if (!due && !caustics_on) return;
    bool indirect_started = false, caustic_started = false;
    if (indirect_on && due) {
        indirect_map->start_pass(&scene);
        // The search radius shrinks with the pass: the indirect factor is 1000 / 50 + 2 = 22 at
        // pass 0 and 12 at pass 50, the caustic one 6 at pass 0 and 3 at pass 30.
        indirect_map->main_store().radius_factor = indirect_radius_factor(pass_index);
        indirect_started = true;
    }
    if (caustics_on && caustic_map) {
        caustic_map->start_pass(&scene);
        caustic_map->main_store().radius_factor = caustic_radius_factor(pass_index);
        caustic_started = true;
    }
    if (indirect_started || caustic_started) {
        // Both passes are started before the one barrier, and each is finished only after it, so
        // the two sets share a single wait.
        vorn_thread_barrier(&scene);
        if (indirect_started) indirect_map->finish_pass(&scene);
        if (caustic_started) caustic_map->finish_pass(&scene);
    }
}

// Traces one sample and, for camera rays, tames sudden bright indirect light. out is written only
// at the end, so the early returns leave it untouched.
int IllumModule::compute_radiance(vornColor& out, vornRay& ray) const {
    if (!initialized) {
        vorn_critical("Missing initialization of rendering module\n");
        return 0;
    }
    vornScene* scene = ray.scene;
    if (!scene) return 0;
    const vornOptions& o = scene->options;
    const int n = std::max(0, static_cast<int>(o.trace_depth)) + std::max(0, o.indirect_depth) + 16;
    // Only the path's own vertices are made: building the whole stack array cleared 40 kB for
    // every camera sample, an eighth of a plan picture's time.
    alignas(PathVertex) unsigned char stack_memory[sizeof(PathVertex) * kMaxStackVertices];
    PathVertex* vertices = reinterpret_cast<PathVertex*>(stack_memory);
    if (n >= kMaxStackVertices) {
        vertices = static_cast<PathVertex*>(vorn_malloc(sizeof(PathVertex) * static_cast<size_t>(n)));
        if (!vertices) return 0;
    }
    // Nothing destroys these vertices, on the stack or on the heap, so PathVertex must not own
    // anything that needs a destructor.
    std::uninitialized_default_construct_n(vertices, n);
    vertices[0].child = &ray;
    vertices[0].count = n;

    SampleBlock local{};
    SampleBlock* sb = sample_block(ray);
    if (!sb) sb = &local;
    // The block outlives the sample, so the indirect colour is cleared or the clamp below could
    // read the last sample's.
    sb->indirect[0] = sb->indirect[1] = sb->indirect[2] = 0.0f;
    vornColor colour;
    const int result = trace(colour, ray, vertices, 0);

    // Per-pixel clamp of the indirect colour against the pixel's history.
    if (o.clamp_level > 1 && (ray.type & VORN_RAY_CAMERA) && pixel_clamp && region_width > 0) {
        const int64_t px = ray.pixel_x - region_x0, py = ray.pixel_y - region_y0;
        const int64_t index = py * region_width + px;
        if (px >= 0 && px < region_width && py >= 0 && index < pixel_clamp_count) {
            float* p = pixel_clamp + index * 6;
            float* previous = p;
            float* maximum = p + 3;
            const float e[3] = {sb->indirect[0], sb->indirect[1], sb->indirect[2]};
            for (int c = 0; c < 3; ++c) maximum[c] = std::max(maximum[c], e[c]);
            // In preview the test runs on every 32nd pass only, but the maximum above is updated
            // on each.
            if ((pass_index & 31) == 0 || !o.preview) {
                if (pass_index != 0) {
                    const float m = std::max({maximum[0], maximum[1], maximum[2]});
                    const float a = std::max({previous[0], previous[1], previous[2]});
                    const float r = reference_level_;
                    // Acts only on a new peak above ten times the reference. With a reference of 1
                    // and no earlier level, a grey sample of 20 loses 19 and the level becomes 20;
                    // a later one of 30 loses 30 - 20 = 10. A bright value that recurs is thus let
                    // through.
                    if (m > 10.0f * r && m > a) {
                        for (int c = 0; c < 3; ++c) {
                            const float replacement = a == 0.0f ? r : previous[c];
                            colour[c] += replacement - maximum[c];
                            previous[c] = maximum[c];
                        }
                    }
                } else {
                    // Pass 0 overwrites the history, including the maximum raised just above.
                    for (int c = 0; c < 3; ++c) {
                        previous[c] = 0.0f;
                        maximum[c] = e[c];
                    }
                    // Black samples are not counted, so the reference is a mean over samples that
                    // received indirect light.
                    if (e[0] > 0.0f || e[1] > 0.0f || e[2] > 0.0f) {
                        for (int c = 0; c < 3; ++c) {
                            sb->first_pass_sum[c] += e[c];
                            // Relaxed order is enough because only the totals matter, and
                            // init_frame reads them once pass 0 is over.
                            first_pass_sum_[c].fetch_add(e[c], std::memory_order_relaxed);
                        }
                        sb->first_pass_count += 1;
                        first_pass_count_.fetch_add(1, std::memory_order_relaxed);
                    }
                }
            }
        }
    }
    if (vertices != reinterpret_cast<PathVertex*>(stack_memory)) vorn_free(vertices);
    out = colour;
    return result;
}

}  // namespace vorn::appm
