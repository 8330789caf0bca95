#pragma once
// The scene link: the scene-definition interface sent call by call as packets over a TCP
// connection to a running external renderer, with a scene-script text mirror of the calls that
// have no packet form.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "live_link.h"

class vornSocket;

// A shader object: a growable text (in packet mode the shader's type name).
class vornLinkShader {
public:
    void append(const char* text);
    void append(const void* bytes, size_t length);  // marks the object raw
    const char* text() const { return buffer_ ? buffer_ : ""; }
    size_t length() const { return length_; }
    bool raw() const { return raw_; }
    ~vornLinkShader();

private:
    void reserve_for(size_t more);
    char* buffer_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
    bool raw_ = false;
};

namespace vorn_link_detail {

// Message ids of the scene link.
enum Message : int32_t {
    kObjectBegin = 1,
    kObjectEnd = 2,
    kGroupBeginFlag = 3,
    kGroupBegin = 4,
    kGroupEnd = 5,
    kGeometryBegin = 6,
    kGeometryEnd = 7,
    kModuleBegin = 8,
    kModuleEnd = 9,
    kCameraBegin = 10,
    kCameraEnd = 11,
    kRenderSettingsBegin = 12,
    kRenderSettingsEnd = 13,
    kBlockBegin = 14,
    kBlockEnd = 15,
    kOptionsBegin = 16,
    kOptionsEnd = 17,
    kMaterialBeginFlag = 18,
    kMaterialBegin = 19,
    kMaterialEnd = 20,
    kMaterialUse = 21,
    kShaderBegin = 22,
    kShaderEnd = 23,
    kShaderSave = 24,
    kShaderRestore = 25,
    kShaderAssign = 26,
    kListBegin = 27,
    kListEnd = 28,
    kListItem = 29,
    kMaterialShader = 30,
    kParameter = 31,
    kMatrix = 32,
    kSetId = 33,
    kHello = 34,
    kSetFlags = 35,
    kChunk = 36,
    kLastChunk = 37,
    kMessage38 = 38,
    kMessage39 = 39,
    kAttribute = 40,
    kObjectBeginPlain = 41,
    kProgress = 42,
    kMessage43 = 43,
    kMessage44 = 44,
    kNodeId = 45,
    kMessage46 = 46,
    kShaderNode = 47,
    kParameterShaderId = 48,
    kMessage49 = 49,
    kMessage50 = 50,
};

// The frame size of a payload: 64 below 56 payload bytes, else payload + 8.
inline int64_t frame_size(int64_t payload) {
    return payload < 56 ? 64 : payload + 8;
}

// Data payloads above this size go out in chunks of at most chunk_budget bytes (tests lower
// both).
struct LargeLimits {
    uint64_t max_payload = 2147483632ull;
    uint64_t chunk_budget = 2147479552ull;
};
LargeLimits& large_limits();

// The element counts of the chunks of a large array.
std::vector<uint64_t> large_chunk_plan(uint64_t count, uint64_t element_size, uint64_t chunk_budget);

// Element size of a parameter type in a packet (0: no packet form); texts and shader
// references take the one text's size.
uint64_t packet_element_size(int base_type, const void* element);

}  // namespace vorn_link_detail

class vornScene_api_link : public vornScene_api {
public:
    vornScene_api_link();
    ~vornScene_api_link() override;

    // Attaches the text mirror's stream (none: no text) and sets the raw-array flag. A stream
    // handed over is closed with the link; any other stays the caller's.
    void reset(FILE* stream, bool raw_arrays, bool hand_over = false);

    void idle_a() override {}
    bool connect(const char* host, int port, int retries) override;
    bool disconnect() override;
    bool peer_version(int& major, int& minor, int& patch) override;
    bool group_begin(const char* name, bool flag) override;
    void group_end() override;
    bool object_begin(const char* name, bool flag) override;
    void object_end() override;
    bool geometry_begin(const char* type) override;
    void geometry_end() override;
    bool message_38(const char* a, const char* b) override;
    int message_39() override;
    bool module_begin(const char* file) override;
    void module_end() override;
    bool options_begin() override;
    void options_end() override;
    bool camera_begin(const char* name) override;
    void camera_end() override;
    bool render_settings_begin() override;
    void render_settings_end() override;
    bool output_begin(const char* name, const char* kind, const char* channels) override;
    void output_end() override;
    bool block_begin(const char* name) override;
    void block_end() override;
    bool accel_begin(const char* name) override;
    void accel_end() override;
    void matrix_multiply(const double* m) override;
    void matrix_set(const double* m) override;
    void scale(const double& x, const double& y, const double& z) override;
    void rotate(const double& x, const double& y, const double& z) override;
    void translate(const double& x, const double& y, const double& z) override;
    bool matrix_define_begin(const char* name) override;
    void matrix_define_end() override;
    bool material_begin(const char* name, bool flag) override;
    bool material_use_id(int64_t id, void* material) override;
    bool material_use(const char* name, void* material) override;
    void material_end() override;
    void material_shader(int kind, vornLinkShader* shader, void* extra) override;
    bool message_46(int a, int b) override;
    bool shader_begin(const char* name, const char* type) override;
    bool shader_node(const char* type, int id) override;
    int shader_end() override;
    vornLinkShader* shader_current() override { return current_shader_; }
    int shader_save() override;
    int shader_restore() override;
    bool parameter(const char* name, int type, const void* data) override;
    bool parameter_shader_id(const char* name, int value) override;
    bool shader_assign(const char* name, vornLinkShader* shader) override;
    bool list_begin(const char* name) override;
    void list_end() override;
    void list_item(int type, const void* data) override;
    int answer_a() override { return 10; }
    int answer_b() override { return 10; }
    int answer_c() override { return 0; }
    int attribute(const char* key, const char* value) override;
    void comment(const char*) override {}
    bool set_options(int flags) override;
    void message_50(int value) override;
    void idle_b() override {}
    void progress(const char* label, float fraction) override;
    void attachment(const void*, int) override {}
    void hex_dump(const char* name, const void* data, int length) override;
    void set_id(int value) override;
    void set_flags(int value) override;
    bool message_49() override;
    bool render() override;
    void message_44(const char* text) override;
    void message_43(const char* text) override;
    bool answer_d() override { return false; }
    void geometry_data(int, int, const void*, int) override {}
    bool geometry_data_end() override { return true; }
    bool instance_ref(unsigned number) override;
    // The link's own: a "#modify" line, then what camera_begin does.
    virtual bool camera_modify(const char* name);

    // The text mirror's line of a parameter without packet form (also used by tests).
    void print_parameter(const char* name, int type, const void* data);

    // Inspection for tests.
    const double* current_transform() const { return transform_; }
    int indentation() const { return indentation_; }

private:
    using Matrix = double[16];

    // Whether packets can go out (reporting, after a failed connect, that the link is down).
    bool linked();
    // Writes part of a frame; a failure gives the connection up.
    bool write_part(const void* bytes, uint64_t count);
    bool send_frame(int32_t id, const void* payload, int64_t length);
    bool send_text(int32_t id, const char* text);
    bool send_int(int32_t id, int32_t value);
    bool send_named_value(int32_t id, const char* name, int32_t value);
    bool send_text_pair(int32_t id, const char* a, const char* b);
    void send_parameter(const char* name, int type, const void* data, bool unnamed);
    void send_large(const char* name, int type, const char* elements, uint64_t count, uint64_t element_size,
                    uint64_t padding);
    bool send_split(const std::vector<char>& header, const char* data, uint64_t data_bytes, int base_type);

    void push_transform();
    void pop_transform();
    void multiply(const double* m);
    void push_shader();

    // Text mirror.
    void write_indented(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void write_plain(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void write_raw(const void* bytes, size_t length);
    void quote(const char* text);
    void quote_unindented(const char* text);
    void write_shader_text(const vornLinkShader* shader);
    void print_value(int type, const void* data);
    void print_array(int base_type, const vornLinkArray& array);
    void print_float(double value, double limit, const char* format, const char* warning);

    vornSocket* socket_ = nullptr;
    std::string peer_;  // "host:port" of the last connect
    // Why packets no longer go out to peer_ ("connecting to it failed", "a write to it failed");
    // none while linked or after a disconnect.
    const char* down_since_ = nullptr;
    bool handshake_done_ = false;
    uint32_t peer_version_ = 0;
    int32_t pending_ = 0;
    Matrix transform_;
    std::vector<std::vector<double>> transform_stack_;
    std::vector<vornLinkShader*> shader_stack_;
    vornLinkShader* current_shader_ = nullptr;
    std::vector<vornLinkShader*> shaders_;  // every shader object the link made

    FILE* stream_ = nullptr;
    bool stream_owned_ = false;
    bool raw_arrays_ = false;
    int indentation_ = 0;
    char* format_buffer_ = nullptr;
    char* indent_buffer_ = nullptr;
    bool reported_long_ = false;
};
