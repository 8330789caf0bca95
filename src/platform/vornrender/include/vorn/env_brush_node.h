#pragma once
// Scene nodes that mirror the environment painter's colour and gradient descriptions, defined
// through the scene API's node statements ("vorn.env.brush.color", "vorn.env.brush.gradient").
// The painter writes their values in place; the arrays hold the keys as floats (7 per colour key:
// position, in slope, out slope, red, green, blue, intensity; 4 per opacity key: position, in
// slope, out slope, value), their elements from vorn_malloc, released with the node.

#include <cstdint>

#include "vorn/painter_brush.h"
#include "vorn/types.h"

namespace vorn::env {

struct VORN_API vornEnvBrush_node : public vorn::painter::vornStamp_node {
    float intensity = 1.0f, gamma = 1.0f, hue_shift = 0.0f, saturation = 0.0f;
    float tint[3] = {1.0f, 1.0f, 1.0f};
    int32_t blend_mode = 0;
};

struct VORN_API vornEnvColor_node : public vornEnvBrush_node {
    float color[3] = {1.0f, 1.0f, 1.0f};
};

struct VORN_API vornEnvGradient_node : public vornEnvBrush_node {
    float angle = 0.0f;
    vornArray_storage color_keys{nullptr, 0};    // floats
    vornArray_storage opacity_keys{nullptr, 0};  // floats
};

}  // namespace vorn::env
