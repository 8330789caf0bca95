/*
 * Sums randomly placed, windowed cosine impulses around a point of the texture plane and returns
 * the sum as grey. init builds the frame cache from the scaled matrix and derives the Poisson
 * limit from `density`. evaluate moves the hit into the frame and calls sum, which adds up
 * cellContribution over nine cells. Each cell's impulses are regenerated from its seed, so
 * neighbouring points see the same ones and nothing is stored.
 */
#include "patterns/gabor_noise.h"

#include <cmath>

#include "mapping/installer.h"
#include "patterns/cell_random.h"
#include "vorn/ray.h"

namespace vorn::tex {

extern constexpr vornParameter_info kGaborNoiseParameters[] = {
    {VORN_TYPE_FLOAT, "scale", ""},
    {VORN_TYPE_FLOAT, "F_0", ""},
    {VORN_TYPE_FLOAT, "F_1", ""},
    {VORN_TYPE_FLOAT, "omega_0", ""},
    {VORN_TYPE_FLOAT, "omega_1", ""},
    {VORN_TYPE_FLOAT, "density", ""},
    {VORN_TYPE_FLOAT, "radius", ""},
    {VORN_TYPE_FLOAT, "value_scale", ""},
    {VORN_TYPE_FLOAT, "value_shift", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kGaborNoiseParameters, 0, GaborNoise, scale)
VORN_STATIC_ASSERT_PARAMETER(kGaborNoiseParameters, 8, GaborNoise, value_shift)
VORN_STATIC_ASSERT_PARAMETER(kGaborNoiseParameters, 9, GaborNoise, transform_obj_to_uv)

GaborNoise::GaborNoise()
    : scale(1.0f),
      F_0(1.0f),
      F_1(2.0f),
      omega_0(0.0f),
      omega_1(1.0f),
      density(2.5f),
      radius(1.0f),
      value_scale(0.5f),
      value_shift(1.0f),
      poissonLimit(std::exp(-2.5f)) {}

GaborNoise::~GaborNoise() = default;  // the projection releases a frame cache still held

int GaborNoise::init(vornRay& ray) {
    ProjectionParameters p;
    p.transform_obj_to_uv = transform_obj_to_uv;
    // A scale of 2 halves the coordinates and so doubles the size of the pattern; zero would
    // divide by zero.
    p.transform_obj_to_uv.scale(1.0 / static_cast<double>(scale));
    frames.init(ray.scene, p);
    poissonLimit = std::exp(-density);
    return 1;
}

void GaborNoise::exit(vornRay*) {
    frames.exit();
}

float GaborNoise::cellContribution(uint64_t s, float x, float y) const {
    // Knuth's Poisson draw: the count is one less than the draws it takes to fall to the limit.
    int k = 0;
    // With density 2.5 the limit is about 0.082: draws of 0.5, 0.4 and 0.3 bring the product to
    // 0.5, 0.2 and 0.06, so three draws give two impulses. The cap of 4096 ends the loop for
    // extreme densities.
    float prod = 1.0f;
    do {
        prod *= cellUniform(s);
        ++k;
    } while (prod > poissonLimit && k < 4096);
    const int n = k - 1;
    const float invR2 = 1.0f / (radius * radius);
    float c = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float dx = cellUniform(s) - x;
        const float dy = cellUniform(s) - y;
        // Uses the upper 32 bits as a fraction and stretches it to a signed weight from -1 to 1.
        const float weight = 2.0f * (static_cast<float>(randomStep(s) >> 32) * 2.3283064e-10f) - 1.0f;
        const float F = cellUniform(s) * (F_1 - F_0) + F_0;
        // `omega_0` and `omega_1` are in turns: 0.25 stands for a quarter circle.
        const float omega =
            (static_cast<float>(randomStep(s) >> 32) * 1.4629181e-9f + 7.3145906e-10f) * (omega_1 - omega_0) +
            omega_0 * 6.2831855f;
        const float r2 = (dx * dx + dy * dy) * invR2;
        // Skips only after all five draws, so the sequence for later impulses doesn't depend on
        // the point being shaded.
        if (r2 > 1.0f) continue;
        const float t = 1.0f - r2;
        // Falls smoothly from 1 at the impulse to 0 at the radius, which avoids a visible edge; t
        // = 0.5 gives 0.5.
        const float window = (3.0f - 2.0f * t) * t * t;
        c += std::cos(6.2831855f * F * (std::cos(omega) * dx + std::sin(omega) * dy)) * std::exp(-r2) *
             weight * window;
    }
    return c;
}

float GaborNoise::sum(float x, float y) const {
    const int32_t fx = hd::cellFloor(x), fy = hd::cellFloor(y);
    float total = 0.0f;
    // The neighbours reach at least one unit in every direction, so a radius up to 1 misses no
    // impulse.
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            const int32_t cx = fx + i, cy = fy + j;
            total +=
                cellContribution(cellSeed(cx, cy), x - static_cast<float>(cx), y - static_cast<float>(cy));
        }
    }
    return total;
}

int GaborNoise::evaluate(vornColor& out, vornRay& ray) {
    float total = 0.0f;
    if (frames.frameCache) {
        if (const ObjectFrame* frame = Projection::objectFrame(frames.frameCache, ray)) {
            const vornVector hit{static_cast<float>(ray.hit_point.x), static_cast<float>(ray.hit_point.y),
                                 static_cast<float>(ray.hit_point.z)};
            vornVector p;
            frame->M.transform_pos(hit, p);
            total = sum(static_cast<float>(p.x) - frame->centre.x, static_cast<float>(p.y) - frame->centre.y);
        }
    }
    // Shift comes before scale: by default sums of -1, 0 and 1 become 0, 0.5 and 1. Without a
    // frame the sum is 0.
    const float v = (total + value_shift) * value_scale;
    out.r = out.g = out.b = v;  // the alpha is the caller's
    return 1;
}

const vornInstaller* gaborNoiseInstaller() {
    static const TextureInstaller<GaborNoise> installer(kGaborNoiseParameters, VORN_TYPE_COLOR_ALPHA,
                                                        kTextureFlags);
    return &installer;
}

void registerGaborNoise(vornScene* scene) {
    vorn_register_shader(scene, "vorn_gabor_noise", gaborNoiseInstaller());
}

}  // namespace vorn::tex
