#pragma once
// Images the core keeps for shaders (environment maps, sampling tables).

#include "vorn/types.h"

enum : int32_t { VORN_IMAGE_RGB8 = 1, VORN_IMAGE_FLOAT = 3, VORN_IMAGE_RGBE = 4 };

struct vornImage {
    int32_t kind = VORN_IMAGE_FLOAT;
    int32_t width = 0, height = 0;
    int32_t channels = 1;  // float images
    void* data = nullptr;  // rows from the top; channels floats (or 3/4 bytes) per pixel
};

VORN_API vornImage* vorn_image_create_float(int width, int height, int channels = 1);
VORN_API void vorn_image_free(vornImage* image);
VORN_API void vorn_image_free(vornScene* scene, vornImage* image, bool now);
VORN_API float* vorn_image_float_pixel(vornImage* image, int x, int y);  // null outside or not float
