#pragma once
// What the real-time session's parts share: the renderer objects the session made at init, the
// render thread's state and the session's own entry points. The session owns the links and hands
// them to each part; the parts never reach the session itself.

#include <cstdint>

#include "vorn/rt_api.h"

class rt_thread_state;
struct rt_request;

struct rt_session_links {
    // The session as its callers see it: the parts call its entry points where a slot does
    // (the scene lock, pause, restart, busy).
    vornRT_api* session = nullptr;
    vornCore* core = nullptr;
    vornRender* render = nullptr;
    vornScene* scene = nullptr;
    vornRT_opt* options = nullptr;
    void** environment_cell = nullptr;
    rt_thread_state* state = nullptr;
    vornError_info* error_info = nullptr;
    vornRay* ray = nullptr;
    // The sampler the real-time modes render with (the session's clone of "rtrt"), set at setup.
    vornImage_sampler* realtime_sampler = nullptr;

    // A new record of the kind; null without a state.
    rt_request* post(int32_t kind) const;
    // Hands a filled record to the render thread (the queue owns it from here).
    void post_request(rt_request* record) const;
};
