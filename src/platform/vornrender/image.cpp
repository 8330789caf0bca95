#include "vorn/image.h"

#include <cstring>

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

void vorn_image_free(vornScene*, vornImage* image, bool) {
    vorn_image_free(image);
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
