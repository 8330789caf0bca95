// Material previews (slots 103-110): the render thread is parked while a material is rendered on
// the preview sphere or in a material-ball scene on the caller's thread.

#include <cstring>

#include "debug_printf.h"
#include "rt_request.h"
#include "rt_session.h"
#include "rt_thread_state.h"
#include "sphere_renderer.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/threads.h"

namespace {

constexpr int kBallSceneMode = 19488;
constexpr int kSetupReloadMaterials = 68;

sphere_render_settings settings_for(const vornScene* scene, int width, int height, float samples) {
    sphere_render_settings s;
    s.width = width;
    s.height = height;
    s.samples = samples;
    s.brightness = scene ? scene->options.gain : 1.0f;
    s.gamma = scene ? scene->options.gamma : 1.0f;
    s.exposure = 0.0f;
    s.filmic = 0;
    return s;
}

}  // namespace

sphere_renderer& rt_session_materials::preview() {
    if (!sphere_renderer_) sphere_renderer_ = std::make_shared<sphere_renderer>();
    return *sphere_renderer_;
}

// Asks the render thread to hand the scene over and waits until it has parked. limited: give up
// after 5000 attempts (about 49.5 s), else wait as long as the session lives.
// A request given up is marked so that the render thread, should it take the request later, does
// not park with nobody left to release it.
bool rt_session_materials::park_render_thread(bool limited) {
    int32_t token = 0;
    if (!links_.state->parked.load()) {
        if (rt_request* r = post(RT_render_image)) {
            token = links_.state->image_request_tag(*r);
            post_request(r);
        }
    }
    for (int attempt = 1; !links_.state->parked.load(); ++attempt) {
        if (limited) {
            if (attempt >= links_.state->park_attempt_limit) {
                if (links_.state->image_request_give_up(token)) return true;
                vorn_critical("Failed waiting for the material render to initialize\n");
                return false;
            }
            vorn_sleep(attempt < 50 ? 1 : 10);
        } else {
            if (links_.state->stop_requested.load()) return links_.state->image_request_give_up(token);
            vorn_sleep(20);
        }
    }
    return true;
}

void rt_session_materials::sphere_render_begin(int mode) {
    if (!links_.state || !links_.scene) return;
    if (links_.state->image_in_progress.load()) {
        vorn_warning("Cannot render material sphere while rendering\n");
        return;
    }
    // Without the render thread parked the scene may still be rendered: the preview does not begin
    // then, and its render and end calls report the missing sphere.
    if (!park_render_thread(true)) return;
    lock();
    preview().sphere_begin(links_.scene, mode);
    unlock();
}

void rt_session_materials::sphere_render(vornMaterial* material, int width, int height, void* output,
                                         float samples) {
    if (!links_.state || !links_.scene) return;
    const sphere_render_settings s = settings_for(links_.scene, width, height, samples);
    lock();
    preview().render(links_.scene, material, s, output);
    unlock();
}

void rt_session_materials::sphere_render_end() {
    if (!links_.state || !links_.scene) return;
    preview().end(links_.scene, links_.state);
    vorn_stop_clear(links_.scene);
    links_.scene->stop_words[0] = links_.scene->stop_words[1] = 0;
    links_.state->image_in_progress.store(false);
    links_.state->parked.store(false);
}

bool rt_session_materials::material_scene_load(const char* path, const material_scene_settings& settings) {
    if (!links_.state || !links_.scene || !links_.render || !path) return false;
    // park_render_thread posts the hand-over request: a second one would be taken after the
    // finish and park the render thread again with nobody to release it.
    debug_printf("Loading material file \"%s\"\n", path);
    if (!park_render_thread(false)) return false;
    vorn_extra_materials_clear(links_.scene);
    vorn_clear_scene(links_.scene, 3);
    vornScene_api* api = links_.render->scene_api();
    if (api) api->mode_set(kBallSceneMode);
    const bool read = links_.render->parse(path, 0, false, nullptr);
    if (read && api) api->read_finish();
    if (api) api->mode_set(0);
    links_.scene->options.format_version = links_.state->major_version();
    int code = 0;
    if (!read || (api && api->error_get(&code))) {
        vorn_critical("Cannot read material file \"%s\"\n", path);
        return false;
    }
    vorn_camera_use(links_.scene, "view_ball");
    vorn_group_update_new_geometry(links_.scene, nullptr);
    if (links_.options && links_.options->meter_scale > 0.0f)
        links_.scene->options.meter_scale = links_.options->meter_scale;
    vorn_options_update(&links_.scene->options);
    vorn_camera_update(links_.scene);
    links_.render->setup(kSetupReloadMaterials);
    lock();
    const bool ok = preview().ball_begin(links_.scene, settings);
    unlock();
    return ok;
}

bool rt_session_materials::material_scene_load_samples(const char* path, int samples) {
    material_scene_settings s;
    s.samples = samples;
    s.trace_depth = 6;
    s.indirect_trace_level = 1;
    s.caustics = 0;
    s.global_illumination = 0;
    return material_scene_load(path, s);
}

void rt_session_materials::material_render_with(vornMaterial* material,
                                                const sphere_render_settings& settings, void* output) {
    if (!links_.state || !links_.scene) return;
    preview().render(links_.scene, material, settings, output);
}

void rt_session_materials::material_render(vornMaterial* material, int width, int height, void* output,
                                           float samples) {
    if (!links_.state || !links_.scene) return;
    preview().render(links_.scene, material, settings_for(links_.scene, width, height, samples), output);
}

void rt_session_materials::material_render_finish() {
    if (!links_.state || !links_.scene) return;
    lock();
    preview().end(links_.scene, links_.state);
    unlock();
    vorn_stop_clear(links_.scene);
    links_.scene->stop_words[0] = links_.scene->stop_words[1] = 0;
    links_.state->image_in_progress.store(false);
    links_.state->parked.store(false);
}
