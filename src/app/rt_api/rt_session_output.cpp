// The output of a session: render options and offline images (slots 35 to 41), the frames of the
// real-time sampler, and the scene saves and links.

#include "rt_session_output.h"

#include <cstdlib>
#include <cstring>

#include "rt_output_formats.h"
#include "rt_request.h"
#include "rt_session_links.h"
#include "rt_thread_state.h"
#include "vorn/image_sampler.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/output_driver.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

namespace {

bool initialised(const rt_thread_state* state) {
    if (state) return true;
    vorn_critical("API not initialized\n");
    return false;
}

// output_path when it has two or more characters, else folder and file name.
std::string job_path(const vornRT_render_options& r) {
    if (r.output_path.size() >= 2) return r.output_path;
    return rt_outputs::join_path(r.render_folder, r.render_filename);
}

char* copy_text(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

}  // namespace

// Settings that follow from a new render options record (render_image and render_options_set).
static void apply_derived_settings(rt_thread_state& state, vornScene* scene, bool minimum_size) {
    vornRT_render_options& r = state.render_options;
    state.output_path = rt_outputs::join_path(
        r.render_folder, r.animation_rendering ? r.animation_filenames : r.render_filename);
    state.output_file_name = state.output_path;
    state.user_data = r.user_data;
    if (vornRT_opt* o = state.options) {
        o->max_render_time = r.max_render_time;
        o->use_realtime_renderer = r.use_realtime_renderer;
        o->render_caustics_quality = r.render_caustics_quality;
        o->render_mode = r.render_mode;
        o->render_dpi = r.render_dpi;
    }
    if (scene) scene->options.caustics_quality = static_cast<int32_t>(r.render_caustics_quality);
    if (r.standalone) r.render_standalone = 1;
    if (minimum_size) {
        if (r.render_width < 16) r.render_width = 16;
        if (r.render_height < 16) r.render_height = 16;
    }
}

bool rt_session_output::render_image(vornRT_render_options& options, bool material_api) {
    if (!initialised(links_.state)) return false;
    rt_thread_state& st = *links_.state;
    if (links_.scene && material_api) links_.scene->options.material_instance_flag = 0;
    const bool take_realtime_level =
        options.indirect_trace_level == -1 && links_.options && links_.options->indirect_trace_level >= 0;
    if (take_realtime_level) options.indirect_trace_level = links_.options->indirect_trace_level;
    st.render_options = options;
    if (take_realtime_level) options.indirect_trace_level = -1;

    if (options.render_direct && !options.prepare_only) {
        st.image_in_progress.store(true);
        const bool ok = st.render_offline(links_.scene, links_.ray);
        st.image_in_progress.store(false);
        return ok;
    }
    apply_derived_settings(st, links_.scene, true);
    if (options.prepare_only) return true;

    if (options.render_standalone || options.render_queue) {
        const std::string path = job_path(options);
        auto* copy = static_cast<char*>(vorn_malloc(path.size() + 16));
        if (!copy) return false;
        std::memcpy(copy, path.c_str(), path.size() + 1);
        st.busy.store(true);
        st.external_job.store(true);
        rt_request* r =
            links_.post(options.render_queue ? RT_render_queue_add : RT_render_image_external_process);
        r->payload.save.path = copy;
        links_.post_request(r);
        return true;
    }

    // Hand the scene over: the render thread parks after the batch that runs RT_render_image,
    // also when it has been told to stop meanwhile (it finishes that batch on the scene first).
    // Without a render thread nothing would park, so the image renders straight away; one whose
    // loop ends before it takes the request leaves the scene once it has ended.
    st.image_rendering.store(true);
    if (st.loop_active.load(std::memory_order_acquire)) {
        st.parked.store(false);
        links_.post_request(links_.post(RT_render_image));
        while (!st.parked.load() && st.loop_active.load(std::memory_order_acquire)) vorn_sleep(1);
    }
    st.image_in_progress.store(true);
    vorn_info("Rendering image\n");
    const bool ok = st.render_offline(links_.scene, links_.ray);
    vorn_info("Done rendering image\n");
    if (links_.scene) {
        vorn_stop_clear(links_.scene);
        links_.scene->stop_words[0] = links_.scene->stop_words[1] = 0;
    }
    st.image_in_progress.store(false);
    st.parked.store(false);
    st.image_rendering.store(false);
    return ok;
}

bool rt_session_output::render_options_get(vornRT_render_options& options) {
    if (!initialised(links_.state)) return false;
    options = links_.state->render_options;
    return true;
}

bool rt_session_output::render_options_set(const vornRT_render_options& options) {
    if (!initialised(links_.state)) return false;
    links_.state->render_options = options;
    apply_derived_settings(*links_.state, links_.scene, false);
    return true;
}

bool rt_session_output::render_image_info_get(vornRT_image_info& info) {
    const vornRT_render_options& r = links_.state->render_options;
    info.width = links_.scene ? links_.scene->options.width : 0;
    info.height = links_.scene ? links_.scene->options.height : 0;
    info.region_left = r.region_sx == -1 ? 0 : r.region_sx;
    info.region_top = r.region_sy == -1 ? 0 : r.region_sy;
    info.region_right = r.region_ex == -1 ? info.width : r.region_ex;
    info.region_bottom = r.region_ey == -1 ? info.height : r.region_ey;
    info.channels = rt_outputs::output_channel_count(links_.scene, r);
    info.first_frame = r.animation_first_frame;
    info.last_frame = r.animation_last_frame;
    info.interior = links_.state->render_mode == 1;
    info.caustics = links_.options && links_.options->render_focused_caustics != 0;
    info.motion_blur = links_.options && links_.options->render_motion_blur != 0;
    info.animation = r.animation_rendering;
    info.layer_names = r.layer_names;
    return true;
}

bool rt_session_output::output_begin() {
    if (!initialised(links_.state)) return false;
    links_.state->output_path = job_path(links_.state->render_options);
    return links_.state->output_begin(links_.scene, links_.state->render_options);
}

void rt_session_output::output_block(const vornImage_block* block) {
    if (links_.scene && block) vorn_output_block(links_.scene, block);
}

bool rt_session_output::output_end() {
    return !links_.scene || links_.state->output_end(links_.scene);
}

// ---- frames of the real-time sampler ----

// Frames come from the sampler the render thread renders with, which the render mode chooses (in
// the GPU modes the GPU sampler, not the real-time one).
bool rt_session_output::get_frame(vornFrame& frame) {
    const bool rendered = links_.state && links_.state->frame_rendered.exchange(false);
    vornImage_sampler* s = links_.state ? links_.state->current_sampler() : nullptr;
    frame.sampler = s;
    bool ok = false;
    if (s) {
        ok = s->get_frame(frame);
        if (ok && links_.state && !links_.state->first_image_shown.exchange(true)) frame.flags |= 0x40;
    }
    if (rendered) frame.flags |= 0x8;
    return ok;
}

const unsigned char* rt_session_output::get_byte_frame(bool take) {
    vornImage_sampler* s = links_.state ? links_.state->current_sampler() : nullptr;
    if (!s || !links_.state->frame_rendered.load()) return nullptr;
    if (take) links_.state->frame_rendered.store(false);
    return s->get_byte_frame();
}

const float* rt_session_output::get_float_frame(bool take) {
    vornImage_sampler* s = links_.state ? links_.state->current_sampler() : nullptr;
    if (!s || !links_.state->frame_rendered.load()) return nullptr;
    if (take) links_.state->frame_rendered.store(false);
    return s->get_float_frame();
}

bool rt_session_output::release_frame(vornFrame& frame) {
    return frame.sampler && frame.sampler->release_frame(frame);
}

float rt_session_output::passes_per_second_get() {
    return links_.state ? links_.state->passes_per_second.load() : 0.0f;
}

// ---- saves and the link ----

bool rt_session_output::save_allowed(bool report_uninitialised) {
    if (!links_.state) {
        if (report_uninitialised) vorn_warning("API not initialized\n");
        return false;
    }
    if (links_.session->is_busy()) {
        vorn_warning("Busy\n");
        return false;
    }
    return true;
}

void rt_session_output::post_save(int32_t kind, const char* path, const char* folder, vornScene_api* link,
                                  int flags, void* filter, const char* password) {
    links_.state->external_job.store(true);
    links_.state->busy.store(true);
    rt_request* r = links_.post(kind);
    r->payload.save.path = copy_text(path);
    r->payload.save.folder = copy_text(folder);
    // The record keeps its own copy: the session may change or wipe its password meanwhile.
    r->payload.save.password = kind == RT_scene_save ? copy_text(password) : nullptr;
    r->payload.save.link = link;
    r->payload.save.flags = flags;
    r->payload.save.filter = filter;
    links_.post_request(r);
}

void rt_session_output::scene_save(const char* path, int flags, void* filter, const char* password) {
    if (!save_allowed(true)) return;
    if (!path) {
        vorn_warning("Missing filename\n");
        return;
    }
    post_save(RT_scene_save, path, nullptr, nullptr, flags, filter, password);
}

void rt_session_output::scene_write(const char* path, const char* password) {
    if (!save_allowed(true)) return;
    if (!path) {
        vorn_warning("Missing filename\n");
        return;
    }
    post_save(RT_scene_save, path, nullptr, nullptr, 0x2000, nullptr, password);
}

void rt_session_output::scene_save_package(const char* path, const char* folder, int flags,
                                           const char* password) {
    if (!save_allowed(false)) return;
    if (!path || !folder) {
        vorn_critical("Missing filename or folder\n");
        return;
    }
    post_save(RT_scene_save, path, folder, nullptr, flags | 0x4000, nullptr, password);
}

void rt_session_output::scene_link(vornScene_api* target) {
    if (!save_allowed(true)) return;
    if (!target) {
        vorn_critical("Missing scene api\n");
        return;
    }
    post_save(RT_scene_link, nullptr, nullptr, target, 0, nullptr, nullptr);
}
