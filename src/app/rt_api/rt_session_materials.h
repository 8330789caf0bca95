/*
 * Declares the layer of the session that works on materials, their textures and their previews,
 * between the plain forwards and the controls. Unlike the layer below, it does not pass its slots
 * on inline but implements them as members of the session, so they can use the links and records
 * of the core directly. The preview slots share one renderer object, which the session holds from
 * its first use.
 */
#pragma once
// The material, material-preview and texture slots of the session (rt_materials.cpp,
// rt_material_preview.cpp, rt_session_textures.cpp).

#include <memory>

#include "rt_session_forwards.h"

// The declaration is enough here: a shared_ptr can be held and destroyed with an incomplete type,
// because its deleter is fixed where the object is made. Users of this header need not include the
// renderer.
class sphere_renderer;

class rt_session_materials : public rt_session_forwards {
public:
    bool object_material_set(unsigned material_id, unsigned object_id) override;
    void material_delete(int material_id) override;
    void material_rename(int material_id, const char* name) override;
    void material_meta_data_set(int material_id, const material_meta_data& data) override;
    bool multi_material_select(unsigned material_id, unsigned index) override;
    unsigned material_clone(unsigned material_id, int option) override;
    vornParameter_edit* material_shader_parameters_get(unsigned material_id, vornShader* shader) override;
    bool material_edit_set(void* edit, int value) override;
    void material_shader_remove(int material_id, int shader_kind) override;
    void material_edit_free(uint64_t value) override;
    bool project_materials_list(std::vector<unsigned>& ids) override;
    unsigned material_file_read(const char* path, std::vector<vornMaterial*>& materials,
                                uint64_t option) override;
    bool material_file_write(const char* path, int version, const char* const* names,
                             vornMaterial** materials, int count, const void* icon, int icon_length) override;
    void sphere_render_begin(int mode) override;
    void sphere_render(vornMaterial* material, int width, int height, void* output, float samples) override;
    void sphere_render_end() override;
    bool material_scene_load(const char* path, const material_scene_settings& settings) override;
    bool material_scene_load_samples(const char* path, int samples) override;
    void material_render_with(vornMaterial* material, const sphere_render_settings& settings,
                              void* output) override;
    void material_render(vornMaterial* material, int width, int height, void* output, float samples) override;
    void material_render_finish() override;
    void material_library_set(uint64_t value) override;
    // The array bound is not enforced, as the parameter is really a pointer. The caller must
    // provide room for two floats.
    bool material_length_range_get(unsigned material_id, float range[2]) override;
    void material_texture_filenames_get(const vornMaterial& material, vornRT_texture_names& names) override;
    void get_texture_filenames(vornRT_texture_names& names, bool skip_cameras) override;
    bool texture_reload(const char* path) override;
    void material_texture_rename(const char* old_name, const char* new_name,
                                 const vornMaterial& material) override;
    void texture_rename(const char* old_name, const char* new_name, int mode) override;
    void texture_delete(const char* name) override;
    // Only looks and never creates: the result is null until preview() has made the renderer. The
    // session keeps ownership, so the pointer must not be deleted.
    sphere_renderer* preview_state() const { return sphere_renderer_.get(); }

protected:
    // The material preview (slots 103-110); made on first use.
    std::shared_ptr<sphere_renderer> sphere_renderer_;
    // Returns a reference, so callers inside the session need no null check, unlike users of
    // preview_state().
    sphere_renderer& preview();
    bool park_render_thread(bool limited);
};
