#include "vorn/image.h"

#include <cstring>
#include <iterator>
#include <mutex>

#include "scene_impl.h"
#include "vorn/memory.h"
#include "vorn/scene.h"

vornImage* vorn_image_create_float(int width, int height, int channels) {
    if (width <= 0 || height <= 0 || channels <= 0 || width > 65536 || height > 65536 || channels > 16)
        return nullptr;
    auto* image = static_cast<vornImage*>(vorn_malloc(sizeof(vornImage)));
    if (!image) return nullptr;
    *image = vornImage{};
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
    vorn_free(image->data);
    vorn_free(image);
}

vornImage* vorn_image_create_rgb_float(int width, int height) {
    return vorn_image_create_float(width, height, 3);
}

vornImage* vorn_image_create_rgba_float(int width, int height) {
    return vorn_image_create_float(width, height, 4);
}

void vorn_image_free(vornScene* scene, vornImage* image, bool) {
    if (!image) return;
    if (scene && scene->impl) {
        std::lock_guard<std::mutex> lock(scene->impl->image_mutex);
        auto& db = scene->impl->images;
        for (auto it = db.begin(); it != db.end();) it = it->second == image ? db.erase(it) : std::next(it);
    }
    vorn_image_free(image);
}

void vorn_image_free(vornScene& scene, vornImage* image, bool now) {
    vorn_image_free(&scene, image, now);
}

bool vorn_image_db_add(vornScene* scene, const char* name, vornImage* image) {
    if (!scene || !scene->impl || !name || !image) return false;
    vornImage* earlier = nullptr;
    {
        std::lock_guard<std::mutex> lock(scene->impl->image_mutex);
        vornImage*& slot = scene->impl->images[name];
        if (slot != image) earlier = slot;
        slot = image;
    }
    vorn_image_free(earlier);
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

void vorn_image_db_clear(vornScene* scene) {
    if (!scene || !scene->impl) return;
    std::map<std::string, vornImage*> images;
    {
        std::lock_guard<std::mutex> lock(scene->impl->image_mutex);
        images.swap(scene->impl->images);
    }
    for (auto& [name, image] : images) vorn_image_free(image);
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
