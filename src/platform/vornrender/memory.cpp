#include "vorn/memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "scene_impl.h"
#include "vorn/messages.h"

namespace {
std::atomic<bool> g_debug{false};
std::atomic<long> g_live{0};

void count(void* p, long delta) {
    if (p && g_debug.load(std::memory_order_relaxed)) g_live.fetch_add(delta, std::memory_order_relaxed);
}

size_t round_up(size_t bytes, size_t alignment) {
    if (bytes == 0) bytes = 1;
    return (bytes + alignment - 1) / alignment * alignment;
}
}  // namespace

void* vorn_malloc(size_t bytes) {
    void* p = std::malloc(bytes ? bytes : 1);
    count(p, 1);
    return p;
}

void* vorn_calloc(size_t n, size_t bytes) {
    void* p = std::calloc(n ? n : 1, bytes ? bytes : 1);
    // A large zeroed block (a frame's sums, the photon module's buffers) is first touched by
    // every render thread at once, a 4 KB page at a time: on a virtual machine those page faults
    // had taken over a quarter of a plan picture's CPU. Its whole 2 MB pages may come as huge
    // pages where the system allows it for the asking (a stretch never touched still takes none).
    const size_t total = (n ? n : 1) * (bytes ? bytes : 1);  // calloc has refused an overflow
    constexpr size_t huge = size_t{2} << 20;
    if (p && total >= 4 * huge) {
        const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + huge - 1) & ~(huge - 1);
        const uintptr_t e = (reinterpret_cast<uintptr_t>(p) + total) & ~(huge - 1);
        if (e > a) madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
    }
    count(p, 1);
    return p;
}

void* vorn_realloc(void* p, size_t bytes) {
    if (!p) return vorn_malloc(bytes);
    return std::realloc(p, bytes ? bytes : 1);
}

void vorn_free(void* p) {
    count(p, -1);
    std::free(p);
}

char* vorn_string_dup(const char* s) {
    if (!s) return nullptr;
    const size_t n = std::strlen(s) + 1;
    char* d = static_cast<char*>(vorn_malloc(n));
    if (d) std::memcpy(d, s, n);
    return d;
}

void* vorn_malloc_aligned(size_t bytes, size_t alignment) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return nullptr;
    void* p = std::aligned_alloc(alignment, round_up(bytes, alignment));
    count(p, 1);
    return p;
}

void vorn_free_aligned(void* p) {
    vorn_free(p);
}

void* vorn_malloc2(size_t bytes, int) {
    return vorn_malloc(bytes);
}
void* vorn_malloc2_aligned(size_t bytes, int, size_t alignment) {
    return vorn_malloc_aligned(bytes, alignment);
}
void vorn_free2(void* p) {
    vorn_free(p);
}
void vorn_free2_aligned(void* p) {
    vorn_free(p);
}

void vorn_memory_auto_free(vornScene* scene, void* p) {
    if (!p) return;
    if (!scene || !scene->impl) {
        vorn_error("vorn_memory_auto_free without a scene\n");
        return;
    }
    std::lock_guard<std::mutex> lock(scene->impl->slot_mutex);
    scene->impl->auto_free.push_back(p);
}

void vorn_memory_debug(bool on) {
    g_debug.store(on);
}
long vorn_memory_live_blocks() {
    return g_live.load();
}
