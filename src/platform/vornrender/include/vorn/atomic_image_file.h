#pragma once
// The core's one way of writing an image file through OpenImageIO (output drivers and baked
// channels share it), so that it appears whole or not at all. The writer is chosen by the
// target's name and writes into an atomicFile (vorn/atomic_file.h) through a proxy that checks
// every write: some OpenImageIO writers (PNG, JPEG) report success after their writes failed.
// Multi-part OpenEXR files, which OpenImageIO writes only by name, and TIFF files of several
// images, which it writes whole only by name, are read back before they count; other writers
// that take no proxy (SGI, ICO, FITS, HEIF, ...) are refused. A failure logs a critical
// message with the file name and the reason, removes the partial file and leaves an older file of the target
// name as it was.

#include <OpenImageIO/imageio.h>

#include <memory>
#include <string>

#include "vorn/atomic_file.h"
#include "vorn/types.h"

namespace vorn::out {

class VORN_API atomicImageFile {
public:
    atomicImageFile();
    ~atomicImageFile();  // an uncommitted file is discarded
    atomicImageFile(const atomicImageFile&) = delete;
    atomicImageFile& operator=(const atomicImageFile&) = delete;

    // Chooses the writer by the target's name and opens the temporary file. False (with a
    // critical message) when no writer exists or the file cannot be opened.
    bool open(const std::string& target, const OIIO::ImageSpec& spec);
    // Several subimages in one file.
    bool open(const std::string& target, int count, const OIIO::ImageSpec* specs);
    bool append_subimage(const OIIO::ImageSpec& spec);

    bool is_open() const { return output_ != nullptr; }
    OIIO::ImageOutput* output() const { return output_.get(); }
    const std::string& target() const { return target_; }
    // A write failed: the file will not be committed.
    bool failed() const { return file_.failed(); }

    // The current subimage's pixels (whole, or one tile at x, y), refused once the file failed:
    // a writer must not be handed more pixels after a failed write (OpenEXR's tiled writer then
    // waits for ever). Tiled subimages are written tile by tile for the same reason.
    bool write_image(OIIO::TypeDesc format, const void* pixels, OIIO::stride_t xstride = OIIO::AutoStride,
                     OIIO::stride_t ystride = OIIO::AutoStride);
    bool write_tile(int x, int y, OIIO::TypeDesc format, const void* tile);

    // Closes the output and renames the temporary file onto the target; false on failure.
    bool commit();
    // Closes and removes the temporary file.
    void discard();
    // Records a failed write: the file is discarded at commit.
    void fail(const char* what);

private:
    // The work is done in the core's image module, which holds the calls into OpenImageIO and is
    // loaded on first use.
    friend struct atomicImageFileWork;
    class proxy;

    // In this order: the output writes through the proxy into the file as long as it lives.
    atomicFile file_;
    std::unique_ptr<proxy, void (*)(proxy*)> proxy_{nullptr, nullptr};
    std::unique_ptr<OIIO::ImageOutput> output_;
    std::string target_;
    bool by_name_ = false;  // the writer writes the temporary by its name
    bool tiff_ = false;
};

// Writes a whole image (pixels of `format`, automatic strides) to `file_name`.
VORN_API bool vorn_save_image(const char* file_name, const OIIO::ImageSpec& spec, OIIO::TypeDesc format,
                              const void* pixels);

}  // namespace vorn::out
