#pragma once
// Output drivers receive the rendered image in blocks. A driver is registered by name with an
// installer; the core builds one driver per output of the scene that names it, at set-up.

#include <vector>

#include "vorn/types.h"

// x, y, width, height, then width x height pixels of `stride` floats each (stride =
// vornOptions::floats_per_pixel, the elements per pixel), rows top to bottom.
struct vornImage_block {
    int32_t x, y, width, height;
    const float* pixels() const { return reinterpret_cast<const float*>(this + 1); }
    float* pixels() { return reinterpret_cast<float*>(this + 1); }
};
static_assert(sizeof(vornImage_block) == 16, "pixels follow the four int32 of a block");

// A block whose pixels all equal one pixel (output_constant_block): the same header, then the
// address of that single pixel.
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

// What a driver's poll_event reports: code 1 a key was pressed (key = its character code),
// code 4 the driver asks the renderer to stop.
struct vornOutput_event {
    int32_t code;
    int32_t key;
};
static_assert(sizeof(vornOutput_event) == 8, "two int32");
enum : int32_t { VORN_OUTPUT_EVENT_KEY = 1, VORN_OUTPUT_EVENT_STOP = 4 };

// Nine virtual operations in this order. Blocks come from several render threads, but the core
// makes one driver call at a time.
//
// Life of a driver: the core allocates instance_size() bytes, constructs the driver, writes the
// parameters its output gives (only those) into it at the installer's parameter_offset(), in
// table order, each at its natural alignment (vorn_parameter_storage_offset), and then calls
// init with the image size of the options, the options' gamma, the output's name as the file
// name and the output's run of elements (first element, element count). A driver whose init
// answers false gets no blocks; its exit and destructor still run once, when the outputs stop.
//
// The output chain: before init, every newly built driver is linked through `next` to the
// driver of the output defined after it. The core hands each block (and show_block,
// save_image) down the list from its head, in definition order, so a filter defined in front
// of a writer ("gamma") changes the block before the writer sees it. A driver whose installer
// answers VORN_INSTALLER_CHAIN and whose link is empty after its init has taken the drivers
// behind it over (it calls them itself): the core no longer hands those blocks, show or save
// calls, but still calls their exit (after the filter's) and destroys them.
class VORN_API vornOutput_driver {
public:
    vornOutput_driver() = default;
    vornOutput_driver(const vornOutput_driver&) = delete;
    vornOutput_driver& operator=(const vornOutput_driver&) = delete;

    // 0: width and height are the full image; display_gamma serves preview windows; file_name
    // may be a path or a title. Base: true.
    virtual bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
                      int first_element, int element_count);
    virtual void save_image();                                                  // 1: base nothing
    virtual void exit(vornScene* scene);                                        // 2: base nothing
    virtual void output_block(const vornImage_block* block);                    // 3: base nothing
    virtual void output_constant_block(const vornImage_constant_block* block);  // 4: base nothing
    // 5: true when the driver has an event the core must act on (code 4 stops the rendering).
    // Base: false.
    virtual bool poll_event(vornOutput_event* event);
    // 6: a display update of a partial result (the passes of a progressive rendering before its
    // last). Base: nothing; a display driver makes it its output_block.
    virtual void show_block(const vornImage_block* block) const;
    virtual void put_preview_block(const vornImage_block* block) const;  // 7: base nothing
    virtual ~vornOutput_driver();                                        // 8

    vornOutput_driver* next = nullptr;  // the next driver of the output chain
};

VORN_API bool vorn_register_output(vornScene* scene, const char* name, const vornInstaller* installer);
VORN_API const vornInstaller* vorn_find_output_installer(vornScene* scene, const char* name);
// Outputs of the scene, in the order of the image section.
VORN_API int vorn_output_count(vornScene* scene);
VORN_API const vornOutput* vorn_output_get(vornScene* scene, int index);
// The driver the core built for output `index` at set-up (null before set-up or for "none").
VORN_API vornOutput_driver* vorn_output_driver_get(vornScene* scene, int index);
// Hands a block down the output chain: to every running driver that no filter took over, in
// the order the outputs were defined (a filter may change the block in place).
VORN_API void vorn_output_block(vornScene* scene, const vornImage_block* block);
// The same for display updates (show_block).
VORN_API void vorn_output_show_block(vornScene* scene, const vornImage_block* block);
// The same under the name the image samplers use.
VORN_API void vorn_show_block(vornScene* scene, const vornImage_block* block);
// Polls the running drivers; true (with the event) for the first that reports one.
VORN_API bool vorn_output_poll_event(vornScene* scene, vornOutput_event* event);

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
// Asks every running driver down the chain to write its image; false without a scene, when a
// driver could not write its image or when an output's driver could not start (each said why).
VORN_API bool vorn_output_save_images(vornScene* scene);
// A driver whose save_image could not write its file tells the save so (after its message).
VORN_API void vorn_output_save_failed(vornScene* scene);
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
// Copies the layers into `layers` and answers their number.
VORN_API int vorn_output_layers_get(vornScene* scene, std::vector<vornOutput_layer>& layers);

// Bookkeeping of an offline rendering.
VORN_API void vorn_set_render_time(vornScene* scene, double seconds);
VORN_API double vorn_get_render_time(vornScene* scene);
VORN_API void vorn_rendering_done(vornScene* scene, int done);
VORN_API int vorn_rendering_done_get(vornScene* scene);
// A driver (or the user) asks for the images to be saved although the rendering stopped.
VORN_API void vorn_save_request(vornScene* scene);
VORN_API void vorn_save_request_clear(vornScene* scene);
VORN_API bool vorn_save_requested(vornScene* scene);
// Records whether the images were saved (saved 0 or 1) and answers whether they were; -1 only
// asks.
VORN_API bool vorn_saved_images(vornScene* scene, int saved);
VORN_API int vorn_saved_images_get(vornScene* scene);
// Shaders defined between these two calls are shared by all outputs of the scene.
VORN_API void vorn_begin_shared_shader_output(vornScene* scene, void* reserved);
VORN_API void vorn_end_shared_shader_output(vornScene* scene);
