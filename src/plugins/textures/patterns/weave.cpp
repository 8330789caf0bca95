/*
 * Shades and registers two woven-cloth textures. In the first, evaluate() and bump() take a
 * surface point from the projection to pattern(), which warps it, tries the two thread sets in
 * turn and gets each one's weight from profile(); sample() turns weight and set into a colour. Its
 * init() must run before shading, since it prepares the projection and the average colour that
 * wide footprints fade to. The second leaves its pattern to the field struct f, which the CPU
 * methods call and gpu_program() copies into the GPU block; f.setUp(), run by init(), must come
 * before either use.
 */
#include "patterns/weave.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "patterns/bump_difference.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/noise.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"

namespace vorn::tex {

// Rows follow the declaration order of the members in WeaveNode, from gap_color to
// uvmap_two_sided, and the empty VORN_TYPE_NONE row ends the table. A new parameter needs its row
// and its member at the same position.
extern constexpr vornParameter_info kWeaveParameters[] = {
    {VORN_TYPE_COLOR, "gap_color", "-varying--showsocket--nobump-:"},
    {VORN_TYPE_COLOR, "thread_u", "-varying--showsocket--nobump-:"},
    {VORN_TYPE_COLOR, "thread_v", "-varying--showsocket--nobump-:"},
    {VORN_TYPE_FLOAT, "u_width", "-spin,0,1,0.1--limits,0,1-"},
    {VORN_TYPE_FLOAT, "u_wave", "-spin,0,1,0.1--limits,0,1-"},
    {VORN_TYPE_FLOAT, "v_width", "-spin,0,1,0.1--limits,0,1-"},
    {VORN_TYPE_FLOAT, "v_wave", "-spin,0,1,0.1--limits,0,1-"},
    {VORN_TYPE_FLOAT, "contrast", "-spin,0,5,0.1--limits,0,5--section,Variation-"},
    {VORN_TYPE_FLOAT, "width_noise", "-spin,0,1,0.1--limits,0,1--section,Variation-"},
    {VORN_TYPE_FLOAT, "color_noise", "-spin,0,1,0.1--limits,0,1--section,Variation-"},
    {VORN_TYPE_FLOAT, "distortion_noise", "-spin,0,1,0.1--limits,0,1--section,Variation-"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-1,1,0.1--bump-:"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "-hide-"},
    {VORN_TYPE_SHADER_REF | VORN_TYPE_TEXTURE_MAPPING, "uvmap", "-hide-"},
    {VORN_TYPE_INT, "uvmap_projection", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_shift_u", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_shift_v", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_scale_u", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_scale_v", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_angle", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_texture_depth", "-hide-"},
    {VORN_TYPE_BOOL, "uvmap_two_sided", "-hide-"},
    {VORN_TYPE_NONE, "", ""},
};
// These tie chosen rows to their members at compile time; inserting a row or a member on one side
// only shifts the later indices, such as 12 for sync.
VORN_STATIC_ASSERT_PARAMETER(kWeaveParameters, 0, WeaveNode, gap_color)
VORN_STATIC_ASSERT_PARAMETER(kWeaveParameters, 12, WeaveNode, sync)
VORN_STATIC_ASSERT_PARAMETER(kWeaveParameters, 13, WeaveNode, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kWeaveParameters, 22, WeaveNode, uvmap_two_sided)

#define VORN_WEAVE2_COLOR "-varying--nobump--showsocket--section,Color-:"
extern constexpr vornParameter_info kWeave2Parameters[] = {
    // The weave's threads are fine: a new node maps 20 repeats to the unit (its constructor's 0.05).
    VORN_TEX_MAPPING_PARAMETER_ROWS_SCALED(0.05),
    {VORN_TYPE_COLOR, "warp_color", VORN_WEAVE2_COLOR},
    {VORN_TYPE_COLOR, "weft_color", VORN_WEAVE2_COLOR},
    {VORN_TYPE_COLOR, "gap_color", VORN_WEAVE2_COLOR},
    {VORN_TYPE_FLOAT, "warp_width", "-spin,0,1,0.1--limits,0,1--section,Threads-"},
    {VORN_TYPE_FLOAT, "weft_width", "-spin,0,1,0.1--limits,0,1--section,Threads-"},
    {VORN_TYPE_FLOAT, "shape", "-spin,0,1,0.1--section,Threads-"},
    {VORN_TYPE_FLOAT, "fibers", "-spin,0,1,0.1--limits,0,10--section,Variation-"},
    {VORN_TYPE_FLOAT, "grain", "-spin,0,1,0.1--limits,0,10--section,Variation-"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-1,1,0.1--bump-"},
    {VORN_TYPE_FLOAT, "weave_distortion", "-spin,0,1,0.1--section,Variation-"},
    {VORN_TYPE_FLOAT, "color_variation", "-spin,0,1,0.1--section,Variation-"},
    {VORN_TYPE_FLOAT, "width_variation", "-spin,0,1,0.1--section,Variation-"},
    {VORN_TYPE_BOOL, "thread_shadows", "-section,Threads-"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_NONE, "", ""},
};
#undef VORN_WEAVE2_COLOR
// Row 14 is the first row after the mapping rows and has to land on the start of f, whose leading
// members then follow the table's order. The size and offsets are pinned because gpu_program()
// copies f byte for byte.
VORN_STATIC_ASSERT_PARAMETER(kWeave2Parameters, 0, Weave2Node, map)
VORN_STATIC_ASSERT_PARAMETER(kWeave2Parameters, 14, Weave2Node, f)
static_assert(sizeof(Weave2Fields<HostMath>) == 112 && offsetof(Weave2Fields<HostMath>, noise_seed) == 80 &&
                  offsetof(Weave2Fields<HostMath>, fibre_factor) == 108,
              "the weave 2 GPU block layout");

namespace {

// The weave's colour rule: thread colour at full weight, the gap colour without weight, a blend
// between.
vornColor weighted(float w, const vornColor& thread, const vornColor& gap) {
    // Colour noise can lift a weight above 1, and such a weight paints the plain thread colour
    // instead of extrapolating past it. A NaN weight fails both tests and falls through to the gap
    // colour.
    if (w > 0.0f && w >= 1.0f) return thread;
    if (w > 0.0f && w < 1.0f)
        return {gap.r + (thread.r - gap.r) * w, gap.g + (thread.g - gap.g) * w,
                gap.b + (thread.b - gap.b) * w};
    return gap;
}

float smoothFraction(float x) {
    if (x < 0.0f) return 0.0f;
    if (x > 1.0f) return 1.0f;
    return (3.0f - 2.0f * x) * x * x;
}

}  // namespace

// ---- vorn_weave ----

WeaveNode::WeaveNode()
    : gap_color{0.0f, 0.0f, 0.0f},
      thread_u{1.0f, 0.0f, 0.0f},
      thread_v{0.0f, 1.0f, 0.0f},
      u_width(0.7f),
      u_wave(0.0f),
      v_width(0.7f),
      v_wave(0.0f),
      contrast(1.0f),
      width_noise(0.0f),
      color_noise(0.0f),
      distortion_noise(0.0f),
      bump_height(0.5f),
      sync(0),
      average{0.0f, 0.0f, 0.0f} {
    setDefaultProjectionParameters(*this);
}

WeaveNode::~WeaveNode() {
    projection.exit();
}

// The weight is the product of a cross-section A and a lengthwise swell B. Halving b makes the
// swell repeat every two cells along the thread. Zero means that this thread does not cover the
// point, which pattern() relies on to try the other set.
float WeaveNode::profile(float a, float b, float width, int side) const {
    const float fia = std::floor(a);
    const int64_t ia = latticeFloor(a);
    const float fa = a - fia;
    const float y = b / 2.0f + ((ia & 2) ? 0.75f : 0.25f);
    const float fy = y - std::floor(y);
    // The seed depends only on the thread's set and index, so the random width and strength stay
    // constant along a thread. Side -1 and negative indices wrap modulo 2^64, which unsigned
    // arithmetic defines.
    uint64_t seed = static_cast<uint64_t>(static_cast<int64_t>(side)) * 2120969693ull +
                    static_cast<uint64_t>(ia) * 702395077ull + 915488749ull;
    randomStep(seed);
    randomStep(seed);
    // Maps the upper 32 bits to about -1 to 1. The draw happens even when width_noise is 0, so
    // turning width noise on or off does not change the number that colour noise draws later.
    const float r1 = static_cast<float>(randomStep(seed) >> 32) * 4.656613e-10f - 1.0f;
    const float q = 4.0f * fy * (1.0f - fy);
    // h is the uncovered margin on each side of the cell. Width 0.7 without noise gives h = 0.15
    // at the crest (q = 1), so the thread spans 0.15 to 0.85; at q = 0.25 it narrows to 0.325 to
    // 0.675. The square root rounds the thread's outline into an ellipse.
    const float h = (1.0f - (width + width_noise * r1) * std::sqrt(q)) * 0.5f;
    float A;
    // Both halves rise from 0 at the margin to 1 at the middle of the thread. With h = 0.15, fa =
    // 0.325 and fa = 0.675 both give 0.5.
    if (fa < 0.5f) {
        A = fa < h ? 0.0f : smoothFraction((fa - h) / (0.5f - h));
    } else {
        A = fa > 1.0f - h ? 0.0f : smoothFraction(1.0f - (fa - 0.5f) / (0.5f - h));
    }
    float B;
    if (q < 0.0f) {
        B = 0.0f;
    } else {
        // The same cubic ease applied to sqrt(q), expanded: q = 0.25 gives (3 - 1) * 0.25 = 0.5.
        B = q > 1.0f ? 1.0f : (3.0f - 2.0f * std::sqrt(q)) * q;
    }
    float result = A * B;
    // One factor per thread, within 1 - color_noise to 1 + color_noise. Uncovered points skip it
    // and keep an exact 0.
    if (result > 0.0f && color_noise > 0.0f)
        result *= 1.0f + color_noise * (upperFraction(randomStep(seed)) * 2.0f - 1.0f);
    return result;
}

// Warps the point, then lets the parity of the two cell indices decide which thread set is tried
// first. side reports the set whose weight is returned, so sample() picks the matching colour.
float WeaveNode::pattern(float u, float v, int& side) const {
    // The noise is read once at the unshifted point, so both offsets belong to the same position.
    if (distortion_noise > 0.0f) {
        const vornVectorf n = vorn_noise3({u, v, 0.5f});
        u += distortion_noise * n.x;
        v += distortion_noise * n.y;
    }
    // The sine repeats every two cells. The v wave below reads u after this shift, so swapping the
    // two lines would change the pattern.
    if (u_wave > 0.0f) u += u_wave * std::sin(v_width * 1.5707964f + v * 3.1415927f);
    if (v_wave > 0.0f) v += v_wave * std::sin(u_width * 1.5707964f + u * 3.1415927f);
    const int su = (latticeFloor(u) & 1) ? 1 : -1;
    const int sv = (latticeFloor(v) & 1) ? 1 : -1;
    side = su * sv;
    float w;
    if (side == 1) {
        w = profile(u, v, u_width, 1);
        // A first thread that leaves the point bare hands it to the other set; the comma joins
        // both assignments under the if, so side and w change together. The added 1 moves the v
        // thread's swell by half its two-cell period.
        if (!(w != 0.0f)) side = -1, w = profile(v, u + 1.0f, v_width, -1);
    } else {
        w = profile(v, u + 1.0f, v_width, -1);
        if (!(w != 0.0f)) side = 1, w = profile(u, v, u_width, 1);
    }
    // Contrast reshapes the covered weights: with contrast 2, a weight of 0.5 becomes 0.25 while 1
    // stays 1.
    return std::pow(w, contrast);
}

vornColor WeaveNode::sample(float u, float v) const {
    int side = 1;
    const float w = pattern(u, v, side);
    return weighted(w, side == 1 ? thread_u : thread_v, gap_color);
}

int WeaveNode::init(vornRay& ray) {
    projection.baseScale = uvmap_projection == kProjectUv ? 20.0f : 1.0f;
    projection.init(ray.scene, projectionParametersOf(*this));
    vornColor sum{0.0f, 0.0f, 0.0f};
    // Estimates the mean colour from 64 random points in a square of two by two cells. It goes
    // through sample(), so the parameters must already hold their final values; 0.015625 is 1/64.
    for (int k = 0; k < 64; ++k) {
        const float r1 = ray.uniform(), r2 = ray.uniform();
        const vornColor c = sample(2.0f * r1, 2.0f * r2);
        sum.r += c.r, sum.g += c.g, sum.b += c.b;
    }
    average = {sum.r * 0.015625f, sum.g * 0.015625f, sum.b * 0.015625f};
    return 1;
}

void WeaveNode::exit(vornRay*) {
    projection.exit();
}

int WeaveNode::evaluate(vornColor& out, vornRay& ray) {
    // The footprint needs the derivatives with their signs: the projection's limiting of them to
    // [1e-5, 10] (for filter widths) would turn a falling coordinate into no footprint at all.
    vornTex_area area = patternRequest(VORN_TEX_AREA_WANT_DERIVATIVES);
    if (!projection.evaluate(ray, area, false)) {
        out = gap_color;
        return 1;
    }
    // The root of the footprint's area gives its edge length in cells. A degenerate footprint, or
    // one with NaN derivatives, fails the test below and takes a single sample.
    const float e = std::sqrt(std::fabs(area.dudx * area.dvdy - area.dvdx * area.dudy));
    if (!(e > 0.0f)) {
        out = sample(area.u, area.v);
        return 1;
    }
    // The pixel's footprint: four samples at its corners, then towards the average colour as the
    // footprint grows to a whole cell.
    const float ou = area.u - (area.dudx + area.dudy) / 2.0f, ov = area.v - (area.dvdx + area.dvdy) / 2.0f;
    // The four corners of the parallelogram spanned by the x and y derivatives, centred on the hit
    // point.
    const vornColor a = sample(ou, ov), b = sample(ou + area.dudx, ov + area.dvdx),
                    c = sample(ou + area.dudy, ov + area.dvdy),
                    d = sample(ou + area.dudx + area.dudy, ov + area.dvdx + area.dvdy);
    const vornColor m{(a.r + b.r + c.r + d.r) * 0.25f, (a.g + b.g + c.g + d.g) * 0.25f,
                      (a.b + b.b + c.b + d.b) * 0.25f};
    // A footprint of half a cell each way gives e = 0.5, an even mix of the four samples' mean and
    // the average; from one cell up only the average remains.
    if (e >= 1.0f) {
        out = average;
    } else {
        out = {m.r + (average.r - m.r) * e, m.g + (average.g - m.g) * e, m.b + (average.b - m.b) * e};
    }
    return 1;
}

int WeaveNode::bump(vornVectorf& out, vornRay& ray) {
    vornTex_area area = patternRequest(VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS);
    if (!projection.evaluate(ray, area, true)) {
        out = vornVectorf{0.0f, 0.0f, 0.0f};
        return 1;
    }
    // The height is the same contrast-shaped weight that colours the thread, so relief and colour
    // line up. side must be supplied but is not used.
    out = centralBump(area, bump_height * 0.01f, [this](float u, float v) {
        int side;
        return pattern(u, v, side);
    });
    return 1;
}

bool WeaveNode::info(vornRay* ray, int query, void* answer) {
    if (query != VORN_QUERY_SOURCE_UV || !ray || !answer) return false;
    return projection.answerSourceUv(*ray, patternRequest(0), false, answer);
}

// ---- vorn_weave2 ----

Weave2Node::Weave2Node() {
    map.uv_scale_u = map.uv_scale_v = 0.05f;
    map.transform_obj_to_uv.make_identity();
    // Clears every field first, which leaves the gap black and the variations off; the non-zero
    // defaults and the seed must therefore be written after it.
    std::memset(&f, 0, sizeof f);
    const float warp[3] = {0.25f, 0.25f, 0.25f}, weft[3] = {0.75f, 0.75f, 0.75f};
    std::memcpy(f.warp_color, warp, sizeof warp);
    std::memcpy(f.weft_color, weft, sizeof weft);
    f.warp_width = f.weft_width = 0.8f;
    f.shape = 1.0f;
    f.bump_height = 1.0f;
    // randomStep() advances the state passed to it, so it needs a named variable.
    uint64_t one = 1;
    f.noise_seed = randomStep(one);
}

Weave2Node::~Weave2Node() = default;  // the mapping deletes a projector it still holds

// Works on a copy of the mapping, so the doubled units do not pile up in the node's own parameters
// when init() runs again. The scene is kept because exit() needs it and does not use its ray.
int Weave2Node::init(vornRay& ray) {
    scene = ray.scene;
    MappingParameters m = map;
    m.uv_unit_u *= 2.0f, m.uv_unit_v *= 2.0f;
    m.setupMapping(ray, mapping);
    f.setUp();
    return 1;
}

void Weave2Node::exit(vornRay*) {
    mapping.exit(scene);
}

int Weave2Node::evaluate(vornColor& out, vornRay& ray) {
    vornTex_area area = patternRequest(0);
    vornColor_rgba c;
    if (!mapping.evaluate(ray, area)) {
        // A hit the mapping misses shows the gap, transparent.
        c = {f.gap_color[0], f.gap_color[1], f.gap_color[2], 0.0f};
    } else {
        const Weave2Sample s = f.pattern(area.u, area.v);
        c = {s.color[0], s.color[1], s.color[2], s.alpha};
    }
    // Writes four floats through a reference to a three-channel colour, so out must refer to
    // storage with room for alpha. The installer declares the output as VORN_TYPE_COLOR_ALPHA to
    // match.
    std::memcpy(static_cast<void*>(&out), &c, sizeof c);
    return 1;
}

int Weave2Node::bump(vornVectorf& out, vornRay& ray) {
    vornTex_area area = patternRequest(VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS);
    if (!mapping.evaluate(ray, area)) {
        out = vornVectorf{0.0f, 0.0f, 0.0f};
        return 1;
    }
    out =
        centralBump(area, f.bump_height * 0.01f, [this](float u, float v) { return f.pattern(u, v).height; });
    return 1;
}

bool Weave2Node::info(vornRay* ray, int query, void* answer) {
    if (query == VORN_QUERY_SIZE_RANGE) return answer && map.sizeRange(static_cast<float*>(answer));
    if (query != VORN_QUERY_SOURCE_UV || !ray || !answer) return false;
    vornTex_area area = patternRequest(0);
    if (!mapping.evaluate(*ray, area)) return false;
    float u = area.u, v = area.v;
    mapping.transformUv(u, v);
    // UV-set coordinates are centred before the doubling below: 0.75 becomes 0.25 and is reported
    // as 0.5.
    if (mapping.type == kMappingUvSet) u -= 0.5f, v -= 0.5f;
    auto* record = static_cast<vornTex_source_query*>(answer);
    record->u = u * 2.0f;
    record->v = v * 2.0f;
    return true;
}

// Needs init() to have run, since f is copied with its derived scales and factors; before setUp()
// these are still zero. Returns 0 when out is null or no block can be had.
int Weave2Node::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    enum { kBlock = 296 };
    unsigned char* b = map.newGpuBlock(kBlock);
    if (!b) return 0;
    // Repeats the doubling that init() applies to its copy, because map itself still holds the
    // plain units; without it CPU and GPU would show different thread sizes.
    const float units[2] = {map.uv_unit_u * 2.0f, map.uv_unit_v * 2.0f};
    std::memcpy(b + 32, units, sizeof units);
    // f takes 112 of the 296 bytes, so the mapping head may fill at most 184. The block size has
    // to grow along with either part.
    std::memcpy(b + MappingParameters::kGpuBlockHead, &f, sizeof f);
    return handOutBlock(out, GpuTexture::weave2, b, kBlock);
}

const vornInstaller* weaveInstaller() {
    // Built on the first call and kept for the rest of the process, so the returned pointer stays
    // valid and later calls get the same installer.
    static const TextureInstaller<WeaveNode> installer(kWeaveParameters, VORN_TYPE_COLOR, kTextureFlags,
                                                       0x500);
    return &installer;
}

const vornInstaller* weave2Installer() {
    static const TextureInstaller<Weave2Node> installer(kWeave2Parameters, VORN_TYPE_COLOR_ALPHA,
                                                        kTextureFlags, 0x700);
    return &installer;
}

void registerWeave(vornScene* scene) {
    vorn_register_shader(scene, "vorn_weave", weaveInstaller());
}

void registerWeave2(vornScene* scene) {
    vorn_register_shader(scene, "vorn_weave2", weave2Installer());
}

}  // namespace vorn::tex
