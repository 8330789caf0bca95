#pragma once
// The settings kinds of settings_get and settings_set (slots 51 and 52), one row each, and the
// values that some kinds keep themselves. The ground's and the shadows' rows are
// rt_session_ground's; the environment's matrices are the environment part's.

#include <cstdint>

#include "vorn/rt_api.h"
#include "vorn/scene.h"

class rt_session_environment;
struct rt_session_links;

class rt_setting_kinds {
public:
    rt_setting_kinds(const rt_session_links& links, rt_session_environment& environment)
        : links_(links), environment_(environment) {}

    bool settings_get(vornRT_settings* block, unsigned kind);
    bool settings_set(const vornRT_settings* block, unsigned kind);

private:
    struct table;  // the rows and their own functions (rt_setting_kinds.cpp)

    const rt_session_links& links_;
    rt_session_environment& environment_;
    // Values that the kinds only store and hand back.
    int32_t client_value_ = 0;
    uint64_t client_pointer_ = 0;
    uint64_t gpu_client_pointer_ = 0;
    uint64_t gpu_memory_[2] = {0, 0};
    void* session_buffer_ = nullptr;
    // What settings_set writes while the session has no options record or no scene: the
    // session's own, so that one session never sees another's.
    vornRT_opt unset_options_{};
    vornOptions unset_scene_options_{};
};
