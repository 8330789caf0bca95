/*
 * Adapts the spot algorithm of spots_base to the host renderer: defaults, parameter table,
 * per-render setup, shading calls and the packed block for the GPU. init turns the user's
 * parameters into the projector, the reciprocals and the 256-entry count table; evaluate and bump
 * then only read them, taking the hit to texture space through the projector before the shared
 * code runs. gpu_program copies the same fields byte for byte, so it has to follow init as well.
 */
#include "patterns/spots.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "patterns/camouflage.h"
#include "patterns/solid_noise.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"

namespace vorn::tex {

extern constexpr vornParameter_info kSpotsParameters[] = {
    {VORN_TYPE_COLOR, "inside_color", "-varying--showsocket--nobump-:"},
    {VORN_TYPE_COLOR, "outside_color", "-varying--showsocket--nobump-:"},
    {VORN_TYPE_INT, "cell_type", "-radio,Circular;0,Square;1,Diamond;2-"},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,1--unit/meter-:"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-0.5,0.5,0.01--bump-:height multiplier"},
    {VORN_TYPE_FLOAT, "density", "-spin,0,1,0.1--limits,0,10-:"},
    {VORN_TYPE_FLOAT, "radius", "-spin,0,1,0.1--limits,0,1-:"},
    {VORN_TYPE_FLOAT, "falloff", "-spin,0.0,1.0,0.01-:roundness"},
    {VORN_TYPE_FLOAT, "distortion", "-varying--spin,0.0,1.0,0.01--pargroup,distortion-:distortion noise"},
    {VORN_TYPE_FLOAT, "distortion_scale", "-spin,0.0,1.0,0.01--pargroup,distortion-:distortion noise"},
    {VORN_TYPE_INT, "levels", "-spin,1,8,1-,-limits,1,10,--pargroup,levels-"},
    {VORN_TYPE_FLOAT, "level_scale", "-spin,0,2,0.01--pargroup,levels-"},
    {VORN_TYPE_FLOAT, "intensity_multiplier", "-pargroup,levels-"},
    {VORN_TYPE_INT, "seed", "-section,Advanced-"},
    {VORN_TYPE_BOOL, "invert", ""},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kSpotsParameters, 0, Spots, inside_color)
VORN_STATIC_ASSERT_PARAMETER(kSpotsParameters, 5, Spots, density)
VORN_STATIC_ASSERT_PARAMETER(kSpotsParameters, 10, Spots, levels)
VORN_STATIC_ASSERT_PARAMETER(kSpotsParameters, 16, Spots, sync)
VORN_STATIC_ASSERT_PARAMETER(kSpotsParameters, 17, Spots, transform_obj_to_uv)

using SpotsBase = spots_base<HostMath>;
// gpu_program copies these fields as raw bytes, so moving, adding or resizing one breaks the
// block. The last field ends at 1252 and the struct is padded to 1256.
static_assert(offsetof(SpotsBase, density) == 36 && offsetof(SpotsBase, table) == 216 &&
                  offsetof(SpotsBase, inverseFalloff) == 1240 && sizeof(SpotsBase) == 1256,
              "the spots' GPU block layout");

namespace {

// Zero, negative and NaN inputs give 1, so a disabled parameter becomes a neutral factor. A
// falloff of 0.1 gives 10, which puts the soft edge in the outer tenth of a spot's radius.
float reciprocalOr1(float x) {
    return x > 0.0f ? 1.0f / x : 1.0f;
}

}  // namespace

Spots::Spots() {
    inside_color = {0.0f, 0.0f, 0.0f};
    outside_color = {1.0f, 1.0f, 1.0f};
    cell_type = kCircular;
    scale = 0.005f;
    bump_height = 0.1f;
    density = 1.0f;
    radius = 0.25f;
    falloff = 0.1f;
    distortion = 0.0f;
    distortion_scale = 1.0f;
    levels = 1;
    level_scale = 1.9f;
    intensity_multiplier = 1.0f;
    seed = 0;
    invert = 0;
    texture_space = 0;
    sync = 0;
    transform_obj_to_uv.make_identity();
    std::memset(table, 0, sizeof(table));
    inverseFalloff = inverseDistortionScale = levelWeight = 1.0f;
}

Spots::~Spots() {
    Camouflage::releaseProjector(projector);
}

void Spots::buildCountTable(float density, int32_t seed, uint32_t* table) {
    const float lambda = density * 0.39815f;
    float p = std::exp(-lambda);
    uint32_t m = 0;
    // Count m gets a share of the 256 entries equal to its rounded Poisson probability. At density
    // 1, lambda is 0.39815 and counts 0, 1, 2 and 3 get 172, 68, 14 and 2 entries, a mean of
    // 102/256 or about 0.398.
    for (int i = 0; i < 256; ++m) {
        const int w = static_cast<int>(std::round(p * 256.0f));
        // Past the peak a share that rounds to 0 stays 0, so the leftover entries are filled one
        // by one with the first count.
        if (w == 0 && lambda < static_cast<float>(m + 1)) {
            table[i] = table[0];
            ++i;
        } else {
            const int n = i + w > 256 ? 256 - i : w;
            for (int j = 0; j < n; ++j) table[i++] = m;
        }
        p = p * (lambda / static_cast<float>(m + 1));
    }
    if (seed == 0) return;
    uint64_t x = static_cast<uint32_t>(seed);
    for (int k = 0; k < 16; ++k) randomStep(x);
    // Swapping only reorders the entries, so the mean density stays the same and just the cells
    // that receive each count change.
    for (uint32_t j = 255; j >= 1; --j) {
        const uint64_t r = randomStep(x) % j;
        std::swap(table[j], table[r]);
    }
}

int Spots::init(vornRay& ray) {
    vornMatrix m = transform_obj_to_uv;
    m.scale(scale > 0.0f ? 1.0 / scale : 1.0);
    ObjectCache* fresh = TextureMapping::createProjector(texture_space, ray.scene, m);
    Camouflage::releaseProjector(projector);
    projector = fresh;
    inverseFalloff = reciprocalOr1(falloff);
    inverseDistortionScale = reciprocalOr1(distortion_scale);
    levelWeight = reciprocalOr1(intensity_multiplier);
    // The negated test also catches NaN, which becomes 0. This has to precede buildCountTable,
    // whose loop relies on a finite, non-negative density.
    if (!(density >= 0.0f) || density > 10.0f) {
        vorn_warning("Spots density should be between 0 and 10, was %f\n", static_cast<double>(density));
        density = !(density >= 0.0f) ? 0.0f : 10.0f;
    }
    if (levels > kMaxLevels) {
        vorn_warning("vorn_spots: levels lowered from %d to %d\n", levels, int(kMaxLevels));
        levels = kMaxLevels;
    }
    buildCountTable(density, seed, table);
    return 1;
}

void Spots::exit(vornRay*) {
    Camouflage::releaseProjector(projector);
}

int Spots::evaluate(vornColor& out, vornRay& ray) {
    // texturePoint dereferences the projector, so a node without one must stop here.
    if (!projector || levels < 1) {
        out = outside_color;
        return 1;
    }
    color(toHd(texturePoint(ray)), &out.r);
    return 1;
}

int Spots::bump(vornVectorf& out, vornRay& ray) {
    out = projector ? bumpToWorld(ray, fromHd(bumpGradient(toHd(texturePoint(ray))))) : vornVectorf{};
    return 1;
}

int Spots::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    auto* b = static_cast<unsigned char*>(vorn_malloc(1320));
    if (!b) return 0;
    std::memset(b, 0, 1320);
    // Copies from inside_color through levelWeight, 1252 bytes. The 4 bytes up to 1256 keep the
    // zeros set above, and the float matrix fills the remaining 64.
    std::memcpy(b, &inside_color, 1252);
    gpuMatrix(transform_obj_to_uv, scale, 1.0f, reinterpret_cast<float*>(b + 1256));
    return handOutBlock(out, GpuTexture::spots, b, 1320);
}

const vornInstaller* spotsInstaller() {
    static const TextureInstaller<Spots> installer(kSpotsParameters, VORN_TYPE_COLOR, kTextureFlags, 0x501);
    return &installer;
}

void registerSpots(vornScene* scene) {
    vorn_register_shader(scene, "vorn_spots", spotsInstaller());
}

}  // namespace vorn::tex
