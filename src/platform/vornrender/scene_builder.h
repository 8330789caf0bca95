#pragma once
// The core's scene-definition interface: builds the scene of a render object from statements
// and forwards every statement to an optional copy (the scene-text writer).

#include <string>
#include <unordered_map>
#include <vector>

#include "scene_blocks.h"
#include "scene_impl.h"
#include "vorn/scene_api.h"

namespace vorn::core {

class SceneBuilder final : public vornScene_api {
public:
    explicit SceneBuilder(vornScene* scene);
    // Statements are also forwarded here (not owned); null stops forwarding.
    void set_copy(vornScene_api* copy) { copy_ = copy; }
    int open_blocks() const { return static_cast<int>(stack_.size()); }
    // While on, the statements come from a scene file or package rather than the host program:
    // values that are addresses are refused then.
    void set_reading_file(bool on) { reading_file_ = on; }

    void end_scene() override;
    void group_begin(const char* name, bool visible) override;
    void group_end() override;
    void object_begin(const char* name, bool visible) override;
    void object_end() override;
    void geometry_begin(const char* type) override;
    void geometry_end() override;
    void module_begin(const char* file) override;
    void module_end() override;
    void options_begin() override;
    void options_end() override;
    void camera_begin(const char* name) override;
    void camera_end() override;
    void image_begin() override;
    void image_end() override;
    bool output_begin(const char* name, const char* driver, const char* channels) override;
    void output_end() override;
    void accel_begin(const char* type) override;
    void accel_end() override;
    void matrix_begin(const char* name) override;
    void matrix_end() override;
    void rotate(double x, double y, double z) override;
    void translate(double x, double y, double z) override;
    void transform(const vornMatrix& m) override;
    void material_begin(const char* name, bool flag) override;
    void material_end() override;
    void material_use(const char* name) override;
    void material_use_id(int id, const char* material) override;
    void material_shader(int kind, vornShader* shader) override;
    void material_shader_id(int kind, int id) override;
    bool shader_begin(int flags, const char* type) override;
    bool shader_define(const char* type, int id) override;
    vornShader* shader_current() override;
    void shader_end() override;
    void parameter(const char* name, int type, const void* value) override;
    void array_begin(const char* name) override;
    void array_element(int type, const void* value) override;
    void array_end() override;
    void attribute(const char* key, const char* value) override;
    void text(const char* line) override;
    void blob(const void* bytes, size_t length) override;
    void id(int value) override;
    void flags(unsigned bits) override;
    void binary_chunk_begin(int type, const void* data, size_t size) override;
    void binary_chunk_end() override;
    void section_begin(int code) override;
    void section_end() override;
    void geometry_file_reference(const char* path) override;
    bool error_get(int* code) override;
    void writer_options(unsigned bits) override;
    void compatibility_level(int level) override;
    void progress_note(const char* text, float fraction) override;
    void mode_set(int mode) override;
    void read_finish() override;
    bool animation_begin(const char* type, const char* name) override;
    void animation_end() override;

private:
    using Kind = SceneBlock;
    struct Frame {
        explicit Frame(Kind k) : kind(k) {}
        Kind kind;
        ItemRecord* item = nullptr;
        ObjectRecord* object = nullptr;
        CameraRecord* camera = nullptr;
        OutputRecord* output = nullptr;
        MaterialRecord* material = nullptr;
        ShaderNode* shader = nullptr;        // null for a shader of unknown type
        vornAnimation* animation = nullptr;  // null for an animation of unknown type
        size_t module = 0;
        std::string name;
        int element_type = 0;
        std::vector<unsigned char> bytes;
        std::vector<std::string> strings;
        int64_t count = 0;
    };

    Frame* top() { return stack_.empty() ? nullptr : &stack_.back(); }
    Frame* innermost(Kind kind);
    bool close(Kind kind, const char* what);  // pops the innermost block of that kind
    ItemRecord* current_group();
    ObjectRecord* current_object();
    // Appends child as the last child of parent, in constant time while this builder fills a group.
    void append_child(vornGroup_item* parent, vornGroup_item* child);
    bool open_shader(const char* type, int id);
    void apply(Frame& frame, const char* name, int type, const void* value);
    void apply_options(const char* name, int type, const void* value);
    void apply_image(const char* name, int type, const void* value);
    void apply_camera(CameraRecord& camera, const char* name, int type, const void* value);
    void apply_geometry(ObjectRecord& object, const char* name, int type, const void* value);
    void post_transform(const vornMatrix& m);
    void record_error(int code) { error_code_ = code; }

    vornScene* scene_;
    vornScene_impl* impl_;
    vornScene_api* copy_ = nullptr;
    // The id of the child appended last, by the id of its parent.
    std::unordered_map<int, int> last_child_;
    // The mirror while a plug-in geometry block is read: the block is written from the built
    // object at its end (vorn_geometry_save), not statement by statement. Its statements are
    // kept meanwhile and written as they came when the object cannot write itself (or was
    // refused), so nothing is lost.
    class Recorder : public vornScene_api {
    public:
        void geometry_begin(const char* type) override;
        void parameter(const char* name, int type, const void* value) override;
        void array_begin(const char* name) override;
        void array_element(int type, const void* value) override;
        void array_end() override;
        void attribute(const char* key, const char* value) override;
        void text(const char* line) override;
        void replay(vornScene_api& out) const;

    private:
        struct Call {
            int kind = 0;  // 0 parameter, 1 array, 2 element, 3 array end, 4 attribute, 5 text
            std::string name, value;
            int type = 0;
            std::vector<unsigned char> bytes;
            std::vector<std::string> strings;
            int64_t count = 0;
            const void* shader = nullptr;
        };
        void keep(Call& c, int type, const void* value);
        std::string type_;
        std::vector<Call> calls_;
    };
    vornScene_api* held_copy_ = nullptr;
    Recorder recorder_;
    std::vector<Frame> stack_;
    int error_code_ = 0;
    int mode_ = 0;
    bool reading_file_ = false;
    static constexpr int kMaterialFileMode = 20064;  // materials read go to the extra list
};

// Pixel elements of an output's channel list ("rgb", "rgba", "alpha", "f1-3"); false when the
// list is not understood (offset 0, count 3 are given then).
bool parse_channels(const char* channels, int& offset, int& count);

}  // namespace vorn::core
