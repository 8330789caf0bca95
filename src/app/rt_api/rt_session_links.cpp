/*
 * Makes request records through the render thread's state and queues them once the caller has
 * filled the payload.
 */
#include "rt_session_links.h"

#include "rt_request.h"
#include "rt_thread_state.h"

rt_request* rt_session_links::post(int32_t kind) const {
    if (!state) return nullptr;
    rt_request* r = state->new_request();
    r->kind = kind;
    return r;
}

void rt_session_links::post_request(rt_request* record) const {
    // Needs a state; a record obtained from post() shows that there is one.
    state->post_request(record);
}
