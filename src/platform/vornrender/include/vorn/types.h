#pragma once
// Common declarations of the renderer core interface: export macros, forward declarations and
// the parameter type codes shared by scene statements, parameter tables and reflection.

#include <cstddef>
#include <cstdint>

#define VORN_API __attribute__((visibility("default")))
// Plug-ins are built with hidden visibility; their entry points are exported with this.
#define VORN_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

struct vornScene;
struct vornOptions;
struct vornCamera;
struct vornObject;
struct vornMaterial;
struct vornGroup_item;
struct vornImage;
struct vornTex_area;
class vornRay;
class vornBSDF;
class vornBSDF_sampler;
class vornShader;
class vornInstaller;
class vornOutput_driver;
class vornIllum_api;
class vornImage_sampler;
class vornScene_api;
class vornRender;
class vornTask;
struct vornLock;
struct vornBarrier;
struct vornCore;

// Parameter type codes. Scene statements, parameter tables and reflection use the same numbers.
enum vornType : int32_t {
    VORN_TYPE_NONE = 0,         // ends a parameter table
    VORN_TYPE_COLOR = 1,        // three floats
    VORN_TYPE_COLOR_ALPHA = 2,  // four floats
    VORN_TYPE_FLOAT = 3,
    VORN_TYPE_DOUBLE = 4,  // 64-bit float
    VORN_TYPE_VECTOR = 5,  // three doubles (vornVector)
    VORN_TYPE_INT = 6,     // int32
    // Booleans are int32 everywhere: in statements, in parameter tables and in instance storage.
    // The stored value is always 0 or 1, so an editor that writes a single byte (0 or 1) into the
    // low byte of the slot sets the same value on this little-endian platform.
    VORN_TYPE_BOOL = 7,
    VORN_TYPE_POINTER = 8,  // void*
    VORN_TYPE_MATRIX = 9,   // vornMatrix, 16 doubles
    VORN_TYPE_STRING = 10,  // const char*; the core keeps its own copy
    VORN_TYPE_SHADER = 11,  // vornShader*
    VORN_TYPE_FLOAT2 = 14,
    VORN_TYPE_FLOAT4 = 15,
    VORN_TYPE_INT4 = 18,  // e.g. a region
    // A shader given by its id (an int32 from vornScene_api::shader_new). Accepted wherever a
    // shader reference (VORN_TYPE_SHADER_REF) is: both spellings mean the same.
    VORN_TYPE_SHADER_ID = 23,
    // As a result type: a texture mapping (a shader that fills a vornTex_area, vorn/tex_area.h).
    VORN_TYPE_TEXTURE_MAPPING = 21,
    VORN_TYPE_NODE = 24,       // node pointer
    VORN_TYPE_ARRAY = 0x8000,  // bit: an array of the element type in the low bits
    // Bit: a shader-typed parameter. As a statement value it is the address of a vornShader*
    // (the shader pointer itself is also accepted: the core recognises its own instances).
    VORN_TYPE_SHADER_REF = 0x10000,
};

// Element type of an array code (0x8001 -> 1); 0 when the code is not an array.
constexpr int32_t vorn_type_element(int32_t type) {
    return (type & VORN_TYPE_ARRAY) ? (type & ~(VORN_TYPE_ARRAY | VORN_TYPE_SHADER_REF)) : 0;
}

constexpr bool vorn_type_is_shader(int32_t type) {
    return (type & VORN_TYPE_SHADER_REF) != 0 || type == VORN_TYPE_SHADER || type == VORN_TYPE_SHADER_ID ||
           type == (VORN_TYPE_ARRAY | VORN_TYPE_SHADER);
}

// A packed array as a statement value: address of the first element and the element count.
struct vornPacked_array {
    const void* data;
    int64_t count;
};

// Storage of an array parameter inside a shader instance: core-owned elements and their count.
struct vornArray_storage {
    void* data;
    int64_t count;
};

// Bytes one value of the type takes in instance storage; 0 for unknown codes.
constexpr int vorn_type_size(int32_t type) {
    if (type & VORN_TYPE_ARRAY) return static_cast<int>(sizeof(vornArray_storage));
    if (type & VORN_TYPE_SHADER_REF) return static_cast<int>(sizeof(void*));
    switch (type) {
        case VORN_TYPE_COLOR:
            return 12;
        case VORN_TYPE_COLOR_ALPHA:
            return 16;
        case VORN_TYPE_FLOAT:
            return 4;
        case VORN_TYPE_DOUBLE:
            return 8;
        case VORN_TYPE_VECTOR:
            return 24;
        case VORN_TYPE_INT:
            return 4;
        case VORN_TYPE_BOOL:
            return 4;
        case VORN_TYPE_POINTER:
            return 8;
        case VORN_TYPE_MATRIX:
            return 128;
        case VORN_TYPE_STRING:
            return 8;
        case VORN_TYPE_SHADER:
            return 8;
        case VORN_TYPE_FLOAT2:
            return 8;
        case VORN_TYPE_FLOAT4:
            return 16;
        case VORN_TYPE_INT4:
            return 16;
        case VORN_TYPE_SHADER_ID:
            return 8;  // stored resolved, as a vornShader*
        case VORN_TYPE_NODE:
            return 8;
        default:
            return 0;
    }
}

// Natural alignment of the type in instance storage (float 4, int 4, double 8, pointer 8).
constexpr int vorn_type_align(int32_t type) {
    if (type & (VORN_TYPE_ARRAY | VORN_TYPE_SHADER_REF)) return 8;
    switch (type) {
        case VORN_TYPE_DOUBLE:
        case VORN_TYPE_VECTOR:
        case VORN_TYPE_POINTER:
        case VORN_TYPE_MATRIX:
        case VORN_TYPE_STRING:
        case VORN_TYPE_SHADER:
        case VORN_TYPE_SHADER_ID:
        case VORN_TYPE_NODE:
            return 8;
        default:
            return 4;
    }
}

// Bytes of one element as a statement value (array_element, packed arrays).
constexpr int vorn_element_size(int32_t element_type) {
    switch (element_type) {
        case VORN_TYPE_COLOR:
            return 12;
        case VORN_TYPE_COLOR_ALPHA:
            return 16;
        case VORN_TYPE_FLOAT:
            return 4;
        case VORN_TYPE_VECTOR:
            return 24;
        case VORN_TYPE_INT:
        case VORN_TYPE_BOOL:
            return 4;
        case VORN_TYPE_MATRIX:
            return 128;
        case VORN_TYPE_FLOAT2:
        case VORN_TYPE_DOUBLE:
            return 8;
        case VORN_TYPE_FLOAT4:
        case VORN_TYPE_INT4:
            return 16;
        case VORN_TYPE_POINTER:
        case VORN_TYPE_STRING:
        case VORN_TYPE_SHADER:
        case VORN_TYPE_NODE:
            return 8;
        case VORN_TYPE_SHADER_ID:
            return 4;
        default:
            return 0;
    }
}

// Bytes of a shader's result of the given result type: colour 12, colour with alpha 16, float 4,
// bump vector 12 (three floats, unlike the vector parameter type of the same code), texture
// mapping 112 (vornTex_area); 0 for none.
constexpr int vorn_result_size(int32_t type) {
    switch (type) {
        case VORN_TYPE_NONE:
            return 0;
        case VORN_TYPE_VECTOR:
            return 12;
        case VORN_TYPE_TEXTURE_MAPPING:
            return 112;
        default:
            return vorn_type_size(type);
    }
}

// Largest result of any result type: shaders are evaluated into a buffer of this size.
enum : int { VORN_SHADER_RESULT_BYTES = 128 };

struct vornScene_impl;
class vornDirect_sampler;
struct vornMedium;
