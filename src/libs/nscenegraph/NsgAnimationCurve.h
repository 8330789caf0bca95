#pragma once
// Animation curve: keys in ascending order of x, each a position with absolute in and out handles
// and a type saying how the segment after it runs. The keys live in renderer-core memory.

#include <initializer_list>
#include <string>
#include <vector>

#include "NsgBezier.h"
#include "NsgGlobal.h"
#include "vorn/values.h"

namespace nsg {

// Allocator handing out renderer-core memory (vorn_malloc / vorn_free).
template <typename T>
struct VornAllocator {
    using value_type = T;
    VornAllocator() = default;
    template <typename U>
    VornAllocator(const VornAllocator<U>&) {}
    T* allocate(std::size_t n) {
        void* p = vorn_malloc(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { vorn_free(p); }
    template <typename U>
    bool operator==(const VornAllocator<U>&) const {
        return true;
    }
};

class NSG_EXPORT AnimationCurve {
public:
    using Keys = std::vector<vorn::AnimationKey, VornAllocator<vorn::AnimationKey>>;

    // A straight ramp from (0, 0) to (1, 1).
    AnimationCurve();
    explicit AnimationCurve(std::vector<vorn::AnimationKey>&& keys);
    AnimationCurve(const AnimationCurve& other) = default;
    // Key k: in handle points[3k], position points[3k + 1], out handle points[3k + 2].
    AnimationCurve(const vornVector2f* points, const vorn::KeyType* types, int count);
    AnimationCurve(std::initializer_list<vorn::AnimationKey> keys);
    AnimationCurve& operator=(const AnimationCurve& other);
    ~AnimationCurve() = default;

    const Keys& keys() const { return keys_; }
    const vorn::AnimationKey& keyAt(int index) const { return keys_[static_cast<size_t>(index)]; }
    void setCurve(const AnimationCurve& other);

    int keyCount() const { return static_cast<int>(keys_.size()); }
    // Inserts a key on the curve at x, keeping its shape; the new index, or -1 when nothing was
    // inserted (x not a number, or a key already at x).
    int insertKey(float x);
    bool removeKey(int index);
    // Replaces a key after checking that no handle points back past its key; true only when the
    // key was valid and different.
    bool setKey(int index, vorn::AnimationKey key);
    bool setPos(int index, const vornVector2f& p);
    bool setIn(int index, const vornVector2f& p);
    bool setOut(int index, const vornVector2f& p);
    // Moves the handle along its direction to the given distance from the key.
    bool setWeightIn(int index, float weight);
    bool setWeightOut(int index, float weight);

    // Flat form: six floats per key (in x, in y, position x, position y, out x, out y) and one
    // letter per key ("U", "T", "s", "S", "L"; "0" for an unknown type).
    void store(vornArray<float>& values, std::string& types) const;
    bool load(const vornArray<float>& values, const char* types);

private:
    Keys keys_;
};

NSG_EXPORT bool operator==(const AnimationCurve& a, const AnimationCurve& b);

}  // namespace nsg
