// The checked image files of vorn/atomic_image_file.h. Their work, every call into OpenImageIO,
// is done in the core's image module (image_module.h), loaded with the first image file.

#include "vorn/atomic_image_file.h"

#include "image_module.h"
#include "vorn/messages.h"

namespace vorn::out {

namespace {

const core::ImageModule* images(const std::string& target) {
    const core::ImageModule* m = core::image_module();
    if (!m) vorn_critical("Failed to open '%s' for writing: image files cannot be written\n", target.c_str());
    return m;
}

}  // namespace

atomicImageFile::atomicImageFile() = default;

atomicImageFile::~atomicImageFile() {
    discard();
}

bool atomicImageFile::open(const std::string& target, const OIIO::ImageSpec& spec) {
    const core::ImageModule* m = images(target);
    return m && m->open(*this, target, spec);
}

bool atomicImageFile::open(const std::string& target, int count, const OIIO::ImageSpec* specs) {
    const core::ImageModule* m = images(target);
    return m && m->open_parts(*this, target, count, specs);
}

// An open file has the module loaded already.
bool atomicImageFile::append_subimage(const OIIO::ImageSpec& spec) {
    return output_ && core::image_module()->append_subimage(*this, spec);
}

void atomicImageFile::fail(const char* what) {
    if (output_) core::image_module()->fail(*this, what);
}

bool atomicImageFile::write_image(OIIO::TypeDesc format, const void* pixels, OIIO::stride_t xstride,
                                  OIIO::stride_t ystride) {
    return output_ && core::image_module()->write_image(*this, format, pixels, xstride, ystride);
}

bool atomicImageFile::write_tile(int x, int y, OIIO::TypeDesc format, const void* tile) {
    return output_ && core::image_module()->write_tile(*this, x, y, format, tile);
}

bool atomicImageFile::commit() {
    return output_ && core::image_module()->commit(*this);
}

void atomicImageFile::discard() {
    if (output_ || proxy_) {
        core::image_module()->discard(*this);
        return;
    }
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
