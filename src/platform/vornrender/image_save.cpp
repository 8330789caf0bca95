// Saving float records as EXR (OpenEXR) or any other format (OpenImageIO), written aside and
// renamed after a good close.

#include "vorn/image_save.h"

#include <Imath/half.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfThreading.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "vorn/atomic_image_file.h"
#include "vorn/messages.h"

namespace {

// A unique temporary name beside the target (same folder, so the rename stays on one file system).
bool temporary_beside(const std::string& target, std::string& temp) {
    std::vector<char> name(target.begin(), target.end());
    const char suffix[] = ".partial-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    ::close(fd);
    temp = name.data();
    return true;
}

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
    std::string temp;
    if (!temporary_beside(file, temp)) {
        vorn_critical("Failed to open '%s' for writing\n", file);
        return false;
    }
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
            for (int64_t i = 0; i < width * height; ++i)
                for (int64_t c = 0; c < components; ++c)
                    packed[static_cast<size_t>(i * components + c)] =
                        Imath::half(buffer[i * stride + offset + c]);
            for (int64_t c = 0; c < components; ++c)
                fb.insert(names[static_cast<size_t>(c)],
                          Imf::Slice(Imf::HALF, reinterpret_cast<char*>(packed.data() + c),
                                     sizeof(Imath::half) * static_cast<size_t>(components),
                                     sizeof(Imath::half) * static_cast<size_t>(components * width)));
            Imf::OutputFile out(temp.c_str(), header);
            out.setFrameBuffer(fb);
            out.writePixels(static_cast<int>(height));
        } else {
            for (int64_t c = 0; c < components; ++c)
                fb.insert(names[static_cast<size_t>(c)],
                          Imf::Slice(Imf::FLOAT,
                                     const_cast<char*>(reinterpret_cast<const char*>(buffer + offset + c)),
                                     xs, ys));
            Imf::OutputFile out(temp.c_str(), header);
            out.setFrameBuffer(fb);
            out.writePixels(static_cast<int>(height));
        }
    } catch (const std::exception& e) {
        vorn_critical("Failed writing '%s': %s\n", file, e.what());
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), file) != 0) {
        vorn_critical("Failed writing '%s': %s\n", file, std::strerror(errno));
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool save_oiio(const char* file, const float* buffer, int64_t width, int64_t height, int64_t offset,
               int64_t components, int64_t stride, const vornSave_options& o) {
    OIIO::TypeDesc format = OIIO::TypeDesc::FLOAT;
    if (o.bits == 16) format = OIIO::TypeDesc::HALF;
    if (o.bits == 8) format = OIIO::TypeDesc::UINT8;
    OIIO::ImageSpec spec(static_cast<int>(width), static_cast<int>(height), static_cast<int>(components),
                         format);
    if (components == 1) spec.channelnames = {"Y"};
    vorn::out::atomicImageFile f;
    if (!f.open(file, spec)) return false;
    // Strided read of the channel group straight from the records.
    const OIIO::stride_t xs = static_cast<OIIO::stride_t>(sizeof(float) * stride);
    if (!f.output()->write_image(OIIO::TypeDesc::FLOAT, buffer + offset, xs, xs * width))
        f.fail("writing the pixels");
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
