#pragma once
// What the textures that cast rays of their own (curvature, contour, occlusion) share: the sample
// table, the tangent frame, the child ray taken from the thread's ray stack, and the per-thread
// memo of the last result that all nodes of one kind share within a scene.

#include <cmath>
#include <cstdint>
#include <mutex>

#include "vorn/color.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/vector.h"

namespace vorn {
// 256 points of the unit square (raycast/poisson_points.h).
extern const float sequential_poisson_square_dist[256][2];
}  // namespace vorn

namespace vorn::tex {

// Information query: whether a node casts rays of its own (answered, with no data, by these
// textures).
enum : int { VORN_QUERY_CASTS_RAYS = 4110 };

constexpr float kTwoPi = 6.2831855f;

// Whether the scene forbids the textures' own rays.
inline bool textureRaysOff(const vornRay& ray) {
    return ray.scene && ray.scene->options.no_texture_rays;
}

// v - 1 when v exceeds 1 (a table point turned by a random offset in [0, 1)).
inline float wrap01(float v) {
    return v > 1.0f ? v - 1.0f : v;
}

// Two unit vectors perpendicular to the unit vector n and to each other; n close to -z takes the
// x and y axes.
template <class V, class S = decltype(V{}.x)>
inline void tangentFrame(const V& n, V& t1, V& t2, S guard = S(-0.9999999)) {
    if (n.z >= guard) {
        const S a = S(-1) / (n.z + S(1)), b = n.x * n.y * a;
        t1 = V{S(1) + n.x * n.x * a, b, -n.x};
        t2 = V{b, S(1) + n.y * n.y * a, -n.y};
    } else {
        t1 = V{S(1), S(0), S(0)};
        t2 = V{S(0), S(1), S(0)};
    }
}

// A child ray from the shading ray's thread stack, given back (with everything taken after it)
// when the holder goes, on every return path.
class ChildRay {
public:
    ChildRay(vornRay& parent, int32_t type)
        : parent_(parent), level_(parent.scratch_level()), ray_(parent.new_ray(type)) {}
    ~ChildRay() { parent_.release_scratch_to(level_); }
    ChildRay(const ChildRay&) = delete;
    ChildRay& operator=(const ChildRay&) = delete;
    vornRay* get() const { return ray_; }
    vornRay* operator->() const { return ray_; }
    explicit operator bool() const { return ray_ != nullptr; }

private:
    vornRay& parent_;
    size_t level_;
    vornRay* ray_;
};

// The memo record in every render thread's storage: the hit it holds and the node that wrote it.
struct TextureRayMemo {
    int32_t stamp;     // -1 empty
    const void* node;  // null empty
    float color[3];
};
static_assert(sizeof(TextureRayMemo) == 32, "the memo takes the 32 bytes reserved per thread");

// One memo per thread and scene for all nodes of a kind, found through the scene repository of
// that name. join() is called by a node's init and answers the byte offset of the memo in every
// thread's storage (0: the core reserved none, the node renders without a memo).
class TextureRayMemoShare {
public:
    explicit TextureRayMemoShare(const char* repository) : repository_(repository) {}
    int32_t join(vornRay& ray);

private:
    const char* repository_;
    std::mutex mutex_;
};

// The memo of the ray's thread at offset, or null.
inline TextureRayMemo* memoOf(const vornRay& ray, int32_t offset) {
    if (offset <= 0 || !ray.thread_data) return nullptr;
    return reinterpret_cast<TextureRayMemo*>(ray.thread_data + offset);
}

// The colour node left for the ray's hit, unless the ray is a shadow ray (which always computes).
inline bool memoRecall(const vornRay& ray, int32_t offset, const void* node, vornColor& out) {
    if (ray.type == VORN_RAY_VISIBILITY || ray.hit_stamp == 0) return false;
    const TextureRayMemo* m = memoOf(ray, offset);
    if (!m || m->node != node || m->stamp != static_cast<int32_t>(ray.hit_stamp)) return false;
    out = vornColor(m->color[0], m->color[1], m->color[2]);
    return true;
}

inline void memoStore(const vornRay& ray, int32_t offset, const void* node, const vornColor& c) {
    TextureRayMemo* m = memoOf(ray, offset);
    if (!m) return;
    m->stamp = static_cast<int32_t>(ray.hit_stamp);
    m->node = node;
    m->color[0] = c.r, m->color[1] = c.g, m->color[2] = c.b;
}

// An importance as a sample weight: NaN and negative count as 0.
inline float usableImportance(float importance) {
    return importance > 0.0f ? importance : 0.0f;
}

}  // namespace vorn::tex
