#pragma once
// The algorithm of the camouflage texture, shared by the CPU texture and its GPU program: the
// parameter values and derived fields as the GPU block holds them, and the patch colour of an
// object-space point. The point, distorted and sprayed by noise, falls into a cell of the core's
// cellular noise; a hash of the cell's id picks the colour.

#include <stdint.h>

#include "patterns/host_device.h"

namespace vorn::tex {

template <class Math>
struct camouflage_base {
    using Color = typename Math::Color;
    using Matrix = typename Math::Matrix;
    using Vec3 = hd::Vec3;

    Color color_1;
    Color color_2;
    Color color_3;
    Color color_4;
    float scale;
    float bump_height;
    float color_balance;
    float distortion;
    float distortion_scale;
    float spray;
    int32_t mix_colors;
    int32_t texture_space;
    int32_t sync;
    Matrix transform_obj_to_uv;
    // Derived by init.
    float distortionFrequency;
    float mixExponent;
    float L1, L2, L3, L4;  // band limits

    // The cell's base value in (0, 1) from the id of its feature point: two xorshift64* steps.
    VORN_HD static float baseValue(uint32_t id) {
        uint64_t x = static_cast<uint32_t>(id + 1u);
        x ^= x >> 12, x ^= x << 25, x ^= x >> 27;
        x *= 0x2545F4914F6CDD1DULL;
        x ^= x >> 12, x ^= x << 25, x ^= x >> 27;
        const uint32_t r = static_cast<uint32_t>((x * 0x2545F4914F6CDD1DULL) >> 32);
        return static_cast<float>(r) * 2.3283064e-10f + 1.1641532e-10f;
    }

    VORN_HD static void copy(const Color& c, float* out) { out[0] = c.r, out[1] = c.g, out[2] = c.b; }
    // a + (b - a) t, with a at t <= 0 and b at t >= 1.
    VORN_HD static void band(const Color& a, const Color& b, float t, float* out) {
        if (t <= 0.0f) return copy(a, out);
        if (t >= 1.0f) return copy(b, out);
        out[0] = a.r + (b.r - a.r) * t, out[1] = a.g + (b.g - a.g) * t, out[2] = a.b + (b.b - a.b) * t;
    }

    VORN_HD void colorForBase(float base, float* out) const {
        if (!mix_colors) {
            if (base < L1) return copy(color_1, out);
            if (base < L2) return copy(color_2, out);
            if (base < L3) return copy(color_3, out);
            return copy(color_4, out);
        }
        const float t = 3.0f * Math::pow(base, 3.848359f * mixExponent);
        if (t < 1.0f) return band(color_1, color_2, 3.0f * t, out);
        if (t < 2.0f) return band(color_2, color_3, t - 1.0f, out);
        band(color_3, color_4, t - 2.0f, out);
    }

    // The point after distortion and spray.
    VORN_HD Vec3 patchPoint(Vec3 P) const {
        if (distortion > 0.0f)
            P = hd::add(P, hd::mul(Math::noise3(hd::mul(P, distortionFrequency)), distortion));
        if (spray > 0.0f) P = hd::add(P, hd::mul(Math::noise3(hd::mul(P, 100.0f)), spray));
        return P;
    }

    VORN_HD void color(const Vec3& P, float* out) const {
        colorForBase(baseValue(Math::cellularId(patchPoint(P))), out);
    }

    VORN_HD float brightness(const Vec3& P) const {
        float c[3];
        color(P, c);
        return (c[0] + c[1] + c[2]) * 0.33333334f;
    }

    // The object-space bump gradient: brightness differences over steps of 0.01, times bump_height.
    VORN_HD Vec3 gradient(const Vec3& P) const {
        const float i0 = brightness(P);
        const float ix = brightness(hd::vec3(P.x + 0.01f, P.y, P.z));
        const float iy = brightness(hd::vec3(P.x, P.y + 0.01f, P.z));
        const float iz = brightness(hd::vec3(P.x, P.y, P.z + 0.01f));
        return hd::vec3((ix - i0) * bump_height, (iy - i0) * bump_height, (iz - i0) * bump_height);
    }
};

}  // namespace vorn::tex
