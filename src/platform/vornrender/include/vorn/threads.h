#pragma once
// Threads, thread-data slots, per-thread storage, locks, barriers, tasks and time.

#include <cstddef>
#include <cstdint>

#include "vorn/types.h"

// Plain threads. vorn_thread_start returns 0 on success (non-zero = failure) and fills handle.
using vornThread_entry = void (*)(void* arg);
VORN_API int vorn_thread_start(vornThread_entry entry, void* arg, uint64_t* handle, int flags);
VORN_API void vorn_thread_join(uint64_t handle);

// Thread-data slots. vorn_thread_id_get hands out a fresh slot id of the scene on every call (it
// is not the OS thread's id), so a caller may record it on one thread and use it on another. It
// never hands out an id whose slot is in use, including slots that vorn_get_primary_ray set up for
// a thread number its caller chose. vorn_scene_thread_init sets the slot's data up (zeroed; a slot
// already set up keeps its block and is zeroed in place), vorn_scene_thread_exit frees the data
// and the slot's primary ray. Slot ids are >= 1; -1 means failure.
VORN_API int vorn_thread_id_get(vornScene* scene);
VORN_API bool vorn_scene_thread_init(vornScene* scene, int id);
VORN_API void vorn_scene_thread_exit(vornScene* scene, int id);

// Per-thread storage: reserves bytes in every slot's data block and returns their offset. The
// bytes are zero in every slot at allocation. A successful offset is always >= 16, so callers
// that treat -1 as "not allocated" and callers that treat 0 as failure are both right; failure
// returns -1.
VORN_API int32_t vorn_tls_alloc(vornScene* scene, size_t bytes);
// Data block of a slot (null for an unknown slot). Add the offset from vorn_tls_alloc.
VORN_API char* vorn_thread_data(vornScene* scene, int id);
// The form shaders call from their init: the reservation in the ray's scene, 0 on failure (a
// successful offset is never 0).
VORN_API int32_t vorn_tls_alloc(vornRay& ray, size_t bytes);
// The ray's thread's record at an offset from vorn_tls_alloc; null for a ray without thread
// storage or an offset that is no allocation's.
VORN_API char* vorn_tls_get(const vornRay& ray, int32_t offset);
// The scene's thread-data slots set up so far, and the data block of the i-th of them (0 ..
// count - 1, in the order of their ids; null out of range). Slots set up later start zeroed.
VORN_API int vorn_tls_get_count(vornScene* scene);
VORN_API char* vorn_tls_get_by_index(vornScene* scene, int index);

// Locks (not recursive).
VORN_API vornLock* vorn_lock_alloc();
VORN_API void vorn_lock_free(vornLock* lock);
VORN_API void vorn_lock(vornLock* lock);
VORN_API void vorn_unlock(vornLock* lock);
VORN_API bool vorn_try_lock(vornLock* lock);

// Reusable barrier: each of `threads` callers waits until all of them have arrived.
VORN_API vornBarrier* vorn_barrier_alloc();
VORN_API void vorn_barrier_wait(vornBarrier* barrier, int threads);
VORN_API void vorn_barrier_free(vornBarrier* barrier);

// Work queued on the scene's worker threads.
class VORN_API vornTask {
public:
    virtual ~vornTask();
    // Runs on one of the scene's workers; worker_id is that worker's thread-data slot.
    virtual void run(int worker_id) = 0;
};
// Queues the task; with delete_when_done the core deletes it after it ran. Returns false when
// the scene has no workers and the task could not be queued (it then ran on the calling thread).
VORN_API bool vorn_add_thread_task(vornScene* scene, vornTask* task, bool delete_when_done);
// Waits until every task queued so far has run.
VORN_API void vorn_thread_barrier(vornScene* scene);
// Number of worker threads the scene renders with (options.threads, or the machine's cores).
VORN_API int vorn_thread_count(vornScene* scene);

VORN_API void vorn_sleep(int milliseconds);
VORN_API double vorn_get_time();  // seconds, monotonic
// For tests: the clock behind vorn_get_time and vorn_sleep (null, null restores the real one).
VORN_API void vorn_set_time_source(double (*now)(), void (*sleep)(int milliseconds));
VORN_API void vorn_begin_timing();
VORN_API double vorn_end_timing(bool print);
VORN_API void vorn_print_timing(const char* label);
VORN_API bool vorn_cpu_has_sse2();
