#include "rt_request_queue.h"

namespace {
inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
}  // namespace

rt_request_queue::rt_request_queue() {
    auto* dummy = new rt_request;
    head_.store(dummy);
    tail_.store(dummy);
    trim_.store(dummy);
}

rt_request_queue::~rt_request_queue() {
    rt_request* const head = head_.load(std::memory_order_acquire);
    bool executed = true;
    for (rt_request* r = trim_.load(); r;) {
        rt_request* next = r->next.load(std::memory_order_acquire);
        if (!executed && release_) release_(*r);
        if (r == head) executed = false;
        delete r;
        r = next;
    }
}

void rt_request_queue::push(rt_request* record) {
    record->next.store(nullptr, std::memory_order_relaxed);
    int failures = 0;
    int32_t expected = 0;
    while (!spin_.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        expected = 0;
        const int pauses = ++failures <= 10 ? 1 : 50;
        for (int i = 0; i < pauses; ++i) cpu_pause();
    }
    rt_request* const old = trim_.load(std::memory_order_relaxed);
    rt_request* const head = head_.load(std::memory_order_acquire);
    trim_.store(head, std::memory_order_relaxed);
    tail_.load(std::memory_order_relaxed)->next.store(record, std::memory_order_release);
    tail_.store(record, std::memory_order_relaxed);
    pushed_.fetch_add(1, std::memory_order_release);
    spin_.store(0, std::memory_order_release);
    // Everything before the head read above has been executed and will not be touched again.
    for (rt_request* r = old; r != head;) {
        rt_request* next = r->next.load(std::memory_order_relaxed);
        delete r;
        r = next;
    }
}

int rt_request_queue::held() const {
    int n = 0;
    for (rt_request* r = trim_.load(); r; r = r->next.load()) ++n;
    return n;
}
