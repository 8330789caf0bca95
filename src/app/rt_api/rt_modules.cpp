#include "rt_modules.h"

#include <cstring>

#include "real_time_options.h"
#include "rt_session.h"
#include "rt_thread_state.h"
#include "vorn/camera.h"
#include "vorn/image_sampler.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace {
enum : int { INFO_REALTIME_READY = 4108, INFO_INDIRECT = 11 };
}  // namespace

int vornPerf_illum::init(vornScene&) {
    return 1;
}

int vornPerf_illum::compute_radiance(vornColor& out, vornRay& ray) const {
    // The quick estimate: the environment seen along the ray's chain is left to the core's
    // module until the component walk exists; a valid sample of zero meanwhile.
    out.r = out.g = out.b = 0.0f;
    (void)ray;
    return 1;
}

int vornPerf_illum::compute_indirect(vornColor& out, vornRay& ray) {
    vornCamera* camera = ray.scene ? vorn_camera_get(ray.scene) : nullptr;
    environment_ = camera ? camera->environment : nullptr;
    if (environment_)
        vorn_call_info_shader(&ray, environment_, INFO_INDIRECT, &out);
    else
        out.r = out.g = out.b = 0.0f;
    return 1;
}

vornIllum_api* rt_session_core::performance_module() const {
    return performance_module_;
}

void rt_session::attach_options() {
    performance_module_ = nullptr;
    links_.realtime_sampler = nullptr;
    links_.options = real_time_options_attach(links_.scene, owns_options_);
    links_.environment_cell = new void*(nullptr);
    links_.state = new rt_thread_state(links_.environment_cell);
    links_.state->set_version(version_major_, version_minor_, version_patch_);
    links_.state->options = links_.options;
    links_.state->client_text =
        init_options_.application_path ? strdup(init_options_.application_path) : nullptr;
    links_.state->client_text2 = init_options_.client_text ? strdup(init_options_.client_text) : nullptr;
}

void rt_session::set_up_renderers(vornRay* ray) {
    vornScene* scene = links_.scene;
    if (!vorn_find_illum_api(scene, "globillum")) {
        vorn_load_shared_library(scene, "vornglobillum.so", false);
        if (!vorn_find_illum_api(scene, "globillum"))
            vorn_critical("Missing basic illumination capabilities");
    }
    if (!vorn_use_renderer(scene, "globillum")) vorn_critical("Missing basic illumination capabilities\n");
    vornImage_sampler* remembered = vorn_get_image_sampler(scene);
    if (!remembered) vorn_critical("No image rendering module installed???\n");
    vornCamera* camera = vorn_camera_get(scene);
    if (!camera) {
        vorn_critical("No camera available?\n");
        return;
    }
    if (!init_options_.skip_environment_checks) {
        if (!camera->environment)
            vorn_critical("Missing environment lighting\n");
        else if (ray && vorn_call_info_shader(ray, camera->environment, INFO_REALTIME_READY, nullptr) == 0)
            vorn_critical("Environment shader is not optimized for realtime\n");
    }
    if (!vorn_find_illum_api(scene, "appm")) {
        vorn_load_shared_library(scene, "vornappm.so", false);
        if (vorn_find_illum_api(scene, "appm"))
            vorn_no_reload_shared_library(scene, "vornappm.so");
        else
            vorn_critical("Interior illumination mode is not available\n");
    }
    vornIllum_api* gpupt = vorn_find_illum_api(scene, "gpupt");
    vorn_load_shared_library(scene, "vornvulkan.so", false);
    if (!gpupt) {
        vorn_load_shared_library(scene, "vorngpupt.so", true);
        gpupt = vorn_find_illum_api(scene, "gpupt");
    }
    if (gpupt) vorn_load_shared_library(scene, "vornoptix.so", true);
    vornImage_sampler* gpupt_sampler = vorn_find_image_sampler(scene, "gpupt");
    if (!gpupt_sampler) vorn_warning("GPU rendering is not available\n");
    vornImage_sampler* progressive = vorn_find_image_sampler(scene, "progressive");
    vornImage_sampler* adaptive = vorn_find_image_sampler(scene, "adaptive_progressive");
    vornImage_sampler* rtrt = vorn_find_image_sampler(scene, "rtrt");
    if (!rtrt) {
        vorn_critical("Cannot find image sampler (critical failure)\n");
        links_.realtime_sampler = nullptr;
    } else {
        links_.realtime_sampler = rtrt;
        if (vornImage_sampler* clone = rtrt->clone()) {
            links_.realtime_sampler = clone;
            realtime_sampler_clone_ = clone;
        } else {
            vorn_critical("Cannot create unique image sampler?\n");
        }
    }
    links_.state->set_sampler(links_.realtime_sampler);
    links_.state->realtime_sampler_clone = realtime_sampler_clone_;
    vornIllum_api* custom = vorn_find_illum_api(scene, "custom_rtrt");
    if (!custom) vorn_critical("Missing custom illumination module\n");
    vornIllum_api* realtime = vorn_find_illum_api(scene, "realtime_rtrt");
    if (!realtime) vorn_critical("Missing realtime illumination module\n");
    performance_module_ = new vornPerf_illum;
    if (realtime) vorn_add_illum_api(scene, realtime);
    vornIllum_api* appm = vorn_find_illum_api(scene, "appm");
    vornIllum_api* perf = performance_module_;
    vorn_add_renderer(scene, "rtrt_perf", perf, links_.realtime_sampler);
    vorn_add_renderer(scene, "rtrt_product_v1", realtime, links_.realtime_sampler);
    vorn_add_renderer(scene, "rtrt_realtime", appm, links_.realtime_sampler);
    vorn_add_renderer(scene, "rtrt_sphere_render", perf, progressive);
    vorn_add_renderer(scene, "rtrt_realtime_render", appm, progressive);
    vorn_add_renderer(scene, "rtrt_material_render", realtime, progressive);
    vorn_add_renderer(scene, "offline_product_v1", realtime, progressive);
    vorn_add_renderer(scene, "offline_perf", perf, progressive);
    if (gpupt && gpupt_sampler) vorn_add_renderer(scene, "offline_gpupt", gpupt, gpupt_sampler);
    vorn_add_renderer(scene, "offline_custom", appm, adaptive);
    vorn_add_renderer(scene, "rtrt_advanced_render", custom, remembered);
    if (!init_options_.material_api && !init_options_.render_directly) {
        const int mode = links_.state->render_mode;
        links_.state->render_mode = -1;
        links_.state->set_render_mode(scene, false, mode, -1, false);
    }
}

void rt_session::shut_down_modules() {
    vornIllum_api* current = links_.scene->illum;
    if (vornImage_sampler* s = vorn_get_image_sampler(links_.scene)) s->exit(*links_.scene);
    if (current) current->exit(*links_.scene);
    if (links_.scene->illum == performance_module_) links_.scene->illum = nullptr;
    delete performance_module_;
    performance_module_ = nullptr;
    if (vornImage_sampler* g = vorn_find_image_sampler(links_.scene, "gpupt")) g->exit(*links_.scene);
    // No other thread may reach the clone once it is freed.
    if (links_.state) {
        links_.state->set_sampler(nullptr);
        links_.state->realtime_sampler_clone = nullptr;
    }
    if (realtime_sampler_clone_) {
        if (vorn_get_image_sampler(links_.scene) == realtime_sampler_clone_)
            vorn_set_image_sampler(links_.scene, nullptr);
        realtime_sampler_clone_->free();
    }
    realtime_sampler_clone_ = nullptr;
    links_.realtime_sampler = nullptr;
}
