#pragma once
// Memory of the cache's records: everything the renderer core holds lives in the core's memory
// (vorn_malloc / vorn_free), lists included.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "vorn/memory.h"

namespace vorn {

// A standard allocator over vorn_malloc and vorn_free.
template <typename T>
struct CoreAllocator {
    using value_type = T;
    CoreAllocator() noexcept = default;
    template <typename U>
    CoreAllocator(const CoreAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        void* p = vorn_malloc(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { vorn_free(p); }
    template <typename U>
    bool operator==(const CoreAllocator<U>&) const noexcept {
        return true;
    }
};

// A list in the core's memory.
template <typename T>
using CoreList = std::vector<T, CoreAllocator<T>>;

// The deleter of owning pointers to objects in the core's memory: the object's destructor, then
// vorn_free. Records release only their own members this way (a car paint its flake table, colour
// table and lobes, in that order); the images of SVBRDF and coating records are released apart,
// by free_images.
template <typename T>
struct VornDeleter {
    void operator()(T* p) const {
        if (!p) return;
        p->~T();
        vorn_free(p);
    }
};

template <typename T>
using VornPtr = std::unique_ptr<T, VornDeleter<T>>;

// A new T in the core's memory; null when memory runs out (or the constructor throws).
template <typename T, typename... Args>
VornPtr<T> vornNew(Args&&... args) {
    void* memory = vorn_malloc(sizeof(T));
    if (!memory) return nullptr;
    try {
        return VornPtr<T>(new (memory) T(std::forward<Args>(args)...));
    } catch (...) {
        vorn_free(memory);
        return nullptr;
    }
}

}  // namespace vorn
