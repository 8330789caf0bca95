#pragma once
// Materials of a scene: a name, shaders by kind (1 surface, 2 second, 3 third, 6 geometry, 7),
// flags, sub-materials of a multi material, attribute pairs and JSON meta data.

#include <cstdlib>

#include "vorn/types.h"

namespace vorn {
class json_wrapper;
}

// One entry of a material's information chain (descriptive key/value texts beside the shading).
// The texts are strdup copies released with free; deleting a node deletes the chain behind it.
struct vornMaterial_info {
    char* key = nullptr;
    char* value = nullptr;
    vornMaterial_info* next = nullptr;

    vornMaterial_info() = default;
    vornMaterial_info(const vornMaterial_info&) = delete;
    vornMaterial_info& operator=(const vornMaterial_info&) = delete;
    // Iterative, so a long chain cannot exhaust the stack.
    ~vornMaterial_info() {
        std::free(key);
        std::free(value);
        vornMaterial_info* n = next;
        while (n) {
            vornMaterial_info* after = n->next;
            n->next = nullptr;
            delete n;
            n = after;
        }
    }
};

enum : int {
    VORN_MATERIAL_SURFACE = 1,
    VORN_MATERIAL_SECOND = 2,
    VORN_MATERIAL_THIRD = 3,
    VORN_MATERIAL_DISPLACEMENT = 3,  // the third slot holds the displacement shader
    VORN_MATERIAL_GEOMETRY = 6,
    VORN_MATERIAL_KIND_7 = 7,
    VORN_MATERIAL_KINDS = 8
};

// Material flags. The version of the material file a material came from sits in bits 24-31.
enum : uint32_t {
    VORN_MATERIAL_EMITTING = 0x2,  // its light-emitting shader is set
    VORN_MATERIAL_MARK = 0x4,      // a temporary mark for walks of the callers
    VORN_MATERIAL_FLAG_8 = 0x8,
    VORN_MATERIAL_LIBRARY = 0x10,   // read through the material library
    VORN_MATERIAL_PROJECT = 0x20,   // a material of the project (vorn_in_project_materials)
    VORN_MATERIAL_ANIMATED = 0x40,  // a shader depends on the animation time
    VORN_MATERIAL_FLAG_100 = 0x100,
    VORN_MATERIAL_FLAG_200 = 0x200,
    VORN_MATERIAL_MULTI = 0x800,  // a multi material: sub_material_ids
    // Lengths of its textures are in scene units: texture sizes are multiplied by the scene unit.
    VORN_MATERIAL_SCENE_UNITS = 0x1000,
    VORN_MATERIAL_FLAG_4000 = 0x4000,
    VORN_MATERIAL_DIRECTIONAL = 0x8000,  // its emitting shader is a directional light
    VORN_MATERIAL_CUTAWAY = 0x10000,     // its surface is a cut-away shader
    VORN_MATERIAL_VERSION_SHIFT = 24,
};

struct VORN_API vornMaterial {
    int32_t id = 0;
    const char* name = nullptr;
    uint32_t flags = 0;
    bool flag = false;  // as given to material_begin
    vornShader* shaders[VORN_MATERIAL_KINDS] = {};
    vornShader* light_shader = nullptr;         // the light-emitting shader
    const int32_t* sub_material_ids = nullptr;  // multi materials
    int32_t sub_material_count = 0;
    const void* icon = nullptr;
    uint32_t change_counter = 0;
    const char* const* attribute_keys = nullptr;  // attribute pairs, in the order given
    const char* const* attribute_values = nullptr;
    int32_t attribute_count = 0;
    const char* meta_data = nullptr;  // JSON text, null when none
    // The information chain (null for none). Callers may replace it; the scene deletes the chain
    // the material holds when the scene ends.
    vornMaterial_info* info = nullptr;
    const vorn::json_wrapper* meta_document = nullptr;  // the meta data as a document, null when none

    vornShader* surface() const { return shaders[VORN_MATERIAL_SURFACE]; }
    vornShader* second() const { return shaders[VORN_MATERIAL_SECOND]; }
    vornShader* third() const { return shaders[VORN_MATERIAL_THIRD]; }
    vornShader* displacement() const { return shaders[VORN_MATERIAL_DISPLACEMENT]; }
    vornShader* geometry() const { return shaders[VORN_MATERIAL_GEOMETRY]; }
    const char* get_meta_data_raw() const { return meta_data; }
    // The meta data document (a null value when the material has none).
    const vorn::json_wrapper& get_meta_data() const;
};

VORN_API vornMaterial* vorn_material_find(vornScene* scene, const char* name, int flags = 0);
VORN_API vornMaterial* vorn_material_get(vornScene* scene, int id);
VORN_API vornMaterial* vorn_material_from_id(vornScene* scene, int id);  // same as vorn_material_get
VORN_API vornMaterial* vorn_material_from_id(const vornScene& scene, unsigned id);  // null when absent
VORN_API int vorn_material_count(vornScene* scene);

// A name no material of the scene has, for a copy of material: "name copy", "name copy 2", ...
// The caller releases it with vorn_free. Null without material. option is kept for callers.
VORN_API char* vorn_material_create_unique_name_for_copy(vornScene* scene, const vornMaterial* material,
                                                         int option = 0);
// A copy of material under name with a new id; each shader of the copy is a clone of the
// original's (vorn_shader_clone), so changing one leaves the other. Null when the name is taken.
VORN_API vornMaterial* vorn_material_clone(vornScene* scene, const vornMaterial* material, const char* name,
                                           int option = 0);
// Removes material from the scene; objects that used it keep its name and lose the material. The
// record stays valid until the scene ends.
VORN_API bool vorn_material_remove(vornScene* scene, vornMaterial* material);
// False (with a message) when another material has the name.
VORN_API bool vorn_material_rename(vornScene* scene, vornMaterial* material, const char* name);
// Replaces the meta data. The text form refuses a text that is not JSON (with a message) and
// leaves the old meta data.
VORN_API bool vorn_material_set_meta_data(vornScene* scene, vornMaterial* material,
                                          const vorn::json_wrapper& meta);
VORN_API bool vorn_material_set_meta_data_text(vornScene* scene, vornMaterial* material, const char* text);
// Sets the sub-materials of a multi material (and its VORN_MATERIAL_MULTI flag when count > 0).
VORN_API void vorn_material_sub_materials_set(vornScene* scene, vornMaterial* material, const int32_t* ids,
                                              int count);
VORN_API void vorn_material_attribute_add(vornScene* scene, vornMaterial* material, const char* key,
                                          const char* value);
// The materials of the project, in the core's order (definition order); count returned.
VORN_API int vorn_in_project_materials(vornScene* scene, vornMaterial* const** list);

// The material library the scene reads from (the caller's object).
VORN_API void vorn_material_library_set(vornScene* scene, void* library);
VORN_API void* vorn_material_library_get(vornScene* scene);

// Extra materials: materials a material-file read defined (interface mode 20064) that are not part
// of the scene until vorn_material_and_sub_add puts them (with their sub-materials) in it.
VORN_API vornMaterial* vorn_extra_material_find(vornScene* scene, const char* name);
VORN_API int vorn_extra_materials_get(vornScene* scene, vornMaterial* const** list);
VORN_API void vorn_extra_materials_clear(vornScene* scene);
VORN_API bool vorn_material_and_sub_add(vornScene* scene, vornMaterial* material, const char* name);

// Temporary materials: vorn_material_begin_temporary ends the previous scope (its clones are
// released); clones made in a scope are not part of the project.
VORN_API void vorn_material_begin_temporary(vornScene* scene);
VORN_API vornMaterial* vorn_material_clone_temporary(vornScene* scene, const vornMaterial* material);

// Geometry shaders. No geometry-shader type exists in the core yet: the dirty set is kept, and
// executing runs none and returns 0 (the number of shaders run).
VORN_API void vorn_geometry_shader_material_dirty(vornScene* scene, int material_id);
VORN_API bool vorn_geometry_shader_scene_is_dirty(vornScene* scene);
VORN_API void vorn_geometry_shader_update_dirty_set(vornScene* scene);  // empties the set
VORN_API int vorn_execute_geometry_shader(vornScene* scene, vornMaterial* material);
VORN_API int vorn_execute_all_geometry_shaders(vornScene* scene);
