#pragma once
// The live link's own runtime: reference-counted start and stop, a pool of locks, a tracked
// allocator, reporting with a replaceable reporter and a log file, threads, semaphores, barriers
// and search paths. The library links no renderer core: these names are the library's own and
// are never exported (the library is built with hidden visibility), so a host that has the
// renderer core loaded never reaches them from outside, and the library never reaches the
// core's functions of the same names.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- start and stop ----
void vorn_runtime_init();
void vorn_runtime_exit();
int vorn_runtime_count();
void vorn_runtime_reset_locks();

// ---- locks ----
struct vornLock;
vornLock* vorn_lock_new();
void vorn_lock_delete(vornLock* lock);
void vorn_lock_reset(vornLock* lock);
void vorn_lock_enter(vornLock* lock);
void vorn_lock_leave(vornLock* lock);
// Whether a lock lies in the pool of the first 128 locks.
bool vorn_lock_in_pool(const vornLock* lock);

// ---- memory ----
// Kind words of tracked blocks; the two flags ride on the kind proper.
enum : uint64_t {
    VORN_MEM_PLAIN = 1,
    VORN_MEM_RELEASED = 64,
    VORN_MEM_DETACHED = 0x400000,
    VORN_MEM_AUTO = 0x800000,
};

struct vornMemoryStats {
    uint64_t in_use;
    uint64_t peak;
    uint64_t total;
    uint64_t kind2;
    uint64_t kind8;
    uint64_t kind16;
    uint64_t kind32;
    uint64_t kind4;
    uint64_t other;
};

using vornOutOfMemoryHandler = void (*)(uint64_t bytes);

void* vorn_malloc(uint64_t size);
void* vorn_malloc_kind(uint64_t size, int kind);
void* vorn_align_alloc(uint64_t size, uint64_t alignment);
void* vorn_align_alloc_kind(uint64_t size, int kind, uint64_t alignment);
void vorn_align_free(void* p);
void* vorn_realloc(void* p, uint64_t size);
void* vorn_realloc_kind(void* p, uint64_t size, int kind);
void vorn_free(void* p);
void vorn_free_traced(void* p, const char* file, const char* function, int line);
char* vorn_strdup(const char* text);
void* vorn_read_block(int fd, uint64_t size);
void vorn_mark_auto(void* p);
void vorn_free_auto();
void vorn_free_all();
void vorn_forget_all();
void vorn_memory_usage(uint64_t* in_use, uint64_t* peak, uint64_t* total);
void vorn_memory_stats(vornMemoryStats* stats);
void vorn_set_guard_tags(int on);
void vorn_set_out_of_memory_handler(vornOutOfMemoryHandler handler);
void* vorn_guard_alloc(uint64_t size);
void vorn_guard_free(void* p);
void vorn_report_out_of_memory(uint64_t size);

// ---- reporting ----
// A reporter receives finished texts (and a fraction for progress).
class vornReporter {
public:
    virtual void message(const char* text) = 0;
    virtual void warning(const char* text) = 0;
    virtual void error(const char* text) = 0;
    virtual void info(const char* text) = 0;
    virtual void note(const char* text) = 0;
    virtual void critical(const char* text) = 0;
    virtual void fatal(const char* text) = 0;
    virtual void plain(const char* text) = 0;
    virtual void status(const char* text) = 0;
    virtual void progress(float fraction) = 0;
    virtual ~vornReporter() = default;
};

// Writes to standard output, warnings, errors and notes in colour when it is a terminal.
class vornConsoleReporter : public vornReporter {
public:
    void message(const char* text) override;
    void warning(const char* text) override;
    void error(const char* text) override;
    void info(const char* text) override;
    void note(const char* text) override;
    void critical(const char* text) override;
    void fatal(const char* text) override;
    void plain(const char* text) override;
    void status(const char*) override {}
    void progress(float) override {}
};

class vornSilentReporter : public vornReporter {
public:
    void message(const char*) override {}
    void warning(const char*) override {}
    void error(const char*) override {}
    void info(const char*) override {}
    void note(const char*) override {}
    void critical(const char*) override {}
    void fatal(const char*) override {}
    void plain(const char*) override {}
    void status(const char*) override {}
    void progress(float) override {}
};

// Short machine-readable lines on standard output, flushed after each.
class vornMachineReporter : public vornReporter {
public:
    void message(const char*) override {}
    void warning(const char* text) override;
    void error(const char* text) override;
    void info(const char*) override {}
    void note(const char*) override {}
    void critical(const char* text) override;
    void fatal(const char* text) override;
    void plain(const char*) override {}
    void status(const char* text) override;
    void progress(float fraction) override;
};

using vornErrorHook = int (*)(const char* text);

void vorn_report_start();
void vorn_report_stop();
void vorn_report_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vorn_report_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
int vorn_report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vorn_report_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vorn_report_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vorn_report_note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vorn_report_critical(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vorn_report_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vorn_report_plain(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vorn_report_highlight(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vorn_report_status(const char* text);
void vorn_report_progress(float fraction);
void vorn_report_separator();

void vorn_report_set_verbosity(int value);
int vorn_report_get_verbosity();
vornReporter* vorn_report_set_reporter(vornReporter* reporter);
void vorn_report_set_silent();
void vorn_report_disable_warnings();
void vorn_report_set_error_hook(vornErrorHook hook);
void vorn_report_set_file(const char* name);
void vorn_report_set_line(int line);
int vorn_report_get_line();
const char* vorn_report_get_file();
void vorn_report_open_log(const char* name);
void vorn_report_close_log();
void vorn_report_flush_log();

// ---- threads ----
struct vornThreadHandle;
struct vornSemaphore;
struct vornBarrier;
using vornThreadFunction = void* (*)(void* argument);

// The thread plug-in's interface: the operations in this order.
class vornThreadInterface {
public:
    virtual int processor_count() = 0;
    virtual int create_thread(void* (*start)(void*), void* record, void** handle, int stack_size) = 0;
    virtual void thread_joined(void* handle) = 0;
    virtual bool usable() = 0;
    virtual void shut_down() = 0;

protected:
    ~vornThreadInterface() = default;
};

void vorn_thread_start();
void vorn_thread_stop();
int vorn_thread_create(vornThreadFunction function, void* argument, vornThreadHandle** handle,
                       int stack_size);
bool vorn_thread_join(vornThreadHandle* handle);
bool vorn_thread_join_timed(vornThreadHandle* handle, int milliseconds);
void vorn_thread_kill(vornThreadHandle* handle);
void vorn_thread_set_priority(vornThreadHandle* handle, int level);
void vorn_thread_set_stack_size(int bytes);
int vorn_thread_get_stack_size();
int vorn_processor_count();
void vorn_sleep(int milliseconds);
void vorn_handle_close(vornThreadHandle* handle);
// Whether a thread plug-in serves the layer.
bool vorn_thread_plugin_loaded();

vornSemaphore* vorn_semaphore_new(int initial_count);
void vorn_semaphore_post(vornSemaphore* semaphore);
void vorn_semaphore_wait(vornSemaphore* semaphore);
void vorn_semaphore_delete(vornSemaphore* semaphore);

vornBarrier* vorn_barrier_new();
void vorn_barrier_delete(vornBarrier* barrier);
void vorn_barrier_wait(vornBarrier* barrier, int thread_count);

int vorn_cycle_next(int n);

// ---- search paths ----
void vorn_path_start();
void vorn_path_stop();
void vorn_path_add(const char* path);
void vorn_path_add_raw(const char* path);
const char* vorn_path_get(int index);
int vorn_path_count();
void vorn_path_clear();
bool vorn_is_directory(const char* path);

// ---- inside the runtime ----
namespace vorn_link_detail {
// The lock pool, set up by the thread layer's start and freed by its stop.
void lock_pool_start();
void lock_pool_stop();
// A lock initialised with the system allocator when the pool is empty (the memory lock).
vornLock* system_lock_new();
void system_lock_delete(vornLock* lock);
void memory_start();
void memory_stop();
// Deletes and re-initialises the report lock.
void report_lock_reset();
}  // namespace vorn_link_detail
