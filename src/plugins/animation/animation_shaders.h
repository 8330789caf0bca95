#pragma once
// Shaders whose value changes with the frame time: "animation_color" runs through colour stops,
// "animation_float" between two numbers and "animation_curve" along an easing curve.

#include <cstdint>
#include <string>
#include <vector>

#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/types.h"
#include "vorn/values.h"

namespace vornanim {

// The parameters all three begin with, right after the table pointer.
class AnimationShader : public vornShader {
public:
    char* folder = nullptr;
    char* name = nullptr;
    float start_time = 0.0f;
    float duration = 1.0f;
    int32_t ease_mode = 0;
    int32_t index = -1;
    alignas(4) bool enabled = true;
    int32_t _pad = 0;

    void exit(vornRay*) override {}
};

class AnimationColor final : public AnimationShader {
public:
    // Array values are the core's: it releases them with the shader.
    vornArray_storage stop_colors{nullptr, 0};
    vornArray_storage stop_location{nullptr, 0};
    vornArray_storage stop_slope_left{nullptr, 0};
    vornArray_storage stop_slope_right{nullptr, 0};
    alignas(4) bool blend = true;
    vornColor last;

    int evaluate(vornColor& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    // The colour at the progress g; false when there are fewer than two complete stops.
    bool color_at(float g, vornColor& out) const;
};

class AnimationFloat final : public AnimationShader {
public:
    float from = 0.0f;
    float to = 1.0f;
    float last = 0.0f;

    int evaluate(vornColor& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
};

class AnimationCurveShader final : public AnimationShader {
public:
    vornArray_storage keys_p{nullptr, 0};
    char* keys_t = nullptr;
    float last = 0.0f;

    int evaluate(vornColor& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
};

// The easing curve of an "animation_float" from a to b in the ease mode, as "animation_curve"
// parameters: six floats per key (x, y, in-handle x, y, out-handle x, y) and one letter per key.
void float_curve_keys(int ease_mode, float a, float b, std::vector<float>& keys_p, std::string& keys_t);

const vornInstaller* animation_color_installer();
const vornInstaller* animation_float_installer();
const vornInstaller* animation_curve_installer();

}  // namespace vornanim
