#pragma once
// The program's real-time session: the one implementation of vornRT_api. This class starts,
// sets up and ends the session and opens its scene files; the other slots are its bases'
// (rt_session_controls, rt_session_materials, rt_session_forwards), which share what
// rt_session_core holds.

#include "rt_session_controls.h"

class rt_session final : public rt_session_controls {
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
    vornScene* scene_get() override;
    void password_set(const char* password) override;
    int scene_file_header_read(const char* path, unsigned* version) override;
    int scene_file_version_get(const char* path, int* major, int* minor) override;
    void add_path(const char* path, int flag) override;
    int archive_use(const char* archive, const char* text) override;

private:
    static void thread_entry(void* session);
    // Scene files: the header check before opening or importing, and the status of a parse.
    int scene_header_check(const char* path);
    int parse_results(bool ok, int error_before);
    // Module attach (init), renderer set-up (setup) and module shut-down (exit).
    void attach_options();
    void set_up_renderers(vornRay* ray);
    void shut_down_modules();
};
