#include "vorn/image.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <set>

#include "image_file.h"
#include "scene_impl.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"

// ---- lookups of an image's own pixels -------------------------------------------------------

namespace vorn::core {

// RGBA of pixel (x, y) of the image's data, y counted from the top row.
vornColor_rgba image_texel(const vornImage& image, int x, int y) {
    vornColor_rgba c{0.0f, 0.0f, 0.0f, 1.0f};
    if (image.flags & VORN_IMAGE_FLAG_BOTTOM_UP) y = image.height - 1 - y;
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
    if (image.kind == VORN_IMAGE_FLOAT) {
        const float* p = static_cast<const float*>(image.data) + index * static_cast<size_t>(image.channels);
        if (image.channels >= 3) {
            c.r = p[0], c.g = p[1], c.b = p[2];
            if (image.channels >= 4) c.a = p[3];
        } else {
            c.r = c.g = c.b = p[0];
            if (image.channels == 2) c.a = p[1];
        }
    } else if (image.kind == VORN_IMAGE_RGB8) {
        const size_t stride = image.channels >= 4 ? 4 : 3;
        const unsigned char* p = static_cast<const unsigned char*>(image.data) + index * stride;
        c.r = p[0] / 255.0f, c.g = p[1] / 255.0f, c.b = p[2] / 255.0f;
        if (stride == 4) c.a = p[3] / 255.0f;
    } else if (image.kind == VORN_IMAGE_RGBE) {
        const unsigned char* p = static_cast<const unsigned char*>(image.data) + index * 4;
        const float f = p[3] ? std::ldexp(1.0f, int(p[3]) - (128 + 8)) : 0.0f;
        c.r = (p[0] + 0.5f) * f, c.g = (p[1] + 0.5f) * f, c.b = (p[2] + 0.5f) * f;
    }
    return c;
}

}  // namespace vorn::core

vornImage::~vornImage() = default;

bool vornImage::lookup(vornColor_rgba& out, const vornTex_area& area) {
    return vornImage::lookupBilinear(out, area);
}

bool vornImage::initFiltering(int) {
    return data != nullptr;
}

int vornImage::level_count() const {
    return 1;
}

const float* vornImage::level_pixels(int) const {
    return nullptr;
}

void vornImage::reserved7() {}

bool vornImage::pixel(int x, int y, float* rgb) const {
    if (!data || !rgb || x < 0 || y < 0 || x >= width || y >= height) return false;
    const vornColor_rgba c = vorn::core::image_texel(*this, x, height - 1 - y);
    rgb[0] = c.r, rgb[1] = c.g, rgb[2] = c.b;
    return true;
}

bool vornImage::lookupBilinear(vornColor_rgba& out, const vornTex_area& area) {
    if (!data) return false;
    return vorn::core::bilinear(
        width, height, [this](int x, int y) { return vorn::core::image_texel(*this, x, y); }, area.u, area.v,
        out);
}

bool vornImage::lookupTrilinear(vornColor_rgba& out, const vornTex_area& area) {
    return vornImage::lookupBilinear(out, area);
}
bool vornImage::lookupAnisotropic(vornColor_rgba& out, const vornTex_area& area) {
    return vornImage::lookupBilinear(out, area);
}
bool vornImage::lookupElliptic(vornColor_rgba& out, const vornTex_area& area) {
    return vornImage::lookupBilinear(out, area);
}
bool vornImage::lookupMode5(vornColor_rgba& out, const vornTex_area& area) {
    return vornImage::lookupBilinear(out, area);
}

// ---- images of the core ---------------------------------------------------------------------

vornImage* vorn_image_create_float(int width, int height, int channels) {
    if (width <= 0 || height <= 0 || channels <= 0 || width > 65536 || height > 65536 || channels > 16)
        return nullptr;
    void* memory = vorn_malloc(sizeof(vornImage));
    if (!memory) return nullptr;
    auto* image = new (memory) vornImage();
    image->kind = VORN_IMAGE_FLOAT;
    image->width = width;
    image->height = height;
    image->channels = channels;
    image->data =
        vorn_calloc(static_cast<size_t>(width) * static_cast<size_t>(height) * channels, sizeof(float));
    if (!image->data) {
        vorn_free(image);
        return nullptr;
    }
    return image;
}

void vorn_image_free(vornImage* image) {
    if (!image) return;
    // A file image keeps its pixels in its levels; the others own their data block.
    void* data = dynamic_cast<vorn::core::FileImage*>(image) ? nullptr : image->data;
    image->~vornImage();
    vorn_free(image);
    vorn_free(data);
}

vornImage* vorn_image_create_rgb_float(int width, int height) {
    return vorn_image_create_float(width, height, 3);
}

vornImage* vorn_image_create_rgba_float(int width, int height) {
    return vorn_image_create_float(width, height, 4);
}

vornImage* vorn_image_create_rgba_byte(int width, int height) {
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return nullptr;
    void* memory = vorn_malloc(sizeof(vornImage));
    if (!memory) return nullptr;
    auto* image = new (memory) vornImage();
    image->kind = VORN_IMAGE_RGB8;
    image->width = width;
    image->height = height;
    image->channels = 4;
    image->data = vorn_calloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 1);
    if (!image->data) {
        vorn_free(image);
        return nullptr;
    }
    return image;
}

void vorn_image_free(vornScene* scene, vornImage* image, bool) {
    if (!image) return;
    if (scene && scene->impl) {
        vornScene_impl& impl = *scene->impl;
        std::lock_guard<std::mutex> lock(impl.image_mutex);
        // A file image of the image base: one use fewer; the last frees it.
        auto& base = impl.file_images;
        for (auto it = base.begin(); it != base.end(); ++it) {
            if (it->second.image != image) continue;
            if (--it->second.uses > 0) return;
            base.erase(it);
            break;
        }
        // A database image: one use fewer (a load's, or a name's when its owner lets it go); the
        // last takes it out of the database and frees it.
        const auto counted = impl.image_uses.find(image);
        if (counted != impl.image_uses.end()) {
            if (--counted->second > 0) return;
            impl.image_uses.erase(counted);
        }
        auto& db = impl.images;
        for (auto it = db.begin(); it != db.end();) it = it->second == image ? db.erase(it) : std::next(it);
    }
    vorn_image_free(image);
}

void vorn_image_free(vornScene& scene, vornImage* image, bool now) {
    vorn_image_free(&scene, image, now);
}

bool vorn_image_db_add(vornScene* scene, const char* name, vornImage* image) {
    if (!scene || !scene->impl || !name || !image) return false;
    vornImage* released = nullptr;
    {
        vornScene_impl& impl = *scene->impl;
        std::lock_guard<std::mutex> lock(impl.image_mutex);
        vornImage*& slot = impl.images[name];
        if (slot == image) return true;
        vornImage* earlier = slot;
        slot = image;
        ++impl.image_uses[image];
        // The name's use of the earlier image goes; loads that still hold it keep it alive.
        if (earlier) {
            const auto counted = impl.image_uses.find(earlier);
            if (counted == impl.image_uses.end() || --counted->second <= 0) {
                if (counted != impl.image_uses.end()) impl.image_uses.erase(counted);
                released = earlier;
            }
        }
    }
    vorn_image_free(released);
    return true;
}

bool vorn_image_db_add(vornScene& scene, const char* name, vornImage* image) {
    return vorn_image_db_add(&scene, name, image);
}

vornImage* vorn_image_db_find(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    std::lock_guard<std::mutex> lock(scene->impl->image_mutex);
    auto it = scene->impl->images.find(name);
    return it == scene->impl->images.end() ? nullptr : it->second;
}

namespace vorn::core {

vornImage* take_database_image(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    vornScene_impl& impl = *scene->impl;
    std::lock_guard<std::mutex> lock(impl.image_mutex);
    const auto it = impl.images.find(name);
    if (it == impl.images.end()) return nullptr;
    ++impl.image_uses[it->second];
    return it->second;
}

}  // namespace vorn::core

void vorn_image_db_clear(vornScene* scene) {
    if (!scene || !scene->impl) return;
    std::map<std::string, vornImage*> images;
    std::map<const vornImage*, int> uses;
    std::map<std::string, vorn::core::FileImageUse> files;
    {
        std::lock_guard<std::mutex> lock(scene->impl->image_mutex);
        images.swap(scene->impl->images);
        uses.swap(scene->impl->image_uses);
        files.swap(scene->impl->file_images);
    }
    // Every database image once, whatever its count and however many names held it.
    std::set<vornImage*> all;
    for (auto& [name, image] : images) all.insert(image);
    for (auto& [image, count] : uses) all.insert(const_cast<vornImage*>(image));
    for (vornImage* image : all) vorn_image_free(image);
    for (auto& [path, use] : files) vorn_image_free(use.image);
}

float* vorn_image_float_pixel(vornImage* image, int x, int y) {
    if (!image || image->kind != VORN_IMAGE_FLOAT || x < 0 || y < 0 || x >= image->width ||
        y >= image->height)
        return nullptr;
    return static_cast<float*>(image->data) + (static_cast<size_t>(y) * image->width + x) * image->channels;
}

void vorn_image_free_mode(vornScene* scene, int mode, int) {
    if (scene && scene->impl && mode == 0) ++scene->impl->image_releases;
}

int vorn_image_free_mode_count(vornScene* scene) {
    return scene && scene->impl ? scene->impl->image_releases : 0;
}
