// Threads, semaphores, barriers, the cycle counter and the search paths of the live link's
// runtime, on POSIX threads and semaphores. Thread creation and the processor count may be
// handed to the thread plug-in "vornwinpar.so", loaded only from the library's own folder.

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link_runtime.h"

struct vornThreadHandle {
    pthread_t thread;
    // Set when the plug-in made the thread: its own handle, which it is told about on join.
    void* plugin_handle = nullptr;
};

struct vornSemaphore {
    sem_t semaphore;
};

// A barrier counts the arrivals of a round under its lock; the last arrival opens the round
// for all (a new generation), so a thread that hurries on to the next round can never take a
// release meant for a thread still leaving the last one.
struct vornBarrier {
    pthread_mutex_t mutex;
    pthread_cond_t opened;
    int32_t arrivals;
    uint32_t generation;
};

namespace {

constexpr int kDefaultStack = 2097152;
constexpr int kMinimumStack = 100000;
constexpr unsigned kSemaphoreMaximum = 268435455;
constexpr const char* kThreadPlugin = "vornwinpar.so";

int g_stack_size = kDefaultStack;
void* g_plugin = nullptr;
vornThreadInterface* g_interface = nullptr;
int32_t g_cycle = 0;

struct StartRecord {
    vornThreadFunction function;
    void* argument;
};

void* start_routine(void* record) {
    auto* start = static_cast<StartRecord*>(record);
    const vornThreadFunction function = start->function;
    void* argument = start->argument;
    vorn_free(start);
    return function(argument);
}

// The folder of the library that holds this code, with its final '/'.
std::string own_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&own_folder), &info) == 0 || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

int handle_number(const vornThreadHandle* handle) {
    return static_cast<int>(reinterpret_cast<uintptr_t>(handle));
}

timespec deadline_after(int milliseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

struct vornPathList {
    char** entries = nullptr;
    int count = 0;
    int capacity = 0;
    vornLock* lock = nullptr;
};
vornPathList* g_paths = nullptr;

void add_entry(const char* text) {
    vorn_lock_enter(g_paths->lock);
    for (int i = 0; i < g_paths->count; ++i) {
        if (std::strcmp(g_paths->entries[i], text) == 0) {
            vorn_lock_leave(g_paths->lock);
            return;
        }
    }
    if (g_paths->count == g_paths->capacity) {
        const int capacity = g_paths->capacity + 256;
        auto** grown = static_cast<char**>(std::realloc(g_paths->entries, sizeof(char*) * capacity));
        if (!grown) {
            vorn_lock_leave(g_paths->lock);
            return;
        }
        g_paths->entries = grown;
        g_paths->capacity = capacity;
    }
    if (char* copy = strdup(text)) g_paths->entries[g_paths->count++] = copy;
    vorn_lock_leave(g_paths->lock);
}

// The piece with '\' appended when it ends in neither separator.
std::string as_entry(const char* path) {
    std::string entry = path;
    if (entry.empty() || (entry.back() != '\\' && entry.back() != '/')) entry += '\\';
    return entry;
}

}  // namespace

// ---- the layer ----

void vorn_thread_start() {
    vorn_link_detail::lock_pool_start();
    const std::string folder = own_folder();
    if (folder.empty()) return;
    g_plugin = dlopen((folder + kThreadPlugin).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!g_plugin) return;
    using Entry = vornThreadInterface* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(g_plugin, "vorn_thread_interface"));
    g_interface = entry ? entry() : nullptr;
    if (g_interface && !g_interface->usable()) {
        g_interface = nullptr;
        dlclose(g_plugin);
        g_plugin = nullptr;
    }
}

void vorn_thread_stop() {
    vorn_link_detail::lock_pool_stop();
    if (g_plugin) {
        if (g_interface) g_interface->shut_down();
        dlclose(g_plugin);
    }
    g_plugin = nullptr;
    g_interface = nullptr;
}

bool vorn_thread_plugin_loaded() {
    return g_interface != nullptr;
}

int vorn_processor_count() {
    if (g_interface) return g_interface->processor_count();
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

int vorn_thread_create(vornThreadFunction function, void* argument, vornThreadHandle** handle,
                       int stack_size) {
    const int stack = stack_size > 0 ? stack_size : g_stack_size;
    auto* record = static_cast<StartRecord*>(vorn_malloc(sizeof(StartRecord)));
    auto* created = new vornThreadHandle;
    bool ok = record != nullptr;
    if (ok) {
        record->function = function;
        record->argument = argument;
        if (g_interface) {
            ok = g_interface->create_thread(start_routine, record, &created->plugin_handle, stack) != 0;
            // The plug-in's handle stands for a pthread of this process.
            if (ok) created->thread = *static_cast<pthread_t*>(created->plugin_handle);
        } else {
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            pthread_attr_setstacksize(&attributes, static_cast<size_t>(stack));
            ok = pthread_create(&created->thread, &attributes, start_routine, record) == 0;
            pthread_attr_destroy(&attributes);
        }
    }
    if (!ok) {
        if (record) vorn_free(record);
        delete created;
        vorn_report_warning("Failed to create thread\n");
        return 1;
    }
    if (handle) *handle = created;
    return 0;
}

void vorn_handle_close(vornThreadHandle* handle) {
    if (!handle) return;
    delete handle;
}

bool vorn_thread_join(vornThreadHandle* handle) {
    if (!handle) return false;
    const int result = pthread_join(handle->thread, nullptr);
    bool ok = true;
    if (result == ETIMEDOUT) {
        vorn_report_warning("Wait timeout on thread (id %d)\n", handle_number(handle));
        ok = false;
    } else if (result != 0) {
        vorn_report_warning("Failed waiting on thread (thread id %d)\n", handle_number(handle));
        ok = false;
    }
    void* plugin_handle = handle->plugin_handle;
    vorn_handle_close(handle);
    if (g_interface && plugin_handle) g_interface->thread_joined(plugin_handle);
    return ok;
}

bool vorn_thread_join_timed(vornThreadHandle* handle, int milliseconds) {
    if (!handle) return false;
    const timespec deadline = deadline_after(milliseconds > 0 ? milliseconds : 0);
    if (pthread_timedjoin_np(handle->thread, nullptr, &deadline) != 0) return false;
    void* plugin_handle = handle->plugin_handle;
    vorn_handle_close(handle);
    if (g_interface && plugin_handle) g_interface->thread_joined(plugin_handle);
    return true;
}

void vorn_thread_kill(vornThreadHandle* handle) {
    if (!handle) return;
    vorn_report_warning("Killing thread (id %d) - expect instability\n", handle_number(handle));
    // Cancellation at the thread's next cancellation point: as unsafe as the warning says.
    pthread_cancel(handle->thread);
    pthread_join(handle->thread, nullptr);
    vorn_handle_close(handle);
}

void vorn_thread_set_priority(vornThreadHandle* handle, int level) {
    if (!handle) return;
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(handle->thread, &policy, &parameters) != 0) return;
    const int low = sched_get_priority_min(policy);
    const int high = sched_get_priority_max(policy);
    if (high <= low) return;  // the normal policy has one level only
    const int step = level < 0 || level > 4 ? 4 : level;
    parameters.sched_priority = low + (high - low) * step / 4;
    pthread_setschedparam(handle->thread, policy, &parameters);
}

void vorn_thread_set_stack_size(int bytes) {
    if (bytes < kMinimumStack) {
        vorn_report_warning("Requested stacksize (%d) is below the limit (%d) (ignoring)\n", bytes,
                            kMinimumStack);
        return;
    }
    g_stack_size = bytes;
}

int vorn_thread_get_stack_size() {
    return g_stack_size;
}

void vorn_sleep(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// ---- semaphores and barriers ----

vornSemaphore* vorn_semaphore_new(int initial_count) {
    auto* semaphore = new vornSemaphore;
    const unsigned count = initial_count < 0 ? 0u : static_cast<unsigned>(initial_count);
    if (sem_init(&semaphore->semaphore, 0, count < kSemaphoreMaximum ? count : kSemaphoreMaximum) != 0) {
        delete semaphore;
        return nullptr;
    }
    return semaphore;
}

void vorn_semaphore_post(vornSemaphore* semaphore) {
    if (!semaphore || sem_post(&semaphore->semaphore) != 0)
        vorn_report_critical("Error posting semaphore at %p\n", static_cast<void*>(semaphore));
}

void vorn_semaphore_wait(vornSemaphore* semaphore) {
    if (!semaphore) {
        vorn_report_critical("Error waiting for semaphore at %p\n", static_cast<void*>(semaphore));
        return;
    }
    for (;;) {
        const timespec deadline = deadline_after(2000);
        if (sem_timedwait(&semaphore->semaphore, &deadline) == 0) return;
        if (errno == ETIMEDOUT || errno == EINTR) continue;
        vorn_report_critical("Error waiting for semaphore at %p\n", static_cast<void*>(semaphore));
        return;
    }
}

void vorn_semaphore_delete(vornSemaphore* semaphore) {
    if (!semaphore) return;
    if (sem_destroy(&semaphore->semaphore) != 0)
        vorn_report_critical("Error closing semaphore at %p\n", static_cast<void*>(semaphore));
    delete semaphore;
}

vornBarrier* vorn_barrier_new() {
    auto* barrier = static_cast<vornBarrier*>(vorn_align_alloc(sizeof(vornBarrier), 64));
    if (!barrier) return nullptr;
    pthread_mutex_init(&barrier->mutex, nullptr);
    pthread_cond_init(&barrier->opened, nullptr);
    barrier->arrivals = 0;
    barrier->generation = 0;
    return barrier;
}

void vorn_barrier_delete(vornBarrier* barrier) {
    if (!barrier) return;
    pthread_cond_destroy(&barrier->opened);
    pthread_mutex_destroy(&barrier->mutex);
    vorn_align_free(barrier);
}

void vorn_barrier_wait(vornBarrier* barrier, int thread_count) {
    if (!barrier) return;
    pthread_mutex_lock(&barrier->mutex);
    const int arrived = barrier->arrivals != 0 ? barrier->arrivals : thread_count;
    barrier->arrivals = arrived - 1;
    if (arrived <= 1) {
        barrier->arrivals = 0;
        ++barrier->generation;
        pthread_cond_broadcast(&barrier->opened);
    } else {
        const uint32_t round = barrier->generation;
        while (barrier->generation == round) pthread_cond_wait(&barrier->opened, &barrier->mutex);
    }
    pthread_mutex_unlock(&barrier->mutex);
}

int vorn_cycle_next(int n) {
    const int32_t next = g_cycle + 1;
    g_cycle = next < n ? next : 0;
    return g_cycle;
}

// ---- search paths ----

void vorn_path_start() {
    g_paths = new vornPathList;
    g_paths->lock = vorn_lock_new();
    const char* value = std::getenv("VORNPATH");
    if (!value) return;
    std::string all = value;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        const std::string piece = all.substr(start, end - start);
        if (!piece.empty()) add_entry(as_entry(piece.c_str()).c_str());
        start = end + 1;
    }
}

void vorn_path_stop() {
    if (!g_paths) return;
    vorn_path_clear();
    std::free(g_paths->entries);
    vorn_lock_delete(g_paths->lock);
    delete g_paths;
    g_paths = nullptr;
}

void vorn_path_add(const char* path) {
    if (!path || !g_paths || !vorn_is_directory(path)) return;
    add_entry(as_entry(path).c_str());
}

void vorn_path_add_raw(const char* path) {
    if (!path || !g_paths) return;
    add_entry(as_entry(path).c_str());
}

const char* vorn_path_get(int index) {
    if (!g_paths || index < 0 || index >= g_paths->count) return nullptr;
    return g_paths->entries[index];
}

int vorn_path_count() {
    return g_paths ? g_paths->count : 0;
}

void vorn_path_clear() {
    if (!g_paths) return;
    vorn_lock_enter(g_paths->lock);
    for (int i = 0; i < g_paths->count; ++i) std::free(g_paths->entries[i]);
    g_paths->count = 0;
    vorn_lock_leave(g_paths->lock);
}

bool vorn_is_directory(const char* path) {
    struct stat status {};
    return path && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}
