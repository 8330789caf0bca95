#pragma once
// Small value records of the renderer core that clients (the scene graph's parameter values)
// hand over by pointer: colour with alpha, ids, animation keys, weave grids, spans and the
// core's own growable array.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "vorn/memory.h"
#include "vorn/types.h"
#include "vorn/vector.h"

struct vornColor_rgba {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};
static_assert(sizeof(vornColor_rgba) == 16, "vornColor_rgba is four packed floats");

namespace vorn {

enum class MaterialId : uint32_t {};
using SurfaceId = uint32_t;

enum KeyType : int32_t {
    KEY_BEZIER = 0,
    KEY_BEZIER_SPLIT = 1,
    KEY_STEP = 2,
    KEY_STEP_NEXT = 3,
    KEY_LINEAR = 4
};

struct AnimationKey {
    vornVector2f position;
    vornVector2f in;
    vornVector2f out;
    KeyType type = KEY_BEZIER;
};
static_assert(sizeof(KeyType) == 4, "key type is one 32-bit word");
static_assert(sizeof(AnimationKey) == 28, "an animation key is seven 32-bit words");
static_assert(offsetof(AnimationKey, in) == 8 && offsetof(AnimationKey, out) == 16 &&
                  offsetof(AnimationKey, type) == 24,
              "animation key layout");

// Woven grid: numWarp x numWeft cells, cell (w, f) at w + f * numWarp; cells come from
// vorn_malloc_aligned(.., 32).
struct WeavePattern {
    int32_t numWarp = 0;
    int32_t numWeft = 0;
    int32_t* cells = nullptr;
};
static_assert(sizeof(WeavePattern) == 16 && offsetof(WeavePattern, cells) == 8, "weave grid layout");

template <typename T>
struct Span {
    T* data = nullptr;
    size_t count = 0;
    Span() = default;
    Span(T* d, size_t n) : data(d), count(n) {}
    T* begin() const { return data; }
    T* end() const { return data + count; }
    size_t size() const { return count; }
    T& operator[](size_t i) const { return data[i]; }
};

}  // namespace vorn

// Array of plain values in core memory (vorn_malloc): a data pointer and a 32-bit count;
// grows on resize and frees itself.
template <typename T>
class vornArray {
public:
    vornArray() = default;
    vornArray(const vornArray& o) { assign(o.data_, o.count_); }
    vornArray(vornArray&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), count_(std::exchange(o.count_, 0u)) {}
    vornArray& operator=(const vornArray& o) {
        if (this != &o) assign(o.data_, o.count_);
        return *this;
    }
    vornArray& operator=(vornArray&& o) noexcept {
        if (this != &o) {
            vorn_free(data_);
            data_ = std::exchange(o.data_, nullptr);
            count_ = std::exchange(o.count_, 0u);
        }
        return *this;
    }
    ~vornArray() { vorn_free(data_); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    uint32_t size() const { return count_; }
    T& operator[](uint32_t i) { return data_[i]; }
    const T& operator[](uint32_t i) const { return data_[i]; }

    // Shrinking keeps the block; growing moves to a new one with the new elements value-initialised.
    void resize(uint32_t n) {
        if (n > count_) {
            T* p = static_cast<T*>(vorn_malloc(sizeof(T) * n));
            if (!p) throw std::bad_alloc();
            if (count_) std::memcpy(static_cast<void*>(p), data_, sizeof(T) * count_);
            for (uint32_t i = count_; i < n; ++i) p[i] = T();
            vorn_free(data_);
            data_ = p;
        }
        count_ = n;
    }
    void clear() {
        vorn_free(data_);
        data_ = nullptr;
        count_ = 0;
    }

private:
    void assign(const T* src, uint32_t n) {
        clear();
        resize(n);
        if (n) std::memcpy(static_cast<void*>(data_), src, sizeof(T) * n);
    }
    T* data_ = nullptr;
    uint32_t count_ = 0;
};
