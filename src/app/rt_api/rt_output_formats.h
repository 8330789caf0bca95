#pragma once
// How render options turn into renderer outputs: output format numbers, the extra channels of
// the passes (shared by the pixel-buffer shader and the outputs), the per-pass outputs, the image
// block size and the output names of animation frames.

#include <cstdint>
#include <string>
#include <vector>

#include "vorn/rt_api.h"

class vornScene_api;

namespace rt_outputs {

// Format number -> driver/format name, channel text and file extension. False for 4 and numbers
// above 8 (and below 0); channels and extension ("tif") are set even then.
bool output_format_names(int format, bool alpha, const char** format_name, const char** channels,
                         const char** extension);

bool any_pass_enabled(const vornRT_render_options& settings);

// The scene's render layers in the order the passes number them, each with whether it gets
// channels and outputs (active and selected).
struct render_layer {
    int layer = 0;
    bool used = false;
};
std::vector<render_layer> render_layers(vornScene* scene, const vornRT_render_options& settings);

// Whether the main image carries alpha: render_output_alpha with a format other than JPEG, or a
// tone-map driver.
bool alpha_wanted(const vornRT_render_options& settings);
int extra_channel_count(vornScene* scene, const vornRT_render_options& settings);
int output_channel_count(vornScene* scene, const vornRT_render_options& settings);
std::string output_channel_text(vornScene* scene, const vornRT_render_options& settings);

// Defines the "pixel_buffer" shader of the enabled passes through the writer; its id, or -1 when
// no pass is enabled.
int pixel_buffer_shader_define(vornScene* scene, vornScene_api& writer,
                               const vornRT_render_options& settings);

// The pass outputs: as files named after output_file_name (counter null), or as output layers
// of one layered image starting at *counter. layer_names are the real-time options' names of
// the render layers (may be null).
void pass_outputs_write(vornScene* scene, vornScene_api& writer, const std::string& output_file_name,
                        const vornRT_text_list* layer_names, const vornRT_render_options& settings,
                        int* counter);

// Writes pattern with its one integer conversion (%u, %d or %i, optionally zero-padded with a
// width) replaced by value; every other '%' sequence is kept as plain text ("%%" gives "%").
std::string format_frame_number(const std::string& pattern, uint32_t value);
// The file name part of a path: after the last '\\' or '/'.
std::string file_name_part(const std::string& path);
// folder + separator + name; an empty folder gives the name alone.
std::string join_path(const std::string& folder, const std::string& name);

std::string frame_output_name(const std::string& name, const vornRT_render_options& settings, int frame_index,
                              int last_frame_index);

int block_size(bool large_blocks, int width, int height);

}  // namespace rt_outputs

namespace rt_outputs {
// "<name>: 15.50 secs\n", or with minutes "<name>: 1 min 15.50 secs\n".
std::string render_time_text(const std::string& name, double seconds);
}  // namespace rt_outputs
