#pragma once
// Bump allocator over 1 MiB blocks of core memory, freed as a whole.

#include <cstddef>

namespace vorn::appm {

class Arena {
public:
    static constexpr size_t kBlockBytes = size_t(1) << 20;
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() { free_all(); }

    // 16-byte aligned memory for `bytes` (at most a block); null when out of memory.
    void* allocate(size_t bytes);
    void free_all();

private:
    struct Block {
        Block* next;
    };
    Block* blocks_ = nullptr;
    size_t used_ = kBlockBytes;  // bytes used in the newest block
};

}  // namespace vorn::appm
