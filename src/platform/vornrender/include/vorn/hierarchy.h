#pragma once
// The scene hierarchy: groups, objects and their transforms as the statements defined them.

#include "vorn/matrix.h"
#include "vorn/types.h"
#include "vorn/vector.h"

enum : int32_t {
    VORN_ITEM_OBJECT = 0,
    VORN_ITEM_ANIMATION = 1,
    VORN_ITEM_INSTANCE = 2,
    VORN_ITEM_GROUP = 4,
    VORN_ITEM_CAMERA = 6,
};

enum : int32_t { VORN_GEOMETRY_NONE = 0, VORN_GEOMETRY_TRIANGLES = 1, VORN_GEOMETRY_SPHERE = 2 };

enum : uint32_t {
    VORN_OBJECT_TRIMESH = 0x8,
    VORN_OBJECT_INSTANCE = 0x10,
    VORN_OBJECT_HIDDEN = 0x4000,
    VORN_OBJECT_DELETED = 0x8000,
};

// An object with its geometry in object space. Arrays belong to the core.
struct vornObject {
    int32_t id = 0;
    const char* name = nullptr;
    uint32_t flags = 0;
    vornMaterial* material = nullptr;
    const char* material_name = nullptr;
    vornGroup_item* item = nullptr;
    vornMatrix local_transform;  // as the object's own statements gave it
    vornMatrix transform;        // object to world, after vorn_scene_hierarchy_update_locations
    int32_t geometry = VORN_GEOMETRY_NONE;
    const vornVectorf* vertices = nullptr;
    int64_t vertex_count = 0;
    const int32_t* indices = nullptr;  // three per triangle
    int64_t index_count = 0;
    const vornVectorf* normals = nullptr;  // per vertex, when given
    int64_t normal_count = 0;
    vornVector sphere_center;  // "sphere": "center" and "radius" (default 0,0,0 and 1)
    double sphere_radius = 1.0;
};

struct vornGroup_item {
    int32_t kind = VORN_ITEM_GROUP;
    int32_t id = 0;
    const char* name = nullptr;
    bool visible = true;
    uint32_t flags = 0;
    vornGroup_item* parent = nullptr;
    vornGroup_item* first_child = nullptr;
    vornGroup_item* next = nullptr;
    vornObject* object = nullptr;  // kind VORN_ITEM_OBJECT
    vornMatrix local_transform;
    vornMatrix transform;  // to world
};

struct vornHierarchy {
    vornGroup_item* root = nullptr;
};

VORN_API vornHierarchy* vorn_scene_hierarchy_get(vornScene* scene);
// Recomputes every item's world transform from the local ones.
VORN_API void vorn_scene_hierarchy_update_locations(vornScene* scene);
VORN_API void vorn_scene_hierarchy_update_bounding_boxes(vornScene* scene);
// Marks the geometry below item (the whole scene for null) as new for the next set-up.
VORN_API void vorn_group_update_new_geometry(vornScene* scene, vornGroup_item* item);
VORN_API void vorn_finalize_import(vornScene* scene, bool update);
VORN_API void vorn_scene_force_geometry_update(vornScene* scene);
VORN_API bool vorn_scene_has_geometry(vornScene* scene);

VORN_API int vorn_object_count(vornScene* scene);
VORN_API vornObject* vorn_object_get(vornScene* scene, int index);
VORN_API vornObject* vorn_object_from_id(vornScene* scene, int id);
VORN_API vornObject* vorn_object_find(vornScene* scene, const char* name);
