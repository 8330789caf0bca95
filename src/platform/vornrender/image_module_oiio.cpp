// The image module: every call of the core into OpenImageIO (reading, the texture system's
// filtered lookups, the checked image files of vorn/atomic_image_file.h). Built as
// "vornrender_images.so" and loaded by the core on first use (image_module.h).

#include <ImfHeader.h>
#include <ImfInputPart.h>
#include <ImfMultiPartInputFile.h>
#include <ImfTiledInputPart.h>
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/texture.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "image_module.h"
#include "vorn/atomic_image_file.h"
#include "vorn/image.h"
#include "vorn/image_tags.h"
#include "vorn/messages.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"

namespace {

OIIO::TextureSystem* texture_system() {
    static OIIO::TextureSystem* ts = [] {
        OIIO::TextureSystem* t = OIIO::TextureSystem::create(false);
        // Files without levels are not filtered (initFiltering refuses them): no MIP levels of
        // its own making.
        t->attribute("automip", 0);
        t->attribute("autotile", 0);
        return t;
    }();
    return ts;
}

// Pixel values of a level as RGBA.
void to_rgba(const std::vector<float>& in, int channels, size_t pixels, std::vector<float>& out) {
    out.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const float* p = in.data() + i * static_cast<size_t>(channels);
        float* q = out.data() + 4 * i;
        if (channels >= 3) {
            q[0] = p[0], q[1] = p[1], q[2] = p[2];
            q[3] = channels >= 4 ? p[3] : 1.0f;
        } else {
            q[0] = q[1] = q[2] = p[0];
            q[3] = channels == 2 ? p[1] : 1.0f;
        }
    }
}

bool read(const std::string& path, std::int64_t max_values, std::vector<std::vector<float>>& levels,
          int& channels, int& width, int& height, std::string& reason) {
    auto in = OIIO::ImageInput::open(path);
    if (!in) {
        reason = OIIO::geterror();
        if (reason.empty()) reason = "cannot be opened";
        return false;
    }
    levels.clear();
    channels = width = height = 0;
    std::vector<float> values;
    for (int level = 0; in->seek_subimage(0, level); ++level) {
        const OIIO::ImageSpec& spec = in->spec();
        const int64_t w = spec.width, h = spec.height, c = spec.nchannels;
        if (w <= 0 || h <= 0 || c <= 0 || w * h * std::max<int64_t>(c, 4) > max_values) {
            reason = w <= 0 || h <= 0 || c <= 0 ? "the image has no pixels" : "file too large";
            return false;
        }
        if (level == 0)
            channels = static_cast<int>(c), width = static_cast<int>(w), height = static_cast<int>(h);
        if (c != channels) break;
        values.assign(static_cast<size_t>(w * h * c), 0.0f);
        if (!in->read_image(0, level, 0, static_cast<int>(c), OIIO::TypeDesc::FLOAT, values.data())) {
            reason = in->geterror();
            if (reason.empty()) reason = "the file is damaged";
            return false;
        }
        levels.emplace_back();
        to_rgba(values, channels, static_cast<size_t>(w * h), levels.back());
    }
    if (levels.empty()) {
        reason = in->geterror();
        if (reason.empty()) reason = "the file holds no image";
        return false;
    }
    return true;
}

bool init_filtering(const std::string& path) {
    return texture_system()->get_texture_handle(OIIO::ustring(path)) != nullptr;
}

bool texture(const std::string& path, int mode, const vornTex_area& area, vornColor_rgba& out) {
    if (!std::isfinite(area.u) || !std::isfinite(area.v)) return false;
    OIIO::TextureOpt opt;
    opt.swrap = opt.twrap = OIIO::TextureOpt::WrapPeriodic;
    opt.fill = 1.0f;  // the alpha of files without one
    switch (mode) {
        case VORN_FILTER_TRILINEAR:
            opt.mipmode = OIIO::TextureOpt::MipModeTrilinear;
            opt.interpmode = OIIO::TextureOpt::InterpBilinear;
            break;
        case VORN_FILTER_ANISOTROPIC:
            opt.mipmode = OIIO::TextureOpt::MipModeAniso;
            opt.interpmode = OIIO::TextureOpt::InterpBilinear;
            break;
        case VORN_FILTER_ELLIPTIC:
            opt.mipmode = OIIO::TextureOpt::MipModeAniso;
            opt.interpmode = OIIO::TextureOpt::InterpBicubic;
            break;
        default:
            opt.mipmode = OIIO::TextureOpt::MipModeAniso;
            opt.interpmode = OIIO::TextureOpt::InterpSmartBicubic;
            break;
    }
    float result[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The texture system's t runs from the top row.
    const bool ok = texture_system()->texture(OIIO::ustring(path), opt, area.u, 1.0f - area.v, area.dudx,
                                              -area.dvdx, area.dudy, -area.dvdy, 4, result);
    if (!ok) return false;
    out = {result[0], result[1], result[2], result[3]};
    return true;
}

// What the writer stores of pixels of the given type: it may take them as they are or turn them
// into its own (PNG turns floats into 8 bits, TIFF halves into floats). Asked of a writer opened
// into memory.
OIIO::TypeDesc stored_format(const std::string& target, const OIIO::ImageSpec& spec) {
    std::unique_ptr<OIIO::ImageOutput> probe = OIIO::ImageOutput::create(target);
    if (!probe || !probe->supports("ioproxy")) return spec.format;
    std::vector<unsigned char> bytes;
    OIIO::Filesystem::IOVecOutput memory(bytes);
    probe->set_ioproxy(&memory);
    OIIO::ImageSpec pixel = spec;
    pixel.width = pixel.height = pixel.full_width = pixel.full_height = 1;
    if (!probe->open(target, pixel)) {
        (void)probe->geterror();
        return spec.format;
    }
    const OIIO::TypeDesc format = probe->spec().format;
    // The one pixel, so that the writer closes a whole image.
    const std::vector<float> black(static_cast<size_t>(std::max(pixel.nchannels, 1)), 0.0f);
    probe->write_image(OIIO::TypeDesc::FLOAT, black.data());
    probe->close();
    (void)probe->geterror();
    return format;
}

OIIO::ImageSpec* new_spec(const std::string& target, int width, int height, int channels, int bits) {
    std::unique_ptr<OIIO::ImageOutput> writer = OIIO::ImageOutput::create(target);
    if (!writer) {
        (void)OIIO::geterror();
        return nullptr;
    }
    auto* spec = new OIIO::ImageSpec(width, height, channels, OIIO::TypeDesc::FLOAT);
    if (channels == 1) spec->channelnames = {"Y"};
    // 8 bits: bytes. 16: halves where the writer keeps them (OpenEXR), else 16-bit integers
    // (TIFF, PNG; a writer without them takes its own). 32: floats, or the writer's own.
    if (bits == 8) {
        spec->set_format(OIIO::TypeDesc::UINT8);
    } else if (bits == 16) {
        spec->set_format(OIIO::TypeDesc::HALF);
        if (stored_format(target, *spec) != OIIO::TypeDesc::HALF) spec->set_format(OIIO::TypeDesc::UINT16);
    }
    spec->set_format(stored_format(target, *spec));
    const std::string format = writer->format_name();
    vorn::out::tagPixels(*spec, format, 1.0f);
    if (!spec->format.is_floating_point()) {
        // The colour is given unassociated: the writer must not divide it by alpha.
        if (channels == 2 || channels == 4) spec->attribute("oiio:UnassociatedAlpha", 1);
        // Targa and BMP carry no tag that says how their values are encoded: they are written
        // sRGB-encoded, as every reader takes them.
        if (format == "targa" || format == "bmp") {
            spec->attribute("oiio:ColorSpace", "sRGB");
            spec->attribute("Exif:ColorSpace", 1);
            spec->erase_attribute("ICCProfile");
        }
    }
    return spec;
}

void free_spec(OIIO::ImageSpec* spec) {
    delete spec;
}

}  // namespace

// ---- the core's checked image files (vorn/atomic_image_file.h) --------------------------------

namespace vorn::out {

// The writer's reads and writes, each checked by the file; a refused write reaches the writer as
// a short count, and every later one too.
class atomicImageFile::proxy final : public OIIO::Filesystem::IOProxy {
public:
    explicit proxy(atomicFile& file) : IOProxy(file.temporary(), Write), file_(file) {}
    const char* proxytype() const override { return "vorn_atomic"; }
    void close() override {}  // the file is closed at commit
    bool seek(int64_t offset) override {
        if (offset < 0) return false;
        m_pos = offset;
        return true;
    }
    size_t write(const void* data, size_t size) override {
        const size_t n = pwrite(data, size, m_pos);
        m_pos += static_cast<int64_t>(n);
        return n;
    }
    size_t pwrite(const void* data, size_t size, int64_t offset) override {
        return offset >= 0 && file_.write_at(static_cast<uint64_t>(offset), data, size) ? size : 0;
    }
    size_t read(void* data, size_t size) override {
        const size_t n = pread(data, size, m_pos);
        m_pos += static_cast<int64_t>(n);
        return n;
    }
    size_t pread(void* data, size_t size, int64_t offset) override {
        return offset >= 0 ? file_.read_at(static_cast<uint64_t>(offset), data, size) : 0;
    }
    size_t size() const override { return static_cast<size_t>(file_.size()); }

private:
    atomicFile& file_;
};

// Whether every part of an OpenEXR file has its complete offset table: OpenEXR writes the tables
// last, from destructors that swallow a failed write.
bool exr_complete(const std::string& path, std::string& reason) {
    try {
        Imf::MultiPartInputFile file(path.c_str());
        for (int i = 0; i < file.parts(); ++i) {
            const bool tiled = file.header(i).hasTileDescription();
            const bool complete =
                tiled ? Imf::TiledInputPart(file, i).isComplete() : Imf::InputPart(file, i).isComplete();
            if (!complete) {
                reason = "part " + std::to_string(i) + " is incomplete";
                return false;
            }
        }
    } catch (const std::exception& e) {
        reason = e.what();
        return false;
    }
    return true;
}

struct atomicImageFileWork {
    static bool create(atomicImageFile& f, const std::string& target, int subimages) {
        discard(f);
        f.target_ = target;
        f.output_ = OIIO::ImageOutput::create(target);
        if (!f.output_) {
            (void)OIIO::geterror();
            vorn_critical("Failed to open '%s' for writing\n", target.c_str());
            return false;
        }
        // OpenImageIO 2.4 writes multi-part OpenEXR files by name whatever proxy it was given, and its
        // TIFF writer keeps only the last of several subimages written through a proxy: both are
        // written by name. OpenEXR checks its writes but those of the offset tables, which come
        // last: the finished file is read back before it counts.
        const std::string format = f.output_->format_name();
        f.by_name_ = (format == "openexr" || format == "tiff") && subimages > 1;
        f.tiff_ = format == "tiff";
        // Other writers that write by name may ignore failed writes (and seek past them, leaving
        // holes that read back as black): only those that take the checked proxy are used.
        if (!f.by_name_ && !f.output_->supports("ioproxy")) {
            vorn_critical("Failed to open '%s' for writing: the %s writer cannot report failed writes\n",
                          target.c_str(), format.c_str());
            f.output_.reset();
            return false;
        }
        if (!f.file_.create(target)) {
            f.output_.reset();
            return false;
        }
        if (f.by_name_ && f.file_.in_place()) {
            // Written by name, with seeks, and read back: a device or a pipe can take neither.
            f.file_.fail("opening it",
                         f.tiff_ ? "a TIFF file of several images cannot be written into a device or a pipe"
                                 : "a multi-part OpenEXR file cannot be written into a device or a pipe");
            discard(f);
            return false;
        }
        if (f.by_name_) return true;
        f.proxy_ = std::unique_ptr<atomicImageFile::proxy, void (*)(atomicImageFile::proxy*)>(
            new atomicImageFile::proxy(f.file_), [](atomicImageFile::proxy* p) { delete p; });
        if (!f.output_->set_ioproxy(f.proxy_.get())) {
            vorn_critical("Failed to open '%s' for writing: the %s writer takes no proxy\n", target.c_str(),
                          format.c_str());
            discard(f);
            return false;
        }
        return true;
    }

    static std::string reason(atomicImageFile& f, int error) {
        std::string text = f.output_ ? f.output_->geterror() : std::string();
        if (text.empty()) text = "the image writer gave no reason";
        // A writer that writes by name says where it failed, not why: the system's reason of its
        // failed write is still in errno when it returns.
        if (f.by_name_ &&
            (error == ENOSPC || error == EFBIG || error == EDQUOT || error == EIO || error == EROFS))
            text += std::string(": ") + std::strerror(error);
        return text;
    }

    static bool opened(atomicImageFile& f, bool ok) {
        const int error = errno;
        if (ok) {
            (void)f.output_->geterror();  // only later errors count
            return true;
        }
        // A write that failed while the header went out has been reported already.
        if (!f.failed())
            vorn_critical("Failed to open '%s' for writing: %s\n", f.target_.c_str(),
                          reason(f, error).c_str());
        discard(f);
        return false;
    }

    static OIIO::ImageSpec prepared(const atomicImageFile& f, const OIIO::ImageSpec& spec) {
        OIIO::ImageSpec s = spec;
        // Through a proxy OpenImageIO 2.4 writes a TIFF file's Exif block wrongly (the file loses its
        // image directory; by name the block fails for float files anyway): TIFF files go without.
        if (f.tiff_) s.attribute("tiff:write_exif", 0);
        return s;
    }

    static bool open(atomicImageFile& f, const std::string& target, const OIIO::ImageSpec& spec) {
        return create(f, target, 1) &&
               opened(f, f.output_->open(f.file_.temporary(), prepared(f, spec), OIIO::ImageOutput::Create));
    }

    static bool open_parts(atomicImageFile& f, const std::string& target, int count,
                           const OIIO::ImageSpec* specs) {
        if (!create(f, target, count)) return false;
        std::vector<OIIO::ImageSpec> all;
        for (int i = 0; i < count; ++i) all.push_back(prepared(f, specs[i]));
        return opened(f, f.output_->open(f.file_.temporary(), count, all.data()));
    }

    static bool append_subimage(atomicImageFile& f, const OIIO::ImageSpec& spec) {
        if (!f.output_ || f.failed()) return false;
        if (!f.output_->open(f.file_.temporary(), prepared(f, spec), OIIO::ImageOutput::AppendSubimage)) {
            fail(f, "opening a subimage");
            return false;
        }
        return true;
    }

    static void fail(atomicImageFile& f, const char* what) {
        const int error = errno;
        if (f.output_) f.file_.fail(what, reason(f, error));
    }

    static bool write_image(atomicImageFile& f, OIIO::TypeDesc format, const void* pixels,
                            OIIO::stride_t xstride, OIIO::stride_t ystride) {
        if (!f.output_ || !pixels || f.failed()) return false;
        const OIIO::ImageSpec& s = f.output_->spec();
        if (s.depth > 1) {
            const bool ok = f.output_->write_image(format, pixels, xstride, ystride);
            if (!ok) fail(f, "writing the pixels");
            return ok && !f.failed();
        }
        // Handed over a row of tiles or a band of scanlines at a time, and no more after a failed
        // write: a writer told of the failure only by short writes (PNG) would go on encoding the
        // whole image.
        const OIIO::TypeDesc type = format == OIIO::TypeDesc::UNKNOWN ? s.format : format;
        const OIIO::stride_t px =
            xstride == OIIO::AutoStride ? static_cast<OIIO::stride_t>(type.size()) * s.nchannels : xstride;
        const OIIO::stride_t row = ystride == OIIO::AutoStride ? px * s.width : ystride;
        const char* base = static_cast<const char*>(pixels);
        const bool tiled = s.tile_width > 0 && s.tile_height > 0;
        const int band = tiled ? s.tile_height : 64;
        bool ok = true;
        for (int y = s.y; ok && y < s.y + s.height; y += band) {
            const int end = std::min(y + band, s.y + s.height);
            if (!tiled) ok = f.output_->write_scanlines(y, end, s.z, format, base + (y - s.y) * row, px, row);
            for (int x = s.x; tiled && ok && x < s.x + s.width; x += s.tile_width)
                ok =
                    f.output_->write_tiles(x, std::min(x + s.tile_width, s.x + s.width), y, end, s.z, s.z + 1,
                                           format, base + (y - s.y) * row + (x - s.x) * px, px, row) &&
                    !f.failed();
            ok = ok && !f.failed();
        }
        if (!ok) fail(f, "writing the pixels");
        return ok && !f.failed();
    }

    static bool write_tile(atomicImageFile& f, int x, int y, OIIO::TypeDesc format, const void* tile) {
        if (!f.output_ || !tile || f.failed()) return false;
        const bool ok = f.output_->write_tile(x, y, f.output_->spec().z, format, tile);
        if (!ok) fail(f, "writing a tile");
        return ok && !f.failed();
    }

    static bool read_back(atomicImageFile& f) {
        std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(f.file_.temporary());
        std::string reason;
        bool ok = in != nullptr;
        std::vector<float> band;
        for (int sub = 0; ok && in->seek_subimage(sub, 0); ++sub) {
            // Decoded a band at a time (the image may be large): tiled parts a row of tiles.
            const OIIO::ImageSpec s = in->spec();
            const bool tiled = s.tile_width > 0 && s.tile_height > 0;
            const int rows = tiled ? s.tile_height : 64;
            band.resize(static_cast<size_t>(s.width) * rows * std::max(s.depth, 1) * s.nchannels);
            for (int y = s.y; ok && y < s.y + s.height; y += rows) {
                const int end = std::min(y + rows, s.y + s.height);
                ok = tiled
                         ? in->read_tiles(sub, 0, s.x, s.x + s.width, y, end, s.z, s.z + std::max(s.depth, 1),
                                          0, s.nchannels, OIIO::TypeDesc::FLOAT, band.data())
                         : in->read_scanlines(sub, 0, y, end, s.z, 0, s.nchannels, OIIO::TypeDesc::FLOAT,
                                              band.data());
            }
        }
        if (!ok) reason = in ? in->geterror() : OIIO::geterror();
        const bool exr = in && std::string(in->format_name()) == "openexr";
        if (in) in->close();
        if (ok && exr) ok = exr_complete(f.file_.temporary(), reason);
        if (!ok)
            f.file_.fail("reading it back", reason.empty() ? "the written file does not decode" : reason);
        return ok;
    }

    static bool commit(atomicImageFile& f) {
        if (!f.output_) return false;
        const bool closed = f.output_->close();
        if (!closed) fail(f, "closing");
        (void)f.output_->geterror();
        f.output_.reset();
        f.proxy_.reset();
        if (f.by_name_ && !f.file_.failed()) read_back(f);
        return f.file_.commit(!f.by_name_);
    }

    static void discard(atomicImageFile& f) {
        if (f.output_) {
            f.output_->close();
            (void)f.output_->geterror();
            f.output_.reset();
        }
        f.proxy_.reset();
        f.file_.discard();
    }
};

}  // namespace vorn::out

namespace {

using vorn::out::atomicImageFileWork;

const vorn::core::ImageModule module{
    read,
    init_filtering,
    texture,
    new_spec,
    free_spec,
    atomicImageFileWork::open,
    atomicImageFileWork::open_parts,
    atomicImageFileWork::append_subimage,
    atomicImageFileWork::write_image,
    atomicImageFileWork::write_tile,
    atomicImageFileWork::commit,
    atomicImageFileWork::discard,
    atomicImageFileWork::fail,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const vorn::core::ImageModule* vorn_image_module_entry() {
    return &module;
}
