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
vornUniform_illum g_uniform;
}  // namespace

vornUniform_illum& uniform_illumination() {
    return g_uniform;
}

int vornUniform_illum::compute_direct(float* out, vornRay&, const vornShader*) {
    out[0] = out[1] = out[2] = 0.0f;
    return 0;
}

int vornUniform_illum::compute_indirect(vornColor& out, vornRay&) {
    out.r = out.g = out.b = 3.1415927f;
    return 1;
}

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

vornIllum_api* rt_session::performance_module() const {
    return performance_module_;
}

void rt_session::attach_options() {
    performance_module_ = nullptr;
    realtime_sampler_ = nullptr;
    options_ = real_time_options_attach(scene_, owns_options_);
    environment_cell_ = new void*(nullptr);
    state_ = new rt_thread_state(environment_cell_);
    state_->set_version(version_major_, version_minor_, version_patch_);
    state_->options = options_;
    state_->client_text = init_options_.application_path ? strdup(init_options_.application_path) : nullptr;
    state_->client_text2 = init_options_.client_text ? strdup(init_options_.client_text) : nullptr;
}

void rt_session::set_up_renderers(vornRay* ray) {
    vornScene* scene = scene_;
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
        realtime_sampler_ = nullptr;
    } else {
        realtime_sampler_ = rtrt;
        if (vornImage_sampler* clone = rtrt->clone()) {
            realtime_sampler_ = clone;
            realtime_sampler_clone_ = clone;
        } else {
            vorn_critical("Cannot create unique image sampler?\n");
        }
    }
    state_->set_sampler(realtime_sampler_);
    state_->realtime_sampler_clone = realtime_sampler_clone_;
    vornIllum_api* custom = vorn_find_illum_api(scene, "custom_rtrt");
    if (!custom) vorn_critical("Missing custom illumination module\n");
    vornIllum_api* realtime = vorn_find_illum_api(scene, "realtime_rtrt");
    if (!realtime) vorn_critical("Missing realtime illumination module\n");
    performance_module_ = new vornPerf_illum;
    if (realtime) vorn_add_illum_api(scene, realtime);
    vornIllum_api* appm = vorn_find_illum_api(scene, "appm");
    vornIllum_api* perf = performance_module_;
    vorn_add_renderer(scene, "rtrt_perf", perf, realtime_sampler_);
    vorn_add_renderer(scene, "rtrt_product_v1", realtime, realtime_sampler_);
    vorn_add_renderer(scene, "rtrt_realtime", appm, realtime_sampler_);
    vorn_add_renderer(scene, "rtrt_sphere_render", perf, progressive);
    vorn_add_renderer(scene, "rtrt_realtime_render", appm, progressive);
    vorn_add_renderer(scene, "rtrt_material_render", realtime, progressive);
    vorn_add_renderer(scene, "offline_product_v1", realtime, progressive);
    vorn_add_renderer(scene, "offline_perf", perf, progressive);
    if (gpupt && gpupt_sampler) vorn_add_renderer(scene, "offline_gpupt", gpupt, gpupt_sampler);
    vorn_add_renderer(scene, "offline_custom", appm, adaptive);
    vorn_add_renderer(scene, "rtrt_advanced_render", custom, remembered);
    if (!init_options_.material_api && !init_options_.render_directly) {
        const int mode = state_->render_mode;
        state_->render_mode = -1;
        state_->set_render_mode(scene, false, mode, -1, false);
    }
}

void rt_session::shut_down_modules() {
    vornIllum_api* current = scene_->illum;
    if (vornImage_sampler* s = vorn_get_image_sampler(scene_)) s->exit(*scene_);
    if (current) current->exit(*scene_);
    if (scene_->illum == performance_module_) scene_->illum = nullptr;
    delete performance_module_;
    performance_module_ = nullptr;
    if (vornImage_sampler* g = vorn_find_image_sampler(scene_, "gpupt")) g->exit(*scene_);
    // No other thread may reach the clone once it is freed.
    if (state_) {
        state_->set_sampler(nullptr);
        state_->realtime_sampler_clone = nullptr;
    }
    if (realtime_sampler_clone_) {
        if (vorn_get_image_sampler(scene_) == realtime_sampler_clone_)
            vorn_set_image_sampler(scene_, nullptr);
        realtime_sampler_clone_->free();
    }
    realtime_sampler_clone_ = nullptr;
    realtime_sampler_ = nullptr;
}
