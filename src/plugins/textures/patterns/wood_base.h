#pragma once
// The algorithm of the wood texture, shared by the CPU texture and its GPU program: the node's
// fields in the order and widths of the GPU block, and the ring profile of a texture point.
// Rings run round the texture y axis, bent by vector noise, shifted along the radius by a
// low-frequency noise and roughened by a colour noise.

#include <stdint.h>

#include "patterns/host_device.h"

namespace vorn::tex {

template <class Math>
struct wood_base {
    using Color = typename Math::Color;
    using Matrix = typename Math::Matrix;
    using Vec3 = hd::Vec3;

    Color color1;
    Color color2;
    float ring_width;
    float ring_noise;
    float axial_noise;
    float color_noise;
    float scale;
    float bump_height;
    int32_t texture_space;
    int32_t reserved0;
    Matrix transform_obj_to_uv;
    int32_t sync;
    int32_t reserved1;

    // The unclamped ring profile at the texture point p.
    VORN_HD float profile(const Vec3& p) const {
        const Vec3 n = Math::noise3(p);
        const float a = Math::noise(hd::mul(p, 0.15f)) * axial_noise;
        const float w = Math::noise(p) * color_noise;
        const float x = p.x + ring_noise * n.x, z = p.z + ring_noise * n.z;
        const float r = Math::sqrt(x * x + z * z + 1.0f);
        // fmodf(r + a, 1): the fraction keeps the sign of r + a.
        const float s = r + a;
        const float h = s - __builtin_truncf(s);
        return Math::smoothStep((1.0f - ring_width) * 0.8f, 0.8f, h) + w - Math::smoothStep(0.85f, 1.0f, h);
    }

    VORN_HD void color(const Vec3& p, float* out) const {
        const float f = profile(p);
        const float m = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
        out[0] = color1.r + (color2.r - color1.r) * m;
        out[1] = color1.g + (color2.g - color1.g) * m;
        out[2] = color1.b + (color2.b - color1.b) * m;
    }

    // Forward differences of the profile, in texture space.
    VORN_HD Vec3 gradient(const Vec3& p) const {
        const float k = bump_height * 10.0f;
        const float f0 = profile(p);
        return hd::vec3((profile(hd::vec3(p.x + 0.1f, p.y, p.z)) - f0) * k,
                        (profile(hd::vec3(p.x, p.y + 0.1f, p.z)) - f0) * k,
                        (profile(hd::vec3(p.x, p.y, p.z + 0.1f)) - f0) * k);
    }
};

}  // namespace vorn::tex
