#pragma once
// Output drivers receive the rendered image in blocks. A driver is registered by name with an
// installer; the core builds one driver per output of the scene that names it, at set-up.

#include "vorn/types.h"

// x, y, width, height, then width x height pixels of `stride` floats each (stride =
// vornOptions::floats_per_pixel), rows top to bottom.
struct vornImage_block {
    int32_t x, y, width, height;
    const float* pixels() const { return reinterpret_cast<const float*>(this + 1); }
    float* pixels() { return reinterpret_cast<float*>(this + 1); }
};
static_assert(sizeof(vornImage_block) == 16, "pixels follow the four int32 of a block");

// A block whose pixels all equal one pixel.
struct vornImage_constant_block {
    int32_t x, y, width, height;
    const float* value;  // one pixel of stride floats
};

// An output of the scene (image section): its name, driver name and channel list.
struct vornOutput {
    const char* name;
    const char* driver;
    const char* channels;
    int32_t element_offset;  // first float of the channels inside a pixel
    int32_t element_count;
};

// Pixel layout: r, g, b, alpha, then the extra float channels f1, f2, f3. "rgb"/"rgba" start at
// element 0, "f1-3" at element 4.
enum : int { VORN_PIXEL_ALPHA = 3, VORN_PIXEL_EXTRA = 4, VORN_PIXEL_FLOATS = 7 };

// Nine virtual operations in this order. Blocks may arrive on several core threads at once.
class VORN_API vornOutput_driver {
public:
    virtual bool init(vornScene* scene, const vornOutput* output, int element_offset);  // 0: base true
    virtual bool save_image();                                                          // 1: base true
    virtual void exit();                                                                // 2
    virtual void output_block(const vornImage_block* block);                            // 3
    virtual void output_constant_block(const vornImage_constant_block* block);          // 4
    // 5: whether the driver asks for something; the core treats a true answer of 4 as a request
    // to stop the rendering.
    virtual bool query_elements(int* out);
    virtual void show_block(const vornImage_block* block);         // 6
    virtual void put_preview_block(const vornImage_block* block);  // 7
    virtual ~vornOutput_driver();                                  // 8
};

VORN_API bool vorn_register_output(vornScene* scene, const char* name, const vornInstaller* installer);
VORN_API const vornInstaller* vorn_find_output_installer(vornScene* scene, const char* name);
// Outputs of the scene, in the order of the image section.
VORN_API int vorn_output_count(vornScene* scene);
VORN_API const vornOutput* vorn_output_get(vornScene* scene, int index);
// The driver the core built for output `index` at set-up (null before set-up or for "none").
VORN_API vornOutput_driver* vorn_output_driver_get(vornScene* scene, int index);
// Hands a block to every driver of the scene.
VORN_API void vorn_output_block(vornScene* scene, const vornImage_block* block);

// ---- outputs of an offline rendering ----
// Outputs defined through the scene interface after the scene ended (an offline rendering's
// drivers) are transient: vorn_output_exit with close removes them again. Parameters given inside
// an output block ("style_id", "animation_mode", "alpha", ...) are kept for its driver.
VORN_API bool vorn_output_parameter_int(vornScene* scene, const vornOutput* output, const char* name,
                                        int32_t* out);
VORN_API const char* vorn_output_parameter_string(vornScene* scene, const vornOutput* output,
                                                  const char* name);
// Starts the drivers of outputs that have none running; false when one failed.
VORN_API bool vorn_output_init(vornScene* scene, bool flag);
// With close: stops every driver and removes the transient outputs; without it the drivers stay
// open (the next frame of a sequence goes on writing them).
VORN_API void vorn_output_exit(vornScene* scene, bool close);
// Asks every running driver to write its image; false when one failed.
VORN_API bool vorn_output_save_images(vornScene* scene);
// Whether the drivers are done with the files they wrote (true when nothing waits for them).
VORN_API bool vorn_output_check_input(vornScene* scene, const char* const* files, int count);

// Output layers of a layered image: name (with terminator), first extra channel, channel count
// and kind.
struct vornOutput_layer {
    char name[24];
    int32_t first_channel;
    int32_t channel_count;
    int32_t kind;
};
static_assert(sizeof(vornOutput_layer) == 36, "name[24] and three int32");
VORN_API void vorn_output_layers_add(vornScene* scene, const vornOutput_layer& layer);
VORN_API void vorn_output_layers_clear(vornScene* scene);
VORN_API int vorn_output_layer_count(vornScene* scene);
VORN_API const vornOutput_layer* vorn_output_layer_get(vornScene* scene, int index);

// Bookkeeping of an offline rendering.
VORN_API void vorn_set_render_time(vornScene* scene, double seconds);
VORN_API double vorn_get_render_time(vornScene* scene);
VORN_API void vorn_rendering_done(vornScene* scene, int done);
VORN_API int vorn_rendering_done_get(vornScene* scene);
// A driver (or the user) asks for the images to be saved although the rendering stopped.
VORN_API void vorn_save_request(vornScene* scene);
VORN_API void vorn_save_request_clear(vornScene* scene);
VORN_API bool vorn_save_requested(vornScene* scene);
VORN_API void vorn_saved_images(vornScene* scene, int saved);
VORN_API int vorn_saved_images_get(vornScene* scene);
// Shaders defined between these two calls are shared by all outputs of the scene.
VORN_API void vorn_begin_shared_shader_output(vornScene* scene, void* reserved);
VORN_API void vorn_end_shared_shader_output(vornScene* scene);
