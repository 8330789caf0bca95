#pragma once
// The session's environment: the environment settings of a camera (slots 53 and 54) and the
// environment and backplate matrices that settings_get hands out.

struct rt_session_links;

class rt_session_environment {
public:
    explicit rt_session_environment(const rt_session_links& links) : links_(links) {}

    bool environment_settings_get(void* record, unsigned camera_id, bool alternate);
    bool environment_settings_set(const void* record);
    // The current camera's environment matrix (times its second one when asked), and its backplate
    // matrix: each read under the scene lock into a buffer of the part, which the caller reads
    // until the next call.
    double* environment_transform(bool with_second);
    double* backplate_transform();

private:
    const rt_session_links& links_;
    double environment_transform_buffer_[16] = {};
    double backplate_transform_buffer_[16] = {};
};
