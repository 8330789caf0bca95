#include "real_time_options.h"

#include <algorithm>
#include <cmath>

#include "vorn/scene.h"
#include "vorn/scene_api.h"

vornRT_opt* real_time_options_new() {
    return new vornRT_opt;
}

void real_time_options_delete(vornRT_opt* options) {
    delete options;
}

vornRT_opt* real_time_options_attach(vornScene* scene, bool& owned) {
    vornRepository* entry = vorn_repository_open(scene, "vornRT_opt");
    vornRT_opt* options = static_cast<vornRT_opt*>(vorn_repository_get_pointer(entry));
    owned = options == nullptr;
    if (owned) {
        options = real_time_options_new();
        vorn_repository_set_pointer(entry, options);
    }
    vorn_repository_close(entry);
    return options;
}

void real_time_options_detach(vornScene* scene, vornRT_opt* options, bool owned) {
    if (!owned || !options) return;
    vornRepository* entry = vorn_repository_open(scene, "vornRT_opt");
    if (vorn_repository_get_pointer(entry) == options) vorn_repository_set_pointer(entry, nullptr);
    vorn_repository_close(entry);
    real_time_options_delete(options);
}

void real_time_options_write(const vornRT_opt& o, vornScene& scene, vornScene_api& w) {
    auto integer = [&](const char* name, int32_t v) { w.parameter(name, VORN_TYPE_INT, &v); };
    auto boolean = [&](const char* name, int32_t v) {
        const int32_t b = v != 0 ? 1 : 0;
        w.parameter(name, VORN_TYPE_BOOL, &b);
    };
    auto number = [&](const char* name, float v) { w.parameter(name, VORN_TYPE_FLOAT, &v); };
    // A text is passed by the address of its pointer.
    auto text = [&](const char* name, const void* t) {
        if (t) w.parameter(name, VORN_TYPE_STRING, &t);
    };
    integer("version", o.version);
    integer("revision", o.revision);
    if (o.camera_above_ground) boolean("camera_above_ground", 1);
    if (o.detailed_indirect_illumination) boolean("detailed_indirect_illumination", 1);
    if (o.performance_mode) boolean("performance_mode", 1);
    {
        double longest = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double* a = &o.import_transform[4 * axis];
            longest = std::max(longest, std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]));
        }
        if (longest > 1e-10) w.parameter("import_transform", VORN_TYPE_MATRIX, o.import_transform);
    }
    number("meter_scale", o.meter_scale);
    boolean("animation_respect_ordering", o.animation_respect_ordering);
    text("active_scene_set", o.active_scene_set);
    number("work_area_begin_time", o.work_area_begin_time);
    number("work_area_end_time", o.work_area_end_time);
    number("animation_work_area_begin_time", o.animation_work_area_begin_time);
    number("animation_work_area_end_time", o.animation_work_area_end_time);
    integer("animation_render_end_frame", o.animation_render_end_frame);
    if (o.realtime_region_rendering) boolean("realtime_region_rendering", 1);
    if (o.realtime_region_sx != -1) integer("realtime_region_sx", o.realtime_region_sx);
    if (o.realtime_region_ex != -1) integer("realtime_region_ex", o.realtime_region_ex);
    if (o.realtime_region_sy != -1) integer("realtime_region_sy", o.realtime_region_sy);
    if (o.realtime_region_ey != -1) integer("realtime_region_ey", o.realtime_region_ey);
    if (o.render_motion_blur) {
        boolean("render_motion_blur", 1);
        integer("realtime_motion_blur_mode", o.realtime_motion_blur_mode);
    }
    if (o.render_dpi) integer("render_dpi", o.render_dpi);
    if (o.render_mode) integer("render_mode", o.render_mode);
    if (o.render_focused_caustics) boolean("render_focused_caustics", 1);
    if (o.render_caustics_quality != 1.0f) number("render_caustics_quality", o.render_caustics_quality);
    boolean("ground_indirect_illumination", o.ground_indirect_illumination);
    if (static_cast<uint32_t>(o.render_layer_names.count) > 0) {
        const vornPacked_array array{o.render_layer_names.items,
                                     static_cast<int64_t>(static_cast<uint32_t>(o.render_layer_names.count))};
        w.parameter("render_layer_names", VORN_TYPE_ARRAY | VORN_TYPE_STRING, &array);
    }
    text("metadata_filename", o.metadata_filename);
    if (o.effects) boolean("effects", 1);
    number("bloom_radius", o.bloom_radius);
    number("bloom_intensity", o.bloom_intensity);
    number("vignetting_intensity", o.vignetting_intensity);
    w.parameter("vignetting_color", VORN_TYPE_COLOR, o.vignetting_color);
    if (o.keep_aspect_ratio) boolean("keep_aspect_ratio", 1);
    text("aspect_ratio", o.aspect_ratio);
    text("hdri_data", o.hdri_data);
    {
        const float* c = o.chromatic_aberration_color;
        if (o.chromatic_aberration_strength > 0.0f || std::max({c[0], c[1], c[2]}) > 0.0f) {
            number("chromatic_aberration_strength", o.chromatic_aberration_strength);
            w.parameter("chromatic_aberration_color", VORN_TYPE_COLOR, c);
        }
    }
    text("vr_data", o.vr_data);
    if (o.gpu_usage) integer("gpu_usage", o.gpu_usage);
    if (o.perf_gpu_time > 0.0f) number("perf_gpu_time", o.perf_gpu_time);
    if (o.perf_cpu_time > 0.0f) number("perf_cpu_time", o.perf_cpu_time);
    if (o.perf_scale > 0.0f) number("perf_scale", o.perf_scale);
    number("horizontal_viewport_scale", o.horizontal_viewport_scale);
    number("vertical_viewport_scale", o.vertical_viewport_scale);
    if (o.lock_resolution) boolean("lock_resolution", 1);
    integer("flags", scene.options.saved_flags ? 1 : 0);
}
