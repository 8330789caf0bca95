// Rendering a whole image: a number of passes or a time limit, in bands of rows when the image
// is very large, with previews, progress and output blocks; or a number of passes into the
// application's own buffer.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "image_sampler.h"
#include "scene_update.h"
#include "vorn/messages.h"
#include "vorn/output_driver.h"
#include "vorn/progress.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

namespace vorn::gpupt {

namespace {

// Restores the options' rows of the region on every way out of the image.
struct RowGuard {
    vornOptions& options;
    // These are the values as the options held them, before any clamping, so a negative entry goes
    // back negative.
    int32_t y0, y1;
    ~RowGuard() {
        options.region[1] = y0;
        options.region[3] = y1;
    }
};

}  // namespace

// Used memory is total minus free, held at 0 because the unsigned difference would wrap if free
// exceeded total. With 6144 MB free of 8192 MB the text reads "GPU Rendering (2048 MB / 8192 MB)".
void ImageSampler::set_memory_text(vornScene& scene) {
    uint32_t freeMB = 0, totalMB = 0;
    renderer_->memory_info(&freeMB, &totalMB);
    char text[96];
    std::snprintf(text, sizeof text, "GPU Rendering (%u MB / %u MB)",
                  totalMB > freeMB ? totalMB - freeMB : 0u, totalMB);
    vorn_mode_set(&scene, text);
}

// Moves the scene to this pass's moment within the shutter interval: open 0, close 0.5 and a
// fraction of 0.5 give time 0.25. Without motion blur the scene's time is left alone. The time
// mark is set again for each pass because the renderer empties the record after rendering one.
void ImageSampler::set_pass_time(vornScene& scene, int pass) {
    const vornOptions& options = scene.options;
    if (!options.motion_blur) return;
    const double open = options.shutter_open, close = options.shutter_close;
    vorn_scene_set_time(&scene, open + passTimeFraction(pass) * (close - open));
    if (scene_update_) scene_update_->mark_time_changed();
}

void ImageSampler::show_preview(vornScene& scene, OutputBlock& holder, const float* preview, int rows,
                                int columns) {
    vornImage_block* block = holder.block;
    if (!block || !preview) return;
    // The fourth float is copied only when output flag 2 is set, and the next line drops it again
    // if the block's pixels have no room for it.
    const int wanted = (scene.options.output_flags & 2u) ? 4 : 3;
    const int copied = std::min(wanted, holder.channels);
    const int height = std::min(rows, block->height);
    const int width = std::min(columns, block->width);
    float* out = block->pixels();
    for (int i = 0; i < height; ++i) {
        // Rows are taken from the last to the first: with 1080 preview rows, block row 0 reads
        // preview row 1079. The source advances by the preview's width and the target by the
        // block's, as the two may differ.
        const float* source = preview + (static_cast<size_t>(rows - 1 - i) * columns) * 4;
        float* target = out + static_cast<size_t>(i) * block->width * holder.channels;
        for (int j = 0; j < width; ++j)
            for (int c = 0; c < copied; ++c)
                target[static_cast<size_t>(j) * holder.channels + c] = source[j * 4 + c];
    }
    vorn_show_block(&scene, block);
}

// Returns 0 for a completed image and 1 for a refusal, a failure or a requested stop.
int ImageSampler::render_image(vornScene& scene) {
    vornOptions& options = scene.options;
    if (!options.progressive_flags[0]) {
        vorn_critical("GPUPT does not support custom rendering\n");
        return 1;
    }
    if (!renderer_) {
        init(scene);
        if (!renderer_) return 1;
    }
    renderer_->compile_pass_programs(&scene);
    renderer_->set_output_target(0);
    vorn_sample_progress_set(&scene, 0);

    bool buffer_mode = false;
    // Stays null unless the API's options carry a raw block; only buffer mode uses it.
    float* destination = nullptr;
    if (vornRT_api* api = vorn_get_rt_api(&scene)) {
        vornRT_render_options render_options;
        api->render_options_get(render_options);
        buffer_mode = render_options.render_raw != 0;
        if (render_options.render_raw_block) destination = render_options.render_raw_block->pixels();
    }
    // Mode 2 goes with the application's buffer and mode 1 with the progressive image; both paths
    // set 0 again after reading their result.
    renderer_->set_render_mode(buffer_mode ? 2 : 1);
    if (scene_update_) {
        // These marks are only recorded here. The renderer carries them over to its device
        // contexts at the start of the next render call.
        scene_update_->begin_update();
        scene_update_->mark_time_changed();
        scene_update_->mark_view_changed();
        scene_update_->mark_camera_changed();
        scene_update_->mark_region_changed();
        scene_update_->end_update();
    }
    set_memory_text(scene);
    if (const int status = static_cast<int>(renderer_->status()); status != 1) {
        report_status(status, scene);
        return 1;
    }
    return buffer_mode ? render_into_buffer(scene, destination) : render_progressive(scene);
}

// Renders passes 1 to the sample count over the whole job without previews or bands, then reads
// the frame once at the end. A stop still delivers the passes rendered so far but returns 1, while
// a failed status returns before anything is read.
int ImageSampler::render_into_buffer(vornScene& scene, float* destination) {
    const vornOptions& options = scene.options;
    renderer_->resize(&scene, options.width, options.height);
    const int passes = options.samples;
    bool stopped = false;
    for (int pass = 1; pass <= passes; ++pass) {
        set_pass_time(scene, pass);
        renderer_->render(&scene, pass, -1, -1);
        vorn_sample_progress_set(&scene, pass);
        set_memory_text(scene);
        vorn_progress_set(&scene, static_cast<float>(pass) / static_cast<float>(passes));
        if (vorn_stop_requested(&scene)) {
            stopped = true;
            break;
        }
        if (const int status = static_cast<int>(renderer_->status()); status != 1) {
            report_status(status, scene);
            return 1;
        }
    }
    renderer_->read_frame_region(&scene, destination);
    renderer_->release_pass_buffers();
    renderer_->set_render_mode(0);
    return stopped ? 1 : 0;
}

int ImageSampler::render_progressive(vornScene& scene) {
    vornOptions& options = scene.options;
    const double time_limit = options.time_limit;
    // A time limit overrides the sample count. With neither a time limit nor at least one sample,
    // the passes go on until a stop is requested.
    int pass_limit = INT_MAX;
    if (time_limit == 0.0 && options.samples >= 1) pass_limit = options.samples;

    const int32_t x0 = std::max(0, options.region[0]);
    const int32_t y0 = std::max(0, options.region[1]);
    const int32_t x1 = options.region[2] < 0 ? options.width : options.region[2];
    const int32_t y1 = options.region[3] < 0 ? options.height : options.region[3];
    const int64_t columns = x1 - x0, rows = y1 - y0;
    // Has to be taken before the band code below writes the options' rows.
    RowGuard rows_guard{options, options.region[1], options.region[3]};
    const int64_t channels = options.floats_per_pixel;

    int64_t band_count = 1, band_height = rows, end_row = y1;
    // The size is computed in 64 bits, so a huge image does not overflow it. Testing columns and
    // channels for being positive keeps the division below from dividing by zero.
    if (columns * channels * rows * 4 > kBandBytes && columns > 0 && channels > 0) {
        const int64_t rows_fit = kBandBytes / (columns * channels * 4);
        const int64_t granularity = std::max<int64_t>(1, options.band_granularity);
        // Rounds down to a multiple of the granularity, but never below one: with 1000 rows
        // fitting and a granularity of 64, a band gets 960 rows, and with only 40 fitting it gets
        // 64.
        band_height = rows_fit - rows_fit % granularity;
        if (band_height <= 0) band_height = granularity;
        end_row = rows_guard.y1 < 0 ? options.height : rows_guard.y1;
        options.region[1] = y0;
        options.region[3] = static_cast<int32_t>(std::min<int64_t>(y0 + band_height, end_row));
        // Rounds up so that a shorter last band is counted: 2500 rows in bands of 960 make 3
        // bands, the last of 580 rows.
        band_count = (rows + band_height - 1) / band_height;
    }
    const float band_share = 1.0f / static_cast<float>(band_count);
    // Each band gets an equal part of the time: a limit of 90 seconds over 3 bands leaves 30 for
    // each.
    const double band_time_limit = time_limit * band_share;
    float progress_base = 0.0f;
    bool stopped = false;

    for (int64_t band = 0;; ++band) {
        double interval = 0.5;
        vorn_region_progress_set(&scene, static_cast<int>(band + 1), static_cast<int>(band_count));

        OutputBlock holder;
        // Read from the options again for each band, because the end of the loop moves their rows
        // on.
        const int32_t bx0 = std::max(0, options.region[0]), by0 = std::max(0, options.region[1]);
        const int32_t bx1 = options.region[2] < 0 ? options.width : options.region[2];
        const int32_t by1 = options.region[3] < 0 ? options.height : options.region[3];
        const int64_t bw = std::max(0, bx1 - bx0), bh = std::max(0, by1 - by0);
        holder.channels = static_cast<int32_t>(channels);
        // The 16 bytes beyond the pixels make room for the block's origin and size, which are
        // written right after the allocation.
        holder.bytes = static_cast<size_t>(bw * bh * channels * 4 + 16);
        holder.block = static_cast<vornImage_block*>(std::malloc(holder.bytes));
        if (!holder.block) {
            vorn_critical("Cannot allocate an image block of %d x %d pixels\n", static_cast<int>(bw),
                          static_cast<int>(bh));
            return 1;
        }
        *holder.block = vornImage_block{bx0, by0, static_cast<int32_t>(bw), static_cast<int32_t>(bh)};

        renderer_->resize(&scene, options.width, options.height);
        const double t0 = vorn_get_time();
        vorn_progress_set(&scene, "Rendering", progress_base);
        double paused = 0.0;
        double next_update = t0;
        double previous = t0;
        set_memory_text(scene);

        float* preview = nullptr;
        int preview_rows = 0, preview_columns = 0;
        for (int i = 0;; ++i) {
            // A failure during one pass is noticed here before the next, or after the loop if it
            // was the last. A pending preview must be released before leaving.
            if (const int status = static_cast<int>(renderer_->status()); status != 1) {
                report_status(status, scene);
                if (preview) renderer_->release_array(preview);
                return 1;
            }
            // Waits in half-second steps and adds them up, so that a pause does not use up the
            // band's time limit. A stop request ends the wait.
            while (scene.pause_request.load() != 0 && !vorn_stop_requested(&scene)) {
                vorn_sleep(500);
                paused += 0.5;
            }
            const int pass = i + 1;
            vorn_sample_progress_set(&scene, pass);
            // Counts from 0, whereas the renderer and the progress count passes from 1.
            options.current_pass = i;
            set_pass_time(scene, pass);
            renderer_->render(&scene, pass, -1, -1);
            // A preview fetched after one pass is shown after the next render call, so at most one
            // array is held at a time.
            if (preview) {
                show_preview(scene, holder, preview, preview_rows, preview_columns);
                renderer_->release_array(preview);
                preview = nullptr;
            }
            if (i == 0) set_memory_text(scene);
            const double now = vorn_get_time();
            if (now > next_update || pass == pass_limit) {
                preview = renderer_->read_frame_array(&scene, &preview_rows, &preview_columns);
                // The gaps between updates grow from 0.5 seconds by 0.1 to about 2: after the
                // first pass, updates fall due 0.5, 1.1 and 1.8 seconds from the start. Passes
                // longer than the gap each bring an update.
                next_update += interval;
                if (interval < 2.0) interval += 0.1;
                const double seconds = now - t0 - paused;
                double fraction;
                if (band_time_limit > 0.0) {
                    // The limit is tested only when an update is due, so a band can run somewhat
                    // past it. The array just fetched is shown after the loop.
                    if (seconds > band_time_limit) break;
                    fraction = seconds / band_time_limit;
                } else {
                    fraction = static_cast<double>(pass) / pass_limit;
                }
                // Scales the band's fraction into the whole image: pass 25 of 100 in the second of
                // 4 bands gives 0.25 * 0.25 + 0.25 = 0.3125.
                vorn_progress_set(&scene, static_cast<float>(fraction * band_share + progress_base));
                vorn_note("[%3d] [%4.1f%%] Image sampling (%.3f/%.3f seconds)\n", pass, fraction * 100.0,
                          now - previous, seconds);
            }
            previous = now;
            if (vorn_stop_requested(&scene)) {
                stopped = true;
                break;
            }
            if (pass == pass_limit) break;
        }
        // Whichever way the pass loop ended, the last array may still be waiting to be shown and
        // released.
        if (preview) {
            show_preview(scene, holder, preview, preview_rows, preview_columns);
            renderer_->release_array(preview);
        }
        // The finished frame replaces the preview's pixels in the block before it goes to the
        // output. A stopped band is delivered this way too.
        renderer_->read_frame_image(&scene, &holder);
        vorn_output_block(&scene, holder.block);
        renderer_->release_pass_buffers();

        if (band + 1 >= band_count) break;
        // The next band starts at the row where this one ended, and its end is cut to the region's
        // last row.
        const int32_t next_y0 = options.region[3];
        const int32_t next_y1 =
            static_cast<int32_t>(std::min<int64_t>(int64_t{next_y0} + band_height, end_row));
        options.region[1] = next_y0;
        options.region[3] = next_y1;
        if (next_y0 >= next_y1) break;
        progress_base += band_share;
        if (stopped) break;
    }

    // The rows are put back before the full refresh is recorded; the guard then writes the same
    // values once more on return.
    options.region[1] = rows_guard.y0;
    options.region[3] = rows_guard.y1;
    renderer_->set_render_mode(0);
    if (scene_update_) {
        scene_update_->begin_update();
        scene_update_->mark_full_refresh();
        scene_update_->end_update();
    }
    // Catches a failure of the last pass or of reading the image, which no check inside the loop
    // sees.
    if (const int status = static_cast<int>(renderer_->status()); status == 1)
        return stopped ? 1 : 0;
    else {
        report_status(status, scene);
        return 1;
    }
}

}  // namespace vorn::gpupt
