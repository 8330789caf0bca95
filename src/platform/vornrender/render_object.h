/*
 * Ties one scene to the calls that fill, prepare and render it. Order matters: setup fails before
 * init, and render fails until a setup has succeeded; exit takes that state back. Scene calls and
 * parsed files go through builder_, which also feeds the text copy when one is set.
 */
#pragma once
// The core's render object: one scene, its definition interface, the scene-text copy, and the
// rendering of frames.

#include <memory>
#include <string>

#include "scene_builder.h"
#include "scene_text.h"
#include "vorn/render.h"

struct vornCore {
    int serial = 0;
};

namespace vorn::core {

class RenderObject final : public vornRender {
public:
    explicit RenderObject(vornCore* core);
    ~RenderObject() override;

    bool init(int flags, const char* banner) override;
    void log_file_set(const char* path) override;
    bool set_scene_output(int mode, const char* path, bool no_file) override;
    bool parse(const char* path, int flags, bool binary, const char* password) override;
    bool setup(int frame) override;
    bool render() override;
    void exit(int code) override;
    void finish() override;
    vornScene* scene() override { return scene_; }
    vornOptions*& render_settings() override;
    vornScene_api* scene_api() override { return builder_.get(); }
    const char* last_error() override { return last_error_.c_str(); }
    const char* last_error_node() override { return last_error_node_.c_str(); }
    bool load_plugin(const char* file) override;

private:
    void commit_copy();

    vornCore* core_;
    vornScene* scene_ = nullptr;
    std::unique_ptr<SceneBuilder> builder_;
    std::unique_ptr<SceneTextWriter> copy_;
    std::string copy_path_;
    // Set when a new copy is started and cleared by the first commit_copy, so the end callback,
    // exit and a changed output cannot write the same text twice.
    bool copy_pending_ = false;
    bool initialized_ = false;
    bool set_up_ = false;
    bool exited_ = false;
    // True while this object's own log file is set; the destructor then resets it.
    bool own_log_ = false;
    std::string last_error_, last_error_node_;

    vornOptions* settings_ = nullptr;
};

}  // namespace vorn::core
