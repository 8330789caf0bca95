/*
 * Colours a hit point by raising a sum of absolute noise octaves to an exponent and blending two
 * colours by the result. init builds a projector from the texture matrix; evaluate and bump carry
 * each hit through it into texture space and pass the point to colorAt and bumpAt, which share
 * smokyFractal. With no projector, as before init or after exit, evaluate gives color1 and bump a
 * zero vector. The GPU path packs the same fields and scaled matrix into a block instead.
 */
#include "patterns/smoky.h"

#include <cmath>
#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "patterns/solid_noise.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/noise.h"
#include "vorn/ray.h"

namespace vorn::tex {

// The asserts below tie each index to a member, and the VORN_TYPE_NONE entry ends the table. The
// constructor repeats these defaults, so change both together.
extern constexpr vornParameter_info kSmokyParameters[] = {
    {VORN_TYPE_COLOR, "color1", "-nobump-:", {{0.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_COLOR, "color2", "-nobump-:", {{0.8, 0.8, 0.8, 0.0}}},
    {VORN_TYPE_INT, "levels", "-spin,0,10,0.1--limits,0,15-:detail levels", {{5.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_FLOAT, "fall-off", "-spin,0.01,2,0.01-:exponent", {{1.2, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,0.1--unit/meter-:", {{0.01, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-0.5,0.5,0.01--bump-:height multiplier", {{0.1, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kSmokyParameters, 0, Smoky, color1)
VORN_STATIC_ASSERT_PARAMETER(kSmokyParameters, 1, Smoky, color2)
VORN_STATIC_ASSERT_PARAMETER(kSmokyParameters, 2, Smoky, levels)
VORN_STATIC_ASSERT_PARAMETER(kSmokyParameters, 3, Smoky, fall_off)
VORN_STATIC_ASSERT_PARAMETER(kSmokyParameters, 4, Smoky, scale)
VORN_STATIC_ASSERT_PARAMETER(kSmokyParameters, 5, Smoky, bump_height)
VORN_STATIC_ASSERT_PARAMETER(kSmokyParameters, 6, Smoky, texture_space)
VORN_STATIC_ASSERT_PARAMETER(kSmokyParameters, 7, Smoky, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kSmokyParameters, 8, Smoky, sync)

float smokyFractal(vornVectorf x, int levels, float fallOff) {
    float sum = 0.0f, a = 1.0f;
    for (int i = 0; i < levels; ++i) {
        // With 5 levels the weights 1, 0.45, 0.2025, 0.0911 and 0.0410 add up to about 1.78, so
        // nothing here holds the sum to 1; colorAt limits it.
        sum += std::fabs(vorn_noise(x)) * a;
        x = x * 1.9f;
        a *= 0.45f;
    }
    return std::pow(sum, fallOff);
}

Smoky::Smoky()
    : color1(0.0f, 0.0f, 0.0f),
      color2(0.8f, 0.8f, 0.8f),
      levels(5),
      fall_off(1.2f),
      scale(0.01f),
      bump_height(0.1f),
      texture_space(0),
      sync(0) {
    transform_obj_to_uv.make_identity();
}

Smoky::~Smoky() {
    ObjectCache::destroy(projector);
}

int Smoky::init(vornRay& ray) {
    // Changes the member itself, so gpu_program copies the limited count too. Zero or less runs no
    // octave.
    if (levels > 16) levels = 16;
    ObjectCache* fresh = TextureMapping::createProjector(texture_space, ray.scene,
                                                         textureMatrix(transform_obj_to_uv, scale, 4.0f));
    ObjectCache::destroy(projector);
    projector = fresh;
    return 1;
}

void Smoky::exit(vornRay*) {
    ObjectCache* p = projector;
    // Cleared before the destroy, so the destructor finds null after an exit.
    projector = nullptr;
    ObjectCache::destroy(p);
}

vornColor Smoky::colorAt(const vornVectorf& p) const {
    const float v = smokyFractal(p, levels, fall_off);
    // NaN fails both tests and ends at color1.
    if (v > 1.0f) return color2;
    if (v >= 0.0f) return color1 + (color2 - color1) * v;
    return color1;
}

vornVectorf Smoky::bumpAt(const vornVectorf& p) const {
    const float v0 = smokyFractal(p, levels, fall_off);
    // 10 is 1 / 0.1, which turns differences over the 0.1 steps below into slopes.
    const float k = bump_height * 10.0f;
    return {(smokyFractal(p + vornVectorf{0.1f, 0.0f, 0.0f}, levels, fall_off) - v0) * k,
            (smokyFractal(p + vornVectorf{0.0f, 0.1f, 0.0f}, levels, fall_off) - v0) * k,
            (smokyFractal(p + vornVectorf{0.0f, 0.0f, 0.1f}, levels, fall_off) - v0) * k};
}

int Smoky::evaluate(vornColor& out, vornRay& ray) {
    out = projector ? colorAt(projector->objectPoint(ray)) : color1;
    return 1;
}

int Smoky::bump(vornVectorf& out, vornRay& ray) {
    out = projector ? bumpAt(projector->objectPoint(ray)) : vornVectorf{};
    return 1;
}

int Smoky::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    auto* b = static_cast<unsigned char*>(vorn_malloc(248));
    if (!b) return 0;
    std::memset(b, 0, 248);
    // Relies on member order: 176 bytes from color1 run through transform_obj_to_uv. Bytes 180 to
    // 183 stay zero, and the sixteen matrix floats fill 184 to 247.
    std::memcpy(b, &color1, 176);
    std::memcpy(b + 176, &sync, 4);
    gpuMatrix(transform_obj_to_uv, scale, 4.0f, reinterpret_cast<float*>(b + 184));
    return handOutBlock(out, GpuTexture::smoky, b, 248);
}

const vornInstaller* smokyInstaller() {
    static const TextureInstaller<Smoky> installer(kSmokyParameters);
    return &installer;
}

void registerSmoky(vornScene* scene) {
    vorn_register_shader(scene, "vorn_smoky", smokyInstaller());
    vorn_register_shader(scene, "vorn_fractal_noise", smokyInstaller());
}

}  // namespace vorn::tex
