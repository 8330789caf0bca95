#pragma once
// The render thread's side of the material and texture requests: payloads as the session's slots
// fill them, and the handlers the batch calls.

#include <atomic>
#include <cstdint>
#include <cstring>

#include "rt_request.h"
#include "vorn/rt_api.h"

class rt_thread_state;
class vornRay;
struct vornScene;

// Payload of the material and texture kinds (kept in the record's bytes).
struct rt_material_payload {
    int32_t id = 0;            // material or object id
    int32_t value = 0;         // material id, index, shader slot, edit kind or mode
    void* pointer = nullptr;   // name, meta data, parameter edit or library
    void* pointer2 = nullptr;  // second name
};
static_assert(sizeof(rt_material_payload) <= sizeof(rt_request::payload_t));

inline rt_material_payload rt_material_payload_of(const rt_request& r) {
    rt_material_payload p;
    std::memcpy(&p, r.payload.bytes, sizeof p);
    return p;
}
inline void rt_material_payload_set(rt_request& r, const rt_material_payload& p) {
    std::memcpy(r.payload.bytes, &p, sizeof p);
}

// Effects a handled request asks of its batch.
struct rt_material_effects {
    bool changed = false, full = false, env = false, reset64 = false;
    bool modified = false;  // the record sets the scene-modified flag
    bool geometry = false;  // run the geometry shaders of geometry_material at the batch's end
    int32_t geometry_material = -1;
};

// What of the render thread's state the handlers reach.
struct rt_material_context {
    rt_thread_state* state = nullptr;  // handed on to the parameter edits
    vornError_info* error_info = nullptr;
    const std::atomic<scene_update_class*>* update_class = nullptr;
    int32_t* free_images_countdown = nullptr;

    scene_update_class* updates() const {
        return update_class ? update_class->load(std::memory_order_acquire) : nullptr;
    }
};

// True for the kinds handled here.
bool rt_is_material_request(int32_t kind);

// Executes one record of those kinds (a copy the batch already took off its queue) under the
// scene lock on the render thread.
void rt_execute_material_request(const rt_material_context& context, const rt_request& record,
                                 vornScene* scene, vornRay* ray, rt_material_effects& fx);

// Frees what an unexecuted record of those kinds owns.
void rt_release_material_payload(rt_request& record);
