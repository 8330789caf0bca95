#pragma once
// Image samplers: how a frame's pixels are rendered and handed to the output drivers. The core
// offers "progressive": every pass takes one sample per pixel, each pixel on one thread only.

#include "vorn/types.h"

enum : uint32_t { VORN_FRAME_NEW_PASS = 0x8, VORN_FRAME_FIRST = 0x40 };
// Frames of a GPU sampler: 0x80 always, 0x04 float pixels, 0x24 more when data lies on the device.
enum : uint32_t { VORN_FRAME_FLOAT = 0x04, VORN_FRAME_DEVICE = 0x24, VORN_FRAME_GPU = 0x80 };

struct vornFrame {
    uint32_t flags = 0;
    vornImage_sampler* sampler = nullptr;
    int32_t width = 0, height = 0;
    int32_t pass = 0;
    int32_t floats_per_pixel = 0;
    const float* pixels = nullptr;  // width x height pixels, rows top to bottom
    // What a GPU sampler hands out besides: the colour pixels as they are (floats, 8-bit RGB or a
    // device pointer, see flags), the denoiser's guide images and the frame's identity.
    const void* data = nullptr;
    int32_t channels = 0;
    const void* albedo = nullptr;
    int32_t albedo_channels = 0;
    const void* normals = nullptr;
    int32_t normal_channels = 0;
    int32_t element_size = 0;  // bytes of one pixel of data
    int32_t frame_id = 0;
};

// Fifteen operations in this order.
class VORN_API vornImage_sampler {
public:
    virtual vornImage_sampler* clone();                                       // 0: null when not cloneable
    virtual void free();                                                      // 1: deletes a clone
    virtual bool init(vornScene& scene);                                      // 2
    virtual void update(vornScene& scene);                                    // 3
    virtual void exit(vornScene& scene);                                      // 4
    virtual bool render(vornScene& scene);                                    // 5: true = stopped
    virtual bool render_frame(vornScene& scene, int pass, bool single);       // 6: true = completed
    virtual void skip_frame(bool skip);                                       // 7
    virtual void set_region(int start_x, int end_x, int start_y, int end_y);  // 8
    virtual bool get_frame(vornFrame& frame);                                 // 9
    virtual const unsigned char* get_byte_frame();                            // 10
    virtual const float* get_float_frame();                                   // 11
    virtual bool release_frame(vornFrame& frame);                             // 12
    virtual const char* name() const;                                         // 13
    virtual ~vornImage_sampler();                                             // 14
};

VORN_API vornImage_sampler* vorn_find_image_sampler(vornScene* scene, const char* name);
VORN_API bool vorn_add_image_sampler(vornScene* scene, vornImage_sampler* sampler);  // the caller keeps it
VORN_API bool vorn_set_image_sampler(vornScene* scene, vornImage_sampler* sampler);
VORN_API vornImage_sampler* vorn_get_image_sampler(vornScene* scene);

// Named renderers: an illumination module with an image sampler (either may be null).
VORN_API bool vorn_add_renderer(vornScene* scene, const char* name, vornIllum_api* module,
                                vornImage_sampler* sampler);
VORN_API bool vorn_use_renderer(vornScene* scene, const char* name);
// The names of the registered renderers (in name order), for diagnostics and tests.
VORN_API int vorn_renderer_count(vornScene* scene);
VORN_API const char* vorn_renderer_name(vornScene* scene, int index);
