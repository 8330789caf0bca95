#pragma once
// Scene-definition interface: a scene is defined statement by statement. Each ..._begin opens a
// block that the matching ..._end closes; parameters, attributes and transforms apply to the
// innermost open block. Shader blocks may open inside other blocks (a lens inside a camera);
// the shader itself belongs to the scene.
//
// The core's own implementation builds the scene of a render object and, when scene output is
// on, writes every statement as scene text (".mzl"). The base class does nothing, so a writer or
// a link client overrides only what it needs.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vorn/matrix.h"
#include "vorn/types.h"

struct vornNode;

class VORN_API vornScene_api {
public:
    virtual ~vornScene_api();

    // Defines a shader of the type with the next value of a process-wide counter (first 1,
    // thread-safe, never reset, so ids stay unique across sessions) and returns the id. The
    // shader block stays open until shader_end().
    int shader_new(const char* type);
    // The next value of that counter.
    static int next_shader_id();

    virtual void end_scene();

    virtual void group_begin(const char* name, bool visible);
    virtual void group_end();
    virtual void object_begin(const char* name, bool visible);
    virtual void object_end();
    // "triangles", "sphere", or "instance": an object whose geometry block is
    //     geometry_begin("instance"); parameter("source", string, name) or
    //     parameter("source id", int, object id); geometry_end();
    // shows the source object's geometry at its own place (its own transform statements) with its
    // own material (material_use), as object flag VORN_OBJECT_INSTANCE and item kind
    // VORN_ITEM_INSTANCE. A source named before it is defined is found when the import ends.
    virtual void geometry_begin(const char* type);
    virtual void geometry_end();
    virtual void module_begin(const char* file);  // "vornrtopt.so"
    virtual void module_end();
    virtual void options_begin();
    virtual void options_end();
    virtual void camera_begin(const char* name);
    virtual void camera_end();
    virtual void image_begin();
    virtual void image_end();
    // False when no driver of that name is registered ("none" always exists).
    virtual bool output_begin(const char* name, const char* driver, const char* channels);
    virtual void output_end();
    virtual void accel_begin(const char* type);  // "auto2"
    virtual void accel_end();
    virtual void matrix_begin(const char* name);
    virtual void matrix_end();

    // Transforms of the innermost object, group or camera: each statement is applied after the
    // ones before it. Angles in degrees, distances in metres.
    virtual void rotate(double x, double y, double z);
    virtual void translate(double x, double y, double z);
    virtual void transform(const vornMatrix& m);

    virtual void material_begin(const char* name, bool flag);
    virtual void material_end();
    virtual void material_use(const char* name);
    virtual void material_use_id(int id, const char* material);
    virtual void material_shader(int kind, vornShader* shader);  // kind 1 = surface
    virtual void material_shader_id(int kind, int id);           // kinds 1 surface, 6 geometry, 7

    // Opens a shader block of a registered type; false when the type is unknown (the block is
    // still open and swallows its statements until shader_end).
    virtual bool shader_begin(int flags, const char* type);
    virtual bool shader_define(const char* type, int id);
    virtual vornShader* shader_current();  // the shader being defined, null when none
    virtual void shader_end();

    // value points to the value of the type code (vornType); for packed arrays (0x8000 codes)
    // to a vornPacked_array. The core copies the value during the call.
    virtual void parameter(const char* name, int type, const void* value);
    virtual void array_begin(const char* name);
    virtual void array_element(int type, const void* value);
    virtual void array_end();
    // In a material block an attribute pair of the material; in a shader block a "key=value"
    // line of the shader's attributes (vorn_shader_attributes_get).
    virtual void attribute(const char* key, const char* value);
    virtual void text(const char* line);  // written unchanged into scene text

    virtual void blob(const void* bytes, size_t length);
    // The saved id of the innermost object, group or camera: kept when no item has it, otherwise
    // the item keeps a new id (vorn_group_item_id_remapped answers it for the saved one).
    virtual void id(int value);
    virtual void flags(unsigned bits);
    virtual void binary_chunk_begin(int type, const void* data, size_t size);
    virtual void binary_chunk_end();
    virtual void section_begin(int code);
    virtual void section_end();
    virtual void geometry_file_reference(const char* path);
    virtual bool error_get(int* code);  // true when an error was recorded; code = its number
    virtual void writer_options(unsigned bits);
    virtual void compatibility_level(int level);
    virtual void progress_note(const char* text, float fraction);
    // Mode 20064: materials defined go to the extra materials (material-file reads).
    virtual void mode_set(int mode);
    virtual void read_finish();

    // Node statements (the scene's node definer, vorn_get_scene_api, answers them; the base
    // ignores them): node_begin opens a node of a registered node type (false for an unknown
    // type; id -1 for none, flags 0), parameter() sets its values, node_end closes it and answers
    // the node (null when no node was open).
    virtual bool node_begin(const char* type, int id, int flags);
    virtual vornNode* node_end();

    // Animation statements: inside an object, group or camera block, animation_begin opens an
    // animation of a registered type (vorn/animation.h; false for an unknown type, whose block
    // then swallows its statements); parameter() sets its values and animation_end attaches it
    // to the item. Scene text:  animation "type" "name" { parameter ... }
    virtual bool animation_begin(const char* type, const char* name);
    virtual void animation_end();
};

// A scene-text writer on an open file (the caller closes the file after deleting the writer).
// The material-file and scene-file variants differ only in the header they start with.
VORN_API vornScene_api* vorn_scene_api_file(FILE* file, bool material_file, vornScene* scene);
VORN_API vornScene_api* vorn_scene_api_file2(FILE* file, bool scene_file, vornScene* scene);

// Binary scene files (".mzb"): a fixed 128-byte header, then the scene statements as zlib-compressed
// scene text. Header bytes, counted from the first byte of the file:
//   0-23 "//---tarvell:mzl:020---\n"   24-27 revision (2)      28-31 clock value of the writer
//   32-35 payload form (1: zlib text; 2: zlib text enciphered with AES-256-GCM: 12-byte nonce,
//   cipher text, 16-byte tag, the header authenticated)   40-41 / 42-43 application major / minor version
//   44 flag bits (0x1 material file, 0x4 import file, 0x8 password protected, 0x10 geometry file,
//      0x20 the writer's option byte 27)   48-55 text length   56-63 compressed length
//   72-79 time stamp (ms since 1970)     80-95 salt          96-127 salted password hash
// A password is never stored: saving with one enciphers the text under a key derived from it and
// the salt (PBKDF2-HMAC-SHA256); opening checks the salted hash ("Incorrect password" otherwise).
// Files of form 1 with flag 0x8 (written before enciphering) open after the same check.
enum : int { VORN_MZB_HEADER_SIZE = 128, VORN_MZB_REVISION = 2 };
enum : uint8_t {
    VORN_MZB_FLAG_MATERIAL_FILE = 0x1,
    VORN_MZB_FLAG_IMPORT = 0x4,
    VORN_MZB_FLAG_PASSWORD = 0x8,
    VORN_MZB_FLAG_GEOMETRY_FILE = 0x10,
    VORN_MZB_FLAG_OPTION_27 = 0x20,
};

// Options of the binary writer (byte positions fixed).
struct vornMzb_opt {
    const char* package_folder = nullptr;  // 0-7
    int32_t zero = 0;                      // 8-11
    int32_t reserved = 0;                  // 12-15
    int32_t kind = 2;                      // 16-19
    uint16_t major = 0;                    // 20-21 (material files: the material-file version)
    uint16_t minor = 0;                    // 22-23
    uint8_t material_file = 0;             // 24
    uint8_t reserved25 = 0;                // 25
    uint8_t geometry_file = 0;             // 26
    uint8_t option27 = 0;                  // 27
    uint32_t clock_value = 0;              // 28-31
    const char* password = nullptr;        // 32-39 (read during the call only; never kept)
    int64_t time_stamp = 0;                // 40-47
};
static_assert(sizeof(vornMzb_opt) == 48 && offsetof(vornMzb_opt, major) == 20 &&
                  offsetof(vornMzb_opt, material_file) == 24 && offsetof(vornMzb_opt, clock_value) == 28 &&
                  offsetof(vornMzb_opt, password) == 32 && offsetof(vornMzb_opt, time_stamp) == 40,
              "vornMzb_opt layout");

// A binary scene writer on an open file: the file is written when the scene ends (or the writer
// is deleted); error_get reports a failed write with the errno value. The caller closes the file
// after deleting the writer.
VORN_API vornScene_api* vorn_scene_api_mzb(FILE* file, const vornMzb_opt* options, vornScene* scene);
