#pragma once
// A stand-in renderer RT API for the libraries' tests: every slot answers with nothing, except the
// ones the libraries call so far, which behave as the real session does in the ways the tests look
// at. Requests posted to the "renderer" (main-thread callbacks, render restarts) run on a render
// thread of its own, in order, from a request queue.
//
// Link the target vorn_test_rt_api.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vorn/json_wrapper.h"
#include "vorn/rt_api.h"

namespace vorn_test {

// Every slot of the RT API, answering with a default value. Derive and override what a test needs.
class NullRtApi : public vornRT_api {
public:
    NullRtApi() = default;
    NullRtApi(const NullRtApi&) = delete;
    NullRtApi& operator=(const NullRtApi&) = delete;
    virtual ~NullRtApi() = default;

    int init(const vornRT_init_options& /*options*/) override { return 0; }
    int set_application_version(int /*major*/, int /*minor*/, int /*patch*/) override { return {}; }
    int scene_open(const char* /*path*/) override { return {}; }
    int scene_import(const char* /*path*/) override { return {}; }
    unsigned last_error_take() override { return {}; }
    bool settings_update() override { return {}; }
    int setup() override { return {}; }
    bool render_begin() override { return {}; }
    void render_stop() override {}
    void exit() override {}
    void stop_request() override {}
    bool stop_requested() override { return {}; }
    void stop_clear() override {}
    bool is_busy() override { return {}; }
    bool set_busy(bool /*busy*/) override { return {}; }
    bool sync() override { return {}; }
    void process_updates(bool /*wait*/) override {}
    void render_restart(bool /*force*/) override {}
    void call_back_post(bool (* /*function*/)(void*), void* /*argument*/) override {}
    void pause(bool /*pause*/, bool /*wait*/) override {}
    bool is_paused() override { return {}; }
    void pause_state_get(bool* /*paused*/, bool* /*pause_requested*/) override {}
    void lock() override {}
    void unlock() override {}
    bool is_locked() override { return {}; }
    void begin_hierarchy_update() override {}
    void end_hierarchy_update() override {}
    bool get_frame(vornFrame& /*frame*/) override { return {}; }
    const unsigned char* get_byte_frame(bool /*take*/) override { return {}; }
    const float* get_float_frame(bool /*take*/) override { return {}; }
    bool release_frame(vornFrame& /*frame*/) override { return {}; }
    float passes_per_second_get() override { return {}; }
    bool render_image(vornRT_render_options& /*options*/) override { return {}; }
    bool render_options_get(vornRT_render_options& /*options*/) override { return {}; }
    bool render_options_set(const vornRT_render_options& /*options*/) override { return {}; }
    bool render_image_info_get(vornRT_image_info& /*info*/) override { return {}; }
    bool output_begin() override { return {}; }
    void output_block(const vornImage_block* /*block*/) override {}
    bool output_end() override { return {}; }
    vornScene* scene_get() override { return {}; }
    void scene_save(const char* /*path*/, int /*flags*/, void* /*filter*/) override {}
    void scene_link(vornScene_api* /*target*/) override {}
    void scene_write(const char* /*path*/) override {}
    void model_clear() override {}
    void clear_scene_changed() override {}
    bool scene_changed_flag(bool /*clear*/, bool /*set*/) override { return {}; }
    void scene_save_package(const char* /*path*/, const char* /*folder*/, int /*flags*/) override {}
    void password_set(const char* /*password*/) override {}
    bool settings_get(vornRT_settings* /*block*/, unsigned /*kind*/) override { return {}; }
    bool settings_set(const vornRT_settings* /*block*/, unsigned /*kind*/) override { return {}; }
    bool environment_settings_get(void* /*record*/, unsigned /*camera_id*/, bool /*alternate*/) override {
        return {};
    }
    bool environment_settings_set(const void* /*record*/) override { return {}; }
    bool camera_get_active(vornRT_camera& /*record*/) override { return {}; }
    bool camera_get(unsigned /*id*/, vornRT_camera& /*record*/) override { return {}; }
    bool camera_use(unsigned /*id*/) override { return {}; }
    unsigned camera_new(const char* /*name*/) override { return {}; }
    bool camera_update_active(const vornRT_camera& /*record*/) override { return {}; }
    bool camera_set(unsigned /*id*/, const vornRT_camera& /*record*/, bool /*sync_environment*/,
                    bool /*activate*/) override {
        return {};
    }
    bool camera_remove(unsigned /*id*/) override { return {}; }
    bool pick(int /*x*/, int /*y*/, vornRT_pick& /*result*/, int /*flags*/) override { return {}; }
    bool primary_ray_get(int /*x*/, int /*y*/, double /*origin*/[3], double /*direction*/[3]) override {
        return {};
    }
    vornRay* ray_get() override { return {}; }
    bool object_mesh_set(unsigned /*item_id*/, vornRT_mesh& /*mesh*/) override { return {}; }
    bool object_mesh_get(unsigned /*item_id*/, vornRT_mesh& /*mesh*/) override { return {}; }
    bool object_hide(unsigned /*object_id*/) override { return {}; }
    bool object_unhide(unsigned /*object_id*/) override { return {}; }
    bool object_delete(int /*object_id*/) override { return {}; }
    bool object_undelete(int /*object_id*/) override { return {}; }
    bool object_center_get(unsigned /*object_id*/, double /*centre*/[3]) override { return {}; }
    bool object_bounds_get(unsigned /*object_id*/, double /*min*/[3], double /*max*/[3]) override {
        return {};
    }
    bool object_rounded_edges_set(unsigned /*object_id*/, float /*value1*/, float /*value2*/) override {
        return {};
    }
    bool object_rounded_edges_get(unsigned /*object_id*/, float* /*value1*/, float* /*value2*/) override {
        return {};
    }
    bool object_transform_set(unsigned /*object_id*/, const vornMatrix& /*first*/,
                              const vornMatrix& /*second*/, bool /*fast*/) override {
        return {};
    }
    bool group_transform(vornObject* /*group*/, const vornMatrix& /*matrix*/, bool /*fast*/) override {
        return {};
    }
    bool group_item_transform(unsigned /*item_id*/, const vornMatrix& /*matrix*/, int /*mode*/) override {
        return {};
    }
    bool time_set(float /*time*/) override { return {}; }
    bool animation_eval(int /*mask*/) override { return {}; }
    vornParameter_edit* animation_parameters_get(void* /*animation*/) override { return {}; }
    bool animation_edit_set(vornParameter_edit* /*edit*/) override { return {}; }
    void animation_edit_free(vornParameter_edit* /*edit*/) override {}
    vornParameter_edit* node_type_parameters_get(vornNode* /*node*/) override { return {}; }
    bool node_edit_set(vornParameter_edit* /*edit*/) override { return {}; }
    void node_edit_free(vornParameter_edit* /*edit*/) override {}
    void feedback_event_push(vornRT_feedback_event* /*event*/) override {}
    vornRT_feedback_event* feedback_event_pop() override { return {}; }
    void custom_event_post(void* /*event*/) override {}
    bool object_material_set(unsigned /*material_id*/, unsigned /*object_id*/) override { return {}; }
    void material_delete(int /*material_id*/) override {}
    void material_rename(int /*material_id*/, const char* /*name*/) override {}
    void material_meta_data_set(int /*material_id*/, const material_meta_data& /*data*/) override {}
    bool multi_material_select(unsigned /*material_id*/, unsigned /*index*/) override { return {}; }
    void geometry_shaders_execute(int /*material_id*/) override {}
    unsigned material_clone(unsigned /*material_id*/, int /*option*/) override { return {}; }
    vornParameter_edit* material_shader_parameters_get(unsigned /*material_id*/,
                                                       vornShader* /*shader*/) override {
        return {};
    }
    bool material_edit_set(void* /*edit*/, int /*value*/) override { return {}; }
    void material_shader_remove(int /*material_id*/, int /*shader_kind*/) override {}
    void material_edit_free(uint64_t /*value*/) override {}
    bool project_materials_list(std::vector<unsigned>& /*ids*/) override { return {}; }
    unsigned material_file_read(const char* /*path*/, std::vector<vornMaterial*>& /*materials*/,
                                uint64_t /*option*/) override {
        return {};
    }
    bool material_file_write(const char* /*path*/, int /*version*/, const char* const* /*names*/,
                             vornMaterial** /*materials*/, int /*count*/, const void* /*icon*/,
                             int /*icon_length*/) override {
        return {};
    }
    void sphere_render_begin(int /*mode*/) override {}
    void sphere_render(vornMaterial* /*material*/, int /*width*/, int /*height*/, void* /*output*/,
                       float /*samples*/) override {}
    void sphere_render_end() override {}
    bool material_scene_load(const char* /*path*/, const material_scene_settings& /*settings*/) override {
        return {};
    }
    bool material_scene_load_samples(const char* /*path*/, int /*samples*/) override { return {}; }
    void material_render_with(vornMaterial* /*material*/, const sphere_render_settings& /*settings*/,
                              void* /*output*/) override {}
    void material_render(vornMaterial* /*material*/, int /*width*/, int /*height*/, void* /*output*/,
                         float /*samples*/) override {}
    void material_render_finish() override {}
    void material_library_set(uint64_t /*value*/) override {}
    bool material_length_range_get(unsigned /*material_id*/, float /*range*/[2]) override { return {}; }
    void material_texture_filenames_get(const vornMaterial& /*material*/,
                                        vornRT_texture_names& /*names*/) override {}
    void get_texture_filenames(vornRT_texture_names& /*names*/, bool /*skip_cameras*/) override {}
    bool texture_reload(const char* /*path*/) override { return {}; }
    void material_texture_rename(const char* /*old_name*/, const char* /*new_name*/,
                                 const vornMaterial& /*material*/) override {}
    void texture_rename(const char* /*old_name*/, const char* /*new_name*/, int /*mode*/) override {}
    void texture_delete(const char* /*name*/) override {}
    void group_item_move(int /*value1*/, int /*value2*/, int /*value3*/) override {}
    int scene_file_header_read(const char* /*path*/, unsigned* /*version*/) override { return {}; }
    int scene_file_version_get(const char* /*path*/, int* /*major*/, int* /*minor*/) override { return {}; }
    void add_path(const char* /*path*/, int /*flag*/) override {}
    int archive_use(const char* /*archive*/, const char* /*text*/) override { return {}; }
    void camera_switch(unsigned /*item_id*/) override {}
    void scene_update_class_set(scene_update_class* /*update_class*/) override {}
    scene_update_class* scene_update_class_get() override { return {}; }
};

// One call of settings_get or settings_set as the test RT API saw it.
struct SettingsCall {
    bool set = false;  // settings_set (true) or settings_get (false)
    unsigned kind = 0;
    vornRT_settings block;  // the record as handed in (set) or as written back (get)
    bool result = false;
};

// One call of material_meta_data_set: the id and the test RT API's own copy of the document.
struct MetaDataCall {
    int materialId = 0;
    vorn::json_wrapper document;
};

// The test RT API. Settings kinds 60, 74 and 82 are kept in its own store; a kind can be refused;
// slots 20 (render restart) and 21 (main-thread callback post) go through the render thread.
class TestRtApi : public NullRtApi {
public:
    TestRtApi();
    ~TestRtApi() override;

    // slot 20: queues a restart request; restarts() counts the ones the render thread has run.
    void render_restart(bool force) override;
    // slot 21: queues the call; the render thread calls function(argument).
    void call_back_post(bool (*function)(void*), void* argument) override;
    // slot 42: the scene handed to setScene (null by default).
    vornScene* scene_get() override;
    // slot 51: kinds 60, 74 and 82; false for a refused or unknown kind (nothing written).
    bool settings_get(vornRT_settings* block, unsigned kind) override;
    // slot 52: kinds 60, 74 and 82 are stored; false for a refused kind, true for any other.
    bool settings_set(const vornRT_settings* block, unsigned kind) override;
    // slot 92: copies the document (JSON text) and queues the request; metaDataCalls() lists them.
    void material_meta_data_set(int material_id, const material_meta_data& data) override;
    // slot 83: a new edit of the node's parameters (the caller hands it back through slot 85).
    vornParameter_edit* node_type_parameters_get(vornNode* node) override;
    // slot 84: queues the edit; the render thread writes its values into the node.
    bool node_edit_set(vornParameter_edit* edit) override;
    // slot 85: queues the edit; the render thread frees it after the requests before it.
    void node_edit_free(vornParameter_edit* edit) override;

    // ---- test controls ----
    void refuseKind(unsigned kind, bool refuse = true);
    void setScene(vornScene* scene);
    // Holds the render thread before its next request until released (to order events in tests).
    void holdRenderThread(bool hold);
    // Runs a function on the render thread, queued behind the requests before it.
    void postToRenderThread(std::function<void()> request);
    // Blocks until every request queued so far has run.
    void waitForRenderThread();
    bool onRenderThread() const;

    std::vector<SettingsCall> settingsCalls() const;
    void clearSettingsCalls();
    // The record last stored for a kind (default record when none).
    vornRT_settings stored(unsigned kind) const;
    void store(unsigned kind, const vornRT_settings& block);
    int restarts() const { return restarts_.load(); }
    // The force flags of the restart requests in the order they were made.
    std::vector<bool> restartRequests() const;
    int callbacksRun() const { return callbacksRun_.load(); }
    std::vector<MetaDataCall> metaDataCalls() const;
    int metaDataRequestsRun() const { return metaDataRun_.load(); }
    int nodeEditsMade() const { return nodeEditsMade_.load(); }
    int nodeEditsApplied() const { return nodeEditsApplied_.load(); }
    int nodeEditsFreed() const { return nodeEditsFreed_.load(); }
    // The node requests in the order the render thread ran them: 'a' apply, 'f' free.
    std::string nodeEditLog() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool hold_ = false;
    bool stop_ = false;
    std::set<unsigned> refused_;
    std::map<unsigned, vornRT_settings> store_;
    std::vector<SettingsCall> calls_;
    vornScene* scene_ = nullptr;
    std::atomic<int> restarts_{0};
    std::atomic<int> callbacksRun_{0};
    std::atomic<int> metaDataRun_{0};
    std::vector<MetaDataCall> metaDataCalls_;
    std::atomic<int> nodeEditsMade_{0};
    std::atomic<int> nodeEditsApplied_{0};
    std::atomic<int> nodeEditsFreed_{0};
    std::string nodeEditLog_;
    std::vector<bool> restartRequests_;
    std::thread thread_;
};

}  // namespace vorn_test
