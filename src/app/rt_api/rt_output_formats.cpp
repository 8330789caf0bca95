// Output formats, pass channels and output names of offline renderings.

#include "rt_output_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "NPictureFormat.h"
#include "vorn/hierarchy.h"
#include "vorn/output_driver.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/types.h"

namespace rt_outputs {
namespace {

using flag = uint8_t vornRT_render_options::*;

// The passes in channel order. Render layers come last and are handled apart.
struct pass_info {
    const char* name;  // output-layer name and file-name part
    flag own;          // the switch that writes an output
    flag no_output;    // a switch that only computes the channels (or null)
    // Width of the pass in the extra-channel numbering. The next enabled pass starts this many
    // channels further on, so the value has to match what the shader writes for the pass.
    int channels;
    const char* parameter;  // of the pixel-buffer shader
    int kind;               // output-layer kind
    bool clown;             // written as a PNG image
};

// Row order is a contract. pixel_buffer_shader_define and pass_outputs_write each walk this table
// from channel 1 with the same enabled() test, so a pass gets the same range in both. A row added
// or moved here shifts both sides together, while a reorder in just one of the walks would send
// channels to the wrong output.
const pass_info kPasses[] = {
    {"depth", &vornRT_render_options::render_depth, nullptr, 1, "depth_buffer", 3, false},
    {"normals", &vornRT_render_options::render_normals, &vornRT_render_options::render_normals_no_output, 3,
     "normal_buffer", 4, false},
    {"diffuse", &vornRT_render_options::diffuse_pass, &vornRT_render_options::diffuse_pass_no_output, 3,
     "diffuse_buffer", 6, false},
    {"lighting", &vornRT_render_options::lighting_pass, nullptr, 3, "direct_lighting_buffer", 7, false},
    {"gi", &vornRT_render_options::gi_pass, nullptr, 3, "indirect_lighting_buffer", 8, false},
    {"caustics", &vornRT_render_options::caustics_pass, nullptr, 3, "caustics_buffer", 14, false},
    {"reflection", &vornRT_render_options::reflection_pass, nullptr, 3, "reflection_buffer", 11, false},
    {"refraction", &vornRT_render_options::refraction_pass, nullptr, 3, "refraction_buffer", 12, false},
    {"shadow", &vornRT_render_options::shadow_pass, nullptr, 3, "shadow_buffer", 13, false},
    {"ao", &vornRT_render_options::ao_pass, nullptr, 3, "occlusion_buffer", 9, false},
    {"label", &vornRT_render_options::label_pass, nullptr, 4, "label_buffer", 15, false},
    {"raw", &vornRT_render_options::raw_pass, nullptr, 4, "raw_buffer", 17, false},
    {"clown", &vornRT_render_options::render_clown, nullptr, 3, "clown_material", 5, true},
    {"clown_object", &vornRT_render_options::render_clown_object, nullptr, 3, "clown_object", 16, true},
};
constexpr int kRenderLayerKind = 10;

// A pass switched on through no_output alone still counts as enabled, because it occupies channels
// in the pixel buffer and the later passes have to be numbered after it. The pointer is tested
// first since it is null for passes without such a switch.
bool enabled(const vornRT_render_options& s, const pass_info& p) {
    return s.*p.own || (p.no_output && s.*p.no_output);
}

// The range is inclusive and counted from first: (1, 3) gives "f1-3", and a single channel such as
// (4, 1) gives "f4-4".
std::string channel_range(int first, int count) {
    char text[32];
    std::snprintf(text, sizeof text, "f%d-%d", first, first + count - 1);
    return text;
}

std::string without_extension(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    // A dot in front of the last separator belongs to a folder name, so "a.b/img" comes back
    // unchanged while "a.b/img.tif" becomes "a.b/img".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// A name from the user's settings that becomes part of a file name: no separators, no "..".
std::string file_safe(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':') c = '_';
    // The search restarts at the beginning after each replacement, so pairs formed by the
    // remaining dots are found too: "..." becomes "_." and "...." becomes "__". Each pass shortens
    // the name by one byte, which guarantees an end.
    for (size_t at; (at = name.find("..")) != std::string::npos;) name.replace(at, 2, "_");
    return name;
}

// At most `limit` bytes of UTF-8 text, cut before a character, never inside one.
std::string utf8_prefix(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[cut] is the first byte to be dropped. While it is a continuation byte (10xxxxxx), the
    // cut lies inside a character and moves back. With limit 23 and a two-byte character at bytes
    // 22 and 23, the result keeps 22 bytes.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// Gives an empty string when the list is null, the index lies outside it, or the entry is null or
// empty. The callers take that as the signal to build a name from the layer index.
std::string layer_name(const vornRT_text_list* names, int index, size_t limit) {
    if (names && names->items && index >= 0 && static_cast<uint64_t>(index) < names->count &&
        names->items[index] && names->items[index][0])
        return utf8_prefix(names->items[index], limit);
    return {};
}

}  // namespace

bool output_format_names(int format, bool alpha, const char** format_name, const char** channels,
                         const char** extension) {
    // A null result stands for an unknown format. format_name is then left untouched, so a caller
    // has to initialise it before the call, as pass_outputs_write does.
    const NPictureFormat* f = NPictureFormats::fromOutputType(format);
    if (channels) *channels = alpha && (!f || f->keepsAlpha) ? "rgba" : "rgb";
    if (extension) *extension = "tif";
    if (!f) return false;
    if (format_name) *format_name = f->driver;
    if (extension) *extension = f->outputExtension;
    return true;
}

// render_render_layers counts by itself, even if the scene turns out to have no usable layer. The
// shader is then still defined, just without any layer channels.
bool any_pass_enabled(const vornRT_render_options& s) {
    for (const pass_info& p : kPasses)
        if (enabled(s, p)) return true;
    return s.render_render_layers != 0;
}

std::vector<render_layer> render_layers(vornScene* scene, const vornRT_render_options& s) {
    std::vector<render_layer> out;
    const int count = scene ? vorn_object_render_layer_count(scene) : 0;
    if (count <= 0) return out;
    std::vector<int> all(static_cast<size_t>(count)), active(static_cast<size_t>(count));
    const int n = vorn_object_render_layers_get(scene, all.data(), count);
    const int n_active = vorn_object_render_layers_get_active(scene, active.data(), count);
    // The returned count is clamped before it becomes a size, so a negative result leaves an empty
    // active list and a larger one cannot grow it past the buffer that was filled.
    active.resize(static_cast<size_t>(std::clamp(n_active, 0, count)));
    for (int i = 0; i < std::min(n, count); ++i) {
        render_layer l;
        l.layer = all[static_cast<size_t>(i)];
        const bool is_active = std::find(active.begin(), active.end(), l.layer) != active.end();
        // Layers beyond the end of the selection list count as selected, so an empty list selects
        // all of them. With a selection of {1, 0} and three layers, the first and third are
        // selected and the second is not.
        const bool selected = static_cast<size_t>(i) >= s.render_layer_selection.size() ||
                              s.render_layer_selection[static_cast<size_t>(i)] != 0;
        l.used = is_active && selected;
        // Unused layers stay in the list. Their position is what ties a layer to its name in
        // layer_names and to its element in the shader's array.
        out.push_back(l);
    }
    return out;
}

bool alpha_wanted(const vornRT_render_options& s) {
    const NPictureFormat* f = NPictureFormats::fromOutputType(s.render_output_type);
    // An unknown format keeps the requested alpha, the same rule as in output_format_names,
    // whereas a tone-map driver brings in alpha whatever the format or the option says.
    return (s.render_output_alpha && (!f || f->keepsAlpha)) || (s.tonemap_driver && s.tonemap_driver[0]);
}

// This total has to agree with the channels that pixel_buffer_shader_define hands out, because
// output_channel_text declares the extra range from it. Depth, normals and two used render layers
// give 1 + 3 + 4 + 4 = 12.
int extra_channel_count(vornScene* scene, const vornRT_render_options& s) {
    int n = 0;
    for (const pass_info& p : kPasses)
        if (enabled(s, p)) n += p.channels;
    if (s.render_render_layers)
        for (const render_layer& l : render_layers(scene, s))
            if (l.used) n += 4;
    return n;
}

int output_channel_count(vornScene* scene, const vornRT_render_options& s) {
    return (alpha_wanted(s) ? 4 : 3) + extra_channel_count(scene, s);
}

// The main image's channels come first and the extra ones are numbered from 1 after them: 12 extra
// channels with alpha give "rgbaf1-12". Without extras the range is left off.
std::string output_channel_text(vornScene* scene, const vornRT_render_options& s) {
    std::string text = alpha_wanted(s) ? "rgba" : "rgb";
    const int extra = extra_channel_count(scene, s);
    if (extra > 0) text += channel_range(1, extra);
    return text;
}

int pixel_buffer_shader_define(vornScene* scene, vornScene_api& writer, const vornRT_render_options& s) {
    if (!any_pass_enabled(s)) return -1;
    const int id = vorn_shader_get_id(scene);
    writer.shader_define("pixel_buffer", id);
    // Numbering starts at 1 and leaves out the main image's rgb or rgba channels, as in
    // output_channel_text.
    int channel = 1;
    const int32_t on = 1;
    for (const pass_info& p : kPasses) {
        if (!enabled(s, p)) continue;
        const std::string range = channel_range(channel, p.channels);
        const char* text = range.c_str();
        writer.parameter(p.parameter, VORN_TYPE_STRING, &text);
        // Kinds 4 and 5 are the "normals" and "clown" rows of kPasses. The "clown_object" row has
        // kind 16 and so gets no clown_labels parameter.
        if (p.kind == 4 && s.render_normals_camera_space)
            writer.parameter("normal_camera_space", VORN_TYPE_BOOL, &on);
        if (p.kind == 5 && s.render_clown_labels) writer.parameter("clown_labels", VORN_TYPE_BOOL, &on);
        channel += p.channels;
    }
    if (s.render_render_layers) {
        const std::vector<render_layer> layers = render_layers(scene, s);
        if (!layers.empty()) {
            writer.array_begin("render_layers");
            // Each layer adds one element, used or not, so element positions keep matching the
            // order of render_layers. The channel counter moves on for used layers only.
            for (const render_layer& l : layers) {
                std::string range;
                if (l.used) {
                    range = channel_range(channel, 4);
                    channel += 4;
                }
                const char* text = range.c_str();
                writer.array_element(VORN_TYPE_STRING, &text);
            }
            writer.array_end();
        }
    }
    writer.shader_end();
    return id;
}

// Two numberings run side by side: channel counts the extra channels from 1 for the file outputs,
// while *counter is the position within one layered image and carries on from the caller's value.
void pass_outputs_write(vornScene* scene, vornScene_api& writer, const std::string& output_file_name,
                        const vornRT_text_list* layer_names, const vornRT_render_options& s, int* counter) {
    const std::string base = without_extension(output_file_name);
    const int L = s.render_layer_output_type;
    // The two tests differ on purpose of the pass type: with 6 or 8 the clown images and render
    // layers get ".xyz" names and the "none" driver while other passes remain "exr" files; with 7
    // or 9 those passes get ".xyz" as well.
    const bool xyz_passes = L == 7 || L == 9;
    const bool xyz_images = L >= 6 && L <= 9;
    int channel = 1;
    // Dereferences counter, so it may be called only in the layered mode. The layer is added with
    // the current position before the counter moves on, and a name longer than the record's field
    // is truncated.
    auto add_layer = [&](const std::string& name, int count, int kind) {
        vornOutput_layer layer{};
        std::snprintf(layer.name, sizeof layer.name, "%s", name.c_str());
        layer.first_channel = *counter;
        layer.channel_count = count;
        layer.kind = kind;
        vorn_output_layers_add(scene, layer);
        *counter += count;
    };
    for (const pass_info& p : kPasses) {
        if (!enabled(s, p)) continue;
        const std::string range = channel_range(channel, p.channels);
        // Advances before any branch, so a pass that produces no file still uses up its channels
        // and the following ranges stay aligned with the shader.
        channel += p.channels;
        if (counter) {
            add_layer(p.name, p.channels, p.kind);
            continue;
        }
        std::string file = base + "_" + p.name;
        const char* driver;
        // The pass's own switch wins: with both switches set, the pass is written as a normal
        // file. Only a pass that is merely computed gets the ".noo" name and the "none" driver.
        if (p.no_output && !(s.*p.own)) {
            file += ".noo";
            driver = "none";
        } else if (p.clown ? xyz_images : xyz_passes) {
            file += ".xyz";
            driver = "none";
        } else if (p.clown) {
            file += ".png";
            driver = "png";
        } else {
            file += ".exr";
            driver = "exr";
        }
        writer.output_begin(file.c_str(), driver, range.c_str());
        writer.output_end();
    }
    if (!s.render_render_layers) return;
    const std::vector<render_layer> layers = render_layers(scene, s);
    for (size_t i = 0; i < layers.size(); ++i) {
        // Skipping takes no channels, just as in the shader, but i still advances, so index
        // remains the layer's position in the scene and selects the right entry of layer_names.
        if (!layers[i].used) continue;
        const int index = static_cast<int>(i);
        const std::string range = channel_range(channel, 4);
        channel += 4;
        if (counter) {
            std::string name = layer_name(layer_names, index, 23);
            if (name.empty()) name = "layer" + std::to_string(index);
            add_layer(name, 4, kRenderLayerKind);
            continue;
        }
        // file_safe is needed here because the text becomes part of a path; the layered branch
        // uses it as a label only. Running it after the cut keeps the 120-byte limit, since its
        // replacements never lengthen the text.
        std::string name = file_safe(layer_name(layer_names, index, 120));
        std::string file = base + (name.empty() ? "_layer" + std::to_string(index) : "_" + name);
        const char* driver = "none";
        const char* format_name = nullptr;
        const char* extension = "tif";
        if (xyz_images) {
            file += ".xyz";
        } else {
            // For an unknown format this leaves format_name null and sets the extension to "tif",
            // so the output gets a ".tif" name with the "none" driver. For layer 2 without a name
            // and base "out/img", the file is "out/img_layer2.tif".
            output_format_names(L, false, &format_name, nullptr, &extension);
            file += std::string(".") + extension;
            driver = format_name ? format_name : "none";
        }
        writer.output_begin(file.c_str(), driver, range.c_str());
        if (!xyz_images && s.render_output_alpha > 0) {
            // The option's value is handed on as it is, not reduced to 0 or 1.
            const int32_t alpha = s.render_output_alpha;
            writer.parameter("alpha", VORN_TYPE_INT, &alpha);
        }
        writer.output_end();
    }
}

// Replaces printf so that a pattern from the settings is never used as a format string. "img%04u"
// with 7 gives "img0007", and "%u_%u" gives "7_%u" because just the first conversion is filled in.
std::string format_frame_number(const std::string& pattern, uint32_t value) {
    std::string out;
    bool used = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[0][width](u|d|i): the one number of the pattern.
        size_t j = i + 1;
        bool zero = false;
        // One leading zero is the padding flag and later zeros are digits of the width, so "%010u"
        // means zero padding to width 10.
        if (j < pattern.size() && pattern[j] == '0') {
            zero = true;
            ++j;
        }
        int width = 0;
        // Stopping once width reaches 1000 keeps the sum from overflowing. Digits left over after
        // that are not a conversion letter, so such a sequence falls through and stays as plain
        // text.
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width < 1000)
            width = width * 10 + (pattern[j++] - '0');
        if (!used && j < pattern.size() && (pattern[j] == 'u' || pattern[j] == 'd' || pattern[j] == 'i')) {
            std::string digits = std::to_string(value);
            // Caps the padding at 64 characters, however wide the pattern asks for. A number
            // longer than the width is written in full.
            width = std::min(width, 64);
            if (static_cast<int>(digits.size()) < width)
                digits.insert(0, static_cast<size_t>(width) - digits.size(), zero ? '0' : ' ');
            out += digits;
            used = true;
            // Leaves i on the conversion letter; the loop's own increment then steps past it.
            i = j;
            continue;
        }
        // Emits the '%' alone. The characters after it were only looked at, so the next rounds
        // copy them as ordinary text.
        out += c;  // any other conversion stays as it stands
    }
    return out;
}

std::string file_name_part(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // Either separator is accepted at the end of the folder, so no second one is added.
    if (folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

std::string frame_output_name(const std::string& name, const vornRT_render_options& s, int frame_index,
                              int last_frame_index) {
    std::string suffix;
    if (s.animation_rendering) {
        char text[96];
        // For a standalone or queued rendering the frame number is left open: the "%s" is filled
        // with "%u", giving for example " (Animation frame %u / 10)". The suffix is appended after
        // format_frame_number has run, so this placeholder survives in the returned name.
        if (s.render_standalone || s.render_queue)
            std::snprintf(text, sizeof text, " (%s frame %s / %u)", "Animation", "%u",
                          static_cast<unsigned>(last_frame_index + 1));
        else
            std::snprintf(text, sizeof text, " (%s frame %u / %u)", "Animation",
                          static_cast<unsigned>(frame_index + 1),
                          static_cast<unsigned>(last_frame_index + 1));
        suffix = text;
    }
    std::string file = file_name_part(name).substr(0, 1020);
    // Reports whether something was cut. A dot at position 0 is not taken as an extension, so
    // ".name" stays whole.
    auto cut_extension = [](std::string& text) {
        const size_t dot = text.rfind('.');
        if (dot == std::string::npos || dot == 0) return false;
        text.erase(dot);
        return true;
    };
    bool number = true;
    // A name without an extension is numbered even outside an animation. With one, numbering needs
    // an animation and no second extension: "img%04u.tif" at frame index 0 gives "img0001", while
    // "a.b.tif" loses both extensions and becomes "a" unnumbered. Outside an animation the second
    // cut is not tried, so "a.b.tif" becomes "a.b".
    if (cut_extension(file)) number = s.animation_rendering && !cut_extension(file);
    if (number) file = format_frame_number(file, static_cast<uint32_t>(frame_index + 1));
    return file + suffix;
}

int block_size(bool large_blocks, int width, int height) {
    uint32_t size = large_blocks ? 128 : 8;
    const uint32_t pixels = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    // Starts at 16, or 256 for large blocks, and doubles until at most 65536 blocks cover the
    // image. 1920 x 1080 is 8100 blocks of 16 and stays there; 8192 x 8192 would be 262144 blocks,
    // so the size grows to 32. The bound on size keeps size * size within 32 bits.
    size *= 2;
    while (size < 0x10000u && pixels / (size * size) > 65536u) size *= 2;
    // Small blocks stop at 128 even if the block count then stays above the limit.
    if (!large_blocks && size > 128) size = 128;
    return static_cast<int>(size);
}

}  // namespace rt_outputs

namespace rt_outputs {
std::string render_time_text(const std::string& name, double t) {
    // The factor lies slightly above 1/60, so exactly 60 seconds truncates to 1 minute. For 125.25
    // this gives 2 minutes, and the remainder is 5.25 seconds.
    const int minutes = static_cast<int>(t * 0.016666668);
    const double seconds = t - minutes * 60.0;
    char text[64];
    if (minutes < 1)
        std::snprintf(text, sizeof text, ": %.2f secs\n", seconds);
    else
        std::snprintf(text, sizeof text, ": %d min %.2f secs\n", minutes, seconds);
    return name + text;
}
}  // namespace rt_outputs
