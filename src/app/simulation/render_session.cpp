/*
 * Starts the renderer core, builds simulation sessions on it and takes them down again.
 * open_render_session calls start_renderer, creates sky and sun, writes the scene, sets it up and
 * then makes the illumination module ready; a failure on the way releases what was started and
 * returns an empty record. Between runs, reinitialize_shader and reset_illumination refresh parts
 * of an open session, and close_render_session ends it. The start values are process-wide atomics,
 * while the opening times are kept per thread.
 */
#include "render_session.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

#include "export_model.h"
#include "job_stop.h"
#include "render_settings.h"
#include "scene_writer.h"
#include "sky_sun.h"
#include "vorn/hierarchy.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "workplane_shaders.h"

namespace render {

namespace {

// Atomic because sessions on worker threads read these values.
std::atomic<bool> copy_scene_text{false};
std::atomic<int16_t> verbosity{VORN_MSG_INFO};
// Per thread, so sessions opened at the same time do not mix their times.
thread_local SessionOpenTimes open_times;

// Seconds since from; from moves on to now.
double lap(std::chrono::steady_clock::time_point& from) {
    // One reading ends this part and begins the next, so successive laps add up to the whole time
    // without gaps.
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - from).count();
    from = now;
    return s;
}

}  // namespace

void set_scene_text_copy(bool on) {
    copy_scene_text.store(on);
}
bool scene_text_copy() {
    return copy_scene_text.load();
}
void set_verbosity_level(int16_t level) {
    verbosity.store(level);
}
int16_t verbosity_level() {
    return verbosity.load();
}
SessionOpenTimes last_session_open_times() {
    // Parts that were not reached read 0: after a failed set-up, renderer and scene hold times
    // while setup and illumination are 0.
    return open_times;
}

bool start_renderer(vornRender*& render, vornCore*& core, const char* scene_text_path, bool session_flag,
                    bool new_method, bool module_required, std::string* why) {
    // What the user is told, beside the log's own lines.
    const auto failed = [why](std::string reason) {
        // The reason is optional. The result is false in every case, so a failing step can return
        // this call directly.
        if (why) *why = std::move(reason);
        return false;
    };
    // Both outputs are nulled before anything can fail, so the caller may pass them to
    // release_renderer after any failure.
    render = nullptr;
    core = vorn_init();
    if (!core) {
        vorn_error("Could not initialize Mirel so data!\n");
        return failed("the renderer core could not be initialised");
    }
    render = vorn_get_render(core);
    if (!render) {
        vorn_error("Could not get an instance of the vornRender class!\n");
        return failed("the renderer core gave no renderer");
    }
    if (!render->init(VORN_INIT_FLAGS, nullptr)) {
        const char* error = render->last_error();
        vorn_error("Could not initialize renderer %s\n", error ? error : "");
        // The core's own text is added after a colon only when there is one; a null or empty text
        // leaves the plain sentence.
        return failed(std::string("the renderer could not be initialised") +
                      (error && *error ? std::string(": ") + error : std::string()));
    }
    vornScene* scene = render->scene();
    // Paired with unregister_session_scene in release_renderer.
    register_session_scene(scene);
    if (scene_text_copy())
        render->set_scene_output(VORN_SCENE_OUTPUT_TEXT, scene_text_path, false);
    else
        render->set_scene_output(VORN_SCENE_OUTPUT_TEXT, nullptr, true);

    // Without any of these the scene renders with other surfaces and skies: the numbers would be
    // wrong, not missing. The core has named the plug-in and why it could not be loaded.
    for (const char* plugin : {"vornbsdf.so", "vornObrant_dovuvuda.so", "vornObrant_materials.so"}) {
        if (!render->load_plugin(plugin)) {
            vorn_error("Could not start the renderer without its plug-in %s\n", plugin);
            return failed(std::string("its plug-in ") + plugin + " could not be loaded");
        }
    }

    if (new_method) {
        vorn_info("Use new rendering method\n");
        vornIllum_api* illumination = vorn_find_illum_api(scene, "appm");
        // The module is loaded only when the scene does not have it yet, then looked up a second
        // time.
        if (!illumination) {
            render->load_plugin("vornappm.so");
            illumination = vorn_find_illum_api(scene, "appm");
        }
        // Without module_required a missing module is no failure: the code goes on, logs it as
        // critical below and still returns true.
        if (!illumination && module_required) {
            vorn_error("Could not start the renderer without its plug-in vornappm.so\n");
            return failed("its plug-in vornappm.so could not be loaded");
        }
        vornImage_sampler* sampler = vorn_find_image_sampler(scene, "progressive");
        scene->options.session_flag = session_flag ? 1 : 0;
        scene->options.switches[0] = 1;
        if (illumination && sampler) {
            vorn_set_image_sampler(scene, sampler);
            scene->illum = illumination;
            // The module is taken down and started again on this scene before its reset. Mode 2
            // holds for renderings; open_render_session later replaces it with 1.
            illumination->exit(*scene);
            illumination->init(*scene);
            illumination->reset(*scene, 0);
            scene->options.illumination_mode = 2;
        } else {
            vorn_critical("New illumination mode is not available\n");
        }
    }

    // Registered with either rendering method.
    register_lens_shader(scene);
    register_workplane_shader(scene);

    const int16_t level = verbosity_level();
    // Logged before the new level is set, so the level in force until then decides whether this
    // line appears.
    vorn_info("Using verbosity level: %d\n", level);
    vorn_set_verbosity(level);
    return true;
}

void release_renderer(vornRender*& render, vornCore*& core) {
    if (render) {
        // The scene is reached through the render object, so it is unregistered while that object
        // still exists; the core goes last. Each part is tested and nulled on its own, which
        // covers a start that got only halfway and makes a second call do nothing.
        unregister_session_scene(render->scene());
        render->exit(VORN_EXIT_ALL);
        vorn_free_render(render);
        render = nullptr;
    }
    if (core) {
        vorn_exit(core);
        core = nullptr;
    }
}

RenderSession open_render_session(ExportModel& model, const render_settings& settings, SkyShaderCreator& sky,
                                  SunProviderCreator& sun, std::vector<GeometryProvider*>& providers,
                                  bool photon_maps) {
    // Cleared first, so a failed opening does not show the times of an earlier session.
    open_times = SessionOpenTimes();
    auto since = std::chrono::steady_clock::now();
    const bool new_method = settings.new_rendering_method != 0;
    vornRender* render = nullptr;
    vornCore* core = nullptr;
    // module_required keeps its default of false here, so a missing photon module does not stop a
    // simulation from opening.
    if (!start_renderer(render, core, "test.mzl", false, new_method)) {
        release_renderer(render, core);
        return {};
    }
    open_times.renderer = lap(since);
    vornScene* scene = render->scene();
    vornScene_api& api = *render->scene_api();

    // Held by a unique_ptr until the session takes it over: on a failed set-up the renderer is
    // released first and the sky is deleted on return, the same order as in close_render_session.
    std::unique_ptr<SkyShader> sky_shader(sky.create(api, model));
    std::unique_ptr<SunHolder> sun_holder = sun.create(api, false);
    write_scene(scene, api, model, settings, sky_shader.get(), sun_holder.get(), providers, new_method,
                false);
    open_times.scene = lap(since);

    // Setting up clears a stop request: a job stopped meanwhile ends here.
    if (!render->setup(VORN_SETUP_ALL) || stop_requested_here()) {
        // A requested stop takes the same way out as an error but is no error, so it brings no
        // warning.
        if (!stop_requested_here()) vorn_warning("Setup error!\n");
        release_renderer(render, core);
        return {};
    }
    vorn_scene_hierarchy_update_locations(scene);
    open_times.setup = lap(since);

    // Looked up whichever method was chosen, but not loaded here. When it is missing, the session
    // still opens with a null illumination, which reset_illumination accepts.
    vornIllum_api* illumination = vorn_find_illum_api(scene, "appm");
    if (illumination) {
        scene->illum = illumination;
        // start_renderer may already have started the module, so it is ended first, the options
        // are changed while it is down, and init starts it again.
        illumination->exit(*scene);
        scene->options.session_flag = 0;
        scene->options.switches[0] = 1;
        scene->options.switches[1] = 1;
        scene->options.switches[2] = 1;
        illumination->init(*scene);
        // Both photon maps are turned off after init and before the reset and the new frame, so
        // the first frame already begins without them.
        if (!photon_maps) {
            vornIllum_val off = 0;
            illumination->set_options(*scene, 1, off);  // no deep-indirect map
            scene->options.caustics = 0;
        }
        illumination->reset(*scene, 0);
        illumination->init_frame(*scene);
        scene->options.illumination_mode = 1;
    } else {
        vorn_critical("Could not find illumination module needed");
    }
    open_times.illumination = lap(since);

    RenderSession session;
    session.render = render;
    session.core = core;
    session.scene = scene;
    session.illumination = illumination;
    // From here the session owns the sky through a plain pointer, and close_render_session must
    // delete it.
    session.sky = sky_shader.release();
    session.sun = sun_holder ? sun_holder->shader : nullptr;
    return session;
}

void close_render_session(RenderSession& session) {
    // The fields are passed by reference and come back null. The sky is deleted only after the
    // renderer that used it is gone. The emptied record makes a second close harmless.
    release_renderer(session.render, session.core);
    delete session.sky;
    session = RenderSession();
}

void reinitialize_shader(RenderSession& session, vornShader* shader) {
    if (!session.scene || !shader) return;
    // Restarting a shader needs a ray, so thread 0's primary ray is borrowed; without one the
    // shader stays as it was.
    vornRay* ray = vorn_get_primary_ray(session.scene, 0, VORN_RAY_DIFFUSE);
    if (!ray) return;
    vorn_reinitialize_shader(ray, shader);
    // The ray's scratch memory is given up before the ray goes back; each ray obtained here must
    // be released again.
    ray->release_scratch();
    vorn_release_primary_ray(session.scene, ray);
}

void reset_illumination(RenderSession& session) {
    if (!session.scene || !session.illumination) return;
    // The same closing order as in open_render_session: reset, then a new frame. A session that is
    // closed or has no module is left alone.
    session.illumination->reset(*session.scene, 0);
    session.illumination->init_frame(*session.scene);
}

}  // namespace render
