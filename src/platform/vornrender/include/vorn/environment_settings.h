#pragma once
// The environment settings record of the core's environment shader "vorn_envmap": 480 bytes
// exchanged whole through information codes 752 (set), 753 and 8214 (get). Callers that only
// pass it on may treat it as opaque; the texts at bytes 256 and 264 and the background-gamma
// override byte at 322 are the places other parties rely on.

#include <cstddef>
#include <cstdint>

struct vornEnvironment_settings {
    int32_t kind = 0;          // 0 constant colour, 1 image, 2 image with backplate
    uint8_t file_flag = 0;     // the image path names a file to watch
    uint8_t restart_flag = 0;  // applying the record needs a full restart
    uint8_t update_flag = 0;   // applying the record needs an environment update
    uint8_t level_flag = 0;    // a deep change (environment_changed level 3)
    float scale[2] = {1.0f, 1.0f};
    float brightness = 1.0f;
    float gamma = 1.0f;
    float radius = 0.0f;
    float shadow_quality = 1.0f;
    float offset = 0.1f;
    int32_t ground_size = 0;
    float faded_color[3] = {1.0f, 1.0f, 1.0f};
    float ground_shadow_color[3] = {0.0f, 0.0f, 0.0f};
    uint8_t environment_visible = 1;
    uint8_t background_visible = 1;
    uint8_t ground_shadows = 1;
    uint8_t ground_format = 0;
    uint8_t ground_reflection = 0;
    uint8_t detailed_shadows = 1;
    uint8_t ambient_occlusion = 0;
    uint8_t pad0 = 0;
    double transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint8_t reserved0[56] = {};
    const char* image_path = nullptr;   // byte 256
    const char* second_text = nullptr;  // byte 264
    uint8_t reserved1[32] = {};
    float environment_lookup = 1.0f;  // byte 304: positive = illumination modules look the environment up
    uint8_t reserved2[14] = {};
    uint8_t background_gamma_override = 0;  // byte 322
    uint8_t pad1[5] = {};
    double backplate_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t ground_illumination = 0;
    int32_t pad2 = 0;
    void* data[2] = {nullptr, nullptr};  // the values given with 8195 and 8196
};
static_assert(sizeof(vornEnvironment_settings) == 480);

// The lighting an environment shader may hand a GPU back end with its settings (through data[0]
// of the record, when set): the RGB coefficients of an order-2 spherical-harmonic expansion, point
// entries of three floats each with the extent they apply within, and the importance table of the
// environment image (given a factor; width + 1 by height floats, owned by the provider).
struct vornEnvironment_lighting {
    float coefficients[9][3] = {};
    uint32_t entry_count = 0;
    const float* entries = nullptr;
    float extent = 0.0f;
    const float* (*importance_table)(void* owner, float factor, int width, int height) = nullptr;
    void* owner = nullptr;
};
static_assert(offsetof(vornEnvironment_settings, image_path) == 256);
static_assert(offsetof(vornEnvironment_settings, second_text) == 264);
static_assert(offsetof(vornEnvironment_settings, background_gamma_override) == 322);
static_assert(offsetof(vornEnvironment_settings, backplate_transform) == 328);
static_assert(offsetof(vornEnvironment_settings, environment_lookup) == 304);
