// Image files through OpenImageIO into a checked temporary beside the target (see
// vorn/atomic_image_file.h).

#include "vorn/atomic_image_file.h"

#include <ImfHeader.h>
#include <ImfInputPart.h>
#include <ImfMultiPartInputFile.h>
#include <ImfTiledInputPart.h>
#include <OpenImageIO/filesystem.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "vorn/messages.h"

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

atomicImageFile::atomicImageFile() = default;

atomicImageFile::~atomicImageFile() {
    discard();
}

bool atomicImageFile::create(const std::string& target, int subimages) {
    discard();
    target_ = target;
    output_ = OIIO::ImageOutput::create(target);
    if (!output_) {
        (void)OIIO::geterror();
        vorn_critical("Failed to open '%s' for writing\n", target.c_str());
        return false;
    }
    // OpenImageIO 2.4 writes multi-part OpenEXR files by name whatever proxy it was given. OpenEXR
    // checks its writes but those of the offset tables, which come last: the finished file is
    // read back before it counts.
    const std::string format = output_->format_name();
    by_name_ = format == "openexr" && subimages > 1;
    tiff_ = format == "tiff";
    // Other writers that write by name may ignore failed writes (and seek past them, leaving
    // holes that read back as black): only those that take the checked proxy are used.
    if (!by_name_ && !output_->supports("ioproxy")) {
        vorn_critical("Failed to open '%s' for writing: the %s writer cannot report failed writes\n",
                      target.c_str(), format.c_str());
        output_.reset();
        return false;
    }
    if (!file_.create(target)) {
        output_.reset();
        return false;
    }
    if (by_name_) return true;
    proxy_ = std::make_unique<proxy>(file_);
    if (!output_->set_ioproxy(proxy_.get())) {
        vorn_critical("Failed to open '%s' for writing: the %s writer takes no proxy\n", target.c_str(),
                      format.c_str());
        discard();
        return false;
    }
    return true;
}

std::string atomicImageFile::reason(int error) {
    std::string text = output_ ? output_->geterror() : std::string();
    if (text.empty()) text = "the image writer gave no reason";
    // A writer that writes by name says where it failed, not why: the system's reason of its
    // failed write is still in errno when it returns.
    if (by_name_ && (error == ENOSPC || error == EFBIG || error == EDQUOT || error == EIO || error == EROFS))
        text += std::string(": ") + std::strerror(error);
    return text;
}

bool atomicImageFile::opened(bool ok) {
    const int error = errno;
    if (ok) {
        (void)output_->geterror();  // only later errors count
        return true;
    }
    // A write that failed while the header went out has been reported already.
    if (!failed())
        vorn_critical("Failed to open '%s' for writing: %s\n", target_.c_str(), reason(error).c_str());
    discard();
    return false;
}

OIIO::ImageSpec atomicImageFile::prepared(const OIIO::ImageSpec& spec) const {
    OIIO::ImageSpec s = spec;
    // Through a proxy OpenImageIO 2.4 writes a TIFF file's Exif block wrongly (the file loses its
    // image directory; by name the block fails for float files anyway): TIFF files go without.
    if (tiff_) s.attribute("tiff:write_exif", 0);
    return s;
}

bool atomicImageFile::open(const std::string& target, const OIIO::ImageSpec& spec) {
    return create(target, 1) &&
           opened(output_->open(file_.temporary(), prepared(spec), OIIO::ImageOutput::Create));
}

bool atomicImageFile::open(const std::string& target, int count, const OIIO::ImageSpec* specs) {
    if (!create(target, count)) return false;
    std::vector<OIIO::ImageSpec> all;
    for (int i = 0; i < count; ++i) all.push_back(prepared(specs[i]));
    return opened(output_->open(file_.temporary(), count, all.data()));
}

bool atomicImageFile::append_subimage(const OIIO::ImageSpec& spec) {
    if (!output_ || failed()) return false;
    if (!output_->open(file_.temporary(), prepared(spec), OIIO::ImageOutput::AppendSubimage)) {
        fail("opening a subimage");
        return false;
    }
    return true;
}

void atomicImageFile::fail(const char* what) {
    const int error = errno;
    if (output_) file_.fail(what, reason(error));
}

bool atomicImageFile::write_image(OIIO::TypeDesc format, const void* pixels, OIIO::stride_t xstride,
                                  OIIO::stride_t ystride) {
    if (!output_ || !pixels || failed()) return false;
    const OIIO::ImageSpec& s = output_->spec();
    if (s.depth > 1) {
        const bool ok = output_->write_image(format, pixels, xstride, ystride);
        if (!ok) fail("writing the pixels");
        return ok && !failed();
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
        if (!tiled) ok = output_->write_scanlines(y, end, s.z, format, base + (y - s.y) * row, px, row);
        for (int x = s.x; tiled && ok && x < s.x + s.width; x += s.tile_width)
            ok = output_->write_tiles(x, std::min(x + s.tile_width, s.x + s.width), y, end, s.z, s.z + 1,
                                      format, base + (y - s.y) * row + (x - s.x) * px, px, row) &&
                 !failed();
        ok = ok && !failed();
    }
    if (!ok) fail("writing the pixels");
    return ok && !failed();
}

bool atomicImageFile::write_tile(int x, int y, OIIO::TypeDesc format, const void* tile) {
    if (!output_ || !tile || failed()) return false;
    const bool ok = output_->write_tile(x, y, output_->spec().z, format, tile);
    if (!ok) fail("writing a tile");
    return ok && !failed();
}

namespace {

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

}  // namespace

bool atomicImageFile::read_back() {
    std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(file_.temporary());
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
            ok = tiled ? in->read_tiles(sub, 0, s.x, s.x + s.width, y, end, s.z, s.z + std::max(s.depth, 1),
                                        0, s.nchannels, OIIO::TypeDesc::FLOAT, band.data())
                       : in->read_scanlines(sub, 0, y, end, s.z, 0, s.nchannels, OIIO::TypeDesc::FLOAT,
                                            band.data());
        }
    }
    if (!ok) reason = in ? in->geterror() : OIIO::geterror();
    const bool exr = in && std::string(in->format_name()) == "openexr";
    if (in) in->close();
    if (ok && exr) ok = exr_complete(file_.temporary(), reason);
    if (!ok) file_.fail("reading it back", reason.empty() ? "the written file does not decode" : reason);
    return ok;
}

bool atomicImageFile::commit() {
    if (!output_) return false;
    const bool closed = output_->close();
    if (!closed) fail("closing");
    (void)output_->geterror();
    output_.reset();
    proxy_.reset();
    if (by_name_ && !file_.failed()) read_back();
    return file_.commit(!by_name_);
}

void atomicImageFile::discard() {
    if (output_) {
        output_->close();
        (void)output_->geterror();
        output_.reset();
    }
    proxy_.reset();
    file_.discard();
}

bool vorn_save_image(const char* file_name, const OIIO::ImageSpec& spec, OIIO::TypeDesc format,
                     const void* pixels) {
    if (!file_name || !pixels) return false;
    atomicImageFile file;
    if (!file.open(file_name, spec)) return false;
    file.write_image(format, pixels);
    return file.commit();
}

}  // namespace vorn::out
