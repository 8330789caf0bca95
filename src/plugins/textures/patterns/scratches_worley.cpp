/*
 * Shades 3D points with scattered scratches, as a colour blend or a bump vector. init checks the
 * parameters, builds the projector and the table of counts per cell, and derives the fields that
 * the inherited scratches_worley_base code reads. evaluate and bump then follow the same path: the
 * projector turns the ray into a texture point, and the base sums the scratches around it.
 * gpu_program sends the same fields and table to the GPU, so it too depends on init.
 */
#include "patterns/scratches_worley.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "patterns/solid_noise.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"

namespace vorn::tex {

// Rows follow the order of the base's fields. The limit of 1 on size matters: coverage visits the
// 27 cells around a point, which reach no further than one unit for certain.
extern constexpr vornParameter_info kScratchesWorleyParameters[] = {
    {VORN_TYPE_COLOR, "inside_color", "-varying--showsocket--nobump-:"},
    {VORN_TYPE_COLOR, "outside_color", "-varying--showsocket--nobump-:"},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,0.1--unit/meter-:"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-0.5,0.5,0.01--bump-:height multiplier"},
    {VORN_TYPE_FLOAT, "density", "-spin,0,5,0.1--limits,0,5-:"},
    {VORN_TYPE_FLOAT, "size", "-spin,0,1,0.1--limits,0,1--pargroup,shape-:"},
    {VORN_TYPE_FLOAT, "thinness", "-spin,1,10,0.1--limits,1,100--pargroup,shape-:"},
    {VORN_TYPE_FLOAT, "falloff", "-spin,0,2,0.1--limits,0,5--pargroup,shape-:"},
    {VORN_TYPE_FLOAT, "directional_noise", "-spin,0,1,0.1--limits,0,1--pargroup,directionalnoise-:"},
    {VORN_TYPE_INT, "direction_field",
     "-combobox,linear;0,spherical;1,cylindrical;2,box;3,normal;4-pargroup,directionalnoise-:"},
    {VORN_TYPE_FLOAT, "noise", "-spin,0.0,1.0,0.01--limits,0,2--pargroup,noise-"},
    {VORN_TYPE_FLOAT, "noise_scale", "-spin,-0.0,1.0,0.01--limits,0,5--pargroup,noise-"},
    {VORN_TYPE_INT, "levels", "-spin,1,5--limits,1,8--pargroup,levels-:levels"},
    {VORN_TYPE_FLOAT, "level_scale", "-spin,1.0,5.0,0.1--limits,1,5--pargroup,levels-:layer scaling"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kScratchesWorleyParameters, 0, ScratchesWorley, inside_color)
VORN_STATIC_ASSERT_PARAMETER(kScratchesWorleyParameters, 4, ScratchesWorley, density)
VORN_STATIC_ASSERT_PARAMETER(kScratchesWorleyParameters, 9, ScratchesWorley, direction_field)
VORN_STATIC_ASSERT_PARAMETER(kScratchesWorleyParameters, 12, ScratchesWorley, levels)
VORN_STATIC_ASSERT_PARAMETER(kScratchesWorleyParameters, 14, ScratchesWorley, sync)
VORN_STATIC_ASSERT_PARAMETER(kScratchesWorleyParameters, 15, ScratchesWorley, texture_space)
VORN_STATIC_ASSERT_PARAMETER(kScratchesWorleyParameters, 16, ScratchesWorley, transform_obj_to_uv)

// The GPU block repeats the base part byte for byte.
using ScratchesBase = scratches_worley_base<HostMath>;
// gpu_program copies the first 224 bytes and then writes an address where countTable sits, so a
// field added or moved before it breaks the block.
static_assert(offsetof(ScratchesBase, cosMaxAngle) == 208 && offsetof(ScratchesBase, countTable) == 224 &&
                  sizeof(ScratchesBase) == 232,
              "the scratches' GPU block layout");

ScratchesWorley::ScratchesWorley() {
    inside_color = {0.0f, 0.0f, 0.0f};
    outside_color = {1.0f, 1.0f, 1.0f};
    scale = 0.005f;
    bump_height = -0.25f;
    density = 2.5f;
    size = 0.5f;
    thinness = 1.0f;
    falloff = 1.0f;
    directional_noise = 1.0f;
    noise = 0.0f;
    noise_scale = 1.0f;
    levels = 1;
    level_scale = 1.25f;
    sync = 0;
    texture_space = 0;
    transform_obj_to_uv.make_identity();
}

ScratchesWorley::~ScratchesWorley() {
    ObjectCache::destroy(projector);
}

// Gives each count k about 256 * P(k) slots, so a random byte used as index draws from the
// distribution. For lambda 2.5 the counts 0 to 7 get 21, 53, 66, 55, 34, 17, 7 and 3 slots,
// exactly 256.
void ScratchesWorley::buildCountTable(float lambda, int32_t* table) {
    float p = std::exp(-lambda);
    // Past about 87 the first term underflows in single precision; the terms are then taken from
    // their logarithms so that large densities still give their counts.
    const bool logTerms = !(p > 0.0f) && lambda > 0.0f;
    const double logLambda = std::log(static_cast<double>(lambda));
    int32_t k = 0;
    for (int i = 0; i < 256; ++k) {
        // lgamma(k + 1) is the logarithm of k!, so this is the Poisson term computed without the
        // vanishing first factor.
        if (logTerms) p = static_cast<float>(std::exp(-lambda + k * logLambda - std::lgamma(k + 1.0)));
        const int32_t n = static_cast<int32_t>(std::round(256.0f * p));
        // Past the mean the terms just shrink, so slots left by rounding take the first count:
        // lambda 0.5 fills 255 and the last becomes 0. Before the mean an empty term is skipped,
        // as later ones still grow.
        if (n == 0 && lambda < static_cast<float>(k + 1)) {
            table[i] = table[0];
            ++i;
        } else {
            const int32_t w = n < 256 - i ? n : 256 - i;
            for (int32_t j = 0; j < w; ++j) table[i++] = k;
        }
        if (!logTerms) p = p * (lambda / static_cast<float>(k + 1));
    }
}

int ScratchesWorley::init(vornRay& ray) {
    ObjectCache* fresh = TextureMapping::createProjector(
        texture_space, ray.scene, textureMatrix(transform_obj_to_uv, scale, kScaleFactor));
    ObjectCache::destroy(projector);
    projector = fresh;

    // Written so that NaN fails too. 1500 becomes 1000, while negative, NaN and infinite densities
    // become 0, which buildCountTable needs to finish.
    if (!(density >= 0.0f) || !std::isfinite(density) || density > kMaxDensity) {
        vorn_warning("Scratches density should be between 0 and 1000, was %f\n",
                     static_cast<double>(density));
        density = density > kMaxDensity && std::isfinite(density) ? kMaxDensity : 0.0f;
    }
    if (levels > kMaxLevels) {
        vorn_warning("vorn_scratches_worley: levels lowered from %d to %d\n", levels, int(kMaxLevels));
        levels = kMaxLevels;
    }
    std::memset(poissonCount, 0, sizeof(poissonCount));
    buildCountTable(density, poissonCount);
    // Points into this same object; coverage indexes it with the top byte of a cell's hash, 0 to
    // 255.
    countTable = poissonCount;
    cosMaxAngle = std::cos(directional_noise);
    // Size 0.5 and thinness 1 give inverseSize 2 and axialScale 20, so a scratch reaches 0.5
    // across its axis but 0.05 along it.
    inverseSize = 1.0f / size;
    axialScale = thinness * 10.0f * inverseSize;
    sizeSquared = size * size;
    return 1;
}

void ScratchesWorley::exit(vornRay*) {
    ObjectCache* p = projector;
    projector = nullptr;
    ObjectCache::destroy(p);
}

int ScratchesWorley::evaluate(vornColor& out, vornRay& ray) {
    // Without a projector, before init or after exit, the plain outside colour is returned; bump
    // returns zero likewise.
    if (!projector) {
        out = outside_color;
        return 1;
    }
    // The normal matters just for direction_field 4, where it sets the scratch axis.
    const double n[3] = {ray.normal.x, ray.normal.y, ray.normal.z};
    color(toHd(projector->objectPoint(ray)), n, &out.r);
    return 1;
}

int ScratchesWorley::bump(vornVectorf& out, vornRay& ray) {
    if (!projector) {
        out = {};
        return 1;
    }
    const double n[3] = {ray.normal.x, ray.normal.y, ray.normal.z};
    const hd::Vec3 g = bumpGradient(toHd(projector->objectPoint(ray)), n);
    // bumpGradient answers in texture space, so the projector has to convert the vector for this
    // ray.
    out = projector->objectTangent(ray, fromHd(g));
    return 1;
}

int ScratchesWorley::gpu_program(vornGPU_shader* out, const vornScene& scene) {
    vornGPU_api* api = vorn_get_gpu_api(const_cast<vornScene*>(&scene));
    if (!out || !api) return 0;
    // The table goes up anew on every call; the GPU back end owns what it uploaded.
    const uint64_t address = api->material_record(const_cast<vornScene*>(&scene), poissonCount, 1024);
    auto* b = static_cast<unsigned char*>(vorn_malloc(296));
    if (!b) return 0;
    std::memset(b, 0, 296);
    // Takes everything from inside_color up to countTable. The host pointer is left out, as the
    // GPU needs the uploaded table's address, and the scaled matrix fills the last 64 bytes, 232
    // to 296.
    std::memcpy(b, &inside_color, 224);
    std::memcpy(b + 224, &address, 8);
    gpuMatrix(transform_obj_to_uv, scale, kScaleFactor, reinterpret_cast<float*>(b + 232));
    return handOutBlock(out, GpuTexture::scratches_worley, b, 296);
}

const vornInstaller* scratchesWorleyInstaller() {
    static const TextureInstaller<ScratchesWorley> installer(kScratchesWorleyParameters, VORN_TYPE_COLOR,
                                                             kTextureFlags, 0x500);
    return &installer;
}

void registerScratchesWorley(vornScene* scene) {
    vorn_register_shader(scene, "vorn_scratches_worley", scratchesWorleyInstaller());
}

}  // namespace vorn::tex
