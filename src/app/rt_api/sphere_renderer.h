#pragma once
// The session's material preview: one material rendered into a small RGBA picture, either on the
// core's preview sphere pushed over the scene (sphere mode) or in a loaded material-ball scene
// holding the camera "view_ball" and the material "Material" (ball mode). Set-up and restore of
// the scene's options, camera and renderer are symmetrical.

#include <cstdint>

#include "vorn/camera.h"
#include "vorn/rt_api.h"

class rt_thread_state;

// ---- tone mapping of the preview (a per-pixel sum of n samples to bytes) ----

// Fast powers: log2 and 2^x from the float's bit pattern (exact for powers of two).
float preview_fast_log2(float x);
float preview_fast_exp2(float y);
float preview_fast_pow(float x, float p);

struct preview_tone {
    float scale = 1.0f;      // brightness / n, adjusted by the exposure
    float contrast = 1.0f;   // k: the exponent of the contrast curve
    float inv_gamma = 1.0f;  // 1 / gamma
    bool filmic = false;
    float alpha_scale = 255.99f;  // 255.99 / n
};
preview_tone preview_tone_for(const sphere_render_settings& settings, int samples);
// One channel's sum after scale, contrast and filmic curve, before gamma.
float preview_tone_curve(float sum, const preview_tone& tone);
// The four bytes of a pixel from the colour sums and the coverage sum.
void preview_pixel(const float sum[3], float coverage, const preview_tone& tone, uint8_t out[4]);

// Threads of the general (ball-mode) renderer: 8, or for pictures of 256 or more rows as many as
// the thread limit allows, at most 64 (a limit of 0 or less means no limit).
int preview_general_threads(int height, int thread_limit);

// Pixel offset of the general renderer's sample k (1..n): the Halton points of bases 2 and 3.
void preview_pixel_offset(int k, float& dx, float& dy);

class sphere_renderer {
public:
    enum mode_t { ball = 0, sphere = 1 };

    sphere_renderer() = default;
    ~sphere_renderer();
    sphere_renderer(const sphere_renderer&) = delete;
    sphere_renderer& operator=(const sphere_renderer&) = delete;

    // Sphere mode over the scene (mode 0, 1 or 2 choose the sample set-up).
    void sphere_begin(vornScene* scene, int mode);
    // Ball mode in the loaded preview scene; false when it has no material "Material".
    bool ball_begin(vornScene* scene, const material_scene_settings& settings);
    // Renders the material into output (width x height RGBA bytes, rows from the top).
    void render(vornScene* scene, vornMaterial* material, const sphere_render_settings& settings,
                void* output);
    // Restores everything begin changed.
    void end(vornScene* scene, rt_thread_state* state);

    bool active() const { return active_; }
    mode_t mode() const { return mode_; }
    int last_thread_count() const { return last_threads_; }

private:
    void save_options(vornScene* scene);
    void use_renderer(vornScene* scene, const char* name);

    bool active_ = false;
    mode_t mode_ = sphere;
    vornObject* sphere_ = nullptr;
    vornRay* ray_ = nullptr;
    // Saved state.
    int32_t width_ = 0, height_ = 0, indirect_ = 0, scene_value_ = 0;
    float sample_target_ = 0.0f, texture_scale_ = 1.0f;
    vornCamera* camera_ = nullptr;
    vornCamera camera_copy_{};
    bool have_camera_copy_ = false;
    vornShader* environment_ = nullptr;
    int32_t environment_state_[120] = {};  // the environment settings record, 480 bytes
    vornIllum_api* illum_ = nullptr;
    vornImage_sampler* sampler_ = nullptr;
    vornImage_sampler* preview_sampler_ = nullptr;
    vornMaterial* ball_material_ = nullptr;
    int last_threads_ = 0;
};
