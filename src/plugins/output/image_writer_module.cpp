// The entry of "vornoutput_images.so": the image-format writers for the plug-in's image drivers.

#include "image_writer_module.h"

#include "image_driver.h"

namespace {

// Any bit count other than 8 or 16 selects float pixels.
vornOutput_driver* create(int bits, bool jpeg, int32_t alpha, int32_t quality) {
    const OIIO::TypeDesc format = bits == 8    ? OIIO::TypeDesc::UINT8
                                  : bits == 16 ? OIIO::TypeDesc::HALF
                                               : OIIO::TypeDesc::FLOAT;
    // The caller owns the writer and hands it back to destroy, so that new and delete both run in
    // this module.
    auto* writer = new vorn::out::imageDriver(format, jpeg);
    writer->alpha = alpha;
    writer->quality = quality;
    return writer;
}

void destroy(vornOutput_driver* writer) {
    delete writer;
}

// Static storage keeps the returned pointer valid while the module stays loaded.
const vorn::out::imageWriterModule module{create, destroy};

}  // namespace

extern "C" __attribute__((visibility("default"))) const vorn::out::imageWriterModule*
vorn_output_images_entry() {
    return &module;
}
