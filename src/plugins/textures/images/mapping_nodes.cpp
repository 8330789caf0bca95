/*
 * Holds four nodes about texture coordinates: a checker pattern that shows a mapping, a
 * simplex-noise warp of another mapping, coloured rings around the axes of a projection space, and
 * a noise offset of a uvmap. In the simplex helpers simplexCell finds the three corners around a
 * point, simplexCornerAngle hashes a corner to a direction, and the vector or value function
 * weighs that by distance. Mapping2d and MappingWarp hand coordinates out through info with
 * VORN_QUERY_MAPPING, while Warp2d writes them as its evaluate result.
 */
#include "images/mapping_nodes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "utilities/color_ops.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/noise.h"
#include "vorn/ray.h"

namespace vorn::tex {

extern constexpr vornParameter_info kMapping2dParameters[] = {
    VORN_TEX_MAPPING_PARAMETER_ROWS,
    {VORN_TYPE_NONE, "", ""},
};

extern constexpr vornParameter_info kMappingWarpParameters[] = {
    {VORN_TYPE_SHADER_REF | VORN_TYPE_TEXTURE_MAPPING, "mapping", ""},
    {VORN_TYPE_FLOAT, "strength", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "scale", "", {{1.0}}},
    {VORN_TYPE_INT, "levels", "", {{1.0}}},
    {VORN_TYPE_NONE, "", ""},
};

extern constexpr vornParameter_info kTestMappingParameters[] = {
    {VORN_TYPE_INT, "texture_space", "-combobox,Legacy;0,Model;1,Part;2-", {{1.0}}},
    {VORN_TYPE_COLOR, "background", "", {{0.3, 0.3, 0.3}}},
    {VORN_TYPE_FLOAT, "origin_size", "-unit/meter-", {{0.05}}},
    {VORN_TYPE_FLOAT, "ring_distance", "-section,Rings--unit/meter-", {{0.2}}},
    {VORN_TYPE_FLOAT, "ring_width", "-section,Rings-", {{0.5}}},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", ""},
    {VORN_TYPE_NONE, "", ""},
};

extern constexpr vornParameter_info kWarp2dParameters[] = {
    {VORN_TYPE_FLOAT, "scale", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "distortion", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "time", ""},
    {VORN_TYPE_SHADER_REF, "uvmap", "-varying--showsocket-"},
    {VORN_TYPE_NONE, "", ""},
};

VORN_STATIC_ASSERT_PARAMETER(kMapping2dParameters, 0, Mapping2d, map)
VORN_STATIC_ASSERT_PARAMETER(kMappingWarpParameters, 0, MappingWarp, mapping)
VORN_STATIC_ASSERT_PARAMETER(kMappingWarpParameters, 3, MappingWarp, levels)
VORN_STATIC_ASSERT_PARAMETER(kTestMappingParameters, 1, TestMapping, background)
VORN_STATIC_ASSERT_PARAMETER(kTestMappingParameters, 4, TestMapping, ring_width)
VORN_STATIC_ASSERT_PARAMETER(kTestMappingParameters, 5, TestMapping, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kWarp2dParameters, 2, Warp2d, time)
VORN_STATIC_ASSERT_PARAMETER(kWarp2dParameters, 3, Warp2d, uvmap)

// ---- simplex lattice ----

namespace {

// The fine octaves of a warp reach coordinates beyond 32-bit cells: those (and NaN) take the
// cell the processor's conversion gives them, and cell sums wrap, both without undefined
// behaviour and with the cells they always had.
int32_t latticeCell(float v) {
    const float f = std::floor(v);
    // 2147483648 is exact as a float and one past the largest int32_t, hence the strict upper
    // bound. NaN fails the comparisons and yields INT32_MIN.
    return f >= -2147483648.0f && f < 2147483648.0f ? static_cast<int32_t>(f) : INT32_MIN;
}

int32_t wrappingSum(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

void simplexCell(float x, float y, SimplexCorner c[3]) {
    // Skews the plane so that the lattice triangles become halves of unit squares; t undoes the
    // skew. For (0.5, 0.2) s is about 0.256, both cells are 0 and the offset from the first corner
    // stays (0.5, 0.2).
    const float s = (x + y) * 0.3660254f;
    const int32_t i = latticeCell(x + s);
    const int32_t j = latticeCell(y + s);
    const float t = static_cast<float>(wrappingSum(i, j)) * 0.21132487f;
    const float x0 = x - (static_cast<float>(i) - t), y0 = y - (static_cast<float>(j) - t);
    const int32_t i1 = wrappingSum(i, 1), j1 = wrappingSum(j, 1);
    c[0] = {x0, y0, i, j};
    // The square's diagonal decides which middle corner belongs to the triangle; a tie goes to (i,
    // j1). In the example 0.2 < 0.5 takes (i1, j) with offset (-0.289, 0.411).
    if (y0 < x0)
        c[1] = {x0 - 0.7886751f, y0 + 0.21132487f, i1, j};
    else
        c[1] = {x0 + 0.21132487f, y0 - 0.7886751f, i, j1};
    c[2] = {x0 - 0.57735026f, y0 - 0.57735026f, i1, j1};
}

float simplexCornerAngle(uint64_t seed, int32_t ci, int32_t cj) {
    uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(ci)) * 702395077u +
                 static_cast<uint64_t>(static_cast<int64_t>(cj)) * 915488749u + seed * 2120969693u;
    h ^= h >> 12;
    h ^= h << 25;
    h = (h ^ (h >> 27)) * 2685821657736338717ull;
    // Maps the upper 32 bits to a full turn: the factor is 2 pi / 2^32, and the added term is half
    // a step.
    return static_cast<float>(h >> 32) * 1.4629181e-9f + 7.3145906e-10f;
}

void simplexCornerVector(const SimplexCorner& c, uint64_t seed, float& wx, float& wy) {
    // A corner reaches as far as sqrt(0.5), about 0.707, and the fourth power fades it smoothly to
    // zero there. At the corner itself d is 0.5 and the vector's length 0.0625.
    const float d = 0.5f - (c.x * c.x + c.y * c.y);
    if (d < 0.0f) {
        wx = wy = 0.0f;
        return;
    }
    const float theta = simplexCornerAngle(seed, c.i, c.j);
    const float d4 = d * d * d * d;
    wx = std::cos(theta) * d4;
    wy = std::sin(theta) * d4;
}

float simplexCornerValue(const SimplexCorner& c, uint64_t seed) {
    const float d = 0.5f - (c.x * c.x + c.y * c.y);
    if (d < 0.0f) return 0.0f;
    const float theta = simplexCornerAngle(seed, c.i, c.j);
    const float d2 = d * d;
    // Dot product of the corner's direction and the offset from it, so the value is 0 at the
    // corner itself.
    return (std::cos(theta) * c.x + std::sin(theta) * c.y) * (d2 * d2);
}

// ---- mapping2d ----

int Mapping2d::init(vornRay& ray) {
    scene = ray.scene;
    map.setupMapping(ray, mapping);
    return 1;
}

void Mapping2d::exit(vornRay*) {
    mapping.exit(scene);
}

vornColor Mapping2d::checkColor(float u, float v) {
    float rgb[3];
    ops::checkPattern(u, v, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

int Mapping2d::evaluate(vornColor& out, vornRay& ray) {
    vornTex_area area;
    area.flags = 0;
    // A failed mapping paints the pattern's colour at (0, 0).
    if (!mapping.evaluate(ray, area)) area.u = area.v = 0.0f;
    out = checkColor(area.u, area.v);
    return 1;
}

int Mapping2d::bump(vornVectorf&, vornRay&) {
    return 0;  // no relief: the caller's vector stays as it was
}

bool Mapping2d::info(vornRay* ray, int query, void* answer) {
    switch (query) {
        case VORN_QUERY_MAPPING:
            return ray && answer && mapping.evaluate(*ray, *static_cast<vornTex_area*>(answer));
        case VORN_QUERY_SIZE_RANGE:
            return answer && map.sizeRange(static_cast<float*>(answer));
        default:
            return false;
    }
}

int Mapping2d::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    unsigned char* b = map.newGpuBlock(184);
    if (!b) return 0;
    return handOutBlock(out, GpuTexture::mapping2d, b, 184);
}

// ---- vorn_mapping_warp ----

int MappingWarp::init(vornRay& ray) {
    // For a positive scale, frequency times amplitude equals strength, so scale widens the pattern
    // without making it steeper: scale 2 at strength 1 gives 5 and 0.2. Scale 0 skips the division
    // and has amplitude 0, hence no warp.
    frequency = scale > 0.0f ? 10.0f / scale : 1.0f;
    amplitude = scale * strength * 0.1f;
    if (mapping) vorn_call_init_shader(ray, mapping);
    return 1;
}

void MappingWarp::exit(vornRay* ray) {
    if (mapping) vorn_call_exit_shader(ray ? ray->scene : vorn_shader_scene(this), mapping);
}

void MappingWarp::warp(vornTex_area& area) const {
    float freq = frequency, amp = amplitude;
    const int32_t octaves = levels > kMappingWarpMaxLevels ? kMappingWarpMaxLevels : levels;
    // The seed takes levels before the cap, so values beyond it add no octaves but still change
    // the pattern. With levels at 0 or below the coordinates stay as they are.
    const uint64_t seed = static_cast<uint64_t>(static_cast<int64_t>(levels)) * 702395077u + 3036458442u;
    // Each octave samples at the coordinates already moved by the ones before it, so the order
    // from coarse to fine matters.
    for (int32_t k = 0; k < octaves; ++k) {
        SimplexCorner c[3];
        simplexCell(area.u * freq, area.v * freq, c);
        float wx = 0.0f, wy = 0.0f;
        for (const SimplexCorner& corner : c) {
            float x, y;
            simplexCornerVector(corner, seed, x, y);
            wx += x, wy += y;
        }
        // 16 undoes the 0.0625 peak of simplexCornerVector: right on a corner, where the other two
        // are out of reach, the shift is amp long, 0.1 at the defaults.
        area.u += wx * 16.0f * amp;
        area.v += wy * 16.0f * amp;
        freq *= 2.0f;
        amp *= 0.5f;
    }
}

bool MappingWarp::info(vornRay* ray, int query, void* answer) {
    if (query != VORN_QUERY_MAPPING || !answer) return false;
    auto& area = *static_cast<vornTex_area*>(answer);
    // Without a mapping the coordinates already in the caller's record are warped.
    if (mapping) vorn_call_info_and_sub_shader(ray, mapping, VORN_QUERY_MAPPING, &area);
    warp(area);
    return true;
}

int MappingWarp::evaluate(vornColor& out, vornRay& ray) {
    out = vornColor(0.0f);
    if (!mapping) return 1;
    vornTex_area area;
    if (!vorn_call_info_and_sub_shader(&ray, mapping, VORN_QUERY_MAPPING, &area)) return 1;
    if (area.flags & VORN_TEX_AREA_FAILED) return 1;
    SimplexCorner c[3];
    // Shows the noise at the base frequency only and with its own seed, 1; strength and levels
    // play no part.
    simplexCell(area.u * frequency, area.v * frequency, c);
    float n = 0.0f;
    for (const SimplexCorner& corner : c) n += simplexCornerValue(corner, 1);
    n = n * 20.0f + 0.5f;
    out = vornColor(n);
    return 1;
}

// ---- vorn_test_mapping ----

TestMapping::~TestMapping() {
    ObjectCache::destroy(projector);
}

int TestMapping::init(vornRay& ray) {
    vornMatrix m = transform_obj_to_uv;
    const double s = m.largest_scale_factor();
    if (std::fabs(s - 1.0) > static_cast<double>(1e-5f)) {
        vorn_warning("Removing undesired scaling on uv transform\n");
        // Ring sizes are distances in the projected space, so a scale in the matrix would change
        // them. A largest factor of 2 is undone with 0.5; a factor of 0 cannot be divided by and
        // is left alone.
        if (s > 0.0) m.scale(1.0 / s);
    }
    ObjectCache* old = projector;
    projector = TextureMapping::createProjector(texture_space, ray.scene, m);
    // After a second init without an exit the former projector is still held; it goes once its
    // successor exists.
    ObjectCache::destroy(old);
    return 1;
}

void TestMapping::exit(vornRay*) {
    ObjectCache::destroy(projector);
    // Keeps the destructor from destroying the projector again and sends evaluate to the
    // background.
    projector = nullptr;
}

vornColor TestMapping::ringColor(float x, float y, float z) const {
    if (std::sqrt(x * x + y * y + z * z) < origin_size) return vornColor(1.0f);
    vornColor c = background;
    const float t = ring_distance;
    const float d[3] = {std::sqrt(y * y + z * z), std::sqrt(x * x + z * z), std::sqrt(x * x + y * y)};
    for (int k = 0; k < 3; ++k) {
        float m = std::fmod(d[k], t);
        if (m < 0.0f) m += t;
        // With the defaults a ring fills the first 0.1 of each 0.2: distance 0.25 leaves 0.05 and
        // is coloured, 0.35 leaves 0.15 and is not. The first matching axis wins, x as red, y as
        // green, z as blue. A ring_distance of 0 makes fmod return NaN, which fails the test.
        if (m < t * ring_width) {
            (&c.r)[k] = 1.0f;
            break;
        }
    }
    return c;
}

int TestMapping::evaluate(vornColor& out, vornRay& ray) {
    if (!projector || !ray.hit_object) {
        out = background;
        return 1;
    }
    const CacheData& d = projector->lookup(ray.hit_object);
    vornVector p;
    d.M.transform_pos(ray.hit_point, p);
    out = ringColor(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    return 1;
}

// ---- vorn_warp2d ----

int Warp2d::evaluate(vornColor& out, vornRay& ray) {
    // The result is a texture-coordinate record in the caller's result buffer.
    auto& area = reinterpret_cast<vornTex_area&>(out);
    if (uvmap) {
        vorn_call_shader_result(&area, VORN_TYPE_TEXTURE_MAPPING, ray, uvmap);
    } else {
        // A zeroed record puts every hit at (0, 0), so the noise below shifts them all by the same
        // amount.
        std::memset(static_cast<void*>(&area), 0, sizeof area);
        area.sampler_scale = 1.0f;
        area.sampler_settings[0] = 1;
    }
    // Both coordinates are sampled before either is shifted. time runs along the noise's middle
    // axis, so animating it changes the offsets without sliding the pattern along u or v.
    const vornVectorf n = vorn_noise3(vornVectorf{scale * area.u, time + 0.70710677f, scale * area.v});
    area.u += n.x * distortion;
    area.v += n.y * distortion;
    return 1;
}

// ---- installers ----

const vornInstaller* mapping2dInstaller() {
    static const TextureInstaller<Mapping2d> installer(kMapping2dParameters, VORN_TYPE_COLOR, kTextureFlags,
                                                       0x700);
    return &installer;
}

const vornInstaller* mappingWarpInstaller() {
    static const TextureInstaller<MappingWarp> installer(kMappingWarpParameters, VORN_TYPE_COLOR,
                                                         kTextureFlags, 0x900);
    return &installer;
}

const vornInstaller* testMappingInstaller() {
    static const TextureInstaller<TestMapping> installer(kTestMappingParameters, VORN_TYPE_COLOR,
                                                         kTextureFlags);
    return &installer;
}

const vornInstaller* warp2dInstaller() {
    // The result type is a texture-coordinate record, which is why evaluate writes one through its
    // vornColor argument.
    static const TextureInstaller<Warp2d> installer(kWarp2dParameters, VORN_TYPE_TEXTURE_MAPPING,
                                                    kTextureFlags, 0x600);
    return &installer;
}

void registerMapping2d(vornScene* scene) {
    vorn_register_shader(scene, "mapping2d", mapping2dInstaller());
}
void registerMappingWarp(vornScene* scene) {
    vorn_register_shader(scene, "vorn_mapping_warp", mappingWarpInstaller());
}
void registerTestMapping(vornScene* scene) {
    vorn_register_shader(scene, "vorn_test_mapping", testMappingInstaller());
}
void registerWarp2d(vornScene* scene) {
    vorn_register_shader(scene, "vorn_warp2d", warp2dInstaller());
}

}  // namespace vorn::tex
