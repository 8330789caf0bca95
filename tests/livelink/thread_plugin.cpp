// A thread plug-in for the tests: answers three processors and makes threads with pthreads.
#include <pthread.h>

#include "link_runtime.h"

namespace {
class TestThreads : public vornThreadInterface {
public:
    int processor_count() override { return 3; }
    int create_thread(void* (*start)(void*), void* record, void** handle, int stack_size) override {
        auto* thread = new pthread_t;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, static_cast<size_t>(stack_size));
        const bool ok = pthread_create(thread, &attributes, start, record) == 0;
        pthread_attr_destroy(&attributes);
        if (!ok) {
            delete thread;
            return 0;
        }
        *handle = thread;
        return 1;
    }
    void thread_joined(void* handle) override { delete static_cast<pthread_t*>(handle); }
    bool usable() override { return true; }
    void shut_down() override {}
};
}  // namespace

extern "C" __attribute__((visibility("default"))) vornThreadInterface* vorn_thread_interface() {
    static TestThreads threads;
    return &threads;
}
