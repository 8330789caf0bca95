#pragma once
// The live link's public interface: a program loads vornvantorlive_pelk_64.so, calls
// vantor_live_initialize once and takes from the shared object the scene link (which streams a
// scene definition to a running external renderer on this machine) and the query object (which
// asks the renderer's local daemon about running instances). The library links no renderer
// core; its scene interface has the core's operations in the core's order but is its own class,
// and no program compiles the two headers together.

#include <cstdint>
#include <cstdio>

#define VORN_LINK_API __attribute__((visibility("default")))

// A shader object of the link: the text a parameter referring to it sends.
class vornLinkShader;

// An array parameter's data: the elements and their count.
struct vornLinkArray {
    const void* data;
    int32_t count;
};

// Parameter type codes; VORN_LINK_ARRAY marks an array of the base type.
enum : int {
    VORN_LINK_COLOR = 1,
    VORN_LINK_COLOR_ALPHA = 2,
    VORN_LINK_FLOAT = 3,
    VORN_LINK_DOUBLE = 4,
    VORN_LINK_VECTOR = 5,
    VORN_LINK_INT = 6,
    VORN_LINK_BOOL = 7,
    VORN_LINK_MATERIAL_DATA = 8,
    VORN_LINK_MATRIX = 9,
    VORN_LINK_STRING = 10,
    VORN_LINK_SHADER = 11,
    VORN_LINK_SUBSHADER = 12,
    VORN_LINK_NAME = 13,
    VORN_LINK_FLOAT2 = 14,
    VORN_LINK_FLOAT4 = 15,
    VORN_LINK_INT2 = 16,
    VORN_LINK_INT3 = 17,
    VORN_LINK_INT4 = 18,
    VORN_LINK_MATERIAL_DATA2 = 19,
    VORN_LINK_NODE_ID = 23,
    VORN_LINK_INTERNAL_A = 8192,
    VORN_LINK_INTERNAL_B = 16384,
    VORN_LINK_SHADER_REF = 65536,
    VORN_LINK_ARRAY = 0x8000,
};

// The scene-definition interface, its 73 operations in this order.
class vornScene_api {
public:
    virtual ~vornScene_api() = default;
    virtual void idle_a() = 0;
    virtual bool connect(const char*, int, int) { return false; }
    virtual bool disconnect() { return false; }
    virtual bool peer_version(int&, int&, int&) { return false; }
    virtual bool group_begin(const char* name, bool flag) = 0;
    virtual void group_end() = 0;
    virtual bool object_begin(const char* name, bool flag) = 0;
    virtual void object_end() = 0;
    virtual bool geometry_begin(const char* type) = 0;
    virtual void geometry_end() = 0;
    virtual bool message_38(const char* a, const char* b) = 0;
    virtual int message_39() = 0;
    virtual bool module_begin(const char* file) = 0;
    virtual void module_end() = 0;
    virtual bool options_begin() = 0;
    virtual void options_end() = 0;
    virtual bool camera_begin(const char* name) = 0;
    virtual void camera_end() = 0;
    virtual bool render_settings_begin() = 0;
    virtual void render_settings_end() = 0;
    virtual bool output_begin(const char* name, const char* kind, const char* channels) = 0;
    virtual void output_end() = 0;
    virtual bool block_begin(const char* name) = 0;
    virtual void block_end() = 0;
    virtual bool accel_begin(const char* name) = 0;
    virtual void accel_end() = 0;
    virtual void matrix_multiply(const double* m) = 0;
    virtual void matrix_set(const double* m) = 0;
    virtual void scale(const double& x, const double& y, const double& z) = 0;
    virtual void rotate(const double& x, const double& y, const double& z) = 0;
    virtual void translate(const double& x, const double& y, const double& z) = 0;
    virtual bool matrix_define_begin(const char* name) = 0;
    virtual void matrix_define_end() = 0;
    virtual bool material_begin(const char* name, bool flag) = 0;
    virtual bool material_use_id(int64_t id, void* material) = 0;
    virtual bool material_use(const char* name, void* material) = 0;
    virtual void material_end() = 0;
    virtual void material_shader(int kind, vornLinkShader* shader, void* extra) = 0;
    virtual bool message_46(int a, int b) = 0;
    virtual bool shader_begin(const char* name, const char* type) = 0;
    virtual bool shader_node(const char* type, int id) = 0;
    virtual int shader_end() = 0;
    virtual vornLinkShader* shader_current() = 0;
    virtual int shader_save() = 0;
    virtual int shader_restore() = 0;
    virtual bool parameter(const char* name, int type, const void* data) = 0;
    virtual bool parameter_shader_id(const char* name, int value) = 0;
    virtual bool shader_assign(const char* name, vornLinkShader* shader) = 0;
    virtual bool list_begin(const char* name) = 0;
    virtual void list_end() = 0;
    virtual void list_item(int type, const void* data) = 0;
    virtual int answer_a() = 0;
    virtual int answer_b() = 0;
    virtual int answer_c() = 0;
    virtual int attribute(const char* key, const char* value) = 0;
    virtual void comment(const char* text) = 0;
    virtual bool set_options(int flags) = 0;
    virtual void message_50(int value) = 0;
    virtual void idle_b() = 0;
    virtual void progress(const char* label, float fraction) = 0;
    virtual void attachment(const void* data, int length) = 0;
    virtual void hex_dump(const char* name, const void* data, int length) = 0;
    virtual void set_id(int value) = 0;
    virtual void set_flags(int value) = 0;
    virtual bool message_49() = 0;
    virtual bool render() = 0;
    virtual void message_44(const char* text) = 0;
    virtual void message_43(const char* text) = 0;
    virtual bool answer_d() = 0;
    virtual void geometry_data(int a, int b, const void* data, int length) = 0;
    virtual bool geometry_data_end() = 0;
    virtual bool instance_ref(unsigned number) = 0;
};

// The instance queries of the renderer's daemon and query port (no virtual destructor).
class vornQuery_api {
public:
    virtual const char* instances() = 0;
    virtual bool select_instance(int process_id) = 0;
    virtual bool is_connected() = 0;
    virtual bool close_instance() = 0;
    virtual int livelink_port() = 0;
    virtual const char* active_camera() = 0;
    virtual const char* object_list() = 0;
    virtual const char* material_info(int64_t id) = 0;
    virtual const unsigned char* material_rendering(int64_t id, unsigned size) = 0;

protected:
    ~vornQuery_api() = default;
};

// The shared object a caller receives; destroy it through its virtual destructor.
class vornVantorLive {
public:
    vornVantorLive() = default;
    virtual ~vornVantorLive() = default;
    virtual vornScene_api* scene_link() = 0;
    virtual vornQuery_api* query() = 0;

    int32_t field_a = 7;
    int32_t field_b = 3;
    int32_t field_c = 0;
};

extern "C" VORN_LINK_API vornVantorLive* vantor_live_initialize();
