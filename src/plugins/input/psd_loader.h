#pragma once
// The PSD loader of the image-input plug-in: the merged image of a PSD or PSB file as a core
// image of four channels (bytes for 8-bit files, floats for 32-bit ones) with the file's
// resolution. Layers are not read into images.

#include <memory>

#include "psd.h"
#include "vorn/image.h"

namespace vorn::img {

class PsdLoader final : public vornImage_io {
public:
    vornImage* loadMemory(vornScene* scene, const void* data, size_t bytes) override;
    vornImage* load(vornScene* scene, const char* path) override;
    bool query(vornScene* scene, int question) override;
    bool info(vornScene* scene, const char* path, vornImage_info& info) override;
};

// The document of the file with its merged image, or null (a library error is reported).
std::unique_ptr<Psd::Document> readPsd(const char* path);

void registerPsdLoader(vornScene* scene);

}  // namespace vorn::img
