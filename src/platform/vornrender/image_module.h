#pragma once
// The core's image files through OpenImageIO live in a module of their own ("vornrender_images.so",
// beside the core's library), loaded on the first image file read, filtered or written: a process
// that touches none, a command mode say, does not load OpenImageIO and the two hundred libraries
// behind it. The module holds every call into OpenImageIO; the core keeps only pointers and
// references to its objects and calls their virtual operations. The module calls the core (its
// checked files, its messages) through the core's library, which has loaded it.

#include <OpenImageIO/imageio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct vornTex_area;
struct vornColor_rgba;

namespace vorn::out {
class atomicImageFile;
}

namespace vorn::core {

struct ImageModule {
    // The file's images level by level (its MIP levels) as RGBA floats, rows from the top; at most
    // max_values floats a level. False with the reason.
    bool (*read)(const std::string& path, std::int64_t max_values, std::vector<std::vector<float>>& levels,
                 int& channels, int& width, int& height, std::string& reason);
    // Filtered lookups of a file with MIP levels (modes 2 to 5 of vorn/image.h).
    bool (*init_filtering)(const std::string& path);
    bool (*texture)(const std::string& path, int mode, const vornTex_area& area, vornColor_rgba& out);
    // The spec of an image of `channels` channels ("Y" for one) for the writer of the target's
    // name, freed with free_spec: of the pixels that writer stores of `bits` (vorn/image_save.h),
    // tagged as the drivers' files are (vorn/image_tags.h) with integer values as they are
    // (gamma 1). Null when no writer takes the name.
    OIIO::ImageSpec* (*new_spec)(const std::string& target, int width, int height, int channels, int bits);
    void (*free_spec)(OIIO::ImageSpec* spec);
    // The operations of vorn::out::atomicImageFile (vorn/atomic_image_file.h), in its order.
    bool (*open)(out::atomicImageFile& file, const std::string& target, const OIIO::ImageSpec& spec);
    bool (*open_parts)(out::atomicImageFile& file, const std::string& target, int count,
                       const OIIO::ImageSpec* specs);
    bool (*append_subimage)(out::atomicImageFile& file, const OIIO::ImageSpec& spec);
    bool (*write_image)(out::atomicImageFile& file, OIIO::TypeDesc format, const void* pixels,
                        OIIO::stride_t xstride, OIIO::stride_t ystride);
    bool (*write_tile)(out::atomicImageFile& file, int x, int y, OIIO::TypeDesc format, const void* tile);
    bool (*commit)(out::atomicImageFile& file);
    void (*discard)(out::atomicImageFile& file);
    void (*fail)(out::atomicImageFile& file, const char* what);
};

// The module, loaded on the first call; null (with one error message) when it cannot be loaded.
const ImageModule* image_module();

}  // namespace vorn::core

// The module's one entry point.
extern "C" const vorn::core::ImageModule* vorn_image_module_entry();
