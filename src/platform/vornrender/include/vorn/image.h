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
// Releases the images the scene's shaders loaded (now: at once, else when no rendering uses them);
// mode 1 only marks them for release. The core keeps no shared image base yet, so the shaders'
// own images stay with them and the call counts the releases asked for.
VORN_API void vorn_image_free_mode(vornScene* scene, int mode, int now);
VORN_API int vorn_image_free_mode_count(vornScene* scene);
VORN_API float* vorn_image_float_pixel(vornImage* image, int x, int y);  // null outside or not float

// Pictures rendered into memory: the image of the output `name` whose driver is "texture"
// (owned by that driver: valid until the render object exits; null when there is no such
// output or it was not set up). The flag and the last argument are accepted for callers that
// pass them and change nothing.
VORN_API vornImage* vorn_image_load(vornScene* scene, const char* name, bool from_memory, void* reserved);
// Format queries of an image: its kind (VORN_IMAGE_FLOAT = 3 for a float picture) and the
// floats per pixel (3 for RGB). A float RGB picture answers 3 to both.
enum : int { VORN_IMAGE_QUERY_KIND = 1, VORN_IMAGE_QUERY_CHANNELS = 2 };
VORN_API int vorn_image_query(const vornImage* image, int query);
