/*
 * Replaces the program's global operator new and delete, serving requests from the fixed region
 * while it is in use and from the system's allocator otherwise. A block handed out from the region
 * has a 16-byte header before it that tells release how to free it. Freed blocks go onto lists,
 * which later requests of a fitting size try before the top of the region moves up. A spin lock
 * guards the lists and the top, and a delete goes by the block's address, not by whether the
 * region is in use.
 */
#include "fixed_heap.h"

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Far from where Linux puts programs (0x55..., 0x56...), their heaps and libraries (0x7f...).
constexpr std::uintptr_t base_address = 0x3e0000000000;
// Address space only: pages are taken as they are touched, and large blocks give theirs back.
constexpr std::size_t reserve_bytes = std::size_t(256) << 30;
// Block sizes are multiples of 16 and the region starts on a page, so the memory behind a header
// of 16 bytes is 16-byte aligned too.
constexpr std::size_t header_bytes = 16;
constexpr std::size_t page = 4096;
constexpr std::size_t small_limit = 1024;
constexpr std::size_t large_limit = 256 * 1024;
constexpr int small_classes = 64;             // 16, 32, ... 1024 bytes
constexpr int medium_classes = 8 * 4;         // four steps per power of two up to 256 KiB
constexpr std::uint64_t large_kind = 1000;    // a block of its own, in whole pages
constexpr std::uint64_t aligned_kind = 2000;  // an over-aligned block; size holds the start

struct Header {
    std::uint64_t size;  // usable bytes of the block, or the block's start for aligned_kind
    std::uint64_t kind;  // size class, large_kind or aligned_kind
};
static_assert(sizeof(Header) == header_bytes);

// Overlays the header of a freed block, so even the smallest class of 16 bytes has room for the
// link.
struct FreeBlock {
    FreeBlock* next;
};

struct LargeFree {
    LargeFree* next;
    std::size_t bytes;  // the whole block, header included
};

class FixedHeap {
public:
    bool active() const { return active_; }
    bool contains(const void* p) const {
        const auto a = reinterpret_cast<std::uintptr_t>(p);
        return base_ && a >= reinterpret_cast<std::uintptr_t>(base_) &&
               a < reinterpret_cast<std::uintptr_t>(base_) + reserve_bytes;
    }

    // Switching off keeps the mapping, so blocks already handed out stay valid and contains still
    // knows them; switching on again carries on in the same region.
    void use(bool on) {
        lock();
        if (on && !base_ && !failed_) {
            void* p = ::mmap(reinterpret_cast<void*>(base_address), reserve_bytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
            if (p == reinterpret_cast<void*>(base_address)) {
                base_ = static_cast<char*>(p);
            } else {
                // Kernels that do not know MAP_FIXED_NOREPLACE take the address as a mere hint and
                // may map elsewhere; that mapping is given back.
                if (p != MAP_FAILED) ::munmap(p, reserve_bytes);
                // One refusal is final: later calls do not try again.
                failed_ = true;
            }
        }
        active_ = on && base_;
        unlock();
    }

    void* allocate(std::size_t n) {
        lock();
        void* p = allocate_locked(n);
        unlock();
        return p;
    }

    void* allocate_aligned(std::size_t n, std::size_t alignment) {
        if (alignment <= header_bytes) return allocate(n);
        lock();
        // The extra bytes leave room to round up and to put a second header before the aligned
        // address. With alignment 64 and a start ending in hex 10, adding the header gives 20,
        // which rounds up to 40, and the second header lies at 30.
        char* start = static_cast<char*>(allocate_locked(n + alignment + header_bytes));
        void* result = nullptr;
        if (start) {
            auto a = reinterpret_cast<std::uintptr_t>(start) + header_bytes;
            a = (a + alignment - 1) / alignment * alignment;
            Header* h = reinterpret_cast<Header*>(a) - 1;
            // release follows this to the real block, whose own header, just before start, holds
            // the size class.
            h->size = reinterpret_cast<std::uintptr_t>(start);
            h->kind = aligned_kind;
            result = reinterpret_cast<void*>(a);
        }
        unlock();
        return result;
    }

    void release(void* p) {
        lock();
        Header* h = static_cast<Header*>(p) - 1;
        if (h->kind == aligned_kind) {
            p = reinterpret_cast<void*>(h->size);
            h = static_cast<Header*>(p) - 1;
        }
        if (h->kind == large_kind) {
            // Read before the list links are written, because they overlay the header.
            const std::size_t bytes = h->size + header_bytes;
            char* block = reinterpret_cast<char*>(h);
            // The pages go back to the system; the address range waits for the next large block.
            if (bytes > page) ::madvise(block + page, bytes - page, MADV_DONTNEED);
            auto* f = reinterpret_cast<LargeFree*>(block);
            f->bytes = bytes;
            f->next = large_free_;
            large_free_ = f;
        } else if (h->kind < static_cast<std::uint64_t>(small_classes + medium_classes)) {
            auto* f = reinterpret_cast<FreeBlock*>(h);
            // The link overwrites size but leaves kind intact, which the next line still reads.
            f->next = free_[h->kind];
            free_[h->kind] = f;
        }
        unlock();
    }

private:
    // Not reentrant: code that holds the lock must not call operator new or delete for region
    // memory, or the thread waits for itself forever. Acquire here and release in unlock make one
    // thread's list changes visible to the next.
    void lock() {
        while (busy_.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { busy_.clear(std::memory_order_release); }

    // Here n includes the header. Small sizes round up to a multiple of 16: a request of 100 bytes
    // arrives as 116 and gets kind 7, a block of 128.
    static void size_class(std::size_t n, int& kind, std::size_t& block) {
        if (n <= small_limit) {
            kind = static_cast<int>((n + 15) / 16) - 1;
            if (kind < 0) kind = 0;
            block = static_cast<std::size_t>(kind + 1) * 16;
            return;
        }
        int k = 10;
        while ((std::size_t(1) << (k + 1)) < n) ++k;
        // For n = 3000, k is 11, low 2048, step 512 and j 2, so the block is 3072 bytes and the
        // kind 69. An exact power such as 2048 ends the range below it, with j = 4.
        const std::size_t low = std::size_t(1) << k, step = low / 4;
        const std::size_t j = (n - low + step - 1) / step;  // 1..4
        kind = small_classes + (k - 10) * 4 + static_cast<int>(j) - 1;
        block = low + j * step;
    }

    char* bump(std::size_t bytes) {
        // Compared this way round because top_ + bytes could overflow, while top_ never exceeds
        // reserve_bytes.
        if (bytes > reserve_bytes - top_) return nullptr;
        char* p = base_ + top_;
        top_ += bytes;
        return p;
    }

    // The caller must hold the lock, and the region must be mapped.
    void* allocate_locked(std::size_t n) {
        const std::size_t need = n + header_bytes;
        if (need < n) return nullptr;
        if (need > large_limit) {
            const std::size_t bytes = (need + page - 1) / page * page;
            // The first free range that fits without wasting more than it holds.
            for (LargeFree** link = &large_free_; *link; link = &(*link)->next) {
                LargeFree* f = *link;
                // A range is handed out whole, not split: a need of 303104 bytes accepts a free
                // range of up to 606208.
                if (f->bytes >= bytes && f->bytes <= 2 * bytes) {
                    *link = f->next;
                    Header* h = reinterpret_cast<Header*>(f);
                    // The size has to be set first, since bytes and kind share the same place and
                    // writing kind destroys bytes.
                    h->size = f->bytes - header_bytes;
                    h->kind = large_kind;
                    return h + 1;
                }
            }
            char* block = bump(bytes);
            if (!block) return nullptr;
            Header* h = reinterpret_cast<Header*>(block);
            h->size = bytes - header_bytes;
            h->kind = large_kind;
            return h + 1;
        }
        int kind = 0;
        std::size_t block = 0;
        size_class(need, kind, block);
        Header* h = nullptr;
        if (free_[kind]) {
            h = reinterpret_cast<Header*>(free_[kind]);
            // The block freed last is reused first, a choice that depends only on the order of
            // requests and frees.
            free_[kind] = free_[kind]->next;
        } else {
            h = reinterpret_cast<Header*>(bump(block));
            if (!h) return nullptr;
        }
        h->size = block - header_bytes;
        h->kind = static_cast<std::uint64_t>(kind);
        return h + 1;
    }

    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    char* base_ = nullptr;
    std::size_t top_ = 0;
    bool active_ = false;
    bool failed_ = false;
    FreeBlock* free_[small_classes + medium_classes] = {};
    LargeFree* large_free_ = nullptr;
};

// Constant-initialised: operator new may run before any constructor of the program.
constinit FixedHeap heap;

void* allocate(std::size_t n) {
    if (heap.active()) return heap.allocate(n);
    // malloc(0) may return null, which allocate_or_throw would take for a failure.
    return std::malloc(n ? n : 1);
}

void* allocate_aligned(std::size_t n, std::size_t alignment) {
    if (heap.active()) return heap.allocate_aligned(n, alignment);
    void* p = nullptr;
    // posix_memalign refuses alignments smaller than a pointer.
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    return ::posix_memalign(&p, alignment, n ? n : 1) == 0 ? p : nullptr;
}

void release(void* p) noexcept {
    if (!p) return;
    if (heap.contains(p))
        heap.release(p);
    else
        std::free(p);
}

void* allocate_or_throw(std::size_t n) {
    void* p = allocate(n);
    if (!p) throw std::bad_alloc();
    return p;
}

void* allocate_aligned_or_throw(std::size_t n, std::size_t alignment) {
    void* p = allocate_aligned(n, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace ifc_convert {

void use_fixed_heap(bool on) {
    heap.use(on);
}

}  // namespace ifc_convert

void* operator new(std::size_t n) {
    return allocate_or_throw(n);
}
void* operator new[](std::size_t n) {
    return allocate_or_throw(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return allocate_aligned_or_throw(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return allocate_aligned_or_throw(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_aligned(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_aligned(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
// The size and alignment passed to the delete forms can be ignored, as the region's headers or the
// system's allocator know the block.
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
