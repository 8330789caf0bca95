// The image-format writer over OpenImageIO (the pixel conversion is image_convert.cpp).

#include "image_driver.h"

#include <Imath/half.h>
#include <OpenImageIO/imagebuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <string>

#include "software_credit.h"
#include "vorn/image_tags.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"

namespace vorn::out {

namespace {

// The writer is chosen by the file name's extension (a device such as /dev/full has none).
constexpr const char* kNoFormat = "no image format is known by the file name's extension";

void setChannels(OIIO::ImageSpec& spec, int count) {
    static const char* const names[] = {"R", "G", "B", "A"};
    spec.nchannels = count;
    spec.channelnames.clear();
    for (int i = 0; i < count; ++i)
        spec.channelnames.emplace_back(i < 4 ? names[i] : ("C" + std::to_string(i)).c_str());
    spec.alpha_channel = count == 4 ? 3 : -1;
}

}  // namespace

std::string fileExtension(const std::string& file_name) {
    const size_t dot = file_name.rfind('.');
    std::string ext = dot == std::string::npos ? file_name : file_name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

imageDriver::~imageDriver() {
    records_.clear();
    vorn_free_aligned(tile_buffer_);
    tile_buffer_ = nullptr;
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove(folder_, ec);  // only when empty: kept layer files stay
    }
}

bool imageDriver::init(vornScene* scene, int width, int height, float, const char* file_name,
                       int first_element, int element_count) {
    if (!scene || !file_name || width <= 0 || height <= 0) return false;
    scene_ = scene;
    OIIO::attribute("threads", 1);
    OIIO::attribute("exr_threads", -1);
    OIIO::attribute("openexr:lineOrder", "randomY");

    vornRT_render_options options;
    if (vornRT_api* api = vorn_get_rt_api(scene)) api->render_options_get(options);
    layered_ = options.render_layer_output_type == 9;
    write_normals_ = options.render_normals || options.render_normals_no_output;
    write_diffuse_ = options.diffuse_pass || options.diffuse_pass_no_output;

    const vornOptions& o = scene->options;
    file_name_ = file_name;
    lost_ = finished_ = finished_ok_ = false;
    width_ = width;
    height_ = height;
    const int32_t* region = o.region;
    settings_.left = std::clamp(region[0] < 0 ? 0 : region[0], 0, width);
    settings_.top = std::clamp(region[1] < 0 ? 0 : region[1], 0, height);
    settings_.right = std::clamp(region[2] < 0 ? width : region[2], settings_.left, width);
    settings_.bottom = std::clamp(region[3] < 0 ? height : region[3], settings_.top, height);
    settings_.stride = o.floats_per_pixel;

    std::unique_ptr<OIIO::ImageOutput> probe = OIIO::ImageOutput::create(file_name_);
    if (!probe) {
        (void)OIIO::geterror();
        vorn_critical("Failed to open '%s' for writing: %s\n", file_name, kNoFormat);
        return false;
    }
    settings_.tile = o.block_size;
    writer_ = probe->format_name();
    tiled_ = probe->supports("tiles") && !eight_bit() && settings_.tile > 0;
    // TIFF takes tiles only in multiples of 16 pixels a side: other sizes are written untiled.
    if (tiled_ && writer_ == "tiff" && settings_.tile % 16 != 0) tiled_ = false;

    spec_ = OIIO::ImageSpec(format_);
    spec_.full_width = width;
    spec_.full_height = height;
    const bool region_set = region[0] != -1 && region[1] != -1 && region[2] != -1 && region[3] != -1;
    if (region_set) {
        spec_.width = settings_.right - settings_.left;
        spec_.height = settings_.bottom - settings_.top;
        spec_.x = settings_.left;
        spec_.y = settings_.top;
    } else {
        spec_.width = width;
        spec_.height = height;
        // The clip is the data window: pixels beyond it have no place in the file.
        settings_.left = settings_.top = 0;
        settings_.right = width;
        settings_.bottom = height;
    }
    if (spec_.width <= 0 || spec_.height <= 0) {
        vorn_critical("Failed to open '%s' for writing: the image region holds no pixel\n", file_name);
        return false;
    }
    setChannels(spec_, std::max(element_count, 0));
    element_count_ = element_count;
    first_element_ = first_element;

    if (jpeg_) {
        int q = o.jpeg_quality;
        if (q > 100 || q < 0)
            q = quality;
        else
            quality = q;
        spec_.attribute("Compression", "jpeg:" + std::to_string(q));
    }
    if (o.linear_output) {
        settings_.scale = 1.0f;
        settings_.power = 1.0f;
    } else {
        settings_.scale = o.exposure;
        // A gamma of no meaning writes the values as they are.
        settings_.power = o.gamma > 0.0f && std::isfinite(o.gamma) ? 1.0f / o.gamma : 1.0f;
    }
    const long dpi = std::isfinite(o.dpi) ? std::lround(o.dpi) : 0;
    if (dpi != 0) {
        spec_.attribute("XResolution", static_cast<float>(dpi));
        spec_.attribute("YResolution", static_cast<float>(dpi));
        spec_.attribute("ResolutionUnit", "in");
    }
    spec_.attribute("Software", std::string(SOLMERE_PRODUCT_NAME " ") + std::to_string(o.product_version) +
                                    " " SOLMERE_SOFTWARE_CREDIT);
    // 8-bit pixels are x^(1 / gamma) of the linear values, never the sRGB curve: each file says
    // that gamma (vorn/image_tags.h) so that colour-managed viewers show them right. Half and
    // float values are linear.
    file_gamma_ = 1.0f / settings_.power;
    // The alpha modes decide the colour values: the writer must not divide them by alpha again.
    // They are the mean of the samples, the sky's among them where alpha is below 1, unless mode 1
    // multiplied them by alpha: float TIFF files say which. 8-bit files are gamma-encoded after
    // the multiplication, which no reader undoes by dividing: they keep their bytes unassociated.
    if (eight_bit() || (writer_ == "tiff" && alpha != 1)) spec_.attribute("oiio:UnassociatedAlpha", 1);

    if (tiled_) {
        spec_.tile_width = settings_.tile;
        spec_.tile_height = settings_.tile;
        spec_.tile_depth = 1;
        const size_t t = static_cast<size_t>(settings_.tile);
        const size_t values = t * t * static_cast<size_t>(std::max(4, settings_.stride));  // any record fits
        tile_buffer_ = t <= 4096 ? vorn_malloc_aligned(values * sizeof(float), 16) : nullptr;
        if (!tile_buffer_) {
            vorn_critical("Out of memory allocating image buffer (%d x %d) for %s\n", width, height,
                          file_name);
            return false;
        }
    }
    try {
        open_outputs(scene);
    } catch (const std::bad_alloc&) {
        records_.clear();
        vorn_critical("Out of memory allocating image buffer (%d x %d) for %s\n", width, height, file_name);
        return false;
    }
    return true;
}

void imageDriver::open_outputs(vornScene* scene) {
    std::vector<vornOutput_layer> layers;
    vorn_output_layers_get(scene, layers);
    if (layers.empty()) {
        vornOutput_layer one{};
        one.first_channel = first_element_;
        // The output's own elements: a pixel of the blocks holds every element of the scene.
        one.channel_count = element_count_;
        one.kind = element_count_ == 4 ? 2 : 1;
        layers.push_back(one);
    }
    records_.clear();

    const size_t pixels = static_cast<size_t>(spec_.width) * static_cast<size_t>(spec_.height);
    auto prepare = [&](record& r, const vornOutput_layer& layer) {
        r.layer = layer;
        r.layer.name[sizeof r.layer.name - 1] = '\0';
        r.spec = spec_;
        setChannels(r.spec, std::max(layer.channel_count, 0));
        r.spec.attribute("name", r.layer.name);
        tagPixels(r.spec, writer_, file_gamma_);
        if (tiled_) {
            r.file = std::make_unique<atomicImageFile>();
            if (!r.file->open(r.path, r.spec)) {
                r.file.reset();
                r.path.clear();
                lost_ = true;
            }
        } else {
            // Untiled records are written at save; a probe open reports a name no writer takes.
            std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(r.path);
            const int n = r.spec.nchannels;
            if (!out || n <= 0) {
                (void)OIIO::geterror();
                vorn_critical("Failed to open '%s' for writing: %s\n", r.path.c_str(),
                              out ? "the layer has no channel" : kNoFormat);
                r.path.clear();
                lost_ = true;
            } else if (eight_bit()) {
                r.bytes.assign(pixels * static_cast<size_t>(n), 0);
            } else {
                r.floats.assign(pixels * static_cast<size_t>(n), 0.0f);
            }
        }
    };

    if (layered_) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vornoutput-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            vorn_critical("Failed creating a temporary folder for the layers of '%s': %s\n",
                          file_name_.c_str(), std::strerror(errno));
            lost_ = true;
            return;
        }
        folder_ = pattern;
        const std::string ext = fileExtension(file_name_);
        for (size_t i = 0; i < layers.size(); ++i) {
            const vornOutput_layer& layer = layers[i];
            if ((layer.kind == 4 && !write_normals_) || (layer.kind == 6 && !write_diffuse_) ||
                (layer.kind == 3 && eight_bit()))
                continue;
            record r;
            r.path = folder_ + "/" + std::to_string(i) + "." + ext;
            prepare(r, layer);
            records_.push_back(std::move(r));
        }
        return;
    }
    for (const vornOutput_layer& layer : layers)
        if (layer.first_channel == first_element_) {
            record r;
            r.path = file_name_;
            prepare(r, layer);
            records_.push_back(std::move(r));
            return;
        }
}

convertRecord imageDriver::convert_of(const record& r) const {
    convertRecord c;
    c.first = r.layer.first_channel;
    c.count = r.layer.channel_count;
    c.kind = r.layer.kind;
    c.alpha_mode = alpha;
    c.keep_sign = signedKind(c.kind);
    return c;
}

void imageDriver::output_block(const vornImage_block* block) {
    if (!block || block->width <= 0 || block->height <= 0) return;
    for (record& r : records_) {
        if (r.path.empty()) continue;
        const convertRecord c = convert_of(r);
        if (tiled_) {
            // A file whose write failed (reported then) gets no more tiles: OpenEXR's tiled writer
            // would wait for ever on the next one.
            if (!r.file || r.file->failed()) continue;
            const bool half = format_ == OIIO::TypeDesc::HALF;
            atomicImageFile& file = *r.file;
            // The renderer's blocks need not match the tile grid: tiles are assembled and written
            // once whole, so every tile reaches the file exactly once.
            r.tiles.convert(
                settings_, c, half, block, tile_buffer_,
                [&](int x, int y, const void* tile) {
                    file.write_tile(x, y, half ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::FLOAT, tile);
                },
                &repairs_);
        } else if (!r.bytes.empty()) {
            convertBlock8(settings_, c, block, r.bytes.data(), &repairs_);
        } else if (!r.floats.empty() && c.first >= 0 && c.first + c.count <= settings_.stride) {
            const bool half = format_ == OIIO::TypeDesc::HALF;
            uint16_t halves[64];
            const int w = settings_.right - settings_.left;
            for (int j = 0; j < block->height; ++j) {
                const int y = block->y + j;
                if (y < settings_.top || y >= settings_.bottom) continue;
                for (int i = 0; i < block->width; ++i) {
                    const int x = block->x + i;
                    if (x < settings_.left || x >= settings_.right) continue;
                    const float* p = block->pixels() +
                                     (static_cast<size_t>(j) * block->width + i) * settings_.stride + c.first;
                    float* out =
                        r.floats.data() +
                        (static_cast<size_t>(y - settings_.top) * w + (x - settings_.left)) * c.count;
                    if (!half || c.count > 64) {
                        floatPixel(c, p, out, &repairs_);
                        continue;
                    }
                    // The writer turns the floats into halves: they are given as halves already
                    // (each one exactly a float), within the half range.
                    halfPixel(c, p, halves, &repairs_);
                    for (int k = 0; k < c.count; ++k) out[k] = Imath::half(Imath::half::FromBits, halves[k]);
                }
            }
        }
    }
}

void imageDriver::put_preview_block(const vornImage_block* block) const {
    if (tiled_) return;
    const_cast<imageDriver*>(this)->output_block(block);
}

bool imageDriver::write_untiled(record& r) {
    atomicImageFile file;
    if (!file.open(r.path, r.spec)) return false;
    if (r.bytes.empty())
        file.write_image(OIIO::TypeDesc::FLOAT, r.floats.data());
    else
        file.write_image(OIIO::TypeDesc::UINT8, r.bytes.data());
    r.written = file.commit();
    return r.written;
}

void imageDriver::save_image() {
    bool ok = !lost_;
    if (!tiled_)
        for (record& r : records_)
            if (!r.path.empty() && (!r.bytes.empty() || !r.floats.empty()) && !write_untiled(r)) ok = false;
    if (vorn_rendering_done_get(scene_)) {
        // Nothing more will come: the files are finished now, and the save answers for them.
        if (tiled_ || layered_) ok = finish_files() && ok;
    } else {
        for (const record& r : records_)
            if (r.file && r.file->failed()) ok = false;
    }
    if (!ok) vorn_output_save_failed(scene_);
}

bool imageDriver::finish_files() {
    if (finished_) return finished_ok_;
    finished_ = true;
    bool ok = !lost_;
    for (record& r : records_)
        if (r.file) {
            r.written = r.file->commit();
            r.file.reset();
            if (!r.written) ok = false;
        }
    if (layered_) ok = join_layers() && ok;
    if (std::any_of(records_.begin(), records_.end(), [](const record& r) { return r.written; }))
        reportRepairs(file_name_, repairs_);
    repairs_ = valueRepairs{};
    finished_ok_ = ok;
    return ok;
}

bool imageDriver::join_layers() {
    std::vector<const record*> parts;
    const record* lost = nullptr;  // a layer whose file was opened but not written whole
    for (const record& r : records_) {
        if (r.written)
            parts.push_back(&r);
        else if (!r.path.empty() && !lost)
            lost = &r;
    }
    if (lost)
        vorn_critical("Failed writing '%s': its layer \"%s\" was not written\n", file_name_.c_str(),
                      lost->layer.name);
    else if (parts.empty() && !records_.empty())
        vorn_critical("Failed writing '%s': none of its layers could be written\n", file_name_.c_str());
    if (parts.empty()) return records_.empty();
    std::vector<OIIO::ImageSpec> specs;
    for (const record* r : parts) specs.push_back(r->spec);
    // OpenEXR refuses a file of two parts of one name (render layers may be named alike, or alike in
    // the characters kept): a later one is told apart by its number among them.
    std::map<std::string, int> named;
    for (OIIO::ImageSpec& spec : specs) {
        const std::string name = spec.get_string_attribute("name");
        if (const int n = ++named[name]; n > 1) {
            std::string numbered = name + " #" + std::to_string(n);
            for (int more = n; named.count(numbered);) numbered = name + " #" + std::to_string(++more);
            ++named[numbered];
            spec.attribute("name", numbered);
        }
    }
    // A TIFF image has no name of its own that OpenImageIO writes (it drops the page name): each
    // layer's name goes into its image's description, where readers show it.
    if (writer_ == "tiff")
        for (OIIO::ImageSpec& spec : specs)
            spec.attribute("ImageDescription", spec.get_string_attribute("name"));

    // A file without one of its layers does not replace the older one.
    bool ok = false;
    if (!lost) {
        atomicImageFile file;
        std::vector<float> buffer;
        if (file.open(file_name_, static_cast<int>(specs.size()), specs.data())) {
            ok = true;
            for (size_t i = 0; ok && i < parts.size(); ++i) {
                if (i > 0 && !file.append_subimage(specs[i])) ok = false;
                if (!ok) break;
                // Read as written: a reader multiplies unassociated colour by alpha unless told not to.
                OIIO::ImageSpec as_written;
                as_written.attribute("oiio:UnassociatedAlpha", 1);
                OIIO::ImageBuf in(parts[i]->path, 0, 0, nullptr, &as_written);
                const size_t values =
                    static_cast<size_t>(specs[i].width) * specs[i].height * specs[i].nchannels;
                buffer.assign(values, 0.0f);
                if (!in.read(0, 0, true, format_) || !in.get_pixels(in.roi(), format_, buffer.data())) {
                    vorn_critical("Failed reading layer file '%s': %s\n", parts[i]->path.c_str(),
                                  in.geterror().c_str());
                    file.fail("reading a layer");
                    ok = false;
                } else if (!file.write_image(format_, buffer.data())) {
                    ok = false;
                }
            }
            ok = file.commit() && ok;
        }
    }
    if (!ok) {
        std::string kept;
        for (const record* r : parts) kept += (kept.empty() ? "" : ", ") + r->path;
        vorn_critical("Layers of '%s' were not joined; they are kept in %s\n", file_name_.c_str(),
                      kept.c_str());
        return false;
    }
    for (const record* r : parts)
        if (std::remove(r->path.c_str()) != 0)
            vorn_critical("Error removing temporary file \"%s\" : %s\n", r->path.c_str(),
                          std::strerror(errno));
    return true;
}

void imageDriver::exit(vornScene*) {
    finish_files();
    finished_ = false;
    records_.clear();
    vorn_free_aligned(tile_buffer_);
    tile_buffer_ = nullptr;
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove(folder_, ec);
        if (!std::filesystem::exists(folder_)) folder_.clear();
    }
}

}  // namespace vorn::out
