#pragma once
// What a real-time session holds: its parts (cameras, environment, objects, output, setting
// kinds, events) and the links they share, the render thread's state, and the session's own
// records (texts, flags, versions, renderers). The slots of vornRT_api are taken on by the
// classes above it: rt_session_forwards, rt_session_materials, rt_session_controls and
// rt_session.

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

class rt_session_core : public vornRT_api {
public:
    rt_session_core() = default;
    rt_session_core(const rt_session_core&) = delete;
    rt_session_core& operator=(const rt_session_core&) = delete;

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

protected:
    static void not_available(const char* slot);
    rt_request* post(int32_t kind);  // a new record of the kind; null without a state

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
};
