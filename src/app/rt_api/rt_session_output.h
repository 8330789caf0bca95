#pragma once
// The session's output: render options and offline images (slots 35 to 41), the frames of the
// real-time sampler, and the scene saves and links that the render thread carries out.

#include "vorn/rt_api.h"

struct rt_session_links;

class rt_session_output {
public:
    explicit rt_session_output(const rt_session_links& links) : links_(links) {}

    // material_api: the session serves the material editor (its scene is a material instance).
    bool render_image(vornRT_render_options& options, bool material_api);
    bool render_options_get(vornRT_render_options& options);
    bool render_options_set(const vornRT_render_options& options);
    bool render_image_info_get(vornRT_image_info& info);
    bool output_begin();
    void output_block(const vornImage_block* block);
    bool output_end();

    bool get_frame(vornFrame& frame);
    const unsigned char* get_byte_frame(bool take);
    const float* get_float_frame(bool take);
    bool release_frame(vornFrame& frame);
    float passes_per_second_get();

    // A save takes its own copy of the session's password.
    void scene_save(const char* path, int flags, void* filter, const char* password);
    void scene_write(const char* path, const char* password);
    void scene_save_package(const char* path, const char* folder, int flags, const char* password);
    void scene_link(vornScene_api* target);

private:
    bool save_allowed(bool report_uninitialised);
    void post_save(int32_t kind, const char* path, const char* folder, vornScene_api* link, int flags,
                   void* filter, const char* password);

    const rt_session_links& links_;
};
