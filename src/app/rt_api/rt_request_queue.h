#pragma once
// The render thread's request queue: many producers, one consumer.
//
// A singly linked list with a dummy head. Producers serialise on a spin lock and link at the
// tail; the consumer never takes the lock: it executes head->next and then advances head.
// Records the consumer has passed are freed by the next producer (never by the consumer), so the
// render thread does no freeing in its hot path. head, tail and trim are atomics: the consumer
// publishes head with release, producers read it with acquire, so a producer frees only records
// the consumer has finished with.

#include <atomic>
#include <cstdint>

#include "rt_request.h"

class rt_request_queue {
public:
    rt_request_queue();
    ~rt_request_queue();  // frees every record still held, executed or not
    rt_request_queue(const rt_request_queue&) = delete;
    rt_request_queue& operator=(const rt_request_queue&) = delete;

    // Appends the record (the queue owns it from now on) and frees the consumed records.
    void push(rt_request* record);

    // Records pushed and not yet consumed.
    uint64_t backlog() const {
        return pushed_.load(std::memory_order_acquire) - consumed_.load(std::memory_order_acquire);
    }

    // Consumer side (one thread at a time): the next record to execute, or null.
    rt_request* peek() const {
        return head_.load(std::memory_order_relaxed)->next.load(std::memory_order_acquire);
    }
    // Marks the record returned by peek() as consumed.
    void advance(rt_request* record) {
        head_.store(record, std::memory_order_release);
        consumed_.fetch_add(1, std::memory_order_release);
    }
    // Needs no record: safe from any thread.
    bool empty() const { return backlog() == 0; }

    // Records not yet freed (for tests: consumed ones count until a push trims them).
    int held() const;

    // Releases what an unexecuted record owns (used when the queue is destroyed).
    using release_function = void (*)(rt_request& record);
    void set_release(release_function f) { release_ = f; }

private:
    std::atomic<rt_request*> head_;
    std::atomic<rt_request*> tail_;
    std::atomic<rt_request*> trim_;
    std::atomic<int32_t> spin_{0};
    std::atomic<uint64_t> pushed_{0};
    std::atomic<uint64_t> consumed_{0};
    release_function release_ = nullptr;
};
