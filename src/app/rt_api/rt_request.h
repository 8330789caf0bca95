#pragma once
// Requests that the session's operations post to its render thread.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class vornRT_custom_event;
class vornParameter_edit;
class vornScene_api;

enum rt_request_kind : int32_t {
    RT_nop = 0,
    RT_camera_set = 1,
    RT_camera_set2 = 2,
    RT_camera_use = 3,
    RT_camera_remove = 4,
    RT_camera_set_environment_lock = 5,
    RT_render_image = 6,
    RT_render_image_external_process = 7,
    RT_render_queue_add = 8,
    RT_scene_save = 9,
    RT_export_obj = 10,
    RT_model_clear = 11,
    RT_animation_edit_set = 12,
    RT_animation_edit_free = 13,
    RT_material_assign = 14,
    RT_material_select = 15,
    RT_material_edit_set = 16,
    RT_material_edit_free = 17,
    RT_set_fast_update = 18,
    RT_group_transform = 19,
    RT_group_transform_fast = 20,
    RT_object_transform2 = 21,
    RT_object_transform2_fast = 22,
    RT_object_hide = 23,
    RT_object_unhide = 24,
    RT_object_delete = 25,
    RT_object_undelete = 26,
    RT_object_rounded_edges = 27,
    RT_background_image_clear = 28,
    RT_background_set_visibility = 29,
    RT_background_gamma = 30,
    RT_environment_map_load = 31,
    RT_environment_transform_fast = 32,
    RT_environment_transform = 33,
    RT_environment_transform_reset = 34,
    RT_environment_brightness = 35,
    RT_environment_set_radius = 36,
    RT_environment_gamma = 37,
    RT_environment_set_visibility = 38,
    RT_environment_set_offset = 39,
    RT_environment_refresh = 40,
    RT_set_shadow_quality = 41,
    RT_set_ground_shadows = 42,
    RT_set_ground_format = 43,
    RT_set_ground_reflection = 44,
    RT_set_ground_size = 45,
    RT_set_detailed_shadows = 46,
    RT_set_ground_shadow_color = 47,
    RT_set_ground_illumination = 48,
    RT_set_faded_color = 49,
    RT_set_time = 50,
    RT_change_render_resolution = 51,
    RT_set_global_illumination = 52,
    RT_set_performance_mode = 53,
    RT_set_caustics = 54,
    RT_change_realtime_trace_level = 55,
    RT_change_indirect_trace_level = 56,
    RT_realtime_rgba_set = 57,
    RT_realtime_float_set = 58,
    RT_realtime_region_set = 59,
    RT_refresh_render = 60,
    RT_pause_render = 61,
    RT_use_threads = 62,
    RT_change_meter_scale = 63,
    RT_call_back = 64,
    RT_sync = 65,
    RT_move_group_item = 66,
    RT_set_scene_set = 67,
    RT_material_delete = 68,
    RT_toggle_render_nurbs = 69,
    RT_backplate_transform_set = 70,
    RT_scene_link = 71,
    RT_group_item_transform = 72,
    RT_begin_no_reset = 73,
    RT_end_no_reset = 74,
    RT_camera_set_custom_lens = 75,
    RT_material_rename = 76,
    RT_set_ambient_occlusion_shadows = 77,
    RT_change_renderer = 78,
    RT_change_gpu_renderer = 79,
    RT_set_env_sampler = 80,
    RT_environment_settings_set = 81,
    RT_execute_geometry_shaders = 82,
    RT_custom_event = 83,
    RT_clear_scene_changed = 84,
    RT_texture_rename = 85,
    RT_texture_delete = 86,
    RT_set_denoiser = 87,
    RT_set_material_library = 88,
    RT_material_shader_remove = 89,
    RT_node_edit_set = 90,
    RT_node_edit_free = 91,
    RT_material_set_meta_data = 92,
    RT_animation_eval = 93,
    RT_LAST = 94,
};

// Names of the kinds, indexed by kind (RT_LAST included), for the render thread's event log.
extern const char* const rt_request_kind_names[RT_LAST + 1];

// The counter an RT_sync request sets. It is shared by the request and its waiter, and whichever
// lets go last frees it, so a waiter that gives up never leaves the request writing into a dead
// stack frame.
struct rt_sync_cell {
    std::atomic<int32_t> value{0};
    std::atomic<int32_t> references{2};
    static rt_sync_cell* make() { return new rt_sync_cell; }
    void release() {
        if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};

using rt_call_back_function = bool (*)(void*);

struct rt_request {
    int32_t kind = RT_nop;
    std::atomic<rt_request*> next{nullptr};
    // Payload, read by the render thread according to the kind.
    union payload_t {
        uint8_t flag;
        int32_t value;
        float number;
        struct {
            rt_call_back_function function;
            void* argument;
        } call_back;
        rt_sync_cell* sync;
        vornRT_custom_event* custom_event;
        vornParameter_edit* edit;
        // RT_scene_save, RT_scene_link, RT_export_obj: texts from the standard heap, owned by the
        // record (the password copy is wiped when it is freed). RT_render_image_external_process,
        // RT_render_queue_add: path from vorn_malloc.
        struct {
            char* path;
            char* folder;
            char* password;
            vornScene_api* link;
            int32_t flags;
            void* filter;
        } save;
        // RT_object_hide/unhide/delete/undelete/rounded_edges: objects travel by id, so a request
        // that runs after the object went away finds nothing instead of a freed object.
        struct {
            int32_t id;
            float values[2];
        } object;
        // RT_object_transform2(_fast): local and world matrix, then the object id.
        struct {
            double local[16];
            double world[16];
            int32_t id;
        } object_transform;
        // RT_group_transform(_fast), RT_group_item_transform: matrix, group item id, flags byte.
        struct {
            double matrix[16];
            int32_t id;
            uint8_t flags;
        } group_transform;
        // RT_move_group_item: item, parent, previous sibling (-1 = none).
        struct {
            int32_t item, parent, previous;
        } move;
        unsigned char bytes[320];
    } payload;

    rt_request() { std::memset(&payload, 0, sizeof payload); }
    // Overwrites a secret text of the standard heap before freeing it; null afterwards.
    static void wipe_text(char*& text) {
        if (!text) return;
        volatile char* p = text;
        while (*p) *p++ = 0;
        std::free(text);
        text = nullptr;
    }
    // A fresh record with this one's kind and payload (next null).
    rt_request* copy() const {
        auto* r = new rt_request;
        r->kind = kind;
        std::memcpy(&r->payload, &payload, sizeof payload);
        return r;
    }
};
