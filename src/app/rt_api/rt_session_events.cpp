/*
 * Queues feedback events first in, first out, linking them through their own next field, so
 * neither push nor pop allocates. Head and tail change together under the spin lock, and both are
 * null when the list is empty.
 */
#include "rt_session_events.h"

void rt_session_events::feedback_event_push(vornRT_feedback_event* event) {
    if (!event) return;
    event->next = nullptr;
    // A failed exchange stores the value it found in expected, so the loop puts back 0 before it
    // tries again.
    int32_t expected = 0;
    while (!feedback_spin_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
    if (feedback_tail_)
        feedback_tail_->next = event;
    else
        feedback_head_ = event;
    feedback_tail_ = event;
    feedback_spin_.store(0, std::memory_order_release);
}

vornRT_feedback_event* rt_session_events::feedback_event_pop() {
    int32_t expected = 0;
    while (!feedback_spin_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
    vornRT_feedback_event* e = feedback_head_;
    if (e) {
        feedback_head_ = e->next;
        // Taking the last event must clear the tail too, or the next push would link onto an event
        // already handed out.
        if (!feedback_head_) feedback_tail_ = nullptr;
        e->next = nullptr;
    }
    feedback_spin_.store(0, std::memory_order_release);
    return e;
}
