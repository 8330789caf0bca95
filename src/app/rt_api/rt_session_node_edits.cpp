// Parameter edits of animations and nodes handed out by the session (slots 80 and 83). The edit
// is made from the renderer's current values under the scene lock, unless the caller holds it.

#include "parameter_edits.h"
#include "rt_session.h"
#include "rt_thread_state.h"
#include "vorn/node.h"

namespace {
template <class Make>
vornParameter_edit* under_scene_lock(rt_thread_state* state, bool held, Make make) {
    if (!held) state->scene_lock();
    vornParameter_edit* edit = make();
    if (!held) state->scene_unlock();
    return edit;
}
}  // namespace

vornParameter_edit* rt_session_controls::animation_parameters_get(void* animation) {
    if (!links_.state || !animation) return nullptr;
    return under_scene_lock(links_.state, locked_.load(), [&] {
        return parameter_edit_for_animation(links_.state, static_cast<vornAnimation*>(animation));
    });
}

vornParameter_edit* rt_session_controls::node_type_parameters_get(vornNode* node) {
    if (!links_.state || !node) return nullptr;
    return under_scene_lock(links_.state, locked_.load(),
                            [&] { return parameter_edit_for_node(links_.state, node); });
}
