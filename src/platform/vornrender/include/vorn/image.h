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

// Float images of 1, 3 (RGB) and 4 (RGBA) floats per pixel, zeroed; null when the size is not
// 1..65536 each or memory runs out.
VORN_API vornImage* vorn_image_create_float(int width, int height, int channels = 1);
VORN_API vornImage* vorn_image_create_rgb_float(int width, int height);
VORN_API vornImage* vorn_image_create_rgba_float(int width, int height);
VORN_API void vorn_image_free(vornImage* image);
// Releases an image of the scene: it leaves the scene's image database when it is there.
VORN_API void vorn_image_free(vornScene* scene, vornImage* image, bool now);
VORN_API void vorn_image_free(vornScene& scene, vornImage* image, bool now);

// The scene's image database: images by name, owned by the scene from here on (released with
// it, with vorn_image_free, or when the name is added again: one image per name).
VORN_API bool vorn_image_db_add(vornScene* scene, const char* name, vornImage* image);
VORN_API bool vorn_image_db_add(vornScene& scene, const char* name, vornImage* image);
VORN_API vornImage* vorn_image_db_find(vornScene* scene, const char* name);
// Releases every image of the database (the scene does so when it ends).
VORN_API void vorn_image_db_clear(vornScene* scene);
// Releases the images the scene's shaders loaded (now: at once, else when no rendering uses them);
// mode 1 only marks them for release. The core keeps no shared image base yet, so the shaders'
// own images stay with them and the call counts the releases asked for.
VORN_API void vorn_image_free_mode(vornScene* scene, int mode, int now);
VORN_API int vorn_image_free_mode_count(vornScene* scene);
VORN_API float* vorn_image_float_pixel(vornImage* image, int x, int y);  // null outside or not float

// Pictures rendered into memory: the image of the database under `name` (a "texture" output
// puts its picture there under the output's name when it starts; null when there is none).
// The flag and the last argument are accepted for callers that pass them and change nothing.
VORN_API vornImage* vorn_image_load(vornScene* scene, const char* name, bool from_memory, void* reserved);
// Format queries of an image: its kind (VORN_IMAGE_FLOAT = 3 for a float picture) and the
// floats per pixel (3 for RGB). A float RGB picture answers 3 to both.
enum : int { VORN_IMAGE_QUERY_KIND = 1, VORN_IMAGE_QUERY_CHANNELS = 2 };
VORN_API int vorn_image_query(const vornImage* image, int query);
