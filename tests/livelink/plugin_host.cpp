// A host of the runtime for the thread plug-in test: prints whether a thread plug-in serves,
// the processor count, and how a thread through it went.
#include <atomic>
#include <cstdio>

#include "link_runtime.h"

int main() {
    vorn_runtime_init();
    static std::atomic<int> ran{0};
    vornThreadHandle* handle = nullptr;
    const int created = vorn_thread_create(
        [](void*) -> void* {
            ran = 1;
            return nullptr;
        },
        nullptr, &handle, 0);
    const bool joined = created == 0 && vorn_thread_join(handle);
    std::printf("plugin %d threads %d created %d ran %d joined %d\n", vorn_thread_plugin_loaded() ? 1 : 0,
                vorn_processor_count(), created == 0 ? 1 : 0, ran.load(), joined ? 1 : 0);
    vorn_runtime_exit();
    return 0;
}
