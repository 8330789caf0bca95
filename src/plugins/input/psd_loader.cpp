#include "psd_loader.h"

#include <cstring>
#include <exception>

#include "vorn/messages.h"

namespace vorn::img {

std::unique_ptr<Psd::Document> readPsd(const char* path) {
    if (!path) return nullptr;
    try {
        return Psd::Document::load(path, Psd::LoadComposite, -1);
    } catch (const std::exception& e) {
        vorn_critical("Error reading %s: %s\n", path, e.what());
        return nullptr;
    }
}

vornImage* PsdLoader::loadMemory(vornScene*, const void*, size_t) {
    return nullptr;
}

bool PsdLoader::query(vornScene*, int) {
    return false;
}

vornImage* PsdLoader::load(vornScene*, const char* path) {
    const std::unique_ptr<Psd::Document> document = readPsd(path);
    if (!document || !document->compositePixels()) return nullptr;
    const int w = static_cast<int>(document->width()), h = static_cast<int>(document->height());
    vornImage* image = nullptr;
    if (document->depth() == 8)
        image = vorn_image_create_rgba_byte(w, h);
    else if (document->depth() == 32)
        image = vorn_image_create_rgba_float(w, h);
    if (!image) return nullptr;
    const int n = vorn_image_query(image, VORN_IMAGE_QUERY_CHANNELS);
    const unsigned char* source = document->compositePixels();
    for (int r = 0; r < h; ++r) {
        // The file's top row is the buffer's last row.
        const size_t row = static_cast<size_t>(h - 1 - r) * static_cast<size_t>(w) * n;
        for (int x = 0; x < w; ++x) {
            const size_t pixel = static_cast<size_t>(r) * w + x;
            if (document->depth() == 8) {
                const unsigned char* p = source + pixel * 4;  // blue, green, red, alpha
                const unsigned char rgba[4] = {p[2], p[1], p[0], p[3]};
                std::memcpy(static_cast<unsigned char*>(image->data) + row + static_cast<size_t>(x) * n, rgba,
                            static_cast<size_t>(n < 4 ? n : 4));
            } else {
                float p[4];  // alpha, red, green, blue
                std::memcpy(p, source + pixel * 16, sizeof p);
                const float rgba[4] = {p[1], p[2], p[3], p[0]};
                std::memcpy(static_cast<float*>(image->data) + row + static_cast<size_t>(x) * n, rgba,
                            sizeof(float) * static_cast<size_t>(n < 4 ? n : 4));
            }
        }
    }
    image->flags |= VORN_IMAGE_FLAG_BOTTOM_UP;
    image->resolution = document->resolution().horizontalResolution();
    return image;
}

bool PsdLoader::info(vornScene*, const char* path, vornImage_info& info) {
    const std::unique_ptr<Psd::Document> document = readPsd(path);
    if (!document) return false;
    info.width = document->width();
    info.height = document->height();
    info.dpi = document->resolution().horizontalResolution();
    return true;
}

void registerPsdLoader(vornScene* scene) {
    static PsdLoader loader;
    vorn_image_add_loader(scene, "psd", &loader);
}

}  // namespace vorn::img
