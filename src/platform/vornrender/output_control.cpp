// Outputs of an offline rendering: drivers started and stopped around each image, their saved
// images, the output layers of a layered image and the rendering's bookkeeping.

#include <cstring>

#include "scene_impl.h"
#include "vorn/messages.h"
#include "vorn/output_driver.h"

namespace {

using vorn::core::OutputRecord;
using vorn::core::StoredParameter;

const StoredParameter* find_parameter(vornScene* scene, const vornOutput* output, const char* name) {
    if (!scene || !scene->impl || !output || !name) return nullptr;
    for (auto& out : scene->impl->outputs) {
        if (&out->pub != output) continue;
        // The last value given wins.
        for (auto it = out->parameters.rbegin(); it != out->parameters.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    return nullptr;
}

bool valid(vornScene* scene) {
    return scene && scene->impl;
}

}  // namespace

bool vorn_output_parameter_int(vornScene* scene, const vornOutput* output, const char* name, int32_t* out) {
    const StoredParameter* p = find_parameter(scene, output, name);
    if (!p || !out) return false;
    if ((p->type == VORN_TYPE_INT || p->type == VORN_TYPE_BOOL) && p->bytes.size() >= 4) {
        std::memcpy(out, p->bytes.data(), 4);
        return true;
    }
    if (p->type == VORN_TYPE_FLOAT && p->bytes.size() >= 4) {
        float f = 0.0f;
        std::memcpy(&f, p->bytes.data(), 4);
        *out = static_cast<int32_t>(f);
        return true;
    }
    return false;
}

const char* vorn_output_parameter_string(vornScene* scene, const vornOutput* output, const char* name) {
    const StoredParameter* p = find_parameter(scene, output, name);
    return p && p->type == VORN_TYPE_STRING ? p->text.c_str() : nullptr;
}

bool vorn_output_init(vornScene* scene, bool) {
    if (!valid(scene)) return false;
    return vorn::core::start_output_drivers(scene);
}

void vorn_output_exit(vornScene* scene, bool close) {
    if (!valid(scene) || !close) return;
    vorn::core::stop_output_drivers(scene);
    auto& list = scene->impl->outputs;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::unique_ptr<OutputRecord>& o) { return o->transient; }),
               list.end());
}

bool vorn_output_save_images(vornScene* scene) {
    if (!valid(scene)) return false;
    scene->impl->save_failures = 0;
    for (auto& out : scene->impl->outputs) {
        if (!out->instance) continue;
        // An output whose driver could not start (it said why) has no picture to save.
        if (!out->started)
            ++scene->impl->save_failures;
        else if (!out->taken_over)
            out->instance->save_image();
    }
    return scene->impl->save_failures == 0;
}

void vorn_output_save_failed(vornScene* scene) {
    if (valid(scene)) ++scene->impl->save_failures;
}

bool vorn_output_check_input(vornScene*, const char* const*, int) {
    // The core's drivers finish their files in save_image; nothing reads them afterwards.
    return true;
}

void vorn_output_layers_add(vornScene* scene, const vornOutput_layer& layer) {
    if (!valid(scene)) return;
    vornOutput_layer copy = layer;
    copy.name[sizeof copy.name - 1] = '\0';
    scene->impl->output_layers.push_back(copy);
}

void vorn_output_layers_clear(vornScene* scene) {
    if (valid(scene)) scene->impl->output_layers.clear();
}

int vorn_output_layer_count(vornScene* scene) {
    return valid(scene) ? static_cast<int>(scene->impl->output_layers.size()) : 0;
}

const vornOutput_layer* vorn_output_layer_get(vornScene* scene, int index) {
    if (index < 0 || index >= vorn_output_layer_count(scene)) return nullptr;
    return &scene->impl->output_layers[static_cast<size_t>(index)];
}

int vorn_output_layers_get(vornScene* scene, std::vector<vornOutput_layer>& layers) {
    layers.clear();
    if (!valid(scene)) return 0;
    layers = scene->impl->output_layers;
    return static_cast<int>(layers.size());
}

void vorn_set_render_time(vornScene* scene, double seconds) {
    if (valid(scene)) scene->impl->render_time = seconds;
}
double vorn_get_render_time(vornScene* scene) {
    return valid(scene) ? scene->impl->render_time : 0.0;
}
void vorn_rendering_done(vornScene* scene, int done) {
    if (valid(scene)) scene->impl->rendering_done = done;
}
int vorn_rendering_done_get(vornScene* scene) {
    return valid(scene) ? scene->impl->rendering_done : 0;
}
void vorn_save_request(vornScene* scene) {
    if (valid(scene)) scene->impl->save_request.store(true);
}
void vorn_save_request_clear(vornScene* scene) {
    if (valid(scene)) scene->impl->save_request.store(false);
}
bool vorn_save_requested(vornScene* scene) {
    return valid(scene) && scene->impl->save_request.load();
}
bool vorn_saved_images(vornScene* scene, int saved) {
    if (!valid(scene)) return false;
    if (saved >= 0) scene->impl->saved_images = saved;
    return scene->impl->saved_images != 0;
}
int vorn_saved_images_get(vornScene* scene) {
    return valid(scene) ? scene->impl->saved_images : 0;
}
void vorn_begin_shared_shader_output(vornScene* scene, void*) {
    if (valid(scene)) scene->impl->shared_shader_output = true;
}
void vorn_end_shared_shader_output(vornScene* scene) {
    if (valid(scene)) scene->impl->shared_shader_output = false;
}
