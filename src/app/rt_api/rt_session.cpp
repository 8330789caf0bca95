#include "rt_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "real_time_options.h"
#include "rt_cameras.h"
#include "rt_thread_state.h"
#include "vorn/camera.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace {
enum : uint32_t { IFLAG_2 = 0x2, IFLAG_8 = 0x8, IFLAG_40 = 0x40 };
enum : int {
    INFO_ENV_REFRESH_SETUP = 8210,
    INFO_BACKGROUND_GAMMA_OUT = 8200,
    INFO_BACKGROUND_GAMMA_IN = 8201
};
}  // namespace

extern "C" vornRT_api* vorn_rt_api_init() {
    return new (std::nothrow) rt_session;
}

extern "C" void vorn_rt_api_exit(vornRT_api* session) {
    if (!session) return;
    session->exit();
    delete static_cast<rt_session*>(session);
}

rt_session::rt_session() {
    set_application_version(10, 0, 0);
}

rt_session::~rt_session() = default;

int rt_session::set_application_version(int major, int minor, int patch) {
    version_major_ = major;
    version_minor_ = minor;
    version_patch_ = patch;
    const int n = std::snprintf(application_name_, sizeof application_name_, "Vantor %sv%d.%d.%d",
                                "[64 bit] ", major, minor, patch);
    if (state_) state_->set_version(major, minor, patch);
    return n < 0 ? 0 : std::min<int>(n, sizeof application_name_ - 1);
}

unsigned rt_session::last_error_take() {
    const unsigned e = last_error_;
    last_error_ = 0;
    return e;
}

vornScene* rt_session::scene_get() {
    return scene_;
}

namespace {
// The session's password copy is overwritten before its memory goes back.
void wipe_password(char*& password) {
    if (!password) return;
    volatile char* p = password;
    while (*p) *p++ = 0;
    vorn_free(password);
    password = nullptr;
}
}  // namespace

void rt_session::password_set(const char* password) {
    wipe_password(password_);
    password_ = password ? vorn_string_dup(password) : nullptr;
}

int rt_session::init(const vornRT_init_options& options) {
    init_options_ = options;
    if (!vorn_cpu_has_sse2()) return 6;
    render_thread_ = 0;
    ray_ = nullptr;
    core_ = vorn_init();
    if (!core_) return 2;
    feedback_list_ = true;
    render_ = vorn_get_render(core_);
    if (!render_) return 2;
    if (init_options_.write_log) render_->log_file_set("vantor.log");
    if (!render_->init(0x40007, VORN_BUILD_BANNER)) {
        const char* e = render_->last_error();
        if (e && (std::strcmp(e, "Incorrect vornrender version") == 0 ||
                  std::strcmp(e, "Incompatible version") == 0))
            return 3;
        return 2;
    }
    vorn_set_verbosity(init_options_.verbosity);
    scene_ = render_->scene();
    if (!scene_) return 2;
    char buffer[4096];
    if (vorn_getenv("VANTOR", buffer, 4095) >= 0) vorn_add_path(scene_, buffer, 1);
    path_buffer_ = static_cast<char*>(vorn_malloc(8192));
    if (!path_buffer_) return 2;
    std::memset(path_buffer_, 0, 8192);
    std::strcpy(path_buffer_, ".");
    application_dir_ = path_buffer_ + 4096;
    if (init_options_.application_path) {
        std::strncpy(path_buffer_, init_options_.application_path, 4095);
        path_buffer_[4095] = '\0';
        char* cut = std::strrchr(path_buffer_, '\\');
        if (!cut) cut = std::strrchr(path_buffer_, '/');
        if (cut) *cut = '\0';
        vorn_add_path(scene_, path_buffer_, 1);
    } else {
        vorn_warning("Assuming . is the home directory\n");
        vorn_application_path_set(scene_, ".");
    }
    std::memcpy(application_dir_, path_buffer_, 4096);
    vorn_info("%s\n", application_name_);
    vornOptions& so = scene_->options;
    if (init_options_.material_api && !init_options_.keep_scene_flag) so.material_instance_flag = 1;
    vorn_application_path_set(scene_, init_options_.application_path ? application_dir_ : ".");
    attach_options();
    // The lens plug-in's depth-of-field lens serves the DoF cameras; without it the core's own
    // "rtrt_dof_effect" does.
    vorn_load_shared_library(scene_, "vornlens.so", true);
    vorn_set_rt_api(scene_, this);
    if (!init_options_.render_directly) {
        so.interface_flags &= ~(IFLAG_2 | IFLAG_8);
        so.interface_flags |= IFLAG_40;
    }
    state_->session = this;
    state_->render = render_;
    state_->application_name = application_name_;
    state_->idle_only = init_options_.material_api != 0;
    state_->verbose_events = init_options_.verbose_events != 0;
    state_->no_idle_sleep = init_options_.no_idle_sleep != 0;
    if (init_options_.threads > 0) so.threads = init_options_.threads;
    if (debug_memory_) {
        so.debug_memory_flag = 1;
        vorn_warning("Debug memory\n");
        vorn_memory_debug(true);
    }
    so.hierarchy_check_flag = init_options_.check_hierarchy;
    vorn_set_verbosity(init_options_.verbosity);
    if (!render_->set_scene_output(1, nullptr, true)) {
        vorn_warning("Initialization failed...\n");
        return 7;
    }
    thread_id_ = vorn_thread_id_get(scene_);
    vorn_scene_thread_init(scene_, thread_id_);
    ray_ = vorn_get_primary_ray(scene_, thread_id_, 1);
    error_info_ = vorn_get_error_info(scene_);
    return 0;
}

int rt_session::setup() {
    if (!state_ || !scene_) return 5;
    in_setup_.store(true);
    vorn_mode_set(scene_, "Setup");
    if (!init_options_.render_directly) scene_->options.realtime = 1;
    vorn_options_update(&scene_->options);
    vorn_camera_update(scene_);
    state_->apply_render_settings(scene_);
    if (!render_->setup(-1)) {
        in_setup_.store(false);
        return 5;
    }
    set_up_renderers(ray_);
    vornCamera* camera = vorn_camera_get(scene_);
    if (init_options_.render_directly) {
        if (camera && camera->environment && options_ && !options_->adjust_backplate && ray_) {
            vorn_call_info_shader(ray_, camera->environment, INFO_BACKGROUND_GAMMA_OUT,
                                  &scene_->options.background_gamma[1]);
            vorn_call_info_shader(ray_, camera->environment, INFO_BACKGROUND_GAMMA_IN,
                                  &scene_->options.background_gamma[0]);
        }
    } else if (camera && camera->environment && ray_) {
        int32_t zero = 0;
        vorn_call_info_shader(ray_, camera->environment, INFO_ENV_REFRESH_SETUP, &zero);
    }
    rt_cameras::initial_camera_activate(environment_cell_, ray_);
    state_->init_environment(ray_);
    in_setup_.store(false);
    return 0;
}

bool rt_session::settings_update() {
    if (init_options_.render_directly) {
        vorn_warning("Cannot update settings when rendering directly\n");
        return false;
    }
    if (!state_) return false;
    vorn_options_update(&scene_->options);
    vorn_camera_update(scene_);
    scene_->options.merge = 1;
    state_->apply_render_settings(scene_);
    scene_->options.merge = 0;
    vornCamera* camera = vorn_camera_get(scene_);
    if (camera && camera->environment && ray_) {
        int32_t zero = 0;
        vorn_call_info_shader(ray_, camera->environment, INFO_ENV_REFRESH_SETUP, &zero);
    }
    state_->read_environment_settings(ray_);
    const int mode = state_->render_mode;
    state_->render_mode = -1;
    state_->set_render_mode(scene_, true, mode, -1, false);
    return true;
}

void rt_session::thread_entry(void* arg) {
    auto* self = static_cast<rt_session*>(arg);
    vorn_mode_set(self->scene_, "Rendering");
    self->state_->running.store(true, std::memory_order_release);
    if (self->state_->idle_only)
        self->state_->idle_loop(self->scene_, self->ray_);
    else
        self->state_->render_loop(self->scene_, self->ray_);
    self->state_->loop_active.store(false, std::memory_order_release);
}

bool rt_session::render_begin() {
    if (render_started_.load()) {
        vorn_critical("render_begin() already called.\n");
        return false;
    }
    if (!state_) return false;
    render_started_.store(true);
    if (init_options_.render_directly) {
        vorn_begin_timing();
        if (state_->render_options.standalone) return true;
        state_->image_in_progress.store(true);
        const bool ok = state_->render_offline(scene_, ray_);
        state_->image_in_progress.store(false);
        return ok;
    }
    state_->render_options.animation_set_time = 0.0f;
    state_->stop_requested.store(false);
    // Set before the thread runs, so that an image asked for at once still waits for it to park.
    state_->loop_active.store(true, std::memory_order_release);
    if (vorn_thread_start(&rt_session::thread_entry, this, &render_thread_, 0) != 0) {
        state_->loop_active.store(false, std::memory_order_release);
        render_thread_ = 0;
        vorn_critical("Could not initialize rendering engine\n");
        return false;
    }
    return true;
}

void rt_session::render_stop() {
    if (!state_) return;
    if (render_started_.load()) {
        if (!init_options_.render_directly) {
            if (render_thread_) {
                state_->stop();
                vorn_thread_join(render_thread_);
                render_thread_ = 0;
                // An offline image that has the scene ends first.
                while (state_->image_rendering.load()) {
                    vorn_stop_request(scene_);
                    vorn_sleep(100);
                }
            } else {
                vorn_warning("Cannot stop rendering (not started yet)\n");
            }
        } else {
            while (state_->image_in_progress.load()) {
                vorn_stop_request(scene_);
                vorn_sleep(100);
            }
        }
        state_->running.store(false);
        render_started_.store(false);
        return;
    }
    if (!init_options_.material_api && !init_options_.render_directly)
        vorn_warning("Calling render_stop() before starting the renderer with render_begin() (ignoring)%s\n",
                     scene_ && scene_->options.material_instance_flag ? " (material api instance)" : "");
    state_->running.store(false);
}

void rt_session::exit() {
    if (!state_) {
        // A session whose init stopped part-way releases only what that init made.
        if (render_) {
            vorn_free_render(render_);
            render_ = nullptr;
        }
        if (core_) {
            vorn_exit(core_);
            core_ = nullptr;
        }
        vorn_free(path_buffer_);
        path_buffer_ = nullptr;
        wipe_password(password_);
        scene_ = nullptr;
        return;
    }
    if (in_setup_.load()) {
        vorn_critical("Cannot exit renderer during setup!\n");
        return;
    }
    if (render_started_.load()) {
        vorn_warning("Calling exit with a running renderer\n");
        render_stop();
    }
    vorn_call_exit_shaders(scene_);
    shut_down_modules();
    delete environment_cell_;
    environment_cell_ = nullptr;
    delete state_;
    state_ = nullptr;
    real_time_options_detach(scene_, options_, owns_options_);
    options_ = nullptr;
    owns_options_ = false;
    std::free(scene_file_);
    scene_file_ = nullptr;
    wipe_password(password_);
    if (ray_) {
        vorn_scene_thread_exit(scene_, thread_id_);
        ray_ = nullptr;
    }
    vorn_free(path_buffer_);
    path_buffer_ = nullptr;
    application_dir_ = nullptr;
    vorn_set_rt_api(scene_, nullptr);
    scene_->illum = nullptr;
    render_->exit(3);
    vorn_free_render(render_);
    render_ = nullptr;
    vorn_exit(core_);
    core_ = nullptr;
    scene_ = nullptr;
    while (vornRT_feedback_event* e = feedback_event_pop()) delete e;
    feedback_list_ = false;
}

void rt_session::feedback_event_push(vornRT_feedback_event* event) {
    if (!event) return;
    event->next = nullptr;
    int32_t expected = 0;
    while (!feedback_spin_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
    if (feedback_tail_)
        feedback_tail_->next = event;
    else
        feedback_head_ = event;
    feedback_tail_ = event;
    feedback_spin_.store(0, std::memory_order_release);
}

vornRT_feedback_event* rt_session::feedback_event_pop() {
    int32_t expected = 0;
    while (!feedback_spin_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
    vornRT_feedback_event* e = feedback_head_;
    if (e) {
        feedback_head_ = e->next;
        if (!feedback_head_) feedback_tail_ = nullptr;
        e->next = nullptr;
    }
    feedback_spin_.store(0, std::memory_order_release);
    return e;
}
