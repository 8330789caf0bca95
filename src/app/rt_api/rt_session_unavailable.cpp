// Operations of the session interface that this build does not offer yet: each reports itself
// and returns its failure value.

#include "rt_session.h"
#include "vorn/messages.h"

void rt_session::not_available(const char* slot) {
    vorn_critical("%s is not available in this build\n", slot);
}



bool rt_session::render_image(vornRT_render_options&) {
    not_available("render_image");
    return false;
}

bool rt_session::render_options_get(vornRT_render_options&) {
    not_available("render_options_get");
    return false;
}

bool rt_session::render_options_set(const vornRT_render_options&) {
    not_available("render_options_set");
    return false;
}

bool rt_session::render_image_info_get(vornRT_image_info&) {
    not_available("render_image_info_get");
    return false;
}

bool rt_session::output_begin() {
    not_available("output_begin");
    return false;
}

void rt_session::output_block(const vornImage_block*) {
    not_available("output_block");
}

bool rt_session::output_end() {
    not_available("output_end");
    return false;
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


































void rt_session::camera_switch(unsigned) {
    not_available("camera_switch");
}
