#pragma once
// Materials of a scene: a name and shaders by kind (1 surface, 6 geometry, 7).

#include "vorn/types.h"

enum : int { VORN_MATERIAL_SURFACE = 1, VORN_MATERIAL_GEOMETRY = 6, VORN_MATERIAL_KINDS = 8 };
enum : uint32_t { VORN_MATERIAL_EMITTING = 0x2 };

struct vornMaterial {
    int32_t id = 0;
    const char* name = nullptr;
    uint32_t flags = 0;
    bool flag = false;  // as given to material_begin
    vornShader* shaders[VORN_MATERIAL_KINDS] = {};
    vornShader* surface() const { return shaders[VORN_MATERIAL_SURFACE]; }
};

VORN_API vornMaterial* vorn_material_find(vornScene* scene, const char* name, int flags = 0);
VORN_API vornMaterial* vorn_material_get(vornScene* scene, int id);
VORN_API int vorn_material_count(vornScene* scene);
