/*
 * Turns a rendering's float blocks into the layers of one PSD or PSB document. init reads the
 * scene's options, plans the layers and picks one of two paths: smaller pictures are gathered in a
 * buffer per layer and written whole by save_image, larger ones go to the document block by block.
 * output_block converts the samples for both paths. The indices set by plan_layers tie the steps
 * together, so document_order and add_layers must follow the same order. exit finishes what is
 * left, reports the repaired values and drops the document.
 */
#include "psd_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "vorn/gamma_profile.h"
#include "vorn/messages.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"

namespace vorn::out {

namespace {

// A side above kStreamSide only turns streaming on, one above kPsdSide also selects PSB, and one
// above kMaxSide makes init fail. The two pixel limits are compared with width x height x layers.
constexpr int kStreamSide = 4000;
constexpr int kPsdSide = 30000;
constexpr int kMaxSide = 300000;
constexpr uint64_t kPsdPixels = 178956970ull;
constexpr uint64_t kPsdPixels32 = 134217728ull;

bool is_main(int kind) {
    return kind == 1 || kind == 2;
}
// Kind 10 lies inside the range but is a render layer with a group of its own; accepted here too,
// it would be listed in both groups.
bool is_pass(int kind) {
    return kind >= 3 && kind <= 17 && kind != 10;
}

}  // namespace

psdDriver::~psdDriver() = default;

uint8_t psdDriver::tone8(float v, float s, float e) {
    const float t = v * s;
    if (!(t >= 0.0f)) return 0;
    if (t >= 1.0f) return 255;
    // Just below 1 the power may round to 1, whose 256 has no byte: it is full.
    return static_cast<uint8_t>(std::min(std::pow(t, e) * 256.0f, 255.0f));
}

// The same steps as tone8 with 65536 levels: 0.25 at exposure 1 and exponent 0.5 gives 32768. The
// cap stops a power that rounds to 1 from reaching 65536, which 16 bits cannot hold.
uint16_t psdDriver::tone16(float v, float s, float e) {
    const float t = v * s;
    if (!(t >= 0.0f)) return 0;
    if (t >= 1.0f) return 65535;
    return static_cast<uint16_t>(std::min(std::pow(t, e) * 65536.0f, 65535.0f));
}

// Coverage takes neither exposure nor gamma. The factor just under 256 needs no cap, since a value
// below 1 truncates to 255 at most; 0.5 gives 127.
uint8_t psdDriver::coverage8(float a) {
    if (!(a >= 0.0f)) return 0;
    if (a >= 1.0f) return 255;
    return static_cast<uint8_t>(a * 255.999f);
}

// No cap is needed here: the largest float below 1, times 65536, still lies under 65536 and
// truncates to 65535.
uint16_t psdDriver::coverage16(float a) {
    if (!(a >= 0.0f)) return 0;
    if (a >= 1.0f) return 65535;
    return static_cast<uint16_t>(a * 65536.0f);
}

// v points at the layer's first channel, and a count other than 1 or 3 reads v[3], so output_block
// admits only 1, 3 and 4. The result is in the order red, green, blue, alpha; output_block
// rearranges it for the gathered buffers.
void psdDriver::convert(const float* v, const vornOutput_layer& layer, float out[4]) const {
    // NaN is written as 0 at every depth; 8 and 16-bit samples cannot be negative either. Both
    // are counted for the image's one warning (negative normals are the format's limit).
    const bool keep_sign = signedKind(layer.kind);
    auto count = [&](float x) {
        if (x != x)
            ++repairs_.not_numbers;
        else if (x < 0.0f && depth_ != 32 && !keep_sign)
            ++repairs_.negatives;
    };
    // 32-bit samples follow the rule of every float file: NaN 0, an infinity the largest float.
    auto tone = [&](float x) -> float {
        if (depth_ == 32) return finiteOf(x, &repairs_);
        count(x);
        // The integer sample travels as a float, which holds every whole number up to 65535
        // exactly, so the casts in output_block lose nothing.
        return depth_ == 8 ? tone8(x, exposure_, exponent_) : tone16(x, exposure_, exponent_);
    };
    auto coverage = [&](float a) -> float {
        if (depth_ == 32) return finiteOf(a, &repairs_);
        count(a);
        return depth_ == 8 ? coverage8(a) : coverage16(a);
    };
    // Opaque alpha in the units of the depth, for layers that carry no alpha of their own.
    const float full = depth_ == 32 ? 1.0f : (depth_ == 8 ? 255.0f : 65535.0f);
    if (layer.channel_count == 1) {
        out[0] = out[1] = out[2] = tone(v[0]);
        out[3] = full;
        return;
    }
    if (layer.channel_count == 3) {
        for (int c = 0; c < 3; ++c) out[c] = tone(v[c]);
        out[3] = full;
        return;
    }
    const float a = v[3];
    const bool render_layer = layer.kind == 10;
    // Factor that divides the colour by its alpha: alpha 0.5 gives 2, so a colour of 0.2 becomes
    // 0.4. At 0.1 or below, or for NaN, it is 0 and the colour goes black instead of being blown
    // up by a tiny divisor.
    const float f = a > 0.1f ? 1.0f / a : 0.0f;
    // Mode 1 multiplies the colour by alpha and applies to every four-channel layer; modes 2 and 3
    // divide and act on render layers only.
    if (alpha == 1) {
        for (int c = 0; c < 3; ++c) out[c] = tone(v[c] * a);
        out[3] = coverage(a);
    } else if (alpha == 2 && render_layer) {
        for (int c = 0; c < 3; ++c) out[c] = tone(v[c] * f);
        // Mode 2 makes alpha all or nothing, with the same 0.1 threshold as the division, so a
        // pixel is opaque exactly where its colour was kept.
        out[3] = a > 0.1f ? full : 0.0f;
    } else if (alpha == 3 && render_layer) {
        for (int c = 0; c < 3; ++c) out[c] = tone(v[c] * f);
        out[3] = coverage(a);
    } else {
        // Mode 0 ends here, as do modes 2 and 3 on layers that are not render layers: the colour
        // is left unscaled.
        for (int c = 0; c < 3; ++c) out[c] = tone(v[c]);
        out[3] = coverage(a);
    }
}

// Decides which layers are written and gives each its index in the document; the others keep -1.
// It reads layered_, depth_, normals_ and diffuse_, so init must set those first.
void psdDriver::plan_layers(vornScene* scene, int first_element, int elements) {
    std::vector<vornOutput_layer> list;
    vorn_output_layers_get(scene, list);
    // With no layers listed by the scene, the output's own elements become a single main layer.
    // The zeroed struct and the copy of one byte less than the array keep the name terminated.
    if (list.empty()) {
        vornOutput_layer main{};
        std::strncpy(main.name, elements == 4 ? "rgba" : "rgb", sizeof main.name - 1);
        main.first_channel = first_element;
        main.channel_count = elements;
        main.kind = elements == 4 ? 2 : 1;
        list.push_back(main);
    }
    layers_.clear();
    for (const vornOutput_layer& l : list) {
        LayerBuffer buffer;
        buffer.layer = l;
        layers_.push_back(std::move(buffer));
    }
    // Without a layered output type no pass is written. Kind 3 needs 32-bit samples, kinds 4 and 6
    // need their render options, and the remaining passes are always taken.
    auto selected_pass = [&](int kind) {
        if (!layered_ || !is_pass(kind)) return false;
        if (kind == 3) return depth_ == 32;
        if (kind == 4) return normals_;
        if (kind == 6) return diffuse_;
        return true;
    };
    // Group markers use up indices as well. One main layer, two passes and one render layer give
    // main 0, divider 1, passes 2 and 3, header 4, divider 5 and render layer 6.
    int index = 0;
    for (LayerBuffer& b : layers_)
        if (is_main(b.layer.kind)) b.psd_index = index++;
    passes_ = render_layers_ = false;
    for (const LayerBuffer& b : layers_) {
        passes_ = passes_ || selected_pass(b.layer.kind);
        render_layers_ = render_layers_ || (layered_ && b.layer.kind == 10);
    }
    if (passes_) {
        ++index;  // the group's divider
        for (LayerBuffer& b : layers_)
            if (selected_pass(b.layer.kind)) b.psd_index = index++;
        ++index;  // its header
    }
    if (render_layers_) {
        // Skips the divider of the second group. Its header comes last, so no later index depends
        // on it.
        ++index;
        for (LayerBuffer& b : layers_)
            if (b.layer.kind == 10) b.psd_index = index++;
    }
}

// Lists the layers and group markers for a streamed document, whose blocks name their layer by
// index. Each entry's position must therefore equal the psd_index from plan_layers.
std::vector<Psd::LayerSpec> psdDriver::document_order() const {
    std::vector<Psd::LayerSpec> specs;
    const uint32_t pass = Psd::key("pass"), norm = Psd::key("norm");
    auto add_where = [&](auto wanted) {
        for (const LayerBuffer& b : layers_)
            if (b.psd_index >= 0 && wanted(b.layer.kind)) specs.push_back({b.layer.name, 0, norm});
    };
    add_where([](int kind) { return is_main(kind); });
    if (passes_) {
        // Type 3 is the divider that comes before a group's layers and type 2 the header after
        // them, the same sequence as in add_layers.
        specs.push_back({"Render Passes", 3, pass});
        add_where([](int kind) { return is_pass(kind); });
        specs.push_back({"Render Passes", 2, pass});
    }
    if (render_layers_) {
        specs.push_back({"Render Layers", 3, pass});
        add_where([](int kind) { return kind == 10; });
        specs.push_back({"Render Layers", 2, pass});
    }
    return specs;
}

bool psdDriver::init(vornScene* scene, int width, int height, float, const char* file_name, int first_element,
                     int element_count) {
    if (!scene || !file_name || width <= 0 || height <= 0) return false;
    scene_ = scene;
    const vornOptions& o = scene->options;
    width_ = width;
    height_ = height;
    first_ = first_element;
    stride_ = o.floats_per_pixel;
    if (o.linear_output) {
        exposure_ = exponent_ = 1.0f;
    } else {
        exposure_ = o.exposure;
        // A gamma of no meaning writes the values as they are.
        exponent_ = o.gamma > 0.0f && std::isfinite(o.gamma) ? 1.0f / o.gamma : 1.0f;
    }
    // The driver can be initialised again, so the flags of an earlier stream are cleared; a
    // leftover stream_closed_ would make output_block drop every block.
    psb_ = streaming_ = stream_closed_ = false;
    vornRT_render_options options;
    // Without the API the options keep their defaults.
    if (vornRT_api* api = vorn_get_rt_api(scene)) api->render_options_get(options);
    const int type = options.render_layer_output_type;
    layered_ = type == 6 || type == 7 || type == 8;
    normals_ = options.render_normals || options.render_normals_no_output;
    diffuse_ = options.diffuse_pass || options.diffuse_pass_no_output;
    // Dropped before anything below can fail: with no document, output_block and save_image return
    // at once.
    document_.reset();
    plan_layers(scene, first_element, element_count >= 4 ? 4 : (element_count >= 3 ? 3 : 1));

    const uint64_t n = layers_.size();
    if (width > kPsdSide || height > kPsdSide) {
        psb_ = true;
        if (width > kMaxSide || height > kMaxSide) {
            vorn_critical("Cannot output psb images with a resolution of %d x %d\n", width, height);
            return false;
        }
    } else {
        // The 64-bit casts keep the product from overflowing int. At 4000 x 4000, 8 layers make
        // 128 million and stay PSD, 9 make 144 million and need PSB at 32 bits only, and 12 make
        // 192 million and need it at every depth.
        const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * n;
        psb_ = pixels > kPsdPixels || (depth_ == 32 && pixels > kPsdPixels32);
    }
    // PSB always streams, so a picture with many layers can stream although neither side exceeds
    // kStreamSide.
    streaming_ = psb_ || width > kStreamSide || height > kStreamSide;
    file_name_ = file_name;

    const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (!streaming_) {
        try {
            for (LayerBuffer& b : layers_) {
                // Only layers that will be written get a buffer, and only the one of the driver's
                // depth. Zero filling leaves pixels that no block covers black and transparent.
                if (b.psd_index < 0) continue;
                if (depth_ == 8) b.bytes.assign(samples, 0);
                if (depth_ == 16) b.words.assign(samples, 0);
                if (depth_ == 32) b.floats.assign(samples, 0.0f);
            }
        } catch (const std::bad_alloc&) {
            vorn_critical("Cannot allocate memory for %ul x %ul psd image \"%s\"\n",
                          static_cast<unsigned>(width), static_cast<unsigned>(height), file_name);
            return false;
        }
        // The gathered document starts without layers; add_layers supplies them at save.
        document_ =
            Psd::createDocument(static_cast<uint32_t>(width), static_cast<uint32_t>(height), depth_, psb_);
        if (!document_) return false;
        describe_document(o.dpi);
        return true;
    }
    // The streamed document needs its whole layer list now, because blocks may fill any layer in
    // any order. Resolution, profile and picture layer are set before beginSave starts the file.
    document_ = Psd::createDocument(static_cast<uint32_t>(width), static_cast<uint32_t>(height), depth_,
                                    document_order(), psb_);
    if (!document_) return false;
    describe_document(o.dpi);
    if (!document_->beginSave(file_name_, Psd::Raw)) {
        vorn_critical("Cannot write psd file \"%s\"\n", file_name_.c_str());
        document_.reset();
        return false;
    }
    return true;
}

// The print resolution, the profile of the samples' colours (8 and 16-bit samples are
// x^(1 / gamma) of the linear values, the tone conversion, 32-bit ones linear; without it readers
// take the samples as sRGB), and the picture that the merged image shows: the top main layer.
// Readers of the merged image alone (texture loaders, viewers) see the rendering, not the passes.
void psdDriver::describe_document(float dpi) {
    document_->resolution().setResolution(dpi);
    const float gamma = depth_ == 32 ? 1.0f : 1.0f / exponent_;
    document_->iccProfile().bytes = gammaProfile(gamma, 3);
    int picture = -1;
    // Later layers lie above earlier ones, so the highest main index is the top one. The picture
    // stays -1 when there is no main layer.
    for (const LayerBuffer& b : layers_)
        if (is_main(b.layer.kind)) picture = std::max(picture, b.psd_index);
    document_->setPictureLayer(picture);
}

// Converts the block once for each written layer. Gathered samples go to their place in the full
// picture, streamed ones into a block-sized buffer that is handed to the document after the loops.
void psdDriver::output_block(const vornImage_block* block) {
    if (!block || !document_ || stream_closed_ || block->width <= 0 || block->height <= 0) return;
    const float* pixels = block->pixels();
    std::vector<float> converted;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> words;
    for (LayerBuffer& b : layers_) {
        const int count = b.layer.channel_count;
        if (b.psd_index < 0 || (count != 1 && count != 3 && count != 4)) continue;
        // Refilled for each layer, so pixels skipped as outside the picture are zero and not the
        // previous layer's values.
        if (streaming_) converted.assign(static_cast<size_t>(block->width) * block->height * 4, 0.0f);
        for (int row = 0; row < block->height; ++row) {
            const int y = block->y + row;
            for (int column = 0; column < block->width; ++column) {
                const int x = block->x + column;
                if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
                // Finds the pixel in the block, then the layer's channel within it: row 1, column
                // 2 of a block 32 wide, with 8 floats per pixel and first channel 4, is float (32
                // + 2) x 8 + 4 = 276.
                const float* values = pixels + (static_cast<size_t>(row) * block->width + column) * stride_ +
                                      b.layer.first_channel;
                float s[4];
                convert(values, b.layer, s);
                if (streaming_) {
                    std::memcpy(&converted[(static_cast<size_t>(row) * block->width + column) * 4], s,
                                sizeof s);
                    continue;
                }
                const size_t at = (static_cast<size_t>(y) * width_ + x) * 4;
                if (depth_ == 8) {
                    // Gathered 8 and 16-bit buffers hold blue, green, red, alpha and 32-bit ones
                    // alpha, red, green, blue, while streamed blocks stay red, green, blue, alpha.
                    // A change to one path's order must not be carried over to the other.
                    const uint8_t p[4] = {static_cast<uint8_t>(s[2]), static_cast<uint8_t>(s[1]),
                                          static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[3])};
                    std::memcpy(&b.bytes[at], p, 4);
                } else if (depth_ == 16) {
                    const uint16_t p[4] = {static_cast<uint16_t>(s[2]), static_cast<uint16_t>(s[1]),
                                           static_cast<uint16_t>(s[0]), static_cast<uint16_t>(s[3])};
                    std::memcpy(&b.words[at], p, sizeof p);
                } else {
                    const float p[4] = {s[3], s[0], s[1], s[2]};
                    std::memcpy(&b.floats[at], p, sizeof p);
                }
            }
        }
        if (!streaming_) continue;
        if (depth_ == 8) {
            bytes.resize(converted.size());
            for (size_t i = 0; i < converted.size(); ++i) bytes[i] = static_cast<uint8_t>(converted[i]);
            document_->writeBlock8Bit(bytes.data(), block->width, block->height, block->x, block->y,
                                      b.psd_index);
        } else if (depth_ == 16) {
            words.resize(converted.size());
            for (size_t i = 0; i < converted.size(); ++i) words[i] = static_cast<uint16_t>(converted[i]);
            document_->writeBlock16Bit(words.data(), block->width, block->height, block->x, block->y,
                                       b.psd_index);
        } else {
            document_->writeBlock32Bit(converted.data(), block->width, block->height, block->x, block->y,
                                       b.psd_index);
        }
    }
}

// Hands the gathered buffers over in the order of plan_layers. describe_document has already named
// the picture layer by that index, so another order here would point it at the wrong layer.
void psdDriver::add_layers() {
    const uint32_t pass = Psd::key("pass");
    auto add_where = [&](auto wanted) {
        for (LayerBuffer& b : layers_) {
            if (b.psd_index < 0 || !wanted(b.layer.kind)) continue;
            if (depth_ == 8)
                document_->addLayer8Bit(b.bytes.data(), width_, height_, 0, 0, b.layer.name, 255, false);
            else if (depth_ == 16)
                document_->addLayer16Bit(b.words.data(), width_, height_, 0, 0, b.layer.name, 255, false);
            else
                document_->addLayer32Bit(b.floats.data(), width_, height_, 0, 0, b.layer.name, 255, false);
        }
    };
    add_where([](int kind) { return is_main(kind); });
    if (passes_) {
        document_->addGroupDivider("Render Passes", pass);
        add_where([](int kind) { return is_pass(kind); });
        document_->addGroupHeader("Render Passes", pass);
    }
    if (render_layers_) {
        document_->addGroupDivider("Render Layers", pass);
        add_where([](int kind) { return kind == 10; });
        document_->addGroupHeader("Render Layers", pass);
    }
}

void psdDriver::save_image() {
    if (!document_) return;
    if (streaming_) {
        // A streamed file is finished by the save of a finished rendering, which so answers for
        // it; before that it is written on as the blocks arrive.
        if (stream_closed_ || !vorn_rendering_done_get(scene_)) return;
        // Set before the close, so that exit does not close the stream again even if this close
        // fails, and blocks that still arrive are ignored.
        stream_closed_ = true;
        if (!document_->close()) {
            vorn_critical("Cannot write psd file \"%s\"\n", file_name_.c_str());
            vorn_output_save_failed(scene_);
        }
        return;
    }
    add_layers();
    if (!document_->save(file_name_, Psd::Raw)) {
        vorn_critical("Cannot write psd file \"%s\"\n", file_name_.c_str());
        vorn_output_save_failed(scene_);
    }
    document_->close();
}

// A gathered picture is saved here if the scene counts no saved images and either a save was
// requested or saving does not wait for a request. A stream that no save finished is closed here,
// even if the rendering was cut short.
void psdDriver::exit(vornScene* scene) {
    if (!streaming_ && document_ && scene && !vorn_saved_images(scene, -1) &&
        (vorn_save_requested(scene) || scene->save_on_request == 0))
        save_image();
    if (document_ && streaming_ && !stream_closed_ && !document_->close())
        vorn_critical("Cannot write psd file \"%s\"\n", file_name_.c_str());
    // Reported after the last possible save and before the file name is cleared; the counts then
    // start afresh for the next init.
    if (document_) reportRepairs(file_name_, repairs_);
    repairs_ = valueRepairs{};
    document_.reset();
    file_name_.clear();
}

}  // namespace vorn::out
