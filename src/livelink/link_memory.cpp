// Start and stop of the live link's runtime, its lock pool and its tracked allocator.
//
// Every block from vorn_malloc carries a header of four 64-bit words (previous, next, size,
// kind) in front of the caller's address and sits in one doubly linked list. A release is
// recognised by the set of live headers, never by reading a header after it went back to the
// system: a second release finds the address among the released ones, an address never handed
// out is in neither. With guard tags on, released allocations are kept back (a bounded
// quarantine), so their tags can still be read and a second release sees the released tag.

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "link_runtime.h"

struct vornLock {
    pthread_mutex_t mutex;
};
static_assert(sizeof(vornLock) <= 64, "a lock fits a pool slot");

namespace {

constexpr size_t kSlotSize = 64;
constexpr int kSlotCount = 128;
constexpr size_t kPoolBytes = kSlotSize * kSlotCount + kSlotSize;  // 8,256: room to align
constexpr uint64_t kHeader = 32;
constexpr uint64_t kTag = 4;
// A guarded block's tag sits right before its header (or its data), at the end of this much room
// in front: what follows keeps malloc's alignment.
constexpr uint64_t kTagRoom = 16;
constexpr uint64_t kFlags = VORN_MEM_DETACHED | VORN_MEM_AUTO;
constexpr size_t kQuarantineBlocks = 4096;

struct Header {
    Header* previous;
    Header* next;
    uint64_t size;
    uint64_t kind;
};
static_assert(sizeof(Header) == kHeader, "four 64-bit words");

int g_start_count = 0;

struct LockPool {
    char* allocation = nullptr;
    char* end = nullptr;
    char* next = nullptr;
    size_t slot_size = kSlotSize;
    int left = 0;
} g_pool;

// The memory layer counts as uninitialised while it has no lock.
vornLock* g_memory_lock = nullptr;
Header* g_head = nullptr;
uint64_t g_in_use = 0;
uint64_t g_peak = 0;
uint64_t g_total = 0;
bool g_guard_tags = false;
vornOutOfMemoryHandler g_out_of_memory = nullptr;
// Headers handed out and not yet released; the sizes of released ones (for the report).
std::unordered_set<const void*>* g_live = nullptr;
std::unordered_map<const void*, uint64_t>* g_released = nullptr;
// Guard-tagged allocations of vorn_guard_alloc, live and released.
std::unordered_set<const void*>* g_guard_live = nullptr;
std::unordered_set<const void*>* g_guard_released = nullptr;
// Released guard-tagged allocations not yet given back to the system (their tag start).
std::deque<void*>* g_quarantine = nullptr;

void init_mutex(vornLock* lock) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&lock->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

vornLock* pool_lock() {
    if (g_pool.left <= 0) return nullptr;
    auto* lock = reinterpret_cast<vornLock*>(g_pool.next);
    g_pool.next += g_pool.slot_size;
    --g_pool.left;
    init_mutex(lock);
    return lock;
}

struct MemoryGuard {
    MemoryGuard() { vorn_lock_enter(g_memory_lock); }
    ~MemoryGuard() { vorn_lock_leave(g_memory_lock); }
    MemoryGuard(const MemoryGuard&) = delete;
    MemoryGuard& operator=(const MemoryGuard&) = delete;
};

char* data_of(Header* header) {
    return reinterpret_cast<char*>(header) + kHeader;
}
Header* header_of(void* p) {
    return reinterpret_cast<Header*>(static_cast<char*>(p) - kHeader);
}

void note_peak() {
    if (g_in_use > g_peak) g_peak = g_in_use;
}

void link_at_head(Header* header) {
    header->previous = nullptr;
    header->next = g_head;
    if (g_head) g_head->previous = header;
    g_head = header;
}

void unlink(Header* header) {
    if (header->previous)
        header->previous->next = header->next;
    else if (!(header->kind & VORN_MEM_DETACHED))
        g_head = header->next;
    if (header->next) header->next->previous = header->previous;
}

// A fresh guarded allocation: 0xFF throughout, "okok" in front. Answers the tag's address; the
// block starts kTag bytes on.
char* guarded_allocation(uint64_t bytes) {
    auto* block = static_cast<char*>(std::malloc(bytes + kTagRoom));
    if (!block) return nullptr;
    std::memset(block, 0xFF, bytes + kTagRoom);
    char* tag = block + (kTagRoom - kTag);
    std::memcpy(tag, "okok", kTag);
    return tag;
}

void free_guarded(void* tag) {
    std::free(static_cast<char*>(tag) - (kTagRoom - kTag));
}

void give_back_guarded(char* tag) {
    tag[0] = '*';
    g_quarantine->push_back(tag);
    while (g_quarantine->size() > kQuarantineBlocks) {
        free_guarded(g_quarantine->front());
        g_quarantine->pop_front();
    }
}

void empty_quarantine() {
    if (!g_quarantine) return;
    for (void* p : *g_quarantine) free_guarded(p);
    g_quarantine->clear();
}

// The guard release of a header address (tracked blocks) under the memory lock.
void guard_release_header(Header* header) {
    char* tag = reinterpret_cast<char*>(header) - kTag;
    give_back_guarded(tag);
}

Header* allocate_block(uint64_t size) {
    char* allocation =
        g_guard_tags ? guarded_allocation(size + kHeader) : static_cast<char*>(std::malloc(size + kHeader));
    if (!allocation) return nullptr;
    return reinterpret_cast<Header*>(g_guard_tags ? allocation + kTag : allocation);
}

void note_live(Header* header) {
    g_live->insert(header);
    g_released->erase(header);
}

// Releases a listed block, under the memory lock: the outcomes of vorn_free by its state.
void release_locked(void* p) {
    Header* header = header_of(p);
    if (g_live->count(header)) {
        const uint64_t kind = header->kind & ~kFlags;
        if (kind == 1 || kind == 2 || kind == 4 || kind == 8 || kind == 16 || kind == 32) {
            unlink(header);
            g_in_use -= header->size;
            header->kind = VORN_MEM_RELEASED;
            g_live->erase(header);
            (*g_released)[header] = header->size;
            if (g_guard_tags)
                guard_release_header(header);
            else
                std::free(header);
            return;
        }
    } else if (auto released = g_released->find(header); released != g_released->end()) {
        if (g_guard_tags)
            vorn_report_fatal("Trying to free memory twice?? at %p not allocated by vorn_malloc??\n",
                              static_cast<void*>(header));
        else
            vorn_report_critical("The memory at %p has already been released? Possible size is %u bytes\n", p,
                                 static_cast<unsigned>(released->second));
        return;
    }
    vorn_report_fatal("vorn_free of memory at %p not allocated by vorn_malloc??", p);
    std::abort();
}

void* allocate_tracked(uint64_t size, uint64_t kind) {
    {
        MemoryGuard guard;
        g_in_use += size;
        g_total += size;
        note_peak();
        if (Header* header = allocate_block(size)) {
            link_at_head(header);
            header->kind = kind;
            header->size = size;
            note_live(header);
            return data_of(header);
        }
        // The request stays in the statistics only as a request: nothing is in use.
        g_in_use -= size;
    }
    vorn_report_out_of_memory(size);
    return nullptr;
}

}  // namespace

// ---- start and stop ----

void vorn_runtime_init() {
    if (g_start_count > 0) {
        ++g_start_count;
        return;
    }
    vorn_thread_start();
    vorn_report_start();
    vorn_link_detail::memory_start();
    vorn_path_start();
    ++g_start_count;
}

void vorn_runtime_exit() {
    if (g_start_count <= 0) return;
    if (--g_start_count > 0) return;
    vorn_path_stop();
    vorn_link_detail::memory_stop();
    vorn_report_stop();
    vorn_thread_stop();
}

int vorn_runtime_count() {
    return g_start_count;
}

void vorn_link_detail::lock_pool_start() {
    g_pool.allocation = static_cast<char*>(std::malloc(kPoolBytes));
    if (!g_pool.allocation) {
        g_pool = LockPool{};
        return;
    }
    g_pool.end = g_pool.allocation + kPoolBytes;
    const auto address = reinterpret_cast<uintptr_t>(g_pool.allocation);
    g_pool.next = g_pool.allocation + ((kSlotSize - address % kSlotSize) % kSlotSize);
    g_pool.slot_size = kSlotSize;
    g_pool.left = kSlotCount;
}

void vorn_link_detail::lock_pool_stop() {
    std::free(g_pool.allocation);
    g_pool = LockPool{};
}

vornLock* vorn_link_detail::system_lock_new() {
    if (vornLock* lock = pool_lock()) return lock;
    auto* lock = static_cast<vornLock*>(std::malloc(sizeof(vornLock)));
    if (lock) init_mutex(lock);
    return lock;
}

void vorn_link_detail::system_lock_delete(vornLock* lock) {
    if (!lock || vorn_lock_in_pool(lock)) return;
    pthread_mutex_destroy(&lock->mutex);
    std::free(lock);
}

void vorn_link_detail::memory_start() {
    g_memory_lock = system_lock_new();
    g_out_of_memory = nullptr;
    g_in_use = g_peak = g_total = 0;
    g_head = nullptr;
    g_guard_tags = false;
    g_live = new std::unordered_set<const void*>;
    g_released = new std::unordered_map<const void*, uint64_t>;
    g_guard_live = new std::unordered_set<const void*>;
    g_guard_released = new std::unordered_set<const void*>;
    g_quarantine = new std::deque<void*>;
}

void vorn_link_detail::memory_stop() {
    g_guard_tags = false;
    empty_quarantine();
    delete g_quarantine;
    delete g_guard_released;
    delete g_guard_live;
    delete g_released;
    delete g_live;
    g_quarantine = nullptr;
    g_guard_released = nullptr;
    g_guard_live = nullptr;
    g_released = nullptr;
    g_live = nullptr;
    system_lock_delete(g_memory_lock);
    g_memory_lock = nullptr;
}

void vorn_runtime_reset_locks() {
    if (g_memory_lock) vorn_lock_reset(g_memory_lock);
    vorn_link_detail::report_lock_reset();
}

// ---- locks ----

vornLock* vorn_lock_new() {
    if (vornLock* lock = pool_lock()) return lock;
    auto* lock = static_cast<vornLock*>(vorn_malloc(sizeof(vornLock)));
    if (lock) init_mutex(lock);
    return lock;
}

bool vorn_lock_in_pool(const vornLock* lock) {
    const auto* p = reinterpret_cast<const char*>(lock);
    return g_pool.allocation && p >= g_pool.allocation && p < g_pool.end;
}

void vorn_lock_delete(vornLock* lock) {
    if (!lock || vorn_lock_in_pool(lock)) return;
    pthread_mutex_destroy(&lock->mutex);
    vorn_free(lock);
}

void vorn_lock_reset(vornLock* lock) {
    if (!lock) return;
    pthread_mutex_destroy(&lock->mutex);
    init_mutex(lock);
}

void vorn_lock_enter(vornLock* lock) {
    if (lock) pthread_mutex_lock(&lock->mutex);
}

void vorn_lock_leave(vornLock* lock) {
    if (lock) pthread_mutex_unlock(&lock->mutex);
}

// ---- memory ----

void* vorn_malloc(uint64_t size) {
    if (!g_memory_lock) return std::malloc(size);
    return allocate_tracked(size, VORN_MEM_PLAIN);
}

void* vorn_malloc_kind(uint64_t size, int kind) {
    if (!g_memory_lock) return std::malloc(size);
    return allocate_tracked(size, static_cast<uint64_t>(kind));
}

namespace {
void* align_within(void* block, uint64_t alignment) {
    if (!block) return nullptr;
    const uint64_t pad = alignment > 8 ? alignment : 8;
    const uint64_t mask = alignment < 8 ? 7 : alignment - 1;
    char* p = static_cast<char*>(block) + 8;
    const uint64_t r = reinterpret_cast<uintptr_t>(p) & mask;
    if (r != 0) p += pad - r;
    const uint64_t distance = r == 0 ? 8 : pad - r + 8;
    std::memcpy(p - 8, &distance, sizeof distance);
    return p;
}

bool power_of_two(uint64_t alignment) {
    return (alignment & (alignment - 1)) == 0;
}
}  // namespace

void* vorn_align_alloc(uint64_t size, uint64_t alignment) {
    if (!power_of_two(alignment)) {
        vorn_report_fatal("Alignment must be a power of 2\n");
        return nullptr;
    }
    const uint64_t pad = alignment > 8 ? alignment : 8;
    return align_within(vorn_malloc(size + pad + 8), alignment);
}

void* vorn_align_alloc_kind(uint64_t size, int kind, uint64_t alignment) {
    if (!power_of_two(alignment)) {
        vorn_report_fatal("Alignment must be a power of 2\n");
        return nullptr;
    }
    const uint64_t pad = alignment > 8 ? alignment : 8;
    return align_within(vorn_malloc_kind(size + pad + 8, kind), alignment);
}

void vorn_align_free(void* p) {
    if (!p) {
        vorn_free(nullptr);
        return;
    }
    uint64_t distance = 0;
    std::memcpy(&distance, static_cast<char*>(p) - 8, sizeof distance);
    vorn_free(static_cast<char*>(p) - distance);
}

void* vorn_realloc(void* p, uint64_t size) {
    if (!p) return vorn_malloc(size);
    if (!g_memory_lock) return std::realloc(p, size);
    {
        MemoryGuard guard;
        Header* old_header = header_of(p);
        if (!g_live->count(old_header)) {
            // Not a live block: the release rules name what it is (and end the process for an
            // address that was never handed out).
            release_locked(p);
            return nullptr;
        }
        g_total += size;
        const uint64_t old_size = old_header->size;
        Header* header = nullptr;
        if (g_guard_tags) {
            if (char* allocation = guarded_allocation(size + kHeader)) {
                header = reinterpret_cast<Header*>(allocation + kTag);
                std::memset(header, 0xAA, size + kHeader);
                std::memcpy(header, old_header, kHeader + (old_size < size ? old_size : size));
                std::memset(old_header, 0xAA, kHeader + old_size);
                guard_release_header(old_header);
            }
        } else {
            header = static_cast<Header*>(std::realloc(old_header, size + kHeader));
        }
        if (header) {
            g_live->erase(old_header);
            note_live(header);
            g_in_use += size - old_size;
            note_peak();
            header->size = size;
            if (header->previous)
                header->previous->next = header;
            else if (!(header->kind & VORN_MEM_DETACHED))
                g_head = header;
            if (header->next) header->next->previous = header;
            return data_of(header);
        }
    }
    vorn_report_out_of_memory(size);
    return nullptr;
}

void* vorn_realloc_kind(void* p, uint64_t size, int kind) {
    void* q = vorn_realloc(p, size);
    if (q && g_memory_lock) {
        MemoryGuard guard;
        Header* header = header_of(q);
        header->kind = (header->kind & kFlags) | static_cast<uint64_t>(kind);
    }
    return q;
}

void vorn_free(void* p) {
    if (!p) {
        vorn_report_warning("Trying to free NULL memory?\n");
        return;
    }
    if (!g_memory_lock) {
        std::free(p);
        return;
    }
    MemoryGuard guard;
    release_locked(p);
}

void vorn_free_traced(void* p, const char* file, const char* function, int line) {
    vorn_report_message("vorn_free line %p, %s,%s,%d\n", p, file ? file : "", function ? function : "", line);
    vorn_free(p);
}

char* vorn_strdup(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(vorn_malloc(length));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

void* vorn_read_block(int fd, uint64_t size) {
    auto* block = static_cast<char*>(vorn_malloc(size));
    if (!block) return nullptr;
    uint64_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, block + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // A short read leaves no half-filled block behind.
            vorn_free(block);
            return nullptr;
        }
        done += static_cast<uint64_t>(got);
    }
    return block;
}

void vorn_mark_auto(void* p) {
    if (!p || !g_memory_lock) return;
    MemoryGuard guard;
    if (g_live->count(header_of(p))) header_of(p)->kind |= VORN_MEM_AUTO;
}

void vorn_free_auto() {
    vorn_report_note("Memory free auto\n");
    if (!g_memory_lock) return;
    MemoryGuard guard;
    for (Header* header = g_head; header;) {
        Header* next = header->next;
        if (header->kind & VORN_MEM_AUTO) release_locked(data_of(header));
        header = next;
    }
}

void vorn_free_all() {
    vorn_report_note("Memory free all\n");
    if (!g_memory_lock) return;
    MemoryGuard guard;
    for (Header* header = g_head; header;) {
        Header* next = header->next;
        release_locked(data_of(header));
        header = next;
    }
    g_head = nullptr;
}

void vorn_forget_all() {
    if (!g_memory_lock) return;
    MemoryGuard guard;
    for (Header* header = g_head; header;) {
        Header* next = header->next;
        header->kind |= VORN_MEM_DETACHED;
        header->previous = header->next = nullptr;
        header = next;
    }
    g_head = nullptr;
}

void vorn_memory_usage(uint64_t* in_use, uint64_t* peak, uint64_t* total) {
    if (in_use) *in_use = g_in_use;
    if (peak) *peak = g_peak;
    if (total) *total = g_total;
}

void vorn_memory_stats(vornMemoryStats* stats) {
    if (!stats) return;
    *stats = vornMemoryStats{};
    stats->in_use = g_in_use;
    stats->peak = g_peak;
    stats->total = g_total;
    if (!g_memory_lock) return;
    MemoryGuard guard;
    for (const Header* header = g_head; header; header = header->next) {
        switch (header->kind) {
            case 2:
                stats->kind2 += header->size;
                break;
            case 8:
                stats->kind8 += header->size;
                break;
            case 16:
                stats->kind16 += header->size;
                break;
            case 32:
                stats->kind32 += header->size;
                break;
            case 4:
                stats->kind4 += header->size;
                break;
            default:
                stats->other += header->size;
                break;
        }
    }
}

void vorn_set_guard_tags(int on) {
    const bool value = (on & 0xFF) != 0;
    if (!g_memory_lock) {
        g_guard_tags = value;
        return;
    }
    MemoryGuard guard;
    if (!value) empty_quarantine();
    g_guard_tags = value;
}

void vorn_set_out_of_memory_handler(vornOutOfMemoryHandler handler) {
    g_out_of_memory = handler;
}

void* vorn_guard_alloc(uint64_t size) {
    char* allocation = guarded_allocation(size);
    if (!allocation) return nullptr;
    if (g_memory_lock) {
        MemoryGuard guard;
        g_guard_live->insert(allocation + kTag);
        g_guard_released->erase(allocation + kTag);
    }
    return allocation + kTag;
}

void vorn_guard_free(void* p) {
    if (!p) {
        vorn_report_warning("Freeing NULL memory\n");
        return;
    }
    if (!g_memory_lock) {
        // Without the runtime nothing is known of the address but its tag.
        char* tag = static_cast<char*>(p) - kTag;
        if (std::memcmp(tag, "okok", kTag) == 0) {
            tag[0] = '*';
            free_guarded(tag);
        } else {
            vorn_report_fatal("Trying to free memory at %p not allocated by vorn_malloc??\n", p);
        }
        return;
    }
    MemoryGuard guard;
    if (g_guard_live->erase(p)) {
        g_guard_released->insert(p);
        give_back_guarded(static_cast<char*>(p) - kTag);
    } else if (g_guard_released->count(p)) {
        vorn_report_fatal("Trying to free memory twice?? at %p not allocated by vorn_malloc??\n", p);
    } else {
        vorn_report_fatal("Trying to free memory at %p not allocated by vorn_malloc??\n", p);
    }
}

void vorn_report_out_of_memory(uint64_t size) {
    vorn_report_critical("Out of memory (requesting %ul MB)!\n", static_cast<unsigned>(size >> 20));
    if (g_out_of_memory) g_out_of_memory(size);
}
