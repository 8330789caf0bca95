#pragma once
// The node classes of the 3D paint system (hash DAG, hash table array, SVDAG surface, layer,
// stamp and stroke nodes, and the brush node). The core gives each its node type; the parts
// defined here (construction, copies, destruction) are compiled into whoever uses them.
//
// A buffer pair is memory from the core's allocator and its byte count; a non-zero count means
// the node owns the memory. Copies take their own copies of the buffers, so every node releases
// only what it owns.

#include <cstdint>
#include <cstring>

#include "vorn/memory.h"
#include "vorn/node.h"

namespace vorn::painter {

struct vornNode_buffer {
    void* data = nullptr;
    uint32_t count = 0;  // bytes

    // A copy of another pair's memory (empty for an empty pair or when memory runs out).
    void copy_from(const vornNode_buffer& other) {
        data = nullptr;
        count = 0;
        if (!other.data || other.count == 0) return;
        if (void* p = vorn_malloc(other.count)) {
            std::memcpy(p, other.data, other.count);
            data = p;
            count = other.count;
        }
    }
    void release() {
        if (count != 0 && data) vorn_free(data);
        data = nullptr;
        count = 0;
    }
};

constexpr uint32_t kPainterNodeFlag = 4;

struct VORN_API HashDAGNode : public vornNode {
    int32_t a = 0;
    int32_t b = -1;
    int32_t c = -1;
    vornNode_buffer nodes, indices;
    int32_t d = 0;
    int32_t e = 0;
    int32_t f[3];
    int32_t g[3];

    HashDAGNode() { set_flag(kPainterNodeFlag, true); }
    HashDAGNode(const HashDAGNode& o) : vornNode(o) { copy(o); }
    HashDAGNode& operator=(const HashDAGNode& o) {
        if (this != &o) {
            vornNode::operator=(o);
            nodes.release();
            indices.release();
            copy(o);
        }
        return *this;
    }
    ~HashDAGNode() override {
        nodes.release();
        indices.release();
    }
    const vornNode_type* get_type() const override;

private:
    void copy(const HashDAGNode& o) {
        a = o.a, b = o.b, c = o.c, d = o.d, e = o.e;
        std::memcpy(f, o.f, sizeof(f));
        std::memcpy(g, o.g, sizeof(g));
        nodes.copy_from(o.nodes);
        indices.copy_from(o.indices);
    }
};

struct VORN_API HashTableArrayNode : public vornNode {
    int32_t a;
    int32_t b;
    int32_t c;
    vornNode_buffer first, second, third;

    HashTableArrayNode() { set_flag(kPainterNodeFlag, true); }
    HashTableArrayNode(const HashTableArrayNode& o) : vornNode(o) { copy(o); }
    HashTableArrayNode& operator=(const HashTableArrayNode& o) {
        if (this != &o) {
            vornNode::operator=(o);
            release();
            copy(o);
        }
        return *this;
    }
    ~HashTableArrayNode() override { release(); }
    void install(vornScene* scene, vornGroup_item* group, int flags) override {
        install_to_group(scene, group, flags);
    }
    const vornNode_type* get_type() const override;

private:
    void release() {
        first.release();
        second.release();
        third.release();
    }
    void copy(const HashTableArrayNode& o) {
        a = o.a, b = o.b, c = o.c;
        first.copy_from(o.first);
        second.copy_from(o.second);
        third.copy_from(o.third);
    }
};

struct VORN_API LayerNode : public vornNode {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 1;
    int64_t e = 0;
    int32_t f[4] = {0, 0, 0, 0};

    LayerNode() { set_flag(kPainterNodeFlag, true); }
    LayerNode(const LayerNode&) = default;
    LayerNode(LayerNode&&) = default;
    LayerNode& operator=(const LayerNode&) = default;
    LayerNode& operator=(LayerNode&&) = default;
    ~LayerNode() override = default;
    const vornNode_type* get_type() const override;
};

struct VORN_API SVDAGSurfaceNode : public vornNode {
    int32_t a;
    vornNode_buffer nodes, leaves;
    int32_t b = 0;
    int64_t c = 0;
    int32_t d = 0;

    SVDAGSurfaceNode() { set_flag(kPainterNodeFlag, true); }
    SVDAGSurfaceNode(const SVDAGSurfaceNode& o) : vornNode(o) { copy(o); }
    SVDAGSurfaceNode& operator=(const SVDAGSurfaceNode& o) {
        if (this != &o) {
            vornNode::operator=(o);
            nodes.release();
            leaves.release();
            copy(o);
        }
        return *this;
    }
    ~SVDAGSurfaceNode() override {
        nodes.release();
        leaves.release();
    }
    void install(vornScene* scene, vornGroup_item* group, int flags) override {
        install_to_group(scene, group, flags);
    }
    const vornNode_type* get_type() const override;
    static const char* typeName() { return "vorn.painter.svdag_surface"; }

private:
    void copy(const SVDAGSurfaceNode& o) {
        a = o.a, b = o.b, c = o.c, d = o.d;
        nodes.copy_from(o.nodes);
        leaves.copy_from(o.leaves);
    }
};

struct VORN_API StampNode : public vornNode {
    int32_t values[5] = {0, 0, 0, 0, 0};
    float position[3] = {0.0f, 0.0f, 0.0f};
    float axis_x[3] = {1.0f, 0.0f, 0.0f};
    float axis_y[3] = {0.0f, 1.0f, 0.0f};
    float scale = 1.0f;
    int32_t index = -1;

    StampNode() = default;
    StampNode(const StampNode&) = default;
    StampNode(StampNode&&) = default;
    StampNode& operator=(const StampNode&) = default;
    StampNode& operator=(StampNode&&) = default;
    ~StampNode() override = default;
    const vornNode_type* get_type() const override;
};

struct VORN_API StrokeNode : public vornNode {
    int64_t a = 0;
    vornNode_buffer points;
    float origin[3] = {0.0f, 0.0f, 0.0f};
    float up[3] = {0.0f, 1.0f, 0.0f};
    float right[3] = {1.0f, 0.0f, 0.0f};
    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t b = 0;

    StrokeNode() = default;
    StrokeNode(const StrokeNode& o) : vornNode(o) { copy(o); }
    StrokeNode& operator=(const StrokeNode& o) {
        if (this != &o) {
            vornNode::operator=(o);
            points.release();
            copy(o);
        }
        return *this;
    }
    ~StrokeNode() override { points.release(); }
    const vornNode_type* get_type() const override;

private:
    void copy(const StrokeNode& o) {
        a = o.a, b = o.b;
        std::memcpy(origin, o.origin, sizeof(origin));
        std::memcpy(up, o.up, sizeof(up));
        std::memcpy(right, o.right, sizeof(right));
        std::memcpy(matrix, o.matrix, sizeof(matrix));
        points.copy_from(o.points);
    }
};

// The brush node: its type and its eighth operation belong to each brush.
struct VORN_API vornBrush_node : public vornNode {
    vornBrush_node() = default;
    ~vornBrush_node() override = default;
    const vornNode_type* get_type() const override = 0;
    virtual void* brush() = 0;  // 7
};

// A painter brush (23 operations): the deleting destructor, init (an empty body here), the
// brush's own operations; the fifteenth gives the brush radius of a level.
class vornPainterBrush {
public:
    virtual ~vornPainterBrush() = default;      // 0
    virtual void init(vornScene*) {}            // 1
    virtual void op2() = 0;                     // 2
    virtual void op3() = 0;                     // 3
    virtual void op4() = 0;                     // 4
    virtual void op5() = 0;                     // 5
    virtual void op6() = 0;                     // 6
    virtual void op7() = 0;                     // 7
    virtual void op8() = 0;                     // 8
    virtual void op9() = 0;                     // 9
    virtual void op10() = 0;                    // 10
    virtual void op11() = 0;                    // 11
    virtual void op12() = 0;                    // 12
    virtual void op13() = 0;                    // 13
    virtual float radius(int index) const = 0;  // 14
    virtual void op15() = 0;                    // 15
    virtual void op16() = 0;                    // 16
    virtual void op17() = 0;                    // 17
    virtual void op18() = 0;                    // 18
    virtual void op19() = 0;                    // 19
    virtual void op20() = 0;                    // 20
    virtual void op21() = 0;                    // 21
    virtual void op22() = 0;                    // 22
    // The radius along a diagonal.
    float w_radius_diag(int index) const { return radius(index) * 1.4142135f; }
};

}  // namespace vorn::painter
