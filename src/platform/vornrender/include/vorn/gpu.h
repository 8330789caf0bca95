#pragma once
// What the core knows of a GPU renderer: the GPU form a shader hands over (program and parameter
// block) and the interface a GPU back end registers with a scene. Null until a back end registers.

#include <cstdint>

#include "vorn/types.h"

// Kinds of a GPU form's parameter block.
enum : int32_t {
    VORN_GPU_BLOCK_INSTANCE_NO_PROGRAM = 2,  // the instance's own storage, no program
    VORN_GPU_BLOCK_INSTANCE = 4,             // the instance's own storage (stays the shader's)
    VORN_GPU_BLOCK_COPY = 5,                 // a vorn_malloc block; the receiver frees it
};

// Filled by vornShader::gpu_program. The program is a zlib stream of PTX text (read-only data of
// the shader's library); program_length is the length of the inflated text.
struct vornGPU_shader {
    const void* program = nullptr;
    void* parameters = nullptr;
    uint32_t program_length = 0;
    uint32_t parameters_size = 0;
    uint32_t unused = 0;
    int32_t kind = 0;
};
static_assert(sizeof(vornGPU_shader) == 32, "vornGPU_shader is 32 bytes");

// Operations a GPU back end offers the shaders, in this order.
class VORN_API vornGPU_api {
public:
    virtual ~vornGPU_api();
    virtual int set_material(vornScene* scene, void* material) = 0;                // 0
    virtual uint64_t texture_by_name(vornScene* scene, const char* name) = 0;      // 1: a texture handle
    virtual uint64_t texture_by_record(vornScene* scene, const void* record) = 0;  // 2
    virtual uint64_t material_record(vornScene* scene, const void* data,
                                     size_t size) = 0;                   // 3: uploads, device address
    virtual uint64_t texture_by_index(vornScene* scene, int index) = 0;  // 4
};

VORN_API void vorn_set_gpu_api(vornScene* scene, vornGPU_api* api);
VORN_API vornGPU_api* vorn_get_gpu_api(vornScene* scene);
