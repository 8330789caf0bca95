#pragma once
// The image-format writer (image_driver.h) and OpenImageIO behind it live in a module of their
// own, "vornoutput_images.so" beside the plug-in, loaded on the first image file a scene writes:
// a scene that writes none, a daylight computation say, does not load OpenImageIO and the two
// hundred libraries behind it.

#include <cstdint>

class vornOutput_driver;

namespace vorn::out {

struct imageWriterModule {
    // A writer of 8-bit (8), half (16) or float (32) pixels, a JPEG writer when jpeg, with the
    // output's "alpha" and "quality"; freed with destroy.
    vornOutput_driver* (*create)(int bits, bool jpeg, int32_t alpha, int32_t quality);
    void (*destroy)(vornOutput_driver* writer);
};

}  // namespace vorn::out

// The module's one entry point.
extern "C" const vorn::out::imageWriterModule* vorn_output_images_entry();
