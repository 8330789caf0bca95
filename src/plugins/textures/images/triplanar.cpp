/*
 * Turns a hit into up to three weighted image lookups and mixes them into one colour or one bump
 * offset. init loads the images and derives the per-axis transforms and the contrast and blend
 * terms, so it has to run before evaluate and bump. Both of those go through axes, which takes
 * point and normal from the projector, has weights rate the three directions and fills a record
 * per axis. The X image is the gate: without it evaluate returns default_color and bump a zero
 * offset, even if Y or Z has an image.
 */
#include "images/triplanar.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "images/image_texture.h"
#include "mapping/installer.h"
#include "mapping/vector_math.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace vorn::tex {

// The order follows the members of Triplanar from texture to transform_obj_to_uv, one entry per
// array element, so a member moved or added there needs the same change here.
extern constexpr vornParameter_info kTriplanarParameters[] = {
    {VORN_TYPE_STRING, "textureX", ""},
    {VORN_TYPE_STRING, "textureY", ""},
    {VORN_TYPE_STRING, "textureZ", ""},
    {VORN_TYPE_FLOAT, "uScaleX", "-unit/meter-", {{1.0}}},
    {VORN_TYPE_FLOAT, "uScaleY", "-unit/meter-", {{1.0}}},
    {VORN_TYPE_FLOAT, "uScaleZ", "-unit/meter-", {{1.0}}},
    {VORN_TYPE_FLOAT, "vScaleX", "-unit/meter-", {{1.0}}},
    {VORN_TYPE_FLOAT, "vScaleY", "-unit/meter-", {{1.0}}},
    {VORN_TYPE_FLOAT, "vScaleZ", "-unit/meter-", {{1.0}}},
    {VORN_TYPE_FLOAT, "angleX", ""},
    {VORN_TYPE_FLOAT, "angleY", ""},
    {VORN_TYPE_FLOAT, "angleZ", ""},
    {VORN_TYPE_INT, "flagsX", "", {{12.0}}},
    {VORN_TYPE_INT, "flagsY", "", {{12.0}}},
    {VORN_TYPE_INT, "flagsZ", "", {{12.0}}},
    {VORN_TYPE_BOOL, "normalX", ""},
    {VORN_TYPE_BOOL, "normalY", ""},
    {VORN_TYPE_BOOL, "normalZ", ""},
    {VORN_TYPE_BOOL, "blend_color", ""},
    {VORN_TYPE_FLOAT, "brightness", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "contrast", "", {{1.0}}},
    {VORN_TYPE_COLOR_ALPHA, "default_color", ""},
    {VORN_TYPE_FLOAT, "bump_height", "-range,-1,1-", {{1.0}}},
    {VORN_TYPE_FLOAT, "blend", "", {{1.0}}},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_INT, "texture_space", "", {{1.0}}},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", ""},
    {VORN_TYPE_NONE, "", ""},
};

VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 0, Triplanar, texture[0])
VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 2, Triplanar, texture[2])
VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 3, Triplanar, uScale[0])
VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 8, Triplanar, vScale[2])
VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 9, Triplanar, angle[0])
VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 12, Triplanar, flags[0])
VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 17, Triplanar, normal[2])
VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 18, Triplanar, blend_color)
VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 21, Triplanar, default_color)
VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 23, Triplanar, blend)
VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 25, Triplanar, texture_space)
VORN_STATIC_ASSERT_PARAMETER(kTriplanarParameters, 26, Triplanar, transform_obj_to_uv)

namespace {

using namespace vec;

// The GPU block: the parameters from textureX to texture_space as stored, the matrix, the
// six 2D transforms.
constexpr size_t kParametersBytes = 128, kBlockBytes = 336;
// Triplanar has virtual methods and so is not a standard-layout type; GCC warns about offsetof on
// such types.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
constexpr size_t kParametersOffset = offsetof(Triplanar, texture);
// Three 8-byte pointers and 26 four-byte values make 24 + 104 = 128, with no padding. gpu_program
// copies this range in one piece.
static_assert(offsetof(Triplanar, transform_obj_to_uv) - kParametersOffset == kParametersBytes,
              "the stored parameters before the matrix fill 128 bytes");
_Pragma("GCC diagnostic pop");

// Texture-space axes of (u, v) on each projection: X (z, y), Y (x, z), Z (x, y).
constexpr int kAxisU[3] = {2, 0, 0}, kAxisV[3] = {1, 2, 1};

bool named(const char* text) {
    return text && *text;
}

}  // namespace

Triplanar::~Triplanar() {
    ObjectCache::destroy(projector);
}

// The pointers are cleared once given back, so a second call returns nothing twice and the
// destructor finds no stale projector.
void Triplanar::release() {
    ObjectCache::destroy(projector);
    projector = nullptr;
    if (images[0] || images[1] || images[2]) freeImages(scene, images, 3);
    images[0] = images[1] = images[2] = nullptr;
}

int Triplanar::init(vornRay& ray) {
    release();  // a second init without exit in between
    // Replaced only after release(), which has to return the old images to the scene they came
    // from.
    scene = ray.scene;
    // The filter mode has to be settled before the loads below: load prepares each image for it
    // and may lower it to unfiltered for all three axes.
    lookup.setFiltering(ray.scene, VORN_FILTER_DEFAULT);
    projector = TextureMapping::createProjector(texture_space, ray.scene, transform_obj_to_uv);
    for (int i = 0; i < 3; ++i) {
        images[i] = lookup.load(ray, texture[i]);
        // An axis without an image of its own shows the X image with the X sizes and flags.
        const int from = images[i] || i == 0 ? i : 0;
        // Sizes become factors: a size of 2 gives 0.5, so one repeat spans two units, and the
        // mirror flag makes it -0.5. A size of zero or below is ignored, which leaves 1 or -1.
        float su = (flags[from] & kUvMirrorU) ? -1.0f : 1.0f;
        float sv = (flags[from] & kUvMirrorV) ? -1.0f : 1.0f;
        if (uScale[from] > 0.0f) su /= uScale[from];
        if (vScale[from] > 0.0f) sv /= vScale[from];
        Transform2D t;
        t.rotate(angle[i]);
        t.scale(su, sv);
        t.translate(0.5f, 0.5f);
        forward[i] = t;
        inverse[i] = t.inverse();
    }
    // The default contrast of 1 gives an exponent of 2, and contrast 0 gives 1, which evaluate
    // skips. The fallback keeps the exponent positive.
    exponent = contrast > -1.0f ? contrast + 1.0f : 1.0f;
    if (blend_color) {
        for (int c = 0; c < 4; ++c) scale[c] = brightness * (&default_color.r)[c];
    } else {
        scale[0] = scale[1] = scale[2] = brightness;
        scale[3] = 1.0f;
    }
    // A blend of 1 gives k near 50; a smaller blend gives a larger k and a narrower transition. k
    // = 0 is the sign for the hard switch in weights.
    k = blend > 0.0f ? 50.0f / (blend + 0.00001f) : 0.0f;
    // b0 and a0 add up to k + 0.5, half of the 2k + 1 that the divisor in weights reaches at g =
    // 1. A zero component so gets 0.5 - 0.5 = 0, and the cutoff in axes removes any rounding
    // residue.
    b0 = k * 0.5f + 1.25f;
    a0 = k * 0.5f - 0.75f;
    return 1;
}

void Triplanar::exit(vornRay*) {
    release();
}

// Dividing by the largest square m makes the result independent of the length of n. With blend 1
// and n = (0.8, 0.6, 0), Y has g = 1 - 0.36 / 0.64 = 0.4375 and a raw weight near 0.022 against
// 0.5 for X; after the division by the sum they are about 0.04 and 0.96.
void Triplanar::weights(const vornVectorf& n, float* w) const {
    const float x2 = n.x * n.x, y2 = n.y * n.y, z2 = n.z * n.z;
    const float m = std::max({x2, y2, z2});
    if (k == 0.0f || !(m > 0.0f)) {
        // Hard switch: X needs a strictly larger component than both others, Y than Z.
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // Ties fall to the later axis: equal x and y above z give Y, while three equal components
        // or a zero normal give Z.
        const int pick = ax > ay && ax > az ? 0 : ay > az ? 1 : 2;
        for (int i = 0; i < 3; ++i) w[i] = i == pick ? 1.0f : 0.0f;
        return;
    }
    const float n2[3] = {x2, y2, z2};
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float g = 1.0f - n2[i] / m;
        w[i] = 0.5f - (a0 * g + b0) * g * g / ((k * g + k) * g * g + 1.0f);
        sum += w[i];
    }
    for (int i = 0; i < 3; ++i) w[i] /= sum;  // the largest component's axis gives 0.5: sum > 0
}

// Weight and active are separate answers: an axis whose coordinates fall outside the range its
// flags allow keeps its weight but is not active, so evaluate fills its share with default_color
// and bump leaves it out.
bool Triplanar::axes(vornRay& ray, uint32_t f, TriplanarAxes& out) const {
    if (!projector) return false;
    const CacheData& d = projector->lookup(ray.hit_object);
    const vornVectorf p = projector->objectPoint(ray);
    for (vornTex_area& a : out.area) {
        a = vornTex_area();
        a.flags = f;
        a.bias = 0.0f;
    }
    weights(projector->objectNormal(ray), out.weight);
    const bool wantDerivatives = (f & VORN_TEX_AREA_WANT_DERIVATIVES) != 0;
    const bool wantVectors = (f & VORN_TEX_AREA_WANT_VECTORS) != 0;
    if (wantDerivatives) ray.compute_ray_differentials();
    const float q[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        out.active[i] = false;
        if (out.weight[i] < 0.00001f) {
            out.weight[i] = 0.0f;
            continue;
        }
        vornTex_area& a = out.area[i];
        // The same fallback to X as in init, so the flags tested below belong to the image whose
        // sizes went into forward[i].
        out.image[i] = images[i] ? i : 0;
        a.u = q[kAxisU[i]];
        a.v = q[kAxisV[i]];
        forward[i].apply(a.u, a.v);
        if (!inUvRange(flags[out.image[i]], a.u, a.v)) continue;
        out.active[i] = true;
        if (!wantDerivatives && !wantVectors) continue;
        const vornVectorf du = matrixRow(d.Minv, kAxisU[i]), dv = matrixRow(d.Minv, kAxisV[i]);
        const float* m = inverse[i].m;
        // Chain rule through the inverse 2D transform: a step in u moves m[0] along the
        // projection's first axis and m[3] along its second, a step in v moves m[1] and m[4].
        a.dPdu = combine(m[0], du, m[3], dv);
        a.dPdv = combine(m[1], du, m[4], dv);
        fillDerivatives(ray, a, wantDerivatives, wantVectors);
    }
    return true;
}

int Triplanar::evaluate(vornColor& out, vornRay& ray) {
    const vornColor_rgba& dc = default_color;
    out = {dc.r, dc.g, dc.b};
    if (!images[0]) return 1;
    TriplanarAxes a;
    if (!axes(ray, lookup.isFiltered() ? uint32_t(VORN_TEX_AREA_WANT_DERIVATIVES) : 0u, a)) return 1;
    float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        if (a.weight[i] == 0.0f) continue;
        const vornColor_rgba c = a.active[i] ? lookup.lookup(images[a.image[i]], a.area[i], ray) : dc;
        const float* ch = &c.r;
        for (int j = 0; j < 4; ++j) s[j] += a.weight[i] * ch[j];
    }
    const float A = s[3];
    float l[4];
    // A is the blended alpha: at 1 the image colour stands alone, at 0 default_color does.
    for (int j = 0; j < 4; ++j) l[j] = (1.0f - A) * (&dc.r)[j] + A * s[j];
    if (exponent != 1.0f) {
        for (int j = 0; j < 3; ++j) l[j] = fastPow(l[j], exponent);
        // Alpha keeps an exponent of 1, so contrast changes the colour but not the coverage.
        l[3] = fastPow(l[3], 1.0f);
    }
    float* o = &out.r;
    for (int j = 0; j < 3; ++j)
        o[j] = std::clamp(scale[j] * l[3] * l[j] + (1.0f - l[3]) * (&dc.r)[j], 0.0f, 1.0f);
    return 1;
}

int Triplanar::bump(vornVectorf& out, vornRay& ray) {
    out = {0.0f, 0.0f, 0.0f};
    TriplanarAxes a;
    if (!images[0] || !axes(ray, VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS, a)) return 1;
    for (int i = 0; i < 3; ++i) {
        if (!a.active[i]) continue;
        const int image = a.image[i];
        const float strength = a.weight[i] * bump_height;
        // The switch follows the image shown, not the axis: a Y axis that falls back to the X
        // image uses normal[0].
        const vornVectorf b = normal[image]
                                  ? lookup.displacementOffset(images[image], strength, a.area[i], ray)
                                  : lookup.bumpOffset(images[image], strength, a.area[i], ray);
        out = {out.x + b.x, out.y + b.y, out.z + b.z};
    }
    return 1;
}

bool Triplanar::info(vornRay*, int query, void* answer) {
    switch (query) {
        case VORN_QUERY_TEXTURE_COUNT: {
            const int32_t n = named(texture[0]) + named(texture[1]) + named(texture[2]);
            if (answer) *static_cast<int32_t*>(answer) = n;
            return n > 0;
        }
        case VORN_QUERY_TEXTURE_NAMES: {
            if (!answer) return false;
            // Names are packed from the front: with only textureX and textureZ set they land in
            // slots 0 and 1. The caller's array needs room for three pointers.
            int n = 0;
            for (const char* t : texture)
                if (named(t)) static_cast<const char**>(answer)[n++] = t;
            return n > 0;
        }
        case VORN_QUERY_SIZE_RANGE: {
            if (!answer) return false;
            auto* range = static_cast<float*>(answer);
            // Widens the range already in answer, so the caller has to initialise both numbers
            // first. Axes without an image count too.
            for (int i = 0; i < 3; ++i)
                for (float s : {uScale[i], vScale[i]}) {
                    range[0] = std::fmin(range[0], s);
                    range[1] = std::fmax(range[1], s);
                }
            return true;
        }
        default:
            return false;
    }
}

int Triplanar::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    auto* b = static_cast<unsigned char*>(vorn_malloc(kBlockBytes));
    if (!b) return 0;
    std::memcpy(b, reinterpret_cast<const unsigned char*>(this) + kParametersOffset, kParametersBytes);
    vornMatrix t = transform_obj_to_uv;
    t.transpose();
    t.copy_to_array(reinterpret_cast<float*>(b + 128));
    // Six transforms of 24 bytes: forward from 192, inverse from 264, ending at 264 + 72 = 336,
    // the block size. Their values come from init.
    for (int i = 0; i < 3; ++i) {
        std::memcpy(b + 192 + 24 * i, forward[i].m, 24);
        std::memcpy(b + 264 + 24 * i, inverse[i].m, 24);
    }
    // No program: the module fields stay as the caller set them.
    out->parameters = b;
    // The block passes to the caller through out; no pointer to it is kept here.
    out->parameters_size = kBlockBytes;
    out->kind = VORN_GPU_BLOCK_COPY;
    return 1;
}

const vornInstaller* triplanarInstaller() {
    static const TextureInstaller<Triplanar> installer(kTriplanarParameters, VORN_TYPE_COLOR, kTextureFlags,
                                                       0x700);
    return &installer;
}

void registerTriplanar(vornScene* scene) {
    vorn_register_shader(scene, "triplanar", triplanarInstaller());
}

}  // namespace vorn::tex
