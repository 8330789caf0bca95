// Operations of the session interface that this build does not offer yet: each reports itself
// and returns its failure value.

#include "rt_session.h"
#include "vorn/messages.h"

void rt_session::not_available(const char* slot) {
    vorn_critical("%s is not available in this build\n", slot);
}

int rt_session::scene_open(const char*) {
    not_available("scene_open");
    return 0;
}

int rt_session::scene_import(const char*) {
    not_available("scene_import");
    return 0;
}

bool rt_session::settings_get(vornRT_settings*, unsigned) {
    not_available("settings_get");
    return false;
}

bool rt_session::settings_set(const vornRT_settings*, unsigned) {
    not_available("settings_set");
    return false;
}

bool rt_session::environment_settings_get(void*, unsigned, bool) {
    not_available("environment_settings_get");
    return false;
}

bool rt_session::environment_settings_set(const void*) {
    not_available("environment_settings_set");
    return false;
}

bool rt_session::camera_get_active(vornRT_camera&) {
    not_available("camera_get_active");
    return false;
}

bool rt_session::camera_get(unsigned, vornRT_camera&) {
    not_available("camera_get");
    return false;
}

bool rt_session::camera_use(unsigned) {
    not_available("camera_use");
    return false;
}

unsigned rt_session::camera_new(const char*) {
    not_available("camera_new");
    return 0xFFFFFFFFu;
}

bool rt_session::camera_update_active(const vornRT_camera&) {
    not_available("camera_update_active");
    return false;
}

bool rt_session::camera_set(unsigned, const vornRT_camera&, bool, bool) {
    not_available("camera_set");
    return false;
}

bool rt_session::camera_remove(unsigned) {
    not_available("camera_remove");
    return false;
}

bool rt_session::pick(int, int, vornRT_pick&, int) {
    not_available("pick");
    return false;
}

bool rt_session::primary_ray_get(int, int, double*, double*) {
    not_available("primary_ray_get");
    return false;
}

vornRay* rt_session::ray_get() {
    not_available("ray_get");
    return nullptr;
}

bool rt_session::object_material_set(unsigned, unsigned) {
    not_available("object_material_set");
    return false;
}

void rt_session::material_delete(int) {
    not_available("material_delete");
}

void rt_session::material_rename(int, const char*) {
    not_available("material_rename");
}

void rt_session::material_meta_data_set(int, const material_meta_data&) {
    not_available("material_meta_data_set");
}

bool rt_session::multi_material_select(unsigned, unsigned) {
    not_available("multi_material_select");
    return false;
}

unsigned rt_session::material_clone(unsigned, int) {
    not_available("material_clone");
    return 0xFFFFFFFFu;
}

vornParameter_edit* rt_session::material_shader_parameters_get(unsigned, vornShader*) {
    not_available("material_shader_parameters_get");
    return nullptr;
}

bool rt_session::material_edit_set(void*, int) {
    not_available("material_edit_set");
    return false;
}

void rt_session::material_shader_remove(int, int) {
    not_available("material_shader_remove");
}

void rt_session::material_edit_free(uint64_t) {
    not_available("material_edit_free");
}

bool rt_session::project_materials_list(std::vector<unsigned>&) {
    not_available("project_materials_list");
    return false;
}

unsigned rt_session::material_file_read(const char*, std::vector<vornMaterial*>&, uint64_t) {
    not_available("material_file_read");
    return 0xFFFFFFFFu;
}

bool rt_session::material_file_write(const char*, int, const char* const*, vornMaterial**, int, const void*,
                                     int) {
    not_available("material_file_write");
    return false;
}

void rt_session::sphere_render_begin(int) {
    not_available("sphere_render_begin");
}

void rt_session::sphere_render(vornMaterial*, int, int, void*, float) {
    not_available("sphere_render");
}

void rt_session::sphere_render_end() {
    not_available("sphere_render_end");
}

bool rt_session::material_scene_load(const char*, const material_scene_settings&) {
    not_available("material_scene_load");
    return false;
}

bool rt_session::material_scene_load_samples(const char*, int) {
    not_available("material_scene_load_samples");
    return false;
}

void rt_session::material_render_with(vornMaterial*, const sphere_render_settings&, void*) {
    not_available("material_render_with");
}

void rt_session::material_render(vornMaterial*, int, int, void*, float) {
    not_available("material_render");
}

void rt_session::material_render_finish() {
    not_available("material_render_finish");
}

void rt_session::material_library_set(uint64_t) {
    not_available("material_library_set");
}

bool rt_session::material_length_range_get(unsigned, float*) {
    not_available("material_length_range_get");
    return false;
}

void rt_session::material_texture_filenames_get(const vornMaterial&, vornRT_texture_names&) {
    not_available("material_texture_filenames_get");
}

void rt_session::get_texture_filenames(vornRT_texture_names&, bool) {
    not_available("get_texture_filenames");
}

bool rt_session::texture_reload(const char*) {
    not_available("texture_reload");
    return false;
}

void rt_session::material_texture_rename(const char*, const char*, const vornMaterial&) {
    not_available("material_texture_rename");
}

void rt_session::texture_rename(const char*, const char*, int) {
    not_available("texture_rename");
}

void rt_session::texture_delete(const char*) {
    not_available("texture_delete");
}

int rt_session::scene_file_header_read(const char*, unsigned*) {
    not_available("scene_file_header_read");
    return 0;
}

int rt_session::scene_file_version_get(const char*, int*, int*) {
    not_available("scene_file_version_get");
    return 0;
}

void rt_session::add_path(const char*, int) {
    not_available("add_path");
}

int rt_session::archive_use(const char*, const char*) {
    not_available("archive_use");
    return 0;
}

void rt_session::camera_switch(unsigned) {
    not_available("camera_switch");
}
