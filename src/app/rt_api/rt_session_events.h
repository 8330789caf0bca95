#pragma once
// The session's feedback events (slots 86 and 87): a spin-locked list that the render thread
// pushes to and the program pops from.

#include <atomic>
#include <cstdint>

#include "vorn/rt_api.h"

class rt_session_events {
public:
    void feedback_event_push(vornRT_feedback_event* event);
    vornRT_feedback_event* feedback_event_pop();

private:
    vornRT_feedback_event* feedback_head_ = nullptr;
    vornRT_feedback_event* feedback_tail_ = nullptr;
    std::atomic<int32_t> feedback_spin_{0};
};
