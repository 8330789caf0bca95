/*
 * Connects the virtual slots of vornRT_api to the parts that rt_session_core holds as members. A
 * call goes straight through to its part, and the part's answer comes back unchanged. No lock is
 * taken and no argument is checked at this level, so such work belongs in the part. A few calls
 * add something the parts cannot reach through the links, namely the password and one init option.
 */
#pragma once
// The slots of vornRT_api that one part of the session serves whole: output, setting kinds,
// environment, cameras and picking, objects and groups, and events. Each forwards to its part.

#include "rt_session_core.h"

// The parts are plain members built with the session, so these calls can be made before init. The
// links they work with may still be null then, and it is up to the part to deal with that.
class rt_session_forwards : public rt_session_core {
public:
    // ---- output: frames, images, saves ----
    bool get_frame(vornFrame& frame) override { return output_.get_frame(frame); }
    const unsigned char* get_byte_frame(bool take) override { return output_.get_byte_frame(take); }
    const float* get_float_frame(bool take) override { return output_.get_float_frame(take); }
    bool release_frame(vornFrame& frame) override { return output_.release_frame(frame); }
    float passes_per_second_get() override { return output_.passes_per_second_get(); }
    bool render_image(vornRT_render_options& options) override {
        // The output part is built with the links alone and cannot see init_options_, so the one
        // option it needs is passed as a bool: 0 gives false, any other value true.
        return output_.render_image(options, init_options_.material_api != 0);
    }
    bool render_options_get(vornRT_render_options& options) override {
        return output_.render_options_get(options);
    }
    bool render_options_set(const vornRT_render_options& options) override {
        return output_.render_options_set(options);
    }
    bool render_image_info_get(vornRT_image_info& info) override {
        return output_.render_image_info_get(info);
    }
    bool output_begin() override { return output_.output_begin(); }
    void output_block(const vornImage_block* block) override { output_.output_block(block); }
    bool output_end() override { return output_.output_end(); }
    void scene_save(const char* path, int flags, void* filter) override {
        // password_ belongs to the session and is null until one is set, so it is handed over at
        // each call rather than stored in the part.
        output_.scene_save(path, flags, filter, password_);
    }
    void scene_link(vornScene_api* target) override { output_.scene_link(target); }
    void scene_write(const char* path) override { output_.scene_write(path, password_); }
    void scene_save_package(const char* path, const char* folder, int flags) override {
        output_.scene_save_package(path, folder, flags, password_);
    }
    bool settings_get(vornRT_settings* block, unsigned kind) override {
        // settings_ is built with a reference to environment_ as well as the links, which is why
        // environment_ has to be declared before it in the core.
        return settings_.settings_get(block, kind);
    }
    bool settings_set(const vornRT_settings* block, unsigned kind) override {
        return settings_.settings_set(block, kind);
    }
    bool environment_settings_get(void* record, unsigned camera_id, bool alternate) override {
        // The record is raw memory that the caller provides, and its size is not checked here.
        return environment_.environment_settings_get(record, camera_id, alternate);
    }
    bool environment_settings_set(const void* record) override {
        // The part copies the record and its two texts, so the caller keeps ownership of what it
        // passed in.
        return environment_.environment_settings_set(record);
    }
    // ---- cameras and picking ----
    bool camera_get_active(vornRT_camera& record) override { return cameras_.camera_get_active(record); }
    bool camera_get(unsigned id, vornRT_camera& record) override { return cameras_.camera_get(id, record); }
    bool camera_use(unsigned id) override { return cameras_.camera_use(id); }
    unsigned camera_new(const char* name) override { return cameras_.camera_new(name); }
    bool camera_update_active(const vornRT_camera& record) override {
        return cameras_.camera_update_active(record);
    }
    bool camera_set(unsigned id, const vornRT_camera& record, bool sync_environment, bool activate) override {
        return cameras_.camera_set(id, record, sync_environment, activate);
    }
    bool camera_remove(unsigned id) override { return cameras_.camera_remove(id); }
    void camera_switch(unsigned item_id) override { cameras_.camera_switch(item_id); }
    bool pick(int x, int y, vornRT_pick& result, int flags) override {
        return cameras_.pick(x, y, result, flags);
    }
    bool primary_ray_get(int x, int y, double origin[3], double direction[3]) override {
        return cameras_.primary_ray_get(x, y, origin, direction);
    }
    vornRay* ray_get() override { return cameras_.ray_get(); }
    // ---- objects and groups ----
    bool object_mesh_set(unsigned item_id, vornRT_mesh& mesh) override {
        // Takes effect during the call instead of being posted to the render thread.
        return objects_.object_mesh_set(item_id, mesh);
    }
    bool object_mesh_get(unsigned item_id, vornRT_mesh& mesh) override {
        // mesh is both input and output: its mesh member must already point to the caller's
        // storage, and the other members are filled in on success.
        return objects_.object_mesh_get(item_id, mesh);
    }
    // True means that the object was found and the request queued, not that the object is already
    // hidden.
    bool object_hide(unsigned object_id) override { return objects_.object_hide(object_id); }
    bool object_unhide(unsigned object_id) override { return objects_.object_unhide(object_id); }
    // The id is not looked up here, unlike in object_hide, so an unknown id is not reported by
    // this call.
    bool object_delete(int object_id) override { return objects_.object_delete(object_id); }
    bool object_undelete(int object_id) override { return objects_.object_undelete(object_id); }
    bool object_center_get(unsigned object_id, double centre[3]) override {
        return objects_.object_center_get(object_id, centre);
    }
    bool object_bounds_get(unsigned object_id, double min[3], double max[3]) override {
        // min and max may each be null when just one corner is wanted.
        return objects_.object_bounds_get(object_id, min, max);
    }
    bool object_rounded_edges_set(unsigned object_id, float value1, float value2) override {
        return objects_.object_rounded_edges_set(object_id, value1, value2);
    }
    bool object_rounded_edges_get(unsigned object_id, float* value1, float* value2) override {
        // Either pointer may be null if that value is not needed.
        return objects_.object_rounded_edges_get(object_id, value1, value2);
    }
    bool object_transform_set(unsigned object_id, const vornMatrix& first, const vornMatrix& second,
                              bool fast) override {
        return objects_.object_transform_set(object_id, first, second, fast);
    }
    bool group_transform(vornObject* group, const vornMatrix& matrix, bool fast) override {
        // Takes an object pointer, where group_item_transform takes an item id. The request still
        // travels by id.
        return objects_.group_transform(group, matrix, fast);
    }
    bool group_item_transform(unsigned item_id, const vornMatrix& matrix, int mode) override {
        return objects_.group_item_transform(item_id, matrix, mode);
    }
    void group_item_move(int value1, int value2, int value3) override {
        objects_.group_item_move(value1, value2, value3);
    }
    // The list uses the event's own next field, so the event must stay alive and must not be
    // pushed a second time until it has been popped.
    void feedback_event_push(vornRT_feedback_event* event) override { events_.feedback_event_push(event); }
    // Null when no event is waiting. The list keeps no reference to an event it has returned.
    vornRT_feedback_event* feedback_event_pop() override { return events_.feedback_event_pop(); }
};
