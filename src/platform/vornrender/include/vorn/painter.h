#pragma once
// 3D painting as the core offers it to clients: the scene's painter factory, painters with their
// paintable surfaces, and the layer records of a surface. The painting itself (strokes, stamps,
// the sparse voxel data) is not part of this layer; surfaces keep their layer stacks so that
// clients can build and edit them.
//
// Slot numbers in the comments give each operation's place in its class's fixed order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vorn/types.h"
#include "vorn/values.h"

namespace vorn {
// How a layer is combined with the layers below it.
enum class ColorBlendMode : uint32_t {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    Add = 4,
    Subtract = 5,
    Darken = 6,
    Lighten = 7,
};
static_assert(sizeof(ColorBlendMode) == 4, "a blend mode is one 32-bit word");
}  // namespace vorn

// One paint layer of a surface.
struct vornLayerInfo {
    vorn::ColorBlendMode blend_mode = vorn::ColorBlendMode::Normal;
    uint8_t deleted = 0;
    uint8_t visible = 1;
    const char* name = nullptr;  // NUL-terminated UTF-8, owned elsewhere (scene memory); null for none
    vornColor_rgba background;   // transparent black for a new layer
    uint32_t id = 0;

    vornLayerInfo() = default;
    vornLayerInfo(const vornLayerInfo&) = default;
    vornLayerInfo(vornLayerInfo&&) = default;
    vornLayerInfo& operator=(const vornLayerInfo&) = default;
    vornLayerInfo& operator=(vornLayerInfo&&) = default;
};
static_assert(sizeof(vornLayerInfo) == 40, "layer record layout");

// The paint of a surface as GPU renderers read it. A surface's structure version changes when
// layers, pages or items come or go in a way that needs the whole surface anew; its content
// version when only their contents changed (pages and items then carry their own versions).
constexpr size_t VORN_PAINT_PAGE_BYTES = size_t(1) << 20;

struct vornPaint_item {
    unsigned char header[32] = {};
    std::vector<std::array<unsigned char, 48>> entries;
    uint32_t version = 0;
};

struct vornPaint_layer {
    uint32_t mode = 0;
    double values[6] = {};
    float opacity = 1.0f;
    uint32_t words[3] = {};
    std::vector<uint32_t> data;
    std::vector<vornPaint_item> items;
    std::vector<std::shared_ptr<const unsigned char[]>> pages;  // VORN_PAINT_PAGE_BYTES each
    std::vector<uint32_t> page_versions;                        // one per page
};

using vornPaint_extra = std::array<unsigned char, 40>;

struct vornPaint_data {
    uint32_t content_version = 0;
    uint32_t structure_version = 0;
    std::map<int32_t, vornPaint_layer> layers;  // by layer key
    std::vector<vornPaint_extra> extras;
};

// A paintable surface with its layer stack. Positions are renderer positions (0 the bottom
// layer). A new surface has one layer at position 0 (id 0) which is its edit layer. The calls
// are safe from several threads (render-queue tasks and the caller's thread meet here).
class VORN_API vornCustomSurface {
public:
    explicit vornCustomSurface(vorn::SurfaceId id, bool initial_layer = true);
    vornCustomSurface(const vornCustomSurface&) = delete;
    vornCustomSurface& operator=(const vornCustomSurface&) = delete;

    virtual ~vornCustomSurface();                      // 0
    virtual vorn::SurfaceId id() const;                // 1
    virtual void set_deleted(bool deleted);            // 2
    virtual bool deleted() const;                      // 3
    virtual unsigned resolution() const;               // 4
    virtual void set_resolution(unsigned resolution);  // 5
    virtual void reserved6();                          // 6 .. 14: the painting's own slots
    virtual void reserved7();
    virtual void reserved8();
    virtual void reserved9();
    virtual void reserved10();
    virtual void reserved11();
    virtual void reserved12();
    virtual void reserved13();
    virtual void reserved14();
    // A layer with the id at the position (clamped to the stack); visible, not deleted, unnamed.
    virtual void add_layer(unsigned position, uint32_t id);                      // 15
    virtual void set_layer_deleted(unsigned position, bool deleted);             // 16
    virtual void set_layer_blend(unsigned position, vorn::ColorBlendMode mode);  // 17
    virtual void set_layer_visible(unsigned position, bool visible);             // 18
    virtual void set_layer_name(unsigned position, const char* name);            // 19: copied; null clears
    virtual void set_edit_layer(unsigned position);                              // 20
    virtual void move_layer(unsigned from, unsigned to);                         // 21
    virtual void set_layer_background(unsigned position, const vornColor_rgba* color);  // 22
    virtual unsigned edit_layer() const;                                                // 23
    virtual std::vector<vornLayerInfo> layers() const;                                  // 24: renderer order

    // Calls that named a position outside the stack (they change nothing).
    unsigned ignored_calls() const;

    // The paint data (read by renderers between frames; written by the painting).
    const vornPaint_data& paint() const { return paint_; }
    vornPaint_data& paint() { return paint_; }
    uint32_t content_version() const { return paint_.content_version; }
    uint32_t structure_version() const { return paint_.structure_version; }
    // The layer of a key, null when the surface has none.
    const vornPaint_layer* paint_layer(int32_t key) const {
        auto it = paint_.layers.find(key);
        return it == paint_.layers.end() ? nullptr : &it->second;
    }
    std::vector<vornPaint_extra> extra_records() const { return paint_.extras; }

private:
    bool valid(unsigned position) const { return position < layers_.size(); }

    mutable std::mutex mutex_;
    vorn::SurfaceId id_;
    bool deleted_ = false;
    unsigned resolution_ = 0;
    unsigned edit_layer_ = 0;
    unsigned ignored_ = 0;
    std::vector<vornLayerInfo> layers_;
    std::list<std::string> names_;  // the texts the records point to (never moved)
    vornPaint_data paint_;
};

struct vornPainter_surface {
    vorn::SurfaceId id = 0;
    std::string name;
};

// A painter and its surfaces; the painter owns them.
class VORN_API vornPainter {
public:
    explicit vornPainter(std::string name);
    vornPainter(const vornPainter&) = delete;
    vornPainter& operator=(const vornPainter&) = delete;

    virtual ~vornPainter();                                                    // 0
    virtual const char* name() const;                                          // 1
    virtual unsigned surface_count() const;                                    // 2
    virtual void reserved3();                                                  // 3
    virtual std::vector<vornPainter_surface> surfaces() const;                 // 4: in creation order
    virtual vorn::SurfaceId create_surface(std::string name, int resolution);  // 5
    virtual vornCustomSurface* custom_surface(vorn::SurfaceId id);             // 6: null when unknown
    virtual bool init(vornScene* scene);                                       // 7: true
    virtual void exit(vornScene* scene);                                       // 8
    virtual void reserved9();                                                  // 9, 10
    virtual void reserved10();
    virtual bool change_resolution(vornScene* scene, vorn::SurfaceId id, unsigned resolution);  // 11
    virtual void reserved12();                                                                  // 12, 13
    virtual void reserved13();

private:
    mutable std::mutex mutex_;
    std::string name_;
    vorn::SurfaceId next_id_ = 1;
    std::vector<std::pair<std::string, std::unique_ptr<vornCustomSurface>>> surfaces_;
};

// The painting as GPU renderers read it: a version that changes with every new set of data,
// node_count nodes of VORN_PAINTER_NODE_BYTES bytes each and index_count 32-bit indices. The
// arrays belong to the factory that handed the record out.
constexpr size_t VORN_PAINTER_NODE_BYTES = 2048;
struct vornPainter_data {
    int32_t version = 0;
    const void* nodes = nullptr;
    uint32_t node_count = 0;
    const uint32_t* indices = nullptr;
    uint32_t index_count = 0;
};

// The painters of one scene, by name. Every scene has the painter "svdag_painter".
class VORN_API vornPainter_factory {
public:
    vornPainter_factory();
    vornPainter_factory(const vornPainter_factory&) = delete;
    vornPainter_factory& operator=(const vornPainter_factory&) = delete;

    virtual ~vornPainter_factory();                      // 0
    virtual void reserved1();                            // 1
    virtual vornPainter* get_painter(const char* name);  // 2: null for an unknown name
    // The current painting, or null while there is none (a new factory has none). The record
    // stays valid until the next set_data or clear_data.
    virtual const vornPainter_data* current_data();  // 3

    // Copies a painting in as the current one (node_count x VORN_PAINTER_NODE_BYTES bytes of
    // nodes, index_count indices) under the version given.
    void set_data(int32_t version, const void* nodes, uint32_t node_count, const uint32_t* indices,
                  uint32_t index_count);
    void clear_data();

private:
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<vornPainter>> painters_;
    bool has_data_ = false;
    std::vector<unsigned char> nodes_;
    std::vector<uint32_t> indices_;
    vornPainter_data data_;
};

// The scene's factory (made on first use, freed with the scene); null without a scene.
VORN_API vornPainter_factory* vorn_painter_factory(vornScene* scene);
