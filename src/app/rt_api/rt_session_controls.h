/*
 * Adds the control slots to the session on top of the material layer, and rt_session builds on it
 * in turn. Much of the rest of the session depends on two of its services, reached through
 * links_.session: the scene lock and the hierarchy update. The order of calls matters, since lock
 * pairs with unlock and begin_hierarchy_update with end_hierarchy_update.
 */
#pragma once
// The session's controls (rt_session_controls.cpp): stop, busy, pause, synchronisation, the
// scene lock, hierarchy updates, time and animation, parameter edits (with
// rt_session_node_edits.cpp), events posted by the client and the scene-changed flag.

#include "rt_session_materials.h"

class rt_session_controls : public rt_session_materials {
public:
    void stop_request() override;
    bool stop_requested() override;
    void stop_clear() override;
    bool is_busy() override;
    bool set_busy(bool busy) override;
    bool sync() override;
    void process_updates(bool wait) override;
    void render_restart(bool force) override;
    void call_back_post(bool (*function)(void*), void* argument) override;
    void pause(bool pause, bool wait) override;
    bool is_paused() override;
    void pause_state_get(bool* paused, bool* pause_requested) override;
    void lock() override;
    void unlock() override;
    // The parts ask this before a read and skip the scene lock when the answer is true, so that a
    // caller who already holds it is not locked again.
    bool is_locked() override;
    // object_mesh_set opens this pair around its write, unless the session is already locked.
    void begin_hierarchy_update() override;
    void end_hierarchy_update() override;
    void model_clear() override;
    void clear_scene_changed() override;
    bool scene_changed_flag(bool clear, bool set) override;
    bool time_set(float time) override;
    bool animation_eval(int mask) override;
    // Gives null without a render thread state or for a null animation.
    vornParameter_edit* animation_parameters_get(void* animation) override;
    bool animation_edit_set(vornParameter_edit* edit) override;
    void animation_edit_free(vornParameter_edit* edit) override;
    vornParameter_edit* node_type_parameters_get(vornNode* node) override;
    bool node_edit_set(vornParameter_edit* edit) override;
    void node_edit_free(vornParameter_edit* edit) override;
    void custom_event_post(void* event) override;
    void geometry_shaders_execute(int material_id) override;
    void scene_update_class_set(scene_update_class* update_class) override;
    scene_update_class* scene_update_class_get() override;
};
