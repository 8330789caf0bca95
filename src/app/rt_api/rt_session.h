#pragma once
// The program's real-time session: the one implementation of vornRT_api.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "rt_api_entry.h"
#include "rt_session_cameras.h"
#include "rt_session_environment.h"
#include "rt_session_events.h"
#include "rt_session_links.h"
#include "rt_session_objects.h"
#include "rt_session_output.h"
#include "rt_setting_kinds.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"

class rt_thread_state;
struct rt_request;
class vornRender;
class vornPerf_illum;
class sphere_renderer;

class rt_session final : public vornRT_api {
public:
    rt_session();
    ~rt_session();
    rt_session(const rt_session&) = delete;
    rt_session& operator=(const rt_session&) = delete;

    int init(const vornRT_init_options& options) override;
    int set_application_version(int major, int minor, int patch) override;
    int scene_open(const char* path) override;
    int scene_import(const char* path) override;
    unsigned last_error_take() override;
    bool settings_update() override;
    int setup() override;
    bool render_begin() override;
    void render_stop() override;
    void exit() override;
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
    bool is_locked() override;
    void begin_hierarchy_update() override;
    void end_hierarchy_update() override;
    // ---- output: frames, images, saves ----
    bool get_frame(vornFrame& frame) override { return output_.get_frame(frame); }
    const unsigned char* get_byte_frame(bool take) override { return output_.get_byte_frame(take); }
    const float* get_float_frame(bool take) override { return output_.get_float_frame(take); }
    bool release_frame(vornFrame& frame) override { return output_.release_frame(frame); }
    float passes_per_second_get() override { return output_.passes_per_second_get(); }
    bool render_image(vornRT_render_options& options) override {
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
        output_.scene_save(path, flags, filter, password_);
    }
    void scene_link(vornScene_api* target) override { output_.scene_link(target); }
    void scene_write(const char* path) override { output_.scene_write(path, password_); }
    void scene_save_package(const char* path, const char* folder, int flags) override {
        output_.scene_save_package(path, folder, flags, password_);
    }
    vornScene* scene_get() override;
    void model_clear() override;
    void clear_scene_changed() override;
    bool scene_changed_flag(bool clear, bool set) override;
    void password_set(const char* password) override;
    bool settings_get(vornRT_settings* block, unsigned kind) override {
        return settings_.settings_get(block, kind);
    }
    bool settings_set(const vornRT_settings* block, unsigned kind) override {
        return settings_.settings_set(block, kind);
    }
    bool environment_settings_get(void* record, unsigned camera_id, bool alternate) override {
        return environment_.environment_settings_get(record, camera_id, alternate);
    }
    bool environment_settings_set(const void* record) override {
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
        return objects_.object_mesh_set(item_id, mesh);
    }
    bool object_mesh_get(unsigned item_id, vornRT_mesh& mesh) override {
        return objects_.object_mesh_get(item_id, mesh);
    }
    bool object_hide(unsigned object_id) override { return objects_.object_hide(object_id); }
    bool object_unhide(unsigned object_id) override { return objects_.object_unhide(object_id); }
    bool object_delete(int object_id) override { return objects_.object_delete(object_id); }
    bool object_undelete(int object_id) override { return objects_.object_undelete(object_id); }
    bool object_center_get(unsigned object_id, double centre[3]) override {
        return objects_.object_center_get(object_id, centre);
    }
    bool object_bounds_get(unsigned object_id, double min[3], double max[3]) override {
        return objects_.object_bounds_get(object_id, min, max);
    }
    bool object_rounded_edges_set(unsigned object_id, float value1, float value2) override {
        return objects_.object_rounded_edges_set(object_id, value1, value2);
    }
    bool object_rounded_edges_get(unsigned object_id, float* value1, float* value2) override {
        return objects_.object_rounded_edges_get(object_id, value1, value2);
    }
    bool object_transform_set(unsigned object_id, const vornMatrix& first, const vornMatrix& second,
                              bool fast) override {
        return objects_.object_transform_set(object_id, first, second, fast);
    }
    bool group_transform(vornObject* group, const vornMatrix& matrix, bool fast) override {
        return objects_.group_transform(group, matrix, fast);
    }
    bool group_item_transform(unsigned item_id, const vornMatrix& matrix, int mode) override {
        return objects_.group_item_transform(item_id, matrix, mode);
    }
    void group_item_move(int value1, int value2, int value3) override {
        objects_.group_item_move(value1, value2, value3);
    }
    bool time_set(float time) override;
    bool animation_eval(int mask) override;
    vornParameter_edit* animation_parameters_get(void* animation) override;
    bool animation_edit_set(vornParameter_edit* edit) override;
    void animation_edit_free(vornParameter_edit* edit) override;
    vornParameter_edit* node_type_parameters_get(vornNode* node) override;
    bool node_edit_set(vornParameter_edit* edit) override;
    void node_edit_free(vornParameter_edit* edit) override;
    void feedback_event_push(vornRT_feedback_event* event) override { events_.feedback_event_push(event); }
    vornRT_feedback_event* feedback_event_pop() override { return events_.feedback_event_pop(); }
    void custom_event_post(void* event) override;
    bool object_material_set(unsigned material_id, unsigned object_id) override;
    void material_delete(int material_id) override;
    void material_rename(int material_id, const char* name) override;
    void material_meta_data_set(int material_id, const material_meta_data& data) override;
    bool multi_material_select(unsigned material_id, unsigned index) override;
    void geometry_shaders_execute(int material_id) override;
    unsigned material_clone(unsigned material_id, int option) override;
    vornParameter_edit* material_shader_parameters_get(unsigned material_id, vornShader* shader) override;
    bool material_edit_set(void* edit, int value) override;
    void material_shader_remove(int material_id, int shader_kind) override;
    void material_edit_free(uint64_t value) override;
    bool project_materials_list(std::vector<unsigned>& ids) override;
    unsigned material_file_read(const char* path, std::vector<vornMaterial*>& materials,
                                uint64_t option) override;
    bool material_file_write(const char* path, int version, const char* const* names,
                             vornMaterial** materials, int count, const void* icon, int icon_length) override;
    void sphere_render_begin(int mode) override;
    void sphere_render(vornMaterial* material, int width, int height, void* output, float samples) override;
    void sphere_render_end() override;
    bool material_scene_load(const char* path, const material_scene_settings& settings) override;
    bool material_scene_load_samples(const char* path, int samples) override;
    void material_render_with(vornMaterial* material, const sphere_render_settings& settings,
                              void* output) override;
    void material_render(vornMaterial* material, int width, int height, void* output, float samples) override;
    void material_render_finish() override;
    void material_library_set(uint64_t value) override;
    bool material_length_range_get(unsigned material_id, float range[2]) override;
    void material_texture_filenames_get(const vornMaterial& material, vornRT_texture_names& names) override;
    void get_texture_filenames(vornRT_texture_names& names, bool skip_cameras) override;
    bool texture_reload(const char* path) override;
    void material_texture_rename(const char* old_name, const char* new_name,
                                 const vornMaterial& material) override;
    void texture_rename(const char* old_name, const char* new_name, int mode) override;
    void texture_delete(const char* name) override;
    int scene_file_header_read(const char* path, unsigned* version) override;
    int scene_file_version_get(const char* path, int* major, int* minor) override;
    void add_path(const char* path, int flag) override;
    int archive_use(const char* archive, const char* text) override;
    void scene_update_class_set(scene_update_class* update_class) override;
    scene_update_class* scene_update_class_get() override;

    // ---- for the program and tests ----
    rt_thread_state* state() const { return links_.state; }
    vornRT_opt* options() const { return links_.options; }
    bool owns_options() const { return owns_options_; }
    const char* application_name() const { return application_name_; }
    const char* home_directory() const { return path_buffer_ ? path_buffer_ : nullptr; }
    vornRender* render_object() const { return links_.render; }
    vornImage_sampler* realtime_sampler() const { return links_.realtime_sampler; }
    vornIllum_api* performance_module() const;

    // Hands a filled record to the render thread (the queue owns it from here).
    void post_request(rt_request* record);

private:
    static void not_available(const char* slot);
    rt_request* post(int32_t kind);  // a new record of the kind; null without a state
    static void thread_entry(void* session);
    // Scene files: the header check before opening or importing, and the status of a parse.
    int scene_header_check(const char* path);
    int parse_results(bool ok, int error_before);
    // Module attach (init), renderer set-up (setup) and module shut-down (exit).
    void attach_options();
    void set_up_renderers(vornRay* ray);
    void shut_down_modules();

    // What the parts share; declared before them, which hold it from their construction on.
    rt_session_links links_;
    rt_session_cameras cameras_{links_};
    rt_session_environment environment_{links_};
    rt_session_objects objects_{links_};
    rt_session_output output_{links_};
    rt_setting_kinds settings_{links_, environment_};
    rt_session_events events_;
    int32_t thread_id_ = 0;
    uint32_t last_error_ = 0;
    vornRT_init_options init_options_{};
    uint64_t render_thread_ = 0;
    char* path_buffer_ = nullptr;  // 0-4095 the home directory, 4096-8191 the application directory
    char* application_dir_ = nullptr;
    char* password_ = nullptr;
    char* scene_file_ = nullptr;
    int32_t pause_count_ = 0;  // under pause_mutex_
    std::mutex pause_mutex_;
    int32_t debug_memory_ = 0;
    std::atomic<bool> locked_{false};
    std::atomic<bool> busy_{false};
    bool owns_options_ = false;
    std::atomic<bool> render_started_{false};
    std::atomic<bool> in_setup_{false};
    int32_t version_major_ = 10, version_minor_ = 0, version_patch_ = 0;
    char application_name_[64] = {};
    // Renderers of the session.
    vornPerf_illum* performance_module_ = nullptr;
    vornImage_sampler* realtime_sampler_clone_ = nullptr;
    // The material preview (slots 103-110); made on first use.
    std::shared_ptr<sphere_renderer> sphere_renderer_;
    sphere_renderer& preview();
    bool park_render_thread(bool limited);

public:
    sphere_renderer* preview_state() const { return sphere_renderer_.get(); }
};
