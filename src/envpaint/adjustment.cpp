// The colour adjustment kernel: saturation, hue, gain and gamma, in that order.

#include "adjustment.h"

#include <algorithm>
#include <cmath>

namespace vorn::hdri {

namespace {

// The constants are broadcast, so lane 0 speaks for all eight.
float scalarOf(const F8& v) {
    return v.lane(0);
}

}  // namespace

// Limits the values and notes which steps lie more than 1e-5 from neutral. A gamma that is zero,
// negative or NaN counts as 1, so the reciprocal below stays finite for it. The hue shift is a
// share of a full turn.
AdjustmentKernel::AdjustmentKernel(const ColorAdjustment& a) {
    float gamma = a.gamma > 0.0f ? a.gamma : 1.0f;
    const float h = std::clamp(a.hueShift, 0.0f, 1.0f);
    const float s = std::clamp(a.saturation, -1.0f, 1.0f);
    gamma_on_ = std::fabs(1.0f - gamma) > 1e-5f;
    hue_on_ = std::fabs(h) > 1e-5f;
    saturation_on_ = std::fabs(s) > 1e-5f;
    gain_on_ = std::fabs(1.0f - a.intensity) > 1e-5f || std::fabs(a.tint[0] - 1.0f) > 1e-5f ||
               std::fabs(a.tint[1] - 1.0f) > 1e-5f || std::fabs(a.tint[2] - 1.0f) > 1e-5f;
    inv_gamma_ = F8(1.0f / gamma);
    hue_ = F8(h);
    saturation_ = F8(s);
    gain_r_ = F8(a.intensity * a.tint[0]);
    gain_g_ = F8(a.intensity * a.tint[1]);
    gain_b_ = F8(a.intensity * a.tint[2]);
}

void AdjustmentKernel::apply(float* block) const {
    F8 R = F8::load(block), G = F8::load(block + 8), B = F8::load(block + 16);
    const F8 zero(0.0f), one(1.0f);
    if (saturation_on_) {
        // Moves each channel away from the largest one, which itself stays. With saturation 1,
        // (0.8, 0.6, 0.2) becomes (0.8, 0.4, 0), the last cut off at zero; with -1 all three
        // become 0.8.
        const F8 M = vmax(R, vmax(G, B));
        R = vmax(R - saturation_ * (M - R), zero);
        G = vmax(G - saturation_ * (M - G), zero);
        B = vmax(B - saturation_ * (M - B), zero);
    }
    if (hue_on_) {
        // Finds hue, saturation and value without branches: the channels are sorted so that V is
        // the largest, and K carries the hue offset of that order. Pure green gives K = -1/3, D =
        // 1 and H = 1/3.
        F8 K = vand(vless(G, B), F8(-1.0f));
        const F8 F = vmax(G, B), L = vmin(G, B);
        const F8 rLess = vless(R, F);
        const F8 V = vselect(rLess, F, R), X = vselect(rLess, R, F);
        K = vselect(rLess, F8(-1.0f / 3.0f) - K, K);
        const F8 D = V - vmin(X, L);
        // The tiny addend keeps grey, where D is 0, from dividing zero by zero.
        F8 H = vabs(K + (X - L) / (F8(6.0f) * D + F8(1e-20f)));
        const F8 S = D / (V + F8(1e-20f));
        H = H + hue_;
        // Hue and shift are each at most 1, so one subtraction is enough to wrap.
        H = vselect(vgreater(H, one), H - one, H);
        const F8 E = F8(6.0f) * H;
        // Back to RGB. Green shifted by 1/3 has H = 2/3 and E = 4, which gives (0, 0, 1), pure
        // blue.
        R = V * (one + S * (vclamp(vabs(E - F8(3.0f)) - one, 0.0f, 1.0f) - one));
        G = V * (one + S * (vclamp(F8(2.0f) - vabs(E - F8(2.0f)), 0.0f, 1.0f) - one));
        B = V * (one + S * (vclamp(F8(2.0f) - vabs(E - F8(4.0f)), 0.0f, 1.0f) - one));
    }
    if (gain_on_) {
        R = R * gain_r_;
        G = G * gain_g_;
        B = B * gain_b_;
    }
    if (gamma_on_) {
        // -0.0f has only the sign bit set: the sign is taken off before the power and put back on
        // its result, as copysign does in applyScalar.
        const F8 sign(-0.0f);
        auto power = [&](F8 x) {
            const F8 s = vand(x, sign);
            const F8 p = fastExp(fastLog(x) * inv_gamma_);
            return F8(_mm256_or_ps(p.v, s.v));
        };
        R = power(R);
        G = power(G);
        B = power(B);
    }
    R.store(block);
    G.store(block + 8);
    B.store(block + 16);
}

// Follows apply step by step, with a branch where apply selects lanes. A change to a step there
// belongs here too.
void AdjustmentKernel::applyScalar(float rgb[3]) const {
    float R = rgb[0], G = rgb[1], B = rgb[2];
    if (saturation_on_) {
        const float s = scalarOf(saturation_), M = std::max(R, std::max(G, B));
        R = std::max(R - s * (M - R), 0.0f);
        G = std::max(G - s * (M - G), 0.0f);
        B = std::max(B - s * (M - B), 0.0f);
    }
    if (hue_on_) {
        float K = G < B ? -1.0f : 0.0f;
        const float F = std::max(G, B), L = std::min(G, B);
        float V = R, X = F;
        if (R < F) {
            V = F;
            X = R;
            K = -1.0f / 3.0f - K;
        }
        const float D = V - std::min(X, L);
        float H = std::fabs(K + (X - L) / (6.0f * D + 1e-20f));
        const float S = D / (V + 1e-20f);
        H += scalarOf(hue_);
        if (H > 1.0f) H -= 1.0f;
        const float E = 6.0f * H;
        R = V * (1.0f + S * (std::clamp(std::fabs(E - 3.0f) - 1.0f, 0.0f, 1.0f) - 1.0f));
        G = V * (1.0f + S * (std::clamp(2.0f - std::fabs(E - 2.0f), 0.0f, 1.0f) - 1.0f));
        B = V * (1.0f + S * (std::clamp(2.0f - std::fabs(E - 4.0f), 0.0f, 1.0f) - 1.0f));
    }
    if (gain_on_) {
        R *= scalarOf(gain_r_);
        G *= scalarOf(gain_g_);
        B *= scalarOf(gain_b_);
    }
    if (gamma_on_) {
        const float g = scalarOf(inv_gamma_);
        auto power = [&](float x) { return std::copysign(fastExp(fastLog(x) * g), x); };
        R = power(R);
        G = power(G);
        B = power(B);
    }
    rgb[0] = R, rgb[1] = G, rgb[2] = B;
}

}  // namespace vorn::hdri
