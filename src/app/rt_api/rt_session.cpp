/*
 * Starts, runs and ends one real-time session. init() brings up the core, the scene, the search
 * paths and the session's own ray; setup() then prepares renderers and environment, and
 * render_begin() either starts the render thread or renders on the calling thread when
 * render_directly is set. render_stop() and exit() undo this in reverse. The methods share links_,
 * whose pointers are filled step by step, so a null links_.state means that init has not got that
 * far or that exit has run. Atomic flags such as render_started_ and in_setup_ tell other calls
 * which phase the session is in.
 */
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

// Gives null when memory runs out, since the allocation does not throw. The caller still has to
// call init() before the session is of use.
extern "C" vornRT_api* vorn_rt_api_init() {
    return new (std::nothrow) rt_session;
}

extern "C" void vorn_rt_api_exit(vornRT_api* session) {
    if (!session) return;
    session->exit();
    delete static_cast<rt_session*>(session);
}

rt_session::rt_session() {
    // Helpers that hold only the links reach the session's lock() and unlock() through this
    // pointer.
    links_.session = this;
    set_application_version(10, 0, 0);
}

rt_session::~rt_session() = default;

int rt_session::set_application_version(int major, int minor, int patch) {
    version_major_ = major;
    version_minor_ = minor;
    version_patch_ = patch;
    // With 10, 0, 0 the name becomes "Vantor [64 bit] v10.0.0", which is 23 characters, and 23 is
    // returned.
    const int n = std::snprintf(application_name_, sizeof application_name_, "Vantor %sv%d.%d.%d",
                                "[64 bit] ", major, minor, patch);
    // Before init has made the state there is nobody to tell; init hands the state the name later.
    if (links_.state) links_.state->set_version(major, minor, patch);
    // snprintf returns the length it wanted to write, which can exceed the buffer, so the result
    // is cut to what application_name_ really holds. A formatting failure gives 0.
    return n < 0 ? 0 : std::min<int>(n, sizeof application_name_ - 1);
}

// Reading clears the error, so a second call without a new error in between gives 0.
unsigned rt_session::last_error_take() {
    const unsigned e = last_error_;
    last_error_ = 0;
    return e;
}

vornScene* rt_session::scene_get() {
    return links_.scene;
}

namespace {
// The session's password copy is overwritten before its memory goes back.
void wipe_password(char*& password) {
    if (!password) return;
    // Through a volatile pointer the writes have to happen; plain stores to memory about to be
    // freed could be dropped as dead. The loop stops at the string's terminating zero.
    volatile char* p = password;
    while (*p) *p++ = 0;
    vorn_free(password);
    password = nullptr;
}
}  // namespace

void rt_session::password_set(const char* password) {
    // The old copy is wiped before the pointer is replaced, as nothing would reach it afterwards.
    // A null argument just clears the password.
    wipe_password(password_);
    password_ = password ? vorn_string_dup(password) : nullptr;
}

// Returns 0 on success, 6 without SSE2, 3 for a version mismatch, 7 when the scene output cannot
// be set, and 2 when the core, the renderer, the scene or the path buffer is not to be had. An
// early return leaves what was made so far in links_, and exit() releases it.
int rt_session::init(const vornRT_init_options& options) {
    // The options are kept for the whole session: render_directly and material_api steer setup,
    // render_begin, render_stop and settings_update later.
    init_options_ = options;
    if (!vorn_cpu_has_sse2()) return 6;
    render_thread_ = 0;
    links_.ray = nullptr;
    links_.core = vorn_init();
    if (!links_.core) return 2;
    links_.render = vorn_get_render(links_.core);
    if (!links_.render) return 2;
    if (init_options_.write_log) links_.render->log_file_set("vantor.log");
    if (!links_.render->init(0x40007, VORN_BUILD_BANNER)) {
        // The two version messages are told apart by their exact text, so a change in the
        // renderer's wording would turn status 3 into 2.
        const char* e = links_.render->last_error();
        if (e && (std::strcmp(e, "Incorrect vornrender version") == 0 ||
                  std::strcmp(e, "Incompatible version") == 0))
            return 3;
        return 2;
    }
    vorn_set_verbosity(init_options_.verbosity);
    links_.scene = links_.render->scene();
    if (!links_.scene) return 2;
    char buffer[4096];
    // The length passed is one less than the buffer's size. A negative result means that there is
    // no value to add as a path.
    if (vorn_getenv("VANTOR", buffer, 4095) >= 0) vorn_add_path(links_.scene, buffer, 1);
    // One block serves two paths of 4096 bytes each: the working path first, application_dir_ in
    // the second half. Only path_buffer_ is ever freed; application_dir_ merely points into it.
    path_buffer_ = static_cast<char*>(vorn_malloc(8192));
    if (!path_buffer_) return 2;
    std::memset(path_buffer_, 0, 8192);
    std::strcpy(path_buffer_, ".");
    application_dir_ = path_buffer_ + 4096;
    if (init_options_.application_path) {
        std::strncpy(path_buffer_, init_options_.application_path, 4095);
        // strncpy writes no terminator when the source fills all 4095 bytes, so it is set here.
        path_buffer_[4095] = '\0';
        // Cuts the program's name off its path: "/opt/vantor/bin" leaves "/opt/vantor". A forward
        // slash is looked for only when there is no backslash, and a path with neither stays
        // whole.
        char* cut = std::strrchr(path_buffer_, '\\');
        if (!cut) cut = std::strrchr(path_buffer_, '/');
        if (cut) *cut = '\0';
        vorn_add_path(links_.scene, path_buffer_, 1);
    } else {
        vorn_warning("Assuming . is the home directory\n");
        vorn_application_path_set(links_.scene, ".");
    }
    // Copies the whole half, so application_dir_ holds the directory, or "." when no application
    // path was given.
    std::memcpy(application_dir_, path_buffer_, 4096);
    vorn_info("%s\n", application_name_);
    vornOptions& so = links_.scene->options;
    if (init_options_.material_api && !init_options_.keep_scene_flag) so.material_instance_flag = 1;
    vorn_application_path_set(links_.scene, init_options_.application_path ? application_dir_ : ".");
    // From here on links_.state is used without a check, so the modules have to be attached before
    // the lines below.
    attach_options();
    // The lens plug-in's depth-of-field lens serves the DoF cameras; without it the core's own
    // "rtrt_dof_effect" does.
    vorn_load_shared_library(links_.scene, "vornlens.so", true);
    vorn_set_rt_api(links_.scene, this);
    if (!init_options_.render_directly) {
        so.interface_flags &= ~(IFLAG_2 | IFLAG_8);
        so.interface_flags |= IFLAG_40;
    }
    links_.state->session = this;
    links_.state->render = links_.render;
    links_.state->application_name = application_name_;
    // thread_entry reads this to choose between idle_loop and render_loop, so it has to be set
    // before render_begin.
    links_.state->idle_only = init_options_.material_api != 0;
    links_.state->verbose_events = init_options_.verbose_events != 0;
    links_.state->no_idle_sleep = init_options_.no_idle_sleep != 0;
    // Zero or a negative count keeps the thread count that the scene's options already have.
    if (init_options_.threads > 0) so.threads = init_options_.threads;
    if (debug_memory_) {
        so.debug_memory_flag = 1;
        vorn_warning("Debug memory\n");
        vorn_memory_debug(true);
    }
    so.hierarchy_check_flag = init_options_.check_hierarchy;
    vorn_set_verbosity(init_options_.verbosity);
    if (!links_.render->set_scene_output(1, nullptr, true)) {
        vorn_warning("Initialization failed...\n");
        return 7;
    }
    // The session's ray belongs to the session's thread, which picks with it while frames render.
    // The scene's first slot is the core's for the work of a frame (its modules take thread 0's
    // ray on the render thread), so the session's thread takes a slot of its own.
    thread_id_ = vorn_thread_id_get(links_.scene);
    if (thread_id_ == 1) thread_id_ = vorn_thread_id_get(links_.scene);
    vorn_scene_thread_init(links_.scene, thread_id_);
    // The ray is tied to the slot in thread_id_; exit() gives up the same slot.
    links_.ray = vorn_get_primary_ray(links_.scene, thread_id_, 1);
    links_.error_info = vorn_get_error_info(links_.scene);
    return 0;
}

// Needs a finished init; returns 5 when the state or scene is missing or the renderer's set-up
// fails, else 0.
int rt_session::setup() {
    if (!links_.state || !links_.scene) return 5;
    // While this is set exit() refuses to run, so each way out below has to clear it.
    in_setup_.store(true);
    vorn_mode_set(links_.scene, "Setup");
    if (!init_options_.render_directly) links_.scene->options.realtime = 1;
    vorn_options_update(&links_.scene->options);
    vorn_camera_update(links_.scene);
    links_.state->apply_render_settings(links_.scene);
    if (!links_.render->setup(-1)) {
        in_setup_.store(false);
        return 5;
    }
    set_up_renderers(links_.ray);
    vornCamera* camera = vorn_camera_get(links_.scene);
    if (init_options_.render_directly) {
        // When rendering directly, the backplate's gamma pair comes from the environment shader,
        // unless adjust_backplate is on. Element 1 takes the outgoing value and element 0 the
        // incoming one.
        if (camera && camera->environment && links_.options && !links_.options->adjust_backplate &&
            links_.ray) {
            vorn_call_info_shader(links_.ray, camera->environment, INFO_BACKGROUND_GAMMA_OUT,
                                  &links_.scene->options.background_gamma[1]);
            vorn_call_info_shader(links_.ray, camera->environment, INFO_BACKGROUND_GAMMA_IN,
                                  &links_.scene->options.background_gamma[0]);
        }
    } else if (camera && camera->environment && links_.ray) {
        int32_t zero = 0;
        vorn_call_info_shader(links_.ray, camera->environment, INFO_ENV_REFRESH_SETUP, &zero);
    }
    rt_cameras::initial_camera_activate(links_.environment_cell, links_.ray);
    links_.state->init_environment(links_.ray);
    in_setup_.store(false);
    return 0;
}

// Applies changed options to a session that is already set up. It is refused for direct rendering,
// and it gives false before init has made the state.
bool rt_session::settings_update() {
    if (init_options_.render_directly) {
        vorn_warning("Cannot update settings when rendering directly\n");
        return false;
    }
    if (!links_.state) return false;
    vorn_options_update(&links_.scene->options);
    vorn_camera_update(links_.scene);
    // merge is on only while the render settings are applied and is cleared right after, so that
    // later work on the options does not run in that mode.
    links_.scene->options.merge = 1;
    links_.state->apply_render_settings(links_.scene);
    links_.scene->options.merge = 0;
    vornCamera* camera = vorn_camera_get(links_.scene);
    if (camera && camera->environment && links_.ray) {
        int32_t zero = 0;
        vorn_call_info_shader(links_.ray, camera->environment, INFO_ENV_REFRESH_SETUP, &zero);
    }
    links_.state->read_environment_settings(links_.ray);
    // The current mode is put aside and replaced by -1, so that set_render_mode is handed a mode
    // that differs from the stored one although the session's mode stays the same.
    const int mode = links_.state->render_mode;
    links_.state->render_mode = -1;
    links_.state->set_render_mode(links_.scene, true, mode, -1, false);
    return true;
}

// Body of the render thread; the argument is the session. It sets itself up, announces that it
// runs, stays in one loop until that loop returns, and then gives back its slot.
void rt_session::thread_entry(void* arg) {
    auto* self = static_cast<rt_session*>(arg);
    vornScene* scene = self->links_.scene;
    vorn_mode_set(scene, "Rendering");
    // The render thread's batches take a ray of their own slot: the session's ray is its
    // thread's, which picks with it under the scene lock while the batches' ends run without it.
    const int slot = vorn_thread_id_get(scene);
    // Without a free slot, or when the slot cannot be initialised, this is null and the thread
    // falls back on the session's ray.
    vornRay* own =
        slot > 0 && vorn_scene_thread_init(scene, slot) ? vorn_get_primary_ray(scene, slot, 1) : nullptr;
    vornRay* ray = own ? own : self->links_.ray;
    // Stored after the ray is ready. pause() and model_clear() read it to learn whether a render
    // thread can answer them.
    self->links_.state->running.store(true, std::memory_order_release);
    if (self->links_.state->idle_only)
        self->links_.state->idle_loop(scene, ray);
    else
        self->links_.state->render_loop(scene, ray);
    // Only a slot whose ray was taken here is given back; the session's own slot belongs to
    // exit().
    if (own) vorn_scene_thread_exit(scene, slot);
    self->links_.state->loop_active.store(false, std::memory_order_release);
}

// Gives false when rendering has already begun, before init, or when the thread cannot be started.
// With render_directly the image is rendered in this call, which returns when it is done;
// otherwise the call returns as soon as the thread is started.
bool rt_session::render_begin() {
    if (render_started_.load()) {
        vorn_critical("render_begin() already called.\n");
        return false;
    }
    if (!links_.state) return false;
    render_started_.store(true);
    if (init_options_.render_directly) {
        vorn_begin_timing();
        // Standalone rendering counts as begun, but no image is rendered from here.
        if (links_.state->render_options.standalone) return true;
        // Lets is_busy() and a render_stop() from another thread see the image while this thread
        // is occupied with it.
        links_.state->image_in_progress.store(true);
        const bool ok = links_.state->render_offline(links_.scene, links_.ray);
        links_.state->image_in_progress.store(false);
        return ok;
    }
    links_.state->render_options.animation_set_time = 0.0f;
    // A stop flag left over from an earlier run would make sync() and pause() give up waiting at
    // once.
    links_.state->stop_requested.store(false);
    // Set before the thread runs, so that an image asked for at once still waits for it to park.
    links_.state->loop_active.store(true, std::memory_order_release);
    if (vorn_thread_start(&rt_session::thread_entry, this, &render_thread_, 0) != 0) {
        links_.state->loop_active.store(false, std::memory_order_release);
        render_thread_ = 0;
        vorn_critical("Could not initialize rendering engine\n");
        return false;
    }
    return true;
}

// Returns once the render thread is joined or the direct image has ended. Afterwards
// render_begin() can be called again.
void rt_session::render_stop() {
    if (!links_.state) return;
    if (render_started_.load()) {
        if (!init_options_.render_directly) {
            if (render_thread_) {
                // The stop has to be asked for before the join, or the join would wait for a loop
                // that nobody ended.
                links_.state->stop();
                vorn_thread_join(render_thread_);
                render_thread_ = 0;
                // An offline image that has the scene ends first.
                while (links_.state->image_rendering.load()) {
                    vorn_stop_request(links_.scene);
                    vorn_sleep(100);
                }
            } else {
                // Reached when render_begin() could not start its thread: render_started_ is still
                // set then, but there is no thread to join.
                vorn_warning("Cannot stop rendering (not started yet)\n");
            }
        } else {
            // The image runs on another thread, inside its render_begin(). The request is repeated
            // every round until that call clears the flag.
            while (links_.state->image_in_progress.load()) {
                vorn_stop_request(links_.scene);
                vorn_sleep(100);
            }
        }
        // Cleared after the thread is gone, so that model_clear() runs its own request instead of
        // waiting for an answer.
        links_.state->running.store(false);
        render_started_.store(false);
        return;
    }
    if (!init_options_.material_api && !init_options_.render_directly)
        vorn_warning(
            "Calling render_stop() before starting the renderer with render_begin() (ignoring)%s\n",
            links_.scene && links_.scene->options.material_instance_flag ? " (material api instance)" : "");
    links_.state->running.store(false);
}

void rt_session::exit() {
    if (!links_.state) {
        // A session whose init stopped part-way releases only what that init made.
        if (links_.render) {
            vorn_free_render(links_.render);
            links_.render = nullptr;
        }
        if (links_.core) {
            vorn_exit(links_.core);
            links_.core = nullptr;
        }
        vorn_free(path_buffer_);
        path_buffer_ = nullptr;
        wipe_password(password_);
        links_.scene = nullptr;
        return;
    }
    // Setup works on the state and modules that are deleted below, so nothing is released while it
    // is in progress.
    if (in_setup_.load()) {
        vorn_critical("Cannot exit renderer during setup!\n");
        return;
    }
    if (render_started_.load()) {
        vorn_warning("Calling exit with a running renderer\n");
        render_stop();
    }
    // The exit shaders run first, while the state, the modules and the session's ray still exist.
    vorn_call_exit_shaders(links_.scene);
    shut_down_modules();
    delete links_.environment_cell;
    links_.environment_cell = nullptr;
    delete links_.state;
    links_.state = nullptr;
    // Has to come before owns_options_ is cleared, because the flag tells the detach whether the
    // options belong to the session.
    real_time_options_detach(links_.scene, links_.options, owns_options_);
    links_.options = nullptr;
    owns_options_ = false;
    // This string is released with std::free, unlike the path buffer, which came from vorn_malloc
    // and goes back through vorn_free.
    std::free(scene_file_);
    scene_file_ = nullptr;
    wipe_password(password_);
    if (links_.ray) {
        // Gives up the slot taken in init; the ray is not used after this.
        vorn_scene_thread_exit(links_.scene, thread_id_);
        links_.ray = nullptr;
    }
    vorn_free(path_buffer_);
    path_buffer_ = nullptr;
    application_dir_ = nullptr;
    // Unhooks the session from the scene before the renderer goes, so that the scene keeps no
    // pointer to a session about to be deleted.
    vorn_set_rt_api(links_.scene, nullptr);
    links_.scene->illum = nullptr;
    // The renderer is shut down and freed before the core it was obtained from.
    links_.render->exit(3);
    vorn_free_render(links_.render);
    links_.render = nullptr;
    vorn_exit(links_.core);
    links_.core = nullptr;
    // links_.scene is cleared last because the steps above still work through it.
    links_.scene = nullptr;
    while (vornRT_feedback_event* e = feedback_event_pop()) delete e;
}
