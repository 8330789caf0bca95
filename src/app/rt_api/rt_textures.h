#pragma once
// Texture file names of the session's scene: the walker over hierarchy, materials, shaders and
// camera environments, and the rename and delete walks the render thread runs.

#include <set>
#include <string>
#include <vector>

#include "vorn/rt_api.h"

// Walks the scene: groups (not those with flag 0x800), objects, the materials of instances (and
// of plain objects, which the core places without instances), and camera environment shaders.
class texture_visitor {
public:
    texture_visitor(vornScene* scene, vornRay* ray) : scene_(scene), ray_(ray) {}
    virtual ~texture_visitor() = default;

    virtual void visit_shader(vornShader* shader, bool environment);
    virtual void visit_object(vornObject* object);
    // The shader and everything below it; the common form walks sub-shaders, shader lists and
    // shader parameters, then visits the shader. The result tells the caller's walk whether the
    // shader uses what it looks for.
    virtual bool walk_shader(vornShader* shader, bool environment, int depth);

    void walk_hierarchy();
    void visit_material(vornMaterial* material);

    bool cameras_filtered = false;
    bool cameras_skipped = false;

protected:
    void walk_item(vornGroup_item* item, int depth);
    vornScene* scene_;
    vornRay* ray_;
    std::set<int> visited_;
};

// The texture names the shader itself gives (information requests 4097 and 4098).
std::vector<const char*> shader_texture_names(vornRay* ray, vornShader* shader);

// Adds the texture names of the shader and everything below it to names (value = the name).
void collect_shader_textures(vornRay* ray, vornShader* shader, vornRT_texture_names& names, int depth = 0);

// Adds the texture names of the material (of its sub-materials when it is a multi-material).
void collect_material_textures(vornScene* scene, vornRay* ray, const vornMaterial& material,
                               vornRT_texture_names& names);
// Adds the texture names of the scene's hierarchy; skip_cameras leaves the cameras' environments out.
void collect_scene_textures(vornScene* scene, vornRay* ray, vornRT_texture_names& names, bool skip_cameras);
// Renames the texture in the material's shaders only.
void material_texture_rename_walk(vornScene* scene, vornRay* ray, const char* old_name, const char* new_name,
                                  vornMaterial* material);

// Where the texture file is found: the name itself when it names an existing file, else the first
// search path of the scene holding it (or its file name). Empty when it is not found; names
// starting with ':' are never looked for.
std::string find_texture_file(vornScene* scene, const char* name);

// Render-thread walks of RT_texture_rename and RT_texture_delete.
void texture_rename_walk(vornScene* scene, vornRay* ray, const char* old_name, const char* new_name,
                         int mode);
void texture_delete_walk(vornScene* scene, vornRay* ray, const char* name);
