/*
 * Allocates device buffers for the scene's output layers, publishes their addresses to the GPU
 * programs in a table, and copies the rendered layers into a host frame. attach comes first and
 * gives each buffer its memory and status. setup_layers then rebuilds the table, sizes the buffers
 * and, for clown layers, numbers and colours the objects. After rendering, write_layers brings one
 * layer at a time into the caller's scratch and passes each pixel to a store callback for a plain
 * buffer or an image. The pixel count kept by setup_layers also locates the render layer slices
 * during that copy.
 */
#include "gpu_output_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vorn/hierarchy.h"
#include "vorn/output_driver.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"

namespace {

// The first twelve palette entries, used in this order; later colours are generated by
// make_palette.
constexpr float kFixed[12][3] = {{1, 0, 0},           {0, 1, 1},           {1, 1, 0},
                                 {0, 0, 1},           {0, 1, 0},           {1, 0, 1},
                                 {0.9f, 0.5f, 0.15f}, {0.5f, 0.9f, 0.1f},  {0.1f, 0.9f, 0.5f},
                                 {0.15f, 0.5f, 0.9f}, {0.15f, 0.9f, 0.5f}, {0.9f, 0.5f, 0.1f}};

// Hidden, deleted or generated objects get no colour.
constexpr uint32_t kUncoloured = VORN_OBJECT_HIDDEN | VORN_OBJECT_DELETED | VORN_OBJECT_GENERATED;

// Layer types that write_layers leaves out when it adds to the target instead of storing: a depth
// of 5 added to a depth of 5 would read 10. The object clown layer is listed but the plain one is
// not, although both use slot 11.
bool onlyFromPrimary(int32_t type) {
    switch (type) {
        case VORN_LAYER_DEPTH:
        case VORN_LAYER_NORMALS:
        case VORN_LAYER_DIFFUSE:
        case VORN_LAYER_LIGHTING:
        case VORN_LAYER_AO:
        case VORN_LAYER_SHADOW:
        case VORN_LAYER_CAUSTICS:
        case VORN_LAYER_CLOWN_OBJECT:
            return true;
        default:
            return false;
    }
}

// A buffer that holds no memory gives 0, which marks an absent entry in the table.
uint64_t address(const vornGPU_buffer& b) {
    return reinterpret_cast<uint64_t>(b.data);
}

}  // namespace

// release also clears an address in the launch parameters; a throwaway set stands in here because
// the destructor has no live one to update.
vornOptix_output_layers::~vornOptix_output_layers() {
    vornGPU_scene scratch{};
    release(scratch);
}

void vornOptix_output_layers::attach(vornGPU_memory* memory, vornGPU_status* status) {
    memory_ = memory;
    status_ = status;
    // A new buffer member has to be added to this list, and to one of the two freeing methods
    // below.
    for (vornGPU_buffer* b : {&render_layers_, &render_layer_map_, &colour_index_, &palette_, &own_table_}) {
        b->memory = memory;
        b->status = status;
    }
    for (vornGPU_buffer& b : layers_) {
        b.memory = memory;
        b.status = status;
    }
}

// Maps a layer type to its buffer. The numbers must follow the order of the address fields in the
// table from caustics onwards, because setup_layers writes to them by index. Types without a
// buffer of their own, such as render layers, give -1.
int vornOptix_output_layers::slot_of(int32_t type) {
    switch (type) {
        case VORN_LAYER_CAUSTICS:
            return 0;
        case VORN_LAYER_SHADOW:
            return 1;
        case VORN_LAYER_LIGHTING:
            return 2;
        case VORN_LAYER_AO:
            return 3;
        case VORN_LAYER_NORMALS:
            return 4;
        case VORN_LAYER_DIFFUSE:
            return 5;
        case VORN_LAYER_DEPTH:
            return 6;
        case VORN_LAYER_GI:
            return 7;
        case VORN_LAYER_LABEL:
            return 8;
        case VORN_LAYER_REFRACTION:
            return 9;
        case VORN_LAYER_REFLECTION:
            return 10;
        case VORN_LAYER_CLOWN:
        case VORN_LAYER_CLOWN_OBJECT:
            return 11;
        default:
            return -1;
    }
}

// Names are cut to 23 characters, which fit 24 bytes with the terminator. A null or empty name
// falls back to the number: 3 gives "layer3".
std::string vornOptix_output_layers::render_layer_name(const char* own, int number) {
    if (own && *own) return std::string(own).substr(0, 23);
    char text[24];
    std::snprintf(text, sizeof(text), "layer%d", number);
    return text;
}

// Returns three floats per colour: up to twelve fixed ones, then generated ones. The result
// depends on count alone, so equal counts give equal palettes, but a different count above twelve
// can change every generated colour. A negative count gives an empty palette.
std::vector<float> vornOptix_output_layers::make_palette(int32_t count) {
    std::vector<float> out(static_cast<size_t>(std::max(count, 0)) * 3, 0.0f);
    for (int32_t k = 0; k < count && k < 12; ++k)
        std::memcpy(&out[static_cast<size_t>(k) * 3], kFixed[k], 12);
    if (count <= 12) return out;
    const int64_t M = count - 12;
    std::vector<int64_t> p(static_cast<size_t>(M));  // on the heap whatever its size
    for (int64_t i = 0; i < M; ++i) p[static_cast<size_t>(i)] = i;
    // A constant start value makes the shuffle repeatable. It spreads neighbouring object numbers
    // over distant hues.
    uint64_t state = 10000;
    for (int64_t i = 0; i < M; ++i) {
        // State stays below 2^31, so the product fits in 64 bits without overflow.
        for (int step = 0; step < 2; ++step) state = (state * 1103515245u + 12345u) % 2147483648u;
        std::swap(p[static_cast<size_t>(i)], p[static_cast<size_t>(state % static_cast<uint64_t>(M))]);
    }
    for (int64_t i = 0; i < M; ++i) {
        // Adding 1 above and below the line keeps v strictly between 0 and 12, so the switch sees
        // only 0 to 11. With count 13, M is 1 and v is 12 * 1 / 2 = 6.
        const double v =
            12.0 * static_cast<double>(p[static_cast<size_t>(i)] + 1) / static_cast<double>(M + 1);
        const double f = v - std::floor(v);
        // Keeps t away from 0 and 1: from 0.25 up to 0.75 for more than twelve generated colours,
        // otherwise from 0.33 up to 0.66. For v = 6, f is 0 and t is 0.33, so case 6 yields (1,
        // 0.33, 0).
        const float t = static_cast<float>(M > 12 ? f * 0.5 + 0.25 : (f + 1) * 0.33);
        float c[3] = {0, 0, 0};
        switch (static_cast<int>(std::floor(v))) {
            case 0:
                c[0] = t;
                break;
            case 1:
                c[1] = t;
                c[2] = 1 - t;
                break;
            case 2:
                c[0] = 1 - t;
                c[1] = t;
                break;
            case 3:
                c[2] = 1 - t;
                break;
            case 4:
                c[1] = 1 - t;
                break;
            case 5:
                c[0] = t;
                c[2] = 1 - t;
                break;
            case 6:
                c[0] = 1;
                c[1] = t;
                break;
            case 7:
                c[1] = t;
                c[2] = 1;
                break;
            case 8:
                c[0] = t;
                c[1] = 1;
                break;
            case 9:
                c[0] = 1;
                c[2] = t;
                break;
            case 10:
                c[1] = 1;
                c[2] = t;
                break;
            default:
                c[0] = t;
                c[2] = 1;
                break;
        }
        std::memcpy(&out[static_cast<size_t>(12 + i) * 3], c, sizeof(c));
    }
    return out;
}

// Gives each visible object a consecutive colour number in hierarchy order and uploads the number
// table and palette. The table is indexed by the caller's own object numbering if one was set,
// otherwise by the object's position in the scene.
void vornOptix_output_layers::number_objects(vornScene* scene, bool labels) {
    size_t count = object_count_;
    std::function<int(const vornObject*)> indexOf = index_of_;
    if (!own_objects_) {
        const int n = scene ? vorn_object_count(scene) : 0;
        count = static_cast<size_t>(std::max(n, 0));
        // A linear search, run once for each coloured object the walk meets; an object that is not
        // in the scene gives -1.
        indexOf = [scene, n](const vornObject* o) {
            for (int i = 0; i < n; ++i)
                if (vorn_object_get(scene, i) == o) return i;
            return -1;
        };
    }
    // -1 means no colour, and it stays for objects the walk does not reach.
    colour_index_host_.assign(count, -1);
    int32_t next = 0;
    struct Walk {
        std::vector<int32_t>& table;
        const std::function<int(const vornObject*)>& indexOf;
        int32_t& next;
        void group(const vornGroup_item* g) {
            for (const vornGroup_item* c = g ? g->first_child : nullptr; c; c = c->next) {
                if ((c->kind == VORN_ITEM_OBJECT || c->kind == VORN_ITEM_INSTANCE) && c->object) {
                    if (c->object->flags & kUncoloured) continue;
                    const int i = indexOf ? indexOf(c->object) : -1;
                    // Only the first meeting assigns a number, so an object met again through an
                    // instance keeps it: A, B, A gives A 0 and B 1, and next ends at 2.
                    if (i >= 0 && static_cast<size_t>(i) < table.size() && table[static_cast<size_t>(i)] < 0)
                        table[static_cast<size_t>(i)] = next++;
                } else if (c->kind == VORN_ITEM_GROUP && c->visible) {
                    // An invisible group is skipped with everything below it. The root is passed
                    // in directly, so its own visibility is not tested.
                    group(c);
                }
            }
        }
    } walk{colour_index_host_, indexOf, next};
    if (vornHierarchy* h = scene ? vorn_scene_hierarchy_get(scene) : nullptr) walk.group(h->root);
    int32_t N = next;
    // Labels need at least eight colours, even in a scene with only three objects.
    if (labels && N < 8) N = 8;
    palette_host_ = make_palette(N);
    table_.palette_size = N;
    colour_index_.upload(colour_index_host_.data(), colour_index_host_.size() * sizeof(int32_t));
    palette_.upload(palette_host_.data(), palette_host_.size() * sizeof(float));
    // Taken after the uploads, since an address read earlier could belong to a previous or empty
    // allocation.
    table_.colour_index = address(colour_index_);
    table_.palette = address(palette_);
}

// Rebuilds the table for the current layer list and frame size. It has to run again when either
// changes, because write_layers relies on the buffers and pixel count left here.
void vornOptix_output_layers::setup_layers(vornScene* scene, int32_t columns, int32_t rows,
                                           vornGPU_buffer* table, vornGPU_scene& params) {
    vornRT_render_options options;
    vornRT_api* api = scene ? vorn_get_rt_api(scene) : nullptr;
    if (api) api->render_options_get(options);
    // Clears the addresses of layers that are no longer in the scene. It has to come before
    // number_objects, which writes its palette fields into this table.
    table_ = {};
    table_.normals_camera = options.render_normals_camera_space ? 1 : 0;
    table_.clown_labels = options.render_clown_labels ? 1 : 0;
    pixels_ = static_cast<uint64_t>(std::max(columns, 0)) * static_cast<uint64_t>(std::max(rows, 0));
    // Four floats per pixel: 1920 by 1080 needs 33,177,600 bytes per layer.
    const uint64_t layerBytes = pixels_ * 16;

    std::vector<vornOutput_layer> layers;
    if (scene) vorn_output_layers_get(scene, layers);
    layer_count_ = static_cast<uint32_t>(layers.size());
    int32_t renderLayers = 0;
    // Treats the address fields from caustics onwards as an array, which requires them to be
    // consecutive 64-bit values in slot_of's order.
    uint64_t* slots = &table_.caustics;
    for (const vornOutput_layer& l : layers) {
        if (l.kind == VORN_LAYER_RENDER_LAYER) {
            ++renderLayers;
            continue;
        }
        const int slot = slot_of(l.kind);
        if (slot < 0) continue;
        if (l.kind == VORN_LAYER_CLOWN || l.kind == VORN_LAYER_CLOWN_OBJECT)
            number_objects(scene, table_.clown_labels != 0);
        // Two scene layers of the same type share one slot and so one buffer.
        layers_[slot].resize(layerBytes);
        slots[slot] = address(layers_[slot]);
    }
    if (renderLayers > 0) {
        // All render layers live in one buffer, one after another; slice s starts at byte s *
        // layerBytes.
        render_layers_.resize(static_cast<uint64_t>(renderLayers) * layerBytes);
        table_.render_layers = address(render_layers_);
        table_.render_layer_count = renderLayers;
        table_.pixel_count = pixels_;
        const int count = scene ? vorn_object_render_layer_count(scene) : 0;
        std::vector<int> ids(static_cast<size_t>(std::max(count, 0))), active(ids.size());
        if (count > 0) {
            vorn_object_render_layers_get(scene, ids.data(), count);
            // The call returns how many ids it wrote, and the list is cut to that length so that
            // unused entries are not taken for active layers.
            active.resize(
                static_cast<size_t>(vorn_object_render_layers_get_active(scene, active.data(), count)));
        }
        render_layer_map_host_.assign(ids.size(), -1);
        int32_t before = 0;
        // Maps a position in the full id list to a slice number counted over the active layers
        // only. With ids 0, 4, 7 and active 0, 7 the map is 0, -1, 1.
        for (size_t i = 0; i < ids.size(); ++i)
            if (std::find(active.begin(), active.end(), ids[i]) != active.end())
                render_layer_map_host_[i] = before++;
        const uint64_t bytes = render_layer_map_host_.size() * sizeof(int32_t);
        if (bytes) render_layer_map_.upload(render_layer_map_host_.data(), bytes);
        table_.render_layer_map = bytes ? address(render_layer_map_) : 0;
    } else {
        render_layer_map_host_.clear();
    }
    // The table goes up last, when all addresses are known. Without a table buffer, the launch
    // parameters are left as they were.
    if (table) {
        table->upload(&table_, sizeof(table_));
        params.output_layers = address(*table);
    }
}

bool vornOptix_output_layers::copy_down(const vornGPU_buffer& b, float* scratch, uint64_t offset,
                                        uint64_t bytes) {
    // The range is tested before copying, so a buffer smaller than the requested frame gives false
    // instead of a read past its end. Callers then leave that layer out.
    if (!b.data || vornGPU_failed(status_) || offset + bytes > b.size) return false;
    return checkCuda(status_, cudaMemcpy(scratch, static_cast<const unsigned char*>(b.data) + offset, bytes,
                                         cudaMemcpyDeviceToHost));
}

// Shared walk over the scene's layers for both target layouts; store receives the output row,
// column, channel offset, source pixel, channel count and whether to add. Scratch must hold four
// floats for each pixel of the frame.
template <class Store>
void vornOptix_output_layers::write_layers(vornScene* scene, int32_t columns, int32_t rows, float* scratch,
                                           bool wholePixels, Store store) {
    if (vornGPU_failed(status_) || columns <= 0 || rows <= 0 || !scratch) return;
    const uint64_t pixels = static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows);
    // Limited to the pixel count of the last setup, so a larger frame requested now does not read
    // beyond a layer or into the next slice.
    const uint64_t bytes = std::min<uint64_t>(pixels, pixels_) * 16;
    const bool add = add_mode();
    std::vector<vornOutput_layer> layers;
    if (scene) vorn_output_layers_get(scene, layers);
    int firstRenderLayer = -1, renderLayers = 0;
    auto emit = [&](const vornOutput_layer& l, const float* frame, int32_t fromRow, int32_t toRow,
                    bool addHere, int32_t firstRow, bool whole = false) {
        const int channels = std::clamp(whole ? 4 : l.channel_count, 0, 4);
        for (int32_t i = fromRow; i < toRow; ++i) {
            // Device rows run in the opposite vertical order to the target's. With 100 rows and a
            // band starting at row 20, the band's row 0 lands in output row 79.
            const int32_t outRow = rows - 1 - (firstRow + i);
            if (outRow < 0 || outRow >= rows) continue;
            for (int32_t c = 0; c < columns; ++c)
                store(outRow, c, l.first_channel, frame + (static_cast<size_t>(i) * columns + c) * 4,
                      channels, addHere);
        }
    };
    for (size_t j = 0; j < layers.size(); ++j) {
        const vornOutput_layer& l = layers[j];
        // The colour channels themselves are not written here.
        if (l.kind == VORN_LAYER_RGB || l.kind == VORN_LAYER_RGBA) continue;
        if (l.kind == VORN_LAYER_RENDER_LAYER) {
            if (firstRenderLayer < 0) firstRenderLayer = static_cast<int>(j);
            ++renderLayers;
            continue;
        }
        if (l.kind == VORN_LAYER_RAW) {
            // The device's own band from its accumulation frame, always stored.
            if (!accumulation_ || frame_width_ != columns) continue;
            const int32_t band = std::max(0, end_row_ - first_row_);
            // The accumulation buffer starts with the band's first row, so the copy begins at
            // offset 0 and first_row_ is applied only when the rows are placed. Storing instead of
            // adding fits here because the band covers only this device's rows.
            if (band == 0 || !copy_down(*accumulation_, scratch, 0,
                                        static_cast<uint64_t>(band) * static_cast<uint64_t>(columns) * 16))
                continue;
            emit(l, scratch, 0, band, false, first_row_);
            continue;
        }
        if (add && onlyFromPrimary(l.kind)) continue;
        const int slot = slot_of(l.kind);
        if (slot < 0 || !layers_[slot].data) continue;
        if (!copy_down(layers_[slot], scratch, 0, bytes)) continue;
        emit(l, scratch, 0, rows, add, 0);
    }
    if (renderLayers > 0 && render_layers_.data) {
        // The layer list is read anew, so the count is limited to the slices that setup_layers
        // allocated.
        const int slices = std::min(renderLayers, table_.render_layer_count);
        for (int s = 0; s < slices && firstRenderLayer + s < static_cast<int>(layers.size()); ++s) {
            // One slice at a time, so the scratch need hold only one layer.
            if (!copy_down(render_layers_, scratch, static_cast<uint64_t>(s) * pixels_ * 16, bytes)) break;
            // Slice s goes to the s-th entry after the first render layer, which requires the
            // render layers to stand together in the scene's list.
            emit(layers[static_cast<size_t>(firstRenderLayer + s)], scratch, 0, rows, add, 0, wholePixels);
        }
    }
}

void vornOptix_output_layers::write_layers_to_buffer(vornScene* scene, float* buffer, int32_t columns,
                                                     int32_t rows, int32_t stride, float* scratch) {
    if (!buffer || stride <= 0) return;
    write_layers(scene, columns, rows, scratch, false,
                 [&](int32_t r, int32_t c, int32_t offset, const float* px, int channels, bool add) {
                     // Pixels follow a header of four floats. With 100 columns, a stride of 4 and
                     // offset 1, row 2 column 3 starts at 4 + 203 * 4 + 1 = 817.
                     float* out = buffer + 4 + (static_cast<size_t>(r) * columns + c) * stride + offset;
                     // Channels that would run into the next pixel are dropped: at offset 3 with
                     // stride 4 only one of four is written.
                     for (int k = 0; k < channels && offset + k < stride; ++k)
                         out[k] = add ? out[k] + px[k] : px[k];
                 });
}

void vornOptix_output_layers::write_layers_to_image(vornScene* scene, float* pixels, int32_t channels,
                                                    int32_t columns, int32_t rows, float* scratch) {
    if (!pixels || channels <= 0) return;
    int32_t L = 0;
    // The third header float holds the row length as integer bits, so it is copied bytewise rather
    // than converted. Rows may be longer than the frame: with length 128 and 100 columns, row 1
    // still starts 128 pixels in. A shorter length is refused, as rows would overlap.
    std::memcpy(&L, pixels + 2, sizeof(L));
    if (L < columns) return;
    const auto store = [&](int32_t r, int32_t c, int32_t offset, const float* px, int n, bool add) {
        float* out = pixels + 4 + (static_cast<size_t>(r) * L + c) * channels + offset;
        // Zero or negative when the layer's offset lies at or beyond the pixel's channels; nothing
        // is written then.
        const int k = std::min(n, channels - offset);
        if (k <= 0) return;
        if (add)
            for (int i = 0; i < k; ++i) out[i] += px[i];
        else
            std::memcpy(out, px, static_cast<size_t>(k) * sizeof(float));
    };
    // Ordinary layers with their own channel count; render layers with all four floats.
    write_layers(scene, columns, rows, scratch, true, store);
}

// Frees the per-frame buffers and clears their addresses, including the one in the launch
// parameters, so that no later launch follows a pointer to freed memory. The render layer map and
// own table stay allocated until release.
void vornOptix_output_layers::free_layer_buffers(vornGPU_scene& params) {
    render_layers_.free();
    colour_index_.free();
    palette_.free();
    for (vornGPU_buffer& b : layers_) b.free();  // the twelve layer buffers
    table_.render_layers = table_.colour_index = table_.palette = 0;
    // Relies on the same consecutive address fields as setup_layers.
    std::fill(&table_.caustics, &table_.caustics + kLayerSlots, 0);
    layer_count_ = 0;
    params.output_layers = 0;
}

// Full teardown: the layer buffers go first, together with the addresses that refer to them, then
// the two buffers that free_layer_buffers keeps.
void vornOptix_output_layers::release(vornGPU_scene& params) {
    free_layer_buffers(params);
    render_layer_map_.free();
    own_table_.free();
}
