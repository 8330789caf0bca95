// Saving float records as EXR (OpenEXR) or any other format (OpenImageIO), written aside into a
// checked file and renamed once the disk holds all of it; values a file cannot hold are replaced
// by the rules the output drivers follow (vorn/value_repairs.h).

#include "vorn/image_save.h"

#include <IexBaseExc.h>
#include <Imath/half.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfThreading.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "image_module.h"
#include "vorn/atomic_file.h"
#include "vorn/atomic_image_file.h"
#include "vorn/messages.h"
#include "vorn/value_repairs.h"

namespace {

using vorn::out::valueRepairs;

// The values of the channel group, packed (components per pixel), as the file takes them: each
// value through `of`, the replacements counted.
template <typename Value, typename Of>
std::vector<Value> packed(const float* buffer, int64_t width, int64_t height, int64_t offset,
                          int64_t components, int64_t stride, Of of) {
    std::vector<Value> out(static_cast<size_t>(width * height * components));
    for (int64_t i = 0; i < width * height; ++i)
        for (int64_t c = 0; c < components; ++c)
            out[static_cast<size_t>(i * components + c)] = of(buffer[i * stride + offset + c]);
    return out;
}

// OpenEXR's output into the checked file. OpenEXR swallows errors of the writes its destructor
// makes (the offset table), so the file's own record of failures decides the commit.
class checkedStream final : public Imf::OStream {
public:
    explicit checkedStream(vorn::out::atomicFile& file)
        : Imf::OStream(file.temporary().c_str()), file_(file) {}
    void write(const char c[], int n) override {
        if (n < 0 || !file_.write_at(at_, c, static_cast<size_t>(n)))
            throw Iex::IoExc("the file takes no more bytes");
        at_ += static_cast<uint64_t>(n);
    }
    uint64_t tellp() override { return at_; }
    void seekp(uint64_t pos) override { at_ = pos; }

private:
    vorn::out::atomicFile& file_;
    uint64_t at_ = 0;
};

void channel_names(int64_t components, std::vector<std::string>& names) {
    static const char* rgba[] = {"R", "G", "B", "A"};
    names.clear();
    for (int64_t c = 0; c < components; ++c) {
        if (components == 1)
            names.emplace_back("Y");
        else if (components == 3 || components == 4)
            names.emplace_back(rgba[c]);
        else
            names.push_back(std::to_string(c));
    }
}

bool save_exr(const char* file, const float* buffer, int64_t width, int64_t height, int64_t offset,
              int64_t components, int64_t stride, const vornSave_options& o) {
    vorn::out::atomicFile out_file;
    if (!out_file.create(file)) return false;
    // Compression runs on OpenEXR's own worker threads.
    static const bool threads = [] {
        Imf::setGlobalThreadCount(
            static_cast<int>(std::max(1u, std::min(16u, std::thread::hardware_concurrency()))));
        return true;
    }();
    (void)threads;
    std::vector<std::string> names;
    channel_names(components, names);
    const Imf::PixelType type = o.bits == 16 ? Imf::HALF : Imf::FLOAT;
    valueRepairs repairs;
    try {
        Imf::Header header(static_cast<int>(width), static_cast<int>(height));
        header.compression() = o.uncompressed ? Imf::NO_COMPRESSION : Imf::ZIP_COMPRESSION;
        for (const std::string& n : names) header.channels().insert(n, Imf::Channel(type));
        Imf::FrameBuffer fb;
        const bool keep_sign = o.signed_values != 0;
        std::vector<Imath::half> halves;
        std::vector<float> floats;
        const size_t n = static_cast<size_t>(components);
        char* base = nullptr;
        size_t size = sizeof(float);
        if (type == Imf::HALF) {
            halves = packed<Imath::half>(buffer, width, height, offset, components, stride, [&](float v) {
                return Imath::half(Imath::half::FromBits, vorn::out::halfOf(v, keep_sign, &repairs));
            });
            base = reinterpret_cast<char*>(halves.data());
            size = sizeof(Imath::half);
        } else {
            floats = packed<float>(buffer, width, height, offset, components, stride,
                                   [&](float v) { return vorn::out::finiteOf(v, &repairs); });
            base = reinterpret_cast<char*>(floats.data());
        }
        for (int64_t c = 0; c < components; ++c)
            fb.insert(names[static_cast<size_t>(c)],
                      Imf::Slice(type, base + size * static_cast<size_t>(c), size * n,
                                 size * n * static_cast<size_t>(width)));
        checkedStream stream(out_file);
        Imf::OutputFile out(stream, header);
        out.setFrameBuffer(fb);
        out.writePixels(static_cast<int>(height));
    } catch (const std::exception& e) {
        out_file.fail("writing the pixels", e.what());
    }
    const bool ok = out_file.commit();
    if (ok) vorn::out::reportRepairs(file, repairs);
    return ok;
}

// Formats that cannot say how their values are encoded: every reader takes them as sRGB, so
// their values are written sRGB-encoded.
bool display_encoded(const char* ext) {
    for (const char* e : {"tga", "tpic", "bmp", "dib"})
        if (strcasecmp(ext, e) == 0) return true;
    return false;
}

bool rgbe_file(const char* ext) {
    return strcasecmp(ext, "hdr") == 0 || strcasecmp(ext, "rgbe") == 0;
}

// The sRGB transfer function of a linear value 0 to 1.
float srgb_encoded(float v) {
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

bool save_oiio(const char* file, const char* ext, const float* buffer, int64_t width, int64_t height,
               int64_t offset, int64_t components, int64_t stride, const vornSave_options& o) {
    const vorn::core::ImageModule* images = vorn::core::image_module();
    if (!images) {
        vorn_critical("Failed to open '%s' for writing: image files cannot be written\n", file);
        return false;
    }
    // The spec is made and freed in the module, which holds every call into OpenImageIO; its
    // format is what the file holds.
    const std::unique_ptr<OIIO::ImageSpec, void (*)(OIIO::ImageSpec*)> spec(
        images->new_spec(file, static_cast<int>(width), static_cast<int>(height),
                         static_cast<int>(components), o.bits),
        images->free_spec);
    if (!spec) {
        vorn_critical("Failed to open '%s' for writing\n", file);
        return false;
    }
    const bool keep_sign = o.signed_values != 0;
    valueRepairs repairs;
    std::vector<float> values;
    if (spec->format == OIIO::TypeDesc::HALF) {
        // Given as halves already (each one exactly a float), within the half range.
        values = packed<float>(buffer, width, height, offset, components, stride, [&](float v) {
            return static_cast<float>(
                Imath::half(Imath::half::FromBits, vorn::out::halfOf(v, keep_sign, &repairs)));
        });
    } else if (rgbe_file(ext)) {
        values = packed<float>(buffer, width, height, offset, components, stride,
                               [&](float v) { return vorn::out::rgbeOf(v, &repairs); });
    } else if (spec->format == OIIO::TypeDesc::FLOAT || spec->format == OIIO::TypeDesc::DOUBLE) {
        values = packed<float>(buffer, width, height, offset, components, stride,
                               [&](float v) { return vorn::out::finiteOf(v, &repairs); });
    } else {
        // Integer files: the writer rounds 0..1 to its full scale.
        values = packed<float>(buffer, width, height, offset, components, stride,
                               [&](float v) { return vorn::out::unitOf(v, keep_sign, &repairs); });
        if (display_encoded(ext)) {
            // Colour only: alpha (the last of two or four components) stays linear.
            const bool has_alpha = components == 2 || components == 4;
            for (size_t i = 0; i < values.size(); ++i)
                if (!has_alpha || static_cast<int64_t>(i % static_cast<size_t>(components)) != components - 1)
                    values[i] = srgb_encoded(values[i]);
        }
    }
    vorn::out::atomicImageFile f;
    if (!f.open(file, *spec)) return false;
    f.write_image(OIIO::TypeDesc::FLOAT, values.data());
    const bool ok = f.commit();
    if (ok) vorn::out::reportRepairs(file, repairs);
    return ok;
}

}  // namespace

const vornSave_options* vorn_default_save_options() {
    static const vornSave_options o;
    return &o;
}

bool vorn_save_image(vornScene*, const char* file_name, const char* extension, const float* buffer,
                     int64_t width, int64_t height, int64_t offset, int64_t components, int64_t stride,
                     const vornSave_options* options) {
    if (!file_name || !*file_name || !buffer || width <= 0 || height <= 0 || components <= 0 || offset < 0 ||
        offset + components > stride || width > 0x7fffffff || height > 0x7fffffff) {
        vorn_critical("Failed writing '%s': nothing to write\n", file_name ? file_name : "");
        return false;
    }
    const vornSave_options& o = options ? *options : *vorn_default_save_options();
    const char* ext = extension ? extension : "";
    if (*ext == '.') ++ext;
    if (strcasecmp(ext, "exr") == 0)
        return save_exr(file_name, buffer, width, height, offset, components, stride, o);
    return save_oiio(file_name, ext, buffer, width, height, offset, components, stride, o);
}
