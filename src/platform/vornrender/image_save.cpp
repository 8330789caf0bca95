// Saving float records as EXR (OpenEXR) or any other format (OpenImageIO), written aside into a
// checked file and renamed once the disk holds all of it.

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

namespace {

constexpr float kLargestHalf = 65504.0f;

// A half holds no value beyond 65504 and no meaningful not-a-number: a glint or a sun disc in a
// baked channel saturates (keeping its sign: baked normals need theirs), not-a-number is 0.
float halfRange(float v, uint64_t& repaired) {
    if (std::isnan(v)) {
        ++repaired;
        return 0.0f;
    }
    if (std::fabs(v) > kLargestHalf) {
        ++repaired;
        return std::copysign(kLargestHalf, v);
    }
    return v;
}

void reportHalfRepairs(const char* file, uint64_t repaired) {
    if (repaired)
        vorn_warning("'%s': %llu values beyond the half range or not a number were written as 65504 or 0\n",
                     file, static_cast<unsigned long long>(repaired));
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
    try {
        Imf::Header header(static_cast<int>(width), static_cast<int>(height));
        header.compression() = o.uncompressed ? Imf::NO_COMPRESSION : Imf::ZIP_COMPRESSION;
        for (const std::string& n : names) header.channels().insert(n, Imf::Channel(type));
        Imf::FrameBuffer fb;
        const size_t xs = sizeof(float) * static_cast<size_t>(stride);
        const size_t ys = xs * static_cast<size_t>(width);
        std::vector<Imath::half> packed;
        if (type == Imf::HALF) {
            packed.resize(static_cast<size_t>(width * height * components));
            uint64_t repaired = 0;
            for (int64_t i = 0; i < width * height; ++i)
                for (int64_t c = 0; c < components; ++c)
                    packed[static_cast<size_t>(i * components + c)] =
                        Imath::half(halfRange(buffer[i * stride + offset + c], repaired));
            reportHalfRepairs(file, repaired);
            for (int64_t c = 0; c < components; ++c)
                fb.insert(names[static_cast<size_t>(c)],
                          Imf::Slice(Imf::HALF, reinterpret_cast<char*>(packed.data() + c),
                                     sizeof(Imath::half) * static_cast<size_t>(components),
                                     sizeof(Imath::half) * static_cast<size_t>(components * width)));
            checkedStream stream(out_file);
            Imf::OutputFile out(stream, header);
            out.setFrameBuffer(fb);
            out.writePixels(static_cast<int>(height));
        } else {
            for (int64_t c = 0; c < components; ++c)
                fb.insert(names[static_cast<size_t>(c)],
                          Imf::Slice(Imf::FLOAT,
                                     const_cast<char*>(reinterpret_cast<const char*>(buffer + offset + c)),
                                     xs, ys));
            checkedStream stream(out_file);
            Imf::OutputFile out(stream, header);
            out.setFrameBuffer(fb);
            out.writePixels(static_cast<int>(height));
        }
    } catch (const std::exception& e) {
        out_file.fail("writing the pixels", e.what());
    }
    return out_file.commit();
}

bool save_oiio(const char* file, const float* buffer, int64_t width, int64_t height, int64_t offset,
               int64_t components, int64_t stride, const vornSave_options& o) {
    const vorn::core::ImageModule* images = vorn::core::image_module();
    if (!images) {
        vorn_critical("Failed to open '%s' for writing: image files cannot be written\n", file);
        return false;
    }
    // The spec is made and freed in the module, which holds every call into OpenImageIO.
    const std::unique_ptr<OIIO::ImageSpec, void (*)(OIIO::ImageSpec*)> spec(
        images->new_spec(static_cast<int>(width), static_cast<int>(height), static_cast<int>(components),
                         o.bits),
        images->free_spec);
    vorn::out::atomicImageFile f;
    if (!f.open(file, *spec)) return false;
    if (o.bits == 16) {
        std::vector<float> ranged(static_cast<size_t>(width * height * components));
        uint64_t repaired = 0;
        for (int64_t i = 0; i < width * height; ++i)
            for (int64_t c = 0; c < components; ++c)
                ranged[static_cast<size_t>(i * components + c)] =
                    halfRange(buffer[i * stride + offset + c], repaired);
        reportHalfRepairs(file, repaired);
        f.write_image(OIIO::TypeDesc::FLOAT, ranged.data());
        return f.commit();
    }
    // Strided read of the channel group straight from the records.
    const OIIO::stride_t xs = static_cast<OIIO::stride_t>(sizeof(float) * stride);
    f.write_image(OIIO::TypeDesc::FLOAT, buffer + offset, xs, xs * width);
    return f.commit();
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
    return save_oiio(file_name, buffer, width, height, offset, components, stride, o);
}
