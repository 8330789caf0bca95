/*
 * Renders one material into a small RGBA picture on the renderer core's ray threads. A begin
 * method saves part of the scene's options, sets them up for the preview and switches the scene to
 * a preview renderer. render() then lends a temporary clone of the material to the sphere or the
 * ball, traces, tone maps and takes the clone off again, and end() leaves preview mode. The calls
 * must come in that order, and render() may run more than once in between. The mode set by the
 * begin method decides which branches render() and end() take.
 */
#include "sphere_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "parameter_edits.h"
#include "rt_thread_state.h"
#include "vorn/hierarchy.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/random.h"
#include "vorn/ray.h"
#include "vorn/ray_thread.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

// ---- tone mapping ----

float preview_fast_log2(float x) {
    // The exponent field lies above bit 23 and the mantissa serves as a linear fraction, so
    // dividing by 2^23 gives log2 plus the bias of 127. The constant is slightly below 127, which
    // spreads the error of the linear fraction: x = 1 gives about 0.057.
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<float>(bits) * (1.0f / 8388608.0f) - 126.942696f;
}

float preview_fast_exp2(float y) {
    // The floor keeps the sum below positive; converting a negative float to an unsigned integer
    // is undefined.
    const float clamped = std::max(y, -126.0f);
    // Reverses preview_fast_log2 with the same constant, so a value taken through both with
    // exponent 1 comes back up to rounding. The two constants must change together.
    const auto bits = static_cast<uint32_t>((clamped + 126.942696f) * 8388608.0f);
    float out = 0.0f;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

float preview_fast_pow(float x, float p) {
    // A negative x would have its sign bit read as part of the exponent and come out as a huge
    // power.
    if (x <= 0.0f) return 0.0f;
    return preview_fast_exp2(p * preview_fast_log2(x));
}

// Folds the division by the sample count into the scales, so that pixels can pass plain sums. The
// count is taken as at least 1, an unset (NaN) exposure as 0.
preview_tone preview_tone_for(const sphere_render_settings& settings, int samples) {
    preview_tone t;
    const float n = static_cast<float>(std::max(1, samples));
    const float e = std::isnan(settings.exposure) ? 0.0f : settings.exposure;
    t.scale = settings.brightness / n;
    if (e != 0.0f) {
        // With exposure 1 the exponent is 2 and the extra factor 0.18^(-1/2), about 2.357: a mean
        // of 0.18 at brightness 1 becomes 0.424, and its square is 0.18 again. Exposure 0 skips
        // this and leaves the exponent at 1.
        t.contrast = std::exp2(e);
        // Keeps the value 0.18 in place under the contrast curve v^k.
        t.scale = std::pow(0.18f, (1.0f - t.contrast) / t.contrast) * settings.brightness / n;
    }
    // A gamma of 0 stands for no gamma correction and avoids the division by zero.
    t.inv_gamma = settings.gamma != 0.0f ? 1.0f / settings.gamma : 1.0f;
    t.filmic = settings.filmic != 0;
    t.alpha_scale = 255.99f / n;
    return t;
}

float preview_tone_curve(float sum, const preview_tone& tone) {
    float v = sum * tone.scale;
    if (tone.contrast != 1.0f) v = preview_fast_pow(v, tone.contrast);
    // The filmic curve stays below 1 for positive input, so bright values are compressed instead
    // of clipped: v = 1 gives 11.01 / 16.22, about 0.68.
    if (tone.filmic) v = v * (10.45f * v + 0.56f) / (v * (10.45f * v + 4.77f) + 1.0f);
    return v;
}

void preview_pixel(const float sum[3], float coverage, const preview_tone& tone, uint8_t out[4]) {
    for (int c = 0; c < 3; ++c) {
        float v = preview_tone_curve(sum[c], tone);
        v = preview_fast_pow(std::max(v, 0.0f), tone.inv_gamma);
        if (!(v >= 0.0f)) v = 0.0f;  // NaN
        // Scaling by 255.99 and truncating keeps 1.0 inside the byte: 1.0 gives 255 and 0.5 gives
        // 127.
        out[c] = static_cast<uint8_t>(std::min(v, 1.0f) * 255.99f);
    }
    // Coverage is linear, without tone curve or gamma: 2 hits of 4 samples give 127.995, stored as
    // 127.
    const float a = std::clamp(tone.alpha_scale * coverage, 0.0f, 255.99f);
    out[3] = static_cast<uint8_t>(a);
}

int preview_general_threads(int height, int thread_limit) {
    if (height < 256) return 8;
    // The result is also the row stride in render(), so it must not be 0; a limit counts only when
    // positive. For 600 rows, a limit of 16 gives 16 and a limit of 0 gives 64.
    return thread_limit > 0 ? std::min(thread_limit, 64) : 64;
}

void preview_pixel_offset(int k, float& dx, float& dy) {
    // Mirrors the digits of i about the point in the given base. For i = 3, base 2 gives 1/2 + 1/4
    // = 0.75, and base 3 (digits 10) gives 0/3 + 1/9 = 0.111.
    auto radical = [](int i, int base) {
        float f = 1.0f, r = 0.0f;
        for (; i > 0; i /= base) {
            f /= static_cast<float>(base);
            r += f * static_cast<float>(i % base);
        }
        return r;
    };
    dx = radical(k, 2);
    dy = radical(k, 3);
}

// ---- rendering on ray threads ----

namespace {

// The centres of the pixel's four quarters, in pixel units.
constexpr float kFour[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};

// Traces the picture with interleaved rows: a thread takes the row of its index and then each
// step-th one after it. With indexes 0 to step - 1 each row is drawn once, so step must equal the
// number of threads started. The threads write separate bytes of the output and need no lock for
// it.
class preview_threads final : public vornRay_thread {
public:
    preview_threads(vornScene* scene, int width, int height, int samples, int step, int kind,
                    const preview_tone& tone, uint8_t* out)
        : scene_(scene),
          width_(width),
          height_(height),
          samples_(samples),
          step_(step),
          kind_(kind),
          tone_(tone),
          out_(out) {}

    void run(vornRay& ray, int index) override {
        // A thread whose index is beyond the last row draws nothing.
        for (int y = index; y < height_; y += step_) {
            for (int x = 0; x < width_; ++x) pixel(ray, x, y);
        }
    }

private:
    // Sums the pixel's samples and writes its four bytes. The random seeds depend on the pixel and
    // the sample number alone, not on the thread.
    void pixel(vornRay& ray, int x, int y) {
        const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
        // Unsigned arithmetic is needed because the terms wrap: pixel (0, 1) takes 0 - 1 before
        // the multiplication and ends at 65537 - 347 = 65190.
        uint32_t seed = (ux * ux * ux - uy) * 347u + uy * uy * 65537u;
        const uint32_t grow = kind_ == 2 ? 979797u : 1103515245u;
        float sum[3] = {0.0f, 0.0f, 0.0f};
        float coverage = 0.0f;
        for (int j = 0; j < samples_; ++j) {
            float dx = 0.5f, dy = 0.5f;
            if (kind_ == 0) {
                dx = kFour[j & 3][0];
                dy = kFour[j & 3][1];
            } else if (kind_ == 1) {
                // Centres of a 4 by 4 grid, j running along the rows: j = 6 is column 2 of row 1,
                // at (0.625, 0.375).
                dx = 0.125f + 0.25f * static_cast<float>(j % 4);
                dy = 0.125f + 0.25f * static_cast<float>(j / 4);
            } else {
                // The sequence starts at 1, as point 0 would be the pixel's corner (0, 0).
                preview_pixel_offset(j + 1, dx, dy);
            }
            ray.release_scratch();
            ray.reset_samples(seed);
            ray.sample_index = j;
            // Advanced before the sample can be skipped, so sample j has the same seed whether or
            // not earlier ones failed.
            seed += grow;
            vornColor c;
            // A skipped sample still counts in the divisor of the tone scales: it adds black and
            // no coverage.
            if (!vorn_make_primary_ray(scene_, ray, x, y, dx, dy)) continue;
            ray.pixel_x = x;
            ray.pixel_y = y;
            ray.trace(c);
            // One infinite or NaN component would spoil the whole sum, so the sample's colour is
            // dropped; its coverage below still counts.
            if (std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b)) {
                sum[0] += c.r;
                sum[1] += c.g;
                sum[2] += c.b;
            }
            if (ray.hit) coverage += 1.0f;
        }
        // The cast comes before the multiplication, so the offset is computed in size_t and not in
        // int. In a picture 100 wide, pixel (5, 2) starts at byte 820.
        preview_pixel(sum, coverage, tone_, out_ + (static_cast<size_t>(y) * width_ + x) * 4);
    }

    vornScene* scene_;
    int width_, height_, samples_, step_, kind_;  // kind 0: four samples, 1: sixteen, 2: general
    preview_tone tone_;
    // The caller's buffer of width x height x 4 bytes, not owned.
    uint8_t* out_;
};

// The preview's image sampler: the renderers name it; the ray threads do its work.
class sphere_image_sampler final : public vornImage_sampler {
public:
    const char* name() const override { return "sphere_image"; }
};

void set_filter(vornOptions& o, const char* name) {
    std::strncpy(o.filter, name, sizeof o.filter - 1);
    // strncpy writes no terminator when the name fills the space it is given.
    o.filter[sizeof o.filter - 1] = '\0';
}

}  // namespace

// Frees what this object owns but does not restore the scene; that is the work of end(), which
// also clears sphere_ so that it is not freed twice.
sphere_renderer::~sphere_renderer() {
    if (sphere_) vorn_free_sphere(sphere_);
    delete preview_sampler_;
}

// Must run before a begin method overwrites these options, or end() would restore the preview's
// values. Options not kept here are set to fixed values by end() or left as they are.
void sphere_renderer::save_options(vornScene* scene) {
    vornOptions& o = scene->options;
    o.interface_flags &= ~0x2u;
    o.interface_flags |= 0x4u;
    width_ = o.width;
    height_ = o.height;
    sample_target_ = o.sample_target;
    texture_scale_ = o.texture_scale;
    indirect_ = o.indirect_depth;
    scene_value_ = scene->scene_value;
}

// Notes the scene's illumination module and image sampler before the switch, for end() to put
// back. The preview's own sampler is made once and serves later begins too.
void sphere_renderer::use_renderer(vornScene* scene, const char* name) {
    illum_ = scene->illum;
    sampler_ = vorn_get_image_sampler(scene);
    if (!preview_sampler_) preview_sampler_ = new sphere_image_sampler;
    // The preview renders with the scene's own illumination module.
    vorn_add_renderer(scene, name, scene->illum, preview_sampler_);
    vorn_use_renderer(scene, name);
}

void sphere_renderer::sphere_begin(vornScene* scene, int mode) {
    if (!scene) return;
    // One primary ray serves the shader calls from begin to end(), which releases it.
    if (!ray_) ray_ = vorn_get_primary_ray(scene, 0, 1);
    sphere_ = vorn_get_sphere(scene);
    vorn_push_scene(scene, sphere_);
    mode_ = sphere;
    active_ = true;

    vornOptions& o = scene->options;
    save_options(scene);
    set_filter(o, "box");
    o.sample_target = 10.0f;
    o.texture_scale = 1.0f;
    // These are the values for mode 0; modes 1 and 2 change some of them below. In sphere mode
    // render() traces four samples per pixel whatever this count is.
    o.samples = 9;
    o.feature_size = 1.5f;
    o.feature_size_min = 0.0f;
    o.pixel_sample_limit = 16;
    o.filter_sharpness = 0.8f;
    o.trace_depth = 4;
    o.realtime = 0;
    o.filter_size = 1.5f;
    o.tolerances[0] = o.tolerances[1] = o.tolerances[2] = 0.05f;
    o.progressive_refine = 0;
    o.adaptive_threshold = 0.25f;
    o.preview_scene_lights = o.preview_scene_environment = 0;
    if (mode == 1) {
        o.samples = 4;
        o.feature_size = 2.0f;
        o.adaptive_threshold = 0.1f;
    } else if (mode == 2) {
        o.samples = 16;
        set_filter(o, "gauss");
    }

    camera_ = vorn_camera_get(scene);
    have_camera_copy_ = camera_ != nullptr;
    environment_ = nullptr;
    if (camera_) {
        // The whole camera is copied before it is changed below; end() assigns the copy back.
        camera_copy_ = *camera_;
        if (camera_->environment) {
            environment_ = camera_->environment;
            // The environment's settings are fetched before the calls below alter them; end()
            // hands the same record back.
            vorn_call_info_shader(ray_, environment_, VORN_QUERY_ENVIRONMENT_SETTINGS, environment_state_);
            int32_t level = 5;
            vorn_call_info_shader(ray_, environment_, 725, &level);
            vornColor grey(0.5f);
            vorn_call_info_shader(ray_, environment_, 711, &grey);
            int32_t zero = 0;
            vorn_call_info_shader(ray_, environment_, VORN_QUERY_RT_SETUP, &zero);
            vorn_call_info_shader(ray_, environment_, 710, &zero);
            vorn_call_info_shader(ray_, environment_, 715, scene);
            vorn_call_info_shader(ray_, environment_, 708, &zero);
        }
        vornCamera& c = *camera_;
        // Looks along +z from 10 units in front of the origin. A half angle of 6.5 degrees shows
        // about 1.14 units to each side of the axis there.
        c.position = vornVector(0.0, 0.0, -10.0);
        c.direction = vornVector(0.0, 0.0, 1.0);
        c.up = vornVector(0.0, 1.0, 0.0);
        c.target_flag = 0;
        c.window_flag = 0;
        const float angle = static_cast<float>(6.5 * M_PI / 180.0);
        for (float& a : c.half_angles) a = angle;
        c.fov = 13.0f;  // twice the half angle, as the core's camera takes it
        c.transform.make_identity();
        c.lens = nullptr;
        c.orthographic = false;
    }
    use_renderer(scene, "rtrt_sphere_render");
}

bool sphere_renderer::ball_begin(vornScene* scene, const material_scene_settings& settings) {
    if (!scene) return false;
    if (!ray_) ray_ = vorn_get_primary_ray(scene, 0, 1);
    mode_ = ball;
    // An extra material of this name takes precedence over an ordinary one. When neither exists,
    // the method returns before any option is touched.
    ball_material_ = vorn_extra_material_find(scene, "Material");
    if (!ball_material_) ball_material_ = vorn_material_find(scene, "Material");
    if (!ball_material_) {
        vorn_critical("Cannot find correct material in material geometry file\n");
        return false;
    }
    active_ = true;
    vornOptions& o = scene->options;
    save_options(scene);
    o.samples = settings.samples;
    // A negative depth would turn into a huge unsigned number.
    o.trace_depth = static_cast<uint32_t>(std::max(0, settings.trace_depth));
    o.glossy_indirect = 1;
    o.environment_visible = 0;
    o.feature_size_min = 1.0f;
    o.progressive_refine = 0;
    o.adaptive_threshold = 0.1f;
    o.indirect_depth = settings.indirect_trace_level;
    o.caustics = settings.caustics;
    o.global_illumination = settings.global_illumination;
    o.preview_scene_lights = o.preview_scene_environment = 1;

    camera_ = vorn_camera_get(scene);
    // Ball mode keeps no camera copy, so end() leaves the camera as it finds it.
    have_camera_copy_ = false;
    // The old camera's environment is shut down while it can still be reached, before the switch
    // to "view_ball".
    if (camera_ && camera_->environment) vorn_call_exit_shader(scene, camera_->environment);
    vorn_camera_use(scene, "view_ball");
    vorn_options_update(&o);
    vorn_camera_update(scene);
    // Read again, since the current camera may be another one after the switch; the environment
    // must be the new camera's.
    camera_ = vorn_camera_get(scene);
    environment_ = camera_ ? camera_->environment : nullptr;
    if (environment_) {
        int32_t one = 1, zero = 0;
        vorn_call_info_shader(ray_, environment_, VORN_QUERY_RT_SETUP, &one);
        vorn_call_info_shader(ray_, environment_, 710, &one);
        vorn_call_info_shader(ray_, environment_, 708, &zero);
    }
    use_renderer(scene, "rtrt_material_render");
    if (scene->illum) scene->illum->init(*scene);
    return true;
}

// Draws with a temporary clone, so the caller's material is not the one placed in the scene. The
// steps are: place the clone, set the options, run the threads to their end, and take the clone
// off again.
void sphere_renderer::render(vornScene* scene, vornMaterial* material, const sphere_render_settings& settings,
                             void* output) {
    if (!material) {
        vorn_critical("Rendering null material?\n");
        return;
    }
    if (mode_ == sphere && !sphere_) {
        vorn_warning("Sphere rendering not initialized\n");
        return;
    }
    if (!scene || !output || settings.width <= 0 || settings.height <= 0) return;
    vorn_material_begin_temporary(scene);
    vornMaterial* clone = vorn_material_clone_temporary(scene, material);
    if (!clone) return;

    vornShader* ball_shaders[VORN_MATERIAL_KINDS] = {};
    uint32_t ball_flags = 0;
    vornShader* ball_light = nullptr;
    if (mode_ == sphere) {
        sphere_->materials[0] = clone;
        sphere_->material = clone;
    } else if (!ball_material_) {
        // The render goes on, but the clone is placed nowhere.
        vorn_warning("Cannot find render material\n");
    } else {
        // All shader slots are saved although only three are replaced, so the restore can copy the
        // whole array.
        std::copy(std::begin(ball_material_->shaders), std::end(ball_material_->shaders), ball_shaders);
        ball_flags = ball_material_->flags;
        ball_light = ball_material_->light_shader;
        for (int k : {VORN_MATERIAL_SURFACE, VORN_MATERIAL_SECOND, VORN_MATERIAL_THIRD})
            ball_material_->shaders[k] = clone->shaders[k];
        ball_material_->light_shader = clone->light_shader;
        ball_material_->flags = clone->flags;
        // A ball that emits light changes the scene's lighting, so the renderer and the
        // illumination module are reset before tracing.
        if (is_light_shader(clone->surface())) {
            if (vornRender* r = vorn_get_scene_render(scene)) r->setup(VORN_SETUP_RESET_RENDER);
            if (scene->illum) scene->illum->reset(*scene, 0);
        }
    }

    vorn_stop_clear(scene);
    scene->stop_words[0] = scene->stop_words[1] = 0;
    vornOptions& o = scene->options;
    // Only this option is put back after the picture; size, texture scale and indirect depth stay
    // changed until end().
    const float saved_target = o.sample_target;
    // The material's name takes precedence over the caller's sample setting. A setting of 0 means
    // the default: 100 in sphere mode, and the options as they stand in ball mode.
    if (mode_ == sphere && material->name && std::strstr(material->name, "Mold-Tech")) {
        o.sample_target = 10.0f;
        o.texture_scale = 1.0f;
    } else if (settings.samples != 0.0f) {
        o.sample_target = settings.samples;
        o.texture_scale = mode_ == sphere ? 10.0f : 1.0f;
    } else if (mode_ == sphere) {
        o.sample_target = 100.0f;
        o.texture_scale = 10.0f;
    }
    o.width = settings.width;
    o.height = settings.height;
    o.indirect_depth = 1;
    vorn_options_update(&o);
    vorn_camera_update(scene);

    auto* out = static_cast<uint8_t*>(output);
    // Sphere mode keeps these values: four samples, with eight threads on rows eight apart.
    int samples = 4, kind = 0, threads = 8, step = 8;
    if (mode_ == ball) {
        if (scene->illum) scene->illum->init_frame(*scene);
        // Sixteen samples use the regular grid; other counts, such as 9, use the Halton points,
        // and at least one sample is taken.
        if (o.samples == 16) {
            samples = 16;
            kind = 1;
        } else {
            samples = std::max(1, o.samples);
            kind = 2;
            threads = step = preview_general_threads(settings.height, o.thread_limit);
        }
    }
    // Must be given the count the threads trace, since it is the divisor of their sums.
    const preview_tone tone = preview_tone_for(settings, samples);
    {
        preview_threads work(scene, settings.width, settings.height, samples, step, kind, tone, out);
        // The wait must finish before the code below takes the clone out of the scene, as the
        // threads still shade with it.
        if (work.start_threads(*scene, static_cast<unsigned>(threads))) work.wait_for_threads();
    }
    last_threads_ = threads;
    if (mode_ == ball && scene->illum) scene->illum->exit_frame(*scene);

    o.sample_target = saved_target;
    vorn_stop_clear(scene);
    scene->stop_words[0] = scene->stop_words[1] = 0;
    // The core keeps no shared image base, so there are no images of the clone to release;
    // closing the temporary scope below releases the clone itself.
    if (mode_ == sphere) {
        // These pointers must go before the clone is released, or they would dangle.
        sphere_->materials[0] = nullptr;
        sphere_->material = nullptr;
    } else if (ball_material_) {
        // Gives the ball its own shaders, flags and light shader back, so the next render starts
        // from the scene's material again.
        std::copy(std::begin(ball_shaders), std::end(ball_shaders), ball_material_->shaders);
        ball_material_->flags = ball_flags;
        ball_material_->light_shader = ball_light;
    }
    vorn_material_begin_temporary(scene);
}

// Ends the preview: options and camera first, then the environment and the sphere or illumination
// module, then the renderer's parts and the ray. Without an active begin it changes nothing.
void sphere_renderer::end(vornScene* scene, rt_thread_state* state) {
    if (mode_ == sphere && !sphere_) {
        vorn_warning("Sphere rendering not initialized\n");
        return;
    }
    if (!scene || !active_) return;
    vornOptions& o = scene->options;
    o.width = width_;
    o.height = height_;
    o.indirect_depth = indirect_;
    o.feature_size_min = 0.0f;
    // Without a state the trace depth stays as the preview set it.
    if (state && state->options)
        o.trace_depth = static_cast<uint32_t>(std::max(0, state->options->realtime_trace_level));
    o.filter_sharpness = 0.0f;
    o.samples = 1;
    o.adaptive_threshold = 0.2f;
    o.sample_target = sample_target_;
    o.texture_scale = texture_scale_;
    o.interface_flags &= ~(0x2u | 0x4u);
    o.realtime = 1;
    set_filter(o, "box");
    scene->scene_value = scene_value_;
    o.preview_scene_lights = o.preview_scene_environment = 1;
    if (mode_ == sphere && camera_ && have_camera_copy_) *camera_ = camera_copy_;
    vorn_options_update(&o);
    vorn_camera_update(scene);

    if (mode_ == sphere) {
        if (environment_) {
            // These calls still need ray_, which is why it is released near the end.
            vorn_call_info_shader(ray_, environment_, 752, environment_state_);
            int32_t value = state ? state->background_visible : 1;
            vorn_call_info_shader(ray_, environment_, 710, &value);
        }
        // The sphere leaves the scene before it is freed.
        vorn_pop_scene(scene);
        vorn_free_sphere(sphere_);
        sphere_ = nullptr;
    } else {
        // Runs on the preview's module, so it must come before scene->illum is replaced below.
        if (scene->illum) scene->illum->exit(*scene);
        vorn_call_exit_shaders(scene);
    }
    scene->illum = illum_;
    if (sampler_) vorn_set_image_sampler(scene, sampler_);
    // Comes after the old illumination module is back in the scene, so that the flags apply to
    // that one.
    if (state) state->apply_illumination_flags(scene);
    if (ray_) {
        vorn_release_primary_ray(scene, ray_);
        ray_ = nullptr;
    }
    active_ = false;
    environment_ = nullptr;
    ball_material_ = nullptr;
    mode_ = sphere;  // a later sphere render without a begin finds no sphere
}
