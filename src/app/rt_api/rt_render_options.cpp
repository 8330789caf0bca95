// Render options of a session and its offline image rendering (slots 35 to 41).

#include <cstring>

#include "rt_output_formats.h"
#include "rt_request.h"
#include "rt_session.h"
#include "rt_thread_state.h"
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

}  // namespace

// Settings that follow from a new render options record (render_image and render_options_set).
static void apply_derived_settings(rt_thread_state& state, vornScene* scene, bool minimum_size) {
    vornRT_render_options& r = state.render_options;
    // An animation takes its file name from animation_filenames, and a single image from
    // render_filename.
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

bool rt_session::render_image(vornRT_render_options& options) {
    if (!initialised(links_.state)) return false;
    rt_thread_state& st = *links_.state;
    if (links_.scene && init_options_.material_api) links_.scene->options.material_instance_flag = 0;
    // An indirect_trace_level of -1 means "use the real-time level", which is taken only when that
    // one is itself not negative. With a real-time level of 4 the stored copy gets 4, and the
    // caller's record is set back to -1 right after the copy.
    const bool take_realtime_level =
        options.indirect_trace_level == -1 && links_.options && links_.options->indirect_trace_level >= 0;
    if (take_realtime_level) options.indirect_trace_level = links_.options->indirect_trace_level;
    st.render_options = options;
    if (take_realtime_level) options.indirect_trace_level = -1;

    // Direct rendering runs at once on the calling thread, without the derived settings and
    // without parking the render thread.
    if (options.render_direct && !options.prepare_only) {
        st.image_in_progress.store(true);
        const bool ok = st.render_offline(links_.scene, links_.ray);
        st.image_in_progress.store(false);
        return ok;
    }
    apply_derived_settings(st, links_.scene, true);
    // The options are stored and the derived settings applied by now, so a prepare-only call
    // leaves the session ready without rendering anything.
    if (options.prepare_only) return true;

    if (options.render_standalone || options.render_queue) {
        const std::string path = job_path(options);
        // The path has to come from vorn_malloc, as rt_request requires for these two kinds. The
        // extra 16 bytes include room for the terminating zero copied below.
        auto* copy = static_cast<char*>(vorn_malloc(path.size() + 16));
        if (!copy) return false;
        std::memcpy(copy, path.c_str(), path.size() + 1);
        // Both flags are raised before post_request, so they are already set when the render
        // thread can take the job.
        st.busy.store(true);
        st.external_job.store(true);
        rt_request* r = post(options.render_queue ? RT_render_queue_add : RT_render_image_external_process);
        r->payload.save.path = copy;
        post_request(r);
        // True means that the job was posted; its outcome is not known here.
        return true;
    }

    // Hand the scene over: the render thread parks after the batch that runs RT_render_image,
    // also when it has been told to stop meanwhile (it finishes that batch on the scene first).
    // Without a render thread nothing would park, so the image renders straight away; one whose
    // loop ends before it takes the request leaves the scene once it has ended.
    st.image_rendering.store(true);
    if (st.loop_active.load(std::memory_order_acquire)) {
        // Cleared before the request goes out, because a value left from an earlier image would
        // end the wait below at once, with the render thread still working on the scene. The wait
        // also watches loop_active, so a loop that ends without parking cannot block the caller
        // forever.
        st.parked.store(false);
        post_request(post(RT_render_image));
        while (!st.parked.load() && st.loop_active.load(std::memory_order_acquire)) vorn_sleep(1);
    }
    st.image_in_progress.store(true);
    vorn_info("Rendering image\n");
    const bool ok = st.render_offline(links_.scene, links_.ray);
    vorn_info("Done rendering image\n");
    // The cleanup runs whether or not the rendering succeeded, and the stop state is reset before
    // the flags below are lowered, while the scene is still held for this image.
    if (links_.scene) {
        vorn_stop_clear(links_.scene);
        links_.scene->stop_words[0] = links_.scene->stop_words[1] = 0;
    }
    st.image_in_progress.store(false);
    st.parked.store(false);
    st.image_rendering.store(false);
    return ok;
}

bool rt_session::render_options_get(vornRT_render_options& options) {
    if (!initialised(links_.state)) return false;
    // Hands out the stored copy, which can differ from what was set: sizes raised to 16 and a
    // real-time trace level put in place of -1 show up here.
    options = links_.state->render_options;
    return true;
}

bool rt_session::render_options_set(const vornRT_render_options& options) {
    if (!initialised(links_.state)) return false;
    links_.state->render_options = options;
    // Passing false keeps sizes below 16 as given; they are raised only when render_image runs.
    apply_derived_settings(*links_.state, links_.scene, false);
    return true;
}

bool rt_session::render_image_info_get(vornRT_image_info& info) {
    const vornRT_render_options& r = links_.state->render_options;
    // The size is that of the scene's options, not render_width and render_height of the record,
    // and is 0 without a scene.
    info.width = links_.scene ? links_.scene->options.width : 0;
    info.height = links_.scene ? links_.scene->options.height : 0;
    // A region value of -1 stands for the image's own edge: left and top become 0, right and
    // bottom the full size. With width 800, a region_ex of -1 gives 800.
    info.region_left = r.region_sx == -1 ? 0 : r.region_sx;
    info.region_top = r.region_sy == -1 ? 0 : r.region_sy;
    info.region_right = r.region_ex == -1 ? info.width : r.region_ex;
    info.region_bottom = r.region_ey == -1 ? info.height : r.region_ey;
    // Counts the main image and the extra pass channels together, so rgb with a depth pass gives
    // 4. Without a scene the render layers add nothing.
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

bool rt_session::output_begin() {
    if (!initialised(links_.state)) return false;
    // Replaces the path left by apply_derived_settings: here a usable output_path takes
    // precedence, and animation_filenames plays no part.
    links_.state->output_path = job_path(links_.state->render_options);
    return links_.state->output_begin(links_.scene, links_.state->render_options);
}

void rt_session::output_block(const vornImage_block* block) {
    // A missing scene or block is skipped silently, since the method has no result to report it
    // with.
    if (links_.scene && block) vorn_output_block(links_.scene, block);
}

bool rt_session::output_end() {
    // Without a scene there is nothing to close, which counts as success.
    return !links_.scene || links_.state->output_end(links_.scene);
}
