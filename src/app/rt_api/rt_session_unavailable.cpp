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

