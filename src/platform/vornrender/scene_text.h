#pragma once
// Scene text (".mzl"): one statement per line, blocks in braces, "//" lines as text. The writer
// turns scene-definition statements into text; the reader replays a text through any
// scene-definition interface.

#include <functional>
#include <string>
#include <vector>

#include "vorn/scene_api.h"

namespace vorn::core {

class SceneTextWriter : public vornScene_api {
public:
    SceneTextWriter() = default;
    // The whole text so far (statements written before the header come right after it).
    std::string contents() const;
    // Called once the scene ended.
    void on_end(std::function<void()> f) { on_end_ = std::move(f); }

    void end_scene() override;
    void group_begin(const char* name, bool visible) override;
    void group_end() override { close(); }
    void object_begin(const char* name, bool visible) override;
    void object_end() override { close(); }
    void geometry_begin(const char* type) override;
    void geometry_end() override { close(); }
    void module_begin(const char* file) override;
    void module_end() override { close(); }
    void options_begin() override { open("options"); }
    void options_end() override { close(); }
    void camera_begin(const char* name) override;
    void camera_end() override { close(); }
    void image_begin() override { open("image"); }
    void image_end() override { close(); }
    bool output_begin(const char* name, const char* driver, const char* channels) override;
    void output_end() override { close(); }
    void accel_begin(const char* type) override;
    void accel_end() override { close(); }
    void matrix_begin(const char* name) override;
    void matrix_end() override { close(); }
    void rotate(double x, double y, double z) override;
    void translate(double x, double y, double z) override;
    void transform(const vornMatrix& m) override;
    void material_begin(const char* name, bool flag) override;
    void material_end() override { close(); }
    void material_use(const char* name) override;
    void material_use_id(int id, const char* material) override;
    void material_shader(int kind, vornShader* shader) override;
    void material_shader_id(int kind, int id) override;
    bool shader_begin(int flags, const char* type) override;
    bool shader_define(const char* type, int id) override;
    void shader_end() override { close(); }
    void parameter(const char* name, int type, const void* value) override;
    void array_begin(const char* name) override;
    void array_element(int type, const void* value) override;
    void array_end() override { close(); }
    void attribute(const char* key, const char* value) override;
    void text(const char* line) override;
    void blob(const void* bytes, size_t length) override;
    void id(int value) override;
    void flags(unsigned bits) override;
    void binary_chunk_begin(int type, const void* data, size_t size) override;
    void binary_chunk_end() override { close(); }
    void section_begin(int code) override;
    void section_end() override { close(); }
    void geometry_file_reference(const char* path) override;
    void writer_options(unsigned bits) override;
    void compatibility_level(int level) override;
    void progress_note(const char* text, float fraction) override;
    void mode_set(int mode) override;
    bool animation_begin(const char* type, const char* name) override;
    void animation_end() override { close(); }

private:
    void statement(const std::string& s);
    void open(const std::string& s) {
        statement(s + " {");
        ++depth_;
    }
    void close();
    std::string& target() { return deferring_ ? deferred_ : out_; }

    std::string out_, deferred_;
    bool deferring_ = true;  // statements before the header lines wait until the header is written
    bool header_seen_ = false;
    int depth_ = 0;
    int anonymous_ = 0;
    std::function<void()> on_end_;
};

// Formats a statement value as text ("color 1 0.5 0"); false for values text cannot carry.
bool format_value(std::string& out, int type, const void* value);

// Replays the scene text through api. On failure error tells the line and why ("line 4: ...");
// unknown statements set unknown_node and are skipped with a warning that names source (the
// file, when given) and the line ("scene.mzl: line 12: Unknown Node type ...").
bool read_scene_text(const std::string& text, vornScene_api& api, std::string& error, bool& unknown_node,
                     const char* source = nullptr);

// Binary scene files (vorn_scene_api_mzb): whether the bytes start with the binary header, and
// their scene text. Fails with "Incorrect password" when the file is protected by another one.
bool is_binary_scene(const std::string& bytes);
bool decode_binary_scene(const std::string& bytes, const char* password, std::string& text,
                         std::string& error);

// Writes the bytes to path through the one writer (src/platform/atomic_write): a temporary file
// beside it, renamed into place once fully written; a device or pipe in place. False (and the old
// file untouched) on any failure, with the reason.
bool write_file_atomically(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace vorn::core
