#pragma once
// The output layers of a GPU back end: the extra per-pixel images the main program asks for
// (depth, normals, lighting components, object colours, labels), one image per object render
// layer, and their write-out into the caller's float buffer or image block. The device programs
// write the layers through a 152-byte table of device pointers; with several devices the primary
// device's values are stored and the others' added (layers that only the primary device can
// give are skipped on the others).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gpu_buffer.h"
#include "launch_parameters.h"
#include "vorn/types.h"

struct vornOutput_layer;
class vornGPU_memory;

struct vornGPU_layer_table {
    uint64_t caustics;           // 0
    uint64_t shadow;             // 8
    uint64_t lighting;           // 16
    uint64_t occlusion;          // 24
    uint64_t normals;            // 32
    uint64_t diffuse;            // 40
    uint64_t depth;              // 48
    uint64_t indirect;           // 56
    uint64_t label;              // 64
    uint64_t refraction;         // 72
    uint64_t reflection;         // 80
    uint64_t object_colours;     // 88
    uint64_t render_layers;      // 96: count slices of pixel count x 4 floats
    uint64_t render_layer_map;   // 104: per object render layer its slice or -1
    uint64_t colour_index;       // 112: per object its colour or -1
    uint64_t palette;            // 120: 3 floats per colour
    int32_t render_layer_count;  // 128
    int32_t normals_camera;      // 132
    int32_t clown_labels;        // 136
    int32_t palette_size;        // 140
    uint64_t pixel_count;        // 144
};
static_assert(sizeof(vornGPU_layer_table) == 152);
static_assert(offsetof(vornGPU_layer_table, depth) == 48);
static_assert(offsetof(vornGPU_layer_table, object_colours) == 88);
static_assert(offsetof(vornGPU_layer_table, render_layers) == 96);
static_assert(offsetof(vornGPU_layer_table, palette) == 120);
static_assert(offsetof(vornGPU_layer_table, render_layer_count) == 128);
static_assert(offsetof(vornGPU_layer_table, palette_size) == 140);
static_assert(offsetof(vornGPU_layer_table, pixel_count) == 144);

enum : int32_t {
    VORN_LAYER_RGB = 1,
    VORN_LAYER_RGBA,
    VORN_LAYER_DEPTH,
    VORN_LAYER_NORMALS,
    VORN_LAYER_CLOWN,
    VORN_LAYER_DIFFUSE,
    VORN_LAYER_LIGHTING,
    VORN_LAYER_GI,
    VORN_LAYER_AO,
    VORN_LAYER_RENDER_LAYER,
    VORN_LAYER_REFLECTION,
    VORN_LAYER_REFRACTION,
    VORN_LAYER_SHADOW,
    VORN_LAYER_CAUSTICS,
    VORN_LAYER_LABEL,
    VORN_LAYER_CLOWN_OBJECT,
    VORN_LAYER_RAW,
};

class vornOptix_output_layers {
public:
    static constexpr int kLayerSlots = 12;  // table slots 0 to 11 (offsets 0 to 88)

    vornOptix_output_layers() = default;
    virtual ~vornOptix_output_layers();
    vornOptix_output_layers(const vornOptix_output_layers&) = delete;
    vornOptix_output_layers& operator=(const vornOptix_output_layers&) = delete;

    // The context's memory and status word.
    void attach(vornGPU_memory* memory, vornGPU_status* status);
    // In a wrapper and not primary: the layers are added to what the destination holds.
    void set_mode(bool inWrapper, bool primary) {
        in_wrapper_ = inWrapper;
        primary_ = primary;
    }
    bool add_mode() const { return in_wrapper_ && !primary_; }
    // The device's band of rows and its colour accumulation frame (four floats per pixel, the
    // band's rows from its first row on), for the raw layer.
    void set_band(int32_t first, int32_t end, const vornGPU_buffer* accumulation, int32_t frameWidth) {
        first_row_ = first;
        end_row_ = end;
        accumulation_ = accumulation;
        frame_width_ = frameWidth;
    }
    // The back end's scene objects: their count and the index of an object among them (-1 when
    // it is not one). By default the core's object list.
    void set_objects(size_t count, std::function<int(const vornObject*)> indexOf) {
        object_count_ = count;
        index_of_ = std::move(indexOf);
        own_objects_ = true;
    }

    // Builds and uploads the layer table for a region of columns x rows pixels and writes its
    // address into the block (the table's device buffer is the caller's).
    void setup_layers(vornScene* scene, int32_t columns, int32_t rows, vornGPU_buffer* table,
                      vornGPU_scene& params);
    // The context's form: the table in a buffer of its own.
    void setup(vornScene* scene, int width, int height, vornGPU_scene& params) {
        setup_layers(scene, width, height, &own_table_, params);
    }
    // Every requested layer into a float buffer with a four-word header, rows reversed: pixel
    // (r, c) at 4 + (r x columns + c) x stride. The scratch holds at least pixel count x 4 floats.
    void write_layers_to_buffer(vornScene* scene, float* buffer, int32_t columns, int32_t rows,
                                int32_t stride, float* scratch);
    // The same into an image block of `channels` floats per pixel whose header's third word is
    // its row length.
    void write_layers_to_image(vornScene* scene, float* pixels, int32_t channels, int32_t columns,
                               int32_t rows, float* scratch);
    // Frees the fifteen layer buffers and clears the block's table address.
    void free_layer_buffers(vornGPU_scene& params);
    void release_pass_buffers(vornGPU_scene& params) { free_layer_buffers(params); }
    void release(vornGPU_scene& params);
    uint32_t layer_count() const { return layer_count_; }

    const vornGPU_layer_table& table() const { return table_; }
    const std::vector<int32_t>& colour_index() const { return colour_index_host_; }
    const std::vector<float>& palette() const { return palette_host_; }
    const std::vector<int32_t>& render_layer_map() const { return render_layer_map_host_; }
    const vornGPU_buffer& layer_buffer(int slot) const { return layers_[slot]; }

    // The object colours: colours 0 to 11 fixed, the rest generated.
    static std::vector<float> make_palette(int32_t count);
    // A render layer's name: its own cut to 23 characters, or "layer<number>".
    static std::string render_layer_name(const char* own, int number);
    // The table slot of a layer type, -1 for none.
    static int slot_of(int32_t type);

private:
    void number_objects(vornScene* scene, bool labels);
    template <class Store>
    void write_layers(vornScene* scene, int32_t columns, int32_t rows, float* scratch, bool wholePixels,
                      Store store);
    bool copy_down(const vornGPU_buffer& b, float* scratch, uint64_t offset, uint64_t bytes);

    vornGPU_memory* memory_ = nullptr;
    vornGPU_status* status_ = nullptr;
    bool in_wrapper_ = false, primary_ = true;
    int32_t first_row_ = 0, end_row_ = 0, frame_width_ = 0;
    const vornGPU_buffer* accumulation_ = nullptr;
    size_t object_count_ = 0;
    bool own_objects_ = false;
    std::function<int(const vornObject*)> index_of_;
    uint32_t layer_count_ = 0;
    uint64_t pixels_ = 0;
    vornGPU_layer_table table_{};
    vornGPU_buffer layers_[kLayerSlots];
    vornGPU_buffer render_layers_, render_layer_map_, colour_index_, palette_, own_table_;
    std::vector<int32_t> colour_index_host_, render_layer_map_host_;
    std::vector<float> palette_host_;
};
