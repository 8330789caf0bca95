/*
 * Maps one scalar of a hit through colour stops, on the CPU per ray and on the GPU through a
 * packed parameter block. init settles the stop arrays, or builds two stops from the two colours,
 * then derives the projector, interval widths, sine and cosine. evaluate feeds the result of
 * coordinate into colorAt and relies on that derived state, and gpu_program copies it, so both
 * need init first. The stop record borrows the node's location and slope arrays and owns its
 * widths alone, so a change to those arrays calls for another init. exit and the destructor both
 * free the projector and the record.
 */
#include "patterns/color_gradient.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/shared.h"
#include "mapping/texture_mapping.h"
#include "patterns/host_math.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"

// Pairs with release. The stop record is allocated by init with vorn_malloc directly and freed
// with vorn_free, which is the same heap.
void* vornHostAllocator::allocate(size_t bytes) {
    return vorn_malloc(bytes);
}

void vornHostAllocator::release(void* p) {
    vorn_free(p);
}

namespace vorn::tex {

// Entries follow the member order of the node from `scale` on, and kMapIndex counts into this
// table, so a new entry needs the matching member position and index.
extern constexpr vornParameter_info kColorGradientParameters[] = {
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,0.1--unit/meter-:"},
    {VORN_TYPE_FLOAT, "shift", "-spin,-1,1,0.01-:"},
    {VORN_TYPE_FLOAT, "angle", "-spin,0,360,1-:"},
    {VORN_TYPE_FLOAT, "contrast", "-spin,0,5,0.1-:"},
    {VORN_TYPE_INT, "gradient_type", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_COLOR_ALPHA, "stop_colors", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "stop_location", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "stop_slope_left", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "stop_slope_right", ""},
    {VORN_TYPE_FLOAT, "map", "-varyingonly-"},
    {VORN_TYPE_BOOL, "repeat", ""},
    {VORN_TYPE_BOOL, "blend", ""},
    {VORN_TYPE_BOOL, "invert", ""},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_COLOR, "color1", "-hide-:"},
    {VORN_TYPE_COLOR, "color2", "-hide-:"},
    {VORN_TYPE_FLOAT, "location1", "-hide-:"},
    {VORN_TYPE_FLOAT, "location2", "-hide-:"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kColorGradientParameters, 0, ColorGradientNode, scale)
VORN_STATIC_ASSERT_PARAMETER(kColorGradientParameters, 4, ColorGradientNode, gradient_type)
VORN_STATIC_ASSERT_PARAMETER(kColorGradientParameters, 5, ColorGradientNode, stop_colors)
VORN_STATIC_ASSERT_PARAMETER(kColorGradientParameters, 8, ColorGradientNode, stop_slope_right)
VORN_STATIC_ASSERT_PARAMETER(kColorGradientParameters, 9, ColorGradientNode, map)
VORN_STATIC_ASSERT_PARAMETER(kColorGradientParameters, 15, ColorGradientNode, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kColorGradientParameters, 19, ColorGradientNode, location2)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The GPU block is the node's storage from `scale` to the sine.
static_assert(offsetof(ColorGradientNode, stop_colors) - offsetof(ColorGradientNode, scale) == 24 &&
                  offsetof(ColorGradientNode, map) - offsetof(ColorGradientNode, scale) == 88 &&
                  offsetof(ColorGradientNode, transform_obj_to_uv) - offsetof(ColorGradientNode, scale) ==
                      112 &&
                  offsetof(ColorGradientNode, color1) - offsetof(ColorGradientNode, scale) == 240 &&
                  offsetof(ColorGradientNode, inverseScale) - offsetof(ColorGradientNode, scale) == 272 &&
                  offsetof(ColorGradientNode, projector) - offsetof(ColorGradientNode, scale) >= 288,
              "the colour gradient's GPU block layout");
#pragma GCC diagnostic pop

namespace {

enum { kMapIndex = 9 };
// The head is the node's own bytes from `scale` to `angleSin`; the transposed matrix starts at 288
// and the packed stop arrays at 416.
enum : size_t { kBlockHead = 288, kBlockStops = 416 };

// Grows an array parameter of elements of `bytes` bytes to hold at least count of them (the old
// elements copied, the rest zero) and sets its count; false when memory ran out.
bool growArray(vornArray_storage& a, int64_t count, size_t bytes) {
    // A count that isn't larger keeps the storage and only lowers the count: three colours cut to
    // two keep their buffer. If the allocation fails, the array stays as it was.
    if (count > a.count) {
        void* grown = vorn_malloc(static_cast<size_t>(count) * bytes);
        if (!grown) return false;
        std::memset(grown, 0, static_cast<size_t>(count) * bytes);
        if (a.data && a.count > 0) std::memcpy(grown, a.data, static_cast<size_t>(a.count) * bytes);
        vorn_free(a.data);
        a.data = grown;
    }
    a.count = count;
    return true;
}

float* floats(const vornArray_storage& a) {
    return static_cast<float*>(a.data);
}

const char* materialName(const vornRay& ray) {
    return ray.hit_material && ray.hit_material->name ? ray.hit_material->name : "unknown";
}

bool onCurve(const vornRay& ray) {
    return ray.hit_object && (ray.hit_object->flags & VORN_OBJECT_CURVES) != 0;
}

// Frees the widths and the record but not the locations and slopes, which belong to the node's
// arrays. Clearing the pointer lets exit and the destructor both call this.
void releaseStops(GradientStops*& stops) {
    if (!stops) return;
    vorn_free(stops->inverseWidths);
    vorn_free(stops);
    stops = nullptr;
}

}  // namespace

ColorGradientNode::ColorGradientNode() {
    // Clears one run of bytes and so depends on declaration order. `scale` lies before the run and
    // the two pointers after it, hence their separate assignments below.
    std::memset(
        static_cast<void*>(&shift), 0,
        static_cast<size_t>(reinterpret_cast<char*>(&angleSin + 1) - reinterpret_cast<char*>(&shift)));
    projector = nullptr;
    stops = nullptr;
    scale = 1.0f;
    contrast = 1.0f;
    gradient_type = 1;
    blend = 1;
    color1 = {1.0f, 0.0f, 0.0f};
    color2 = {1.0f, 1.0f, 1.0f};
    location1 = -1.0f;
    location2 = 1.0f;
}

ColorGradientNode::~ColorGradientNode() {
    ObjectCache* p = projector;
    projector = nullptr;
    ObjectCache::destroy(p);
    // exit releases the stops; a node destroyed without one must not keep them either.
    releaseStops(stops);
}

int ColorGradientNode::init(vornRay& ray) {
    // A set-up again without exit (a material edit) must not leak the previous record.
    releaseStops(stops);
    // The shortest of the four arrays decides: four colours with three locations give three stops.
    int64_t n = stop_colors.count;
    for (const vornArray_storage* a : {&stop_location, &stop_slope_left, &stop_slope_right})
        if (a->count < n) n = a->count;
    bool ok = true;
    // One empty array is enough to land here. The arrays then hold two entries, so a repeated init
    // that finds them still filled skips this branch and doesn't multiply `scale` a second time.
    if (n <= 0) {
        // The two-colour form: two stops from color1 and color2 at 0 and 1.
        ok = growArray(stop_colors, 2, 16) && resizeArray(stop_location, 2) &&
             resizeArray(stop_slope_left, 2) && resizeArray(stop_slope_right, 2);
        if (ok) {
            float* c = floats(stop_colors);
            const float stopsRgba[8] = {color1.r, color1.g, color1.b, 1.0f,
                                        color2.r, color2.g, color2.b, 1.0f};
            std::memcpy(c, stopsRgba, sizeof stopsRgba);
            floats(stop_slope_left)[0] = floats(stop_slope_left)[1] = 1.0f;
            floats(stop_slope_right)[0] = floats(stop_slope_right)[1] = 1.0f;
            floats(stop_location)[0] = 0.0f, floats(stop_location)[1] = 1.0f;
            // Equal locations would divide by zero as surely as reversed ones.
            if (location1 >= location2) location1 = location2 - 0.1f;
            // The locations move into `shift` and `scale` because the stops now sit at 0 and 1.
            // The defaults -1 and 1 give L = 2, a shift of -0.5 and a doubled scale.
            const float L = location2 - location1;
            shift = location1 / L;
            scale = scale * L;
            if (gradient_type == 3) {
                vornMatrix P;
                P.make_identity();
                // Negates the first axis and swaps the other two, a rotation without mirroring
                // (determinant +1). It has to be applied before the projector is created from the
                // matrix below.
                P.e[0] = -1.0, P.e[5] = 0.0, P.e[6] = 1.0, P.e[9] = 1.0, P.e[10] = 0.0;
                transform_obj_to_uv = transform_obj_to_uv * P;
            }
            n = 2;
        } else {
            vorn_error("Color gradient: out of memory for its two stops\n");
            n = 0;
        }
    }
    // Mirrors the first two stops into the single members, which travel in the head of the GPU
    // block. After the two-colour form the locations therefore read 0 and 1, not the values given.
    if (n >= 2) {
        const float* c = floats(stop_colors);
        color1 = {c[0], c[1], c[2]};
        color2 = {c[4], c[5], c[6]};
        location1 = floats(stop_location)[0];
        location2 = floats(stop_location)[1];
    }
    // A zero or negative scale falls back to 1, so nothing is divided by zero.
    inverseScale = scale > 0.0f ? 1.0f / scale : 1.0f;
    ObjectCache* fresh = TextureMapping::createProjector(texture_space, ray.scene, transform_obj_to_uv);
    ObjectCache* old = projector;
    // The new projector is in place before the old one goes, so the member doesn't point at a
    // destroyed object.
    projector = fresh;
    ObjectCache::destroy(old);

    auto* record = static_cast<GradientStops*>(vorn_malloc(sizeof(GradientStops)));
    float* widths =
        n > 1 ? static_cast<float*>(vorn_malloc(static_cast<size_t>(n - 1) * sizeof(float))) : nullptr;
    // With fewer than two stops there is no interval, so null widths count as failure only for n >
    // 1. On failure `stops` stays null and evaluate returns black, while init still returns 1.
    if (!record || (n > 1 && !widths)) {
        vorn_free(record);
        vorn_free(widths);
        if (n > 0) vorn_error("Color gradient: out of memory for its stops\n");
        n = 0;
        locationRange = 0.0f;
    } else {
        const float* loc = floats(stop_location);
        record->count = static_cast<int32_t>(n);
        // Borrowed pointers: reallocating a stop array after this leaves the record dangling until
        // the next init.
        record->locations = loc;
        record->slopeLeft = floats(stop_slope_left);
        record->slopeRight = floats(stop_slope_right);
        record->inverseWidths = widths;
        for (int64_t i = 0; i + 1 < n; ++i) {
            const float w = loc[i + 1] - loc[i];
            // Stops at 0, 0.25 and 1 give 4 and about 1.333. Coincident or descending stops get 1
            // in place of an infinite or negative factor.
            widths[i] = w > 0.0f ? 1.0f / w : 1.0f;
        }
        // Contrast 2 gives a power of 0.5; zero or less gives 1, the same as a contrast of 1.
        record->power = contrast > 0.0f ? 1.0f / contrast : 1.0f;
        stops = record;
        locationRange = n > 0 ? loc[n - 1] - loc[0] : 0.0f;
    }
    // The corrected type is stored in the node, so the CPU path and the GPU block agree on it.
    if (gradient_type < 1 || gradient_type > 9) gradient_type = 1;
    // Degrees to radians: 90 becomes about 1.5708.
    const float a = angle * 0.017453294f;
    angleCos = std::cos(a);
    angleSin = std::sin(a);
    if (gradient_type == 8 && !onCurve(ray))
        vorn_warning("Color gradient with curve type on material '%s' only works for curve geometry\n",
                     materialName(ray));
    return 1;
}

void ColorGradientNode::exit(vornRay*) {
    ObjectCache* p = projector;
    projector = nullptr;
    ObjectCache::destroy(p);
    releaseStops(stops);
}

// Gathers the hit data for the shared gradient routine. Without a projector the position stays at
// the origin, and the direction, normal and curve data are still filled in.
float ColorGradientNode::coordinate(const vornRay& ray) const {
    GradientHit h;
    h.P = hd::vec3(0.0f, 0.0f, 0.0f);
    if (projector) {
        const vornVectorf p = projector->objectPoint(ray);
        h.P = hd::vec3(p.x, p.y, p.z);
    }
    for (int k = 0; k < 3; ++k) h.d[k] = ray.direction[k], h.N[k] = ray.normal[k];
    h.curve = onCurve(ray) ? 1 : 0;
    h.curvePosition = ray.curve_arc_length;
    h.curveLength = ray.curve_length;
    GradientCoordinate g{gradient_type, shift, scale, inverseScale, angleCos, angleSin, map};
    // Only type 7 pays for the lookup of the connected input. The result goes into the local `g`,
    // so the node's own `map` isn't changed during rendering.
    if (gradient_type == 7) vorn_shader_parameter_varying(this, kMapIndex, const_cast<vornRay&>(ray), &g.map);
    return gradientT<HostMath>(g, h);
}

void ColorGradientNode::colorAt(float t, float* rgb) const {
    if (!stops) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    gradientColor<HostMath>(*stops, floats(stop_colors), GradientLook{repeat, blend, invert, locationRange},
                            t, rgb);
}

int ColorGradientNode::evaluate(vornColor& out, vornRay& ray) {
    // One stop has no interval to blend over, so it gives black just as a missing record does.
    if (!stops || stops->count < 2) {
        out = {0.0f, 0.0f, 0.0f};
        return 1;
    }
    // Passes the colour as three consecutive floats starting at `r`.
    colorAt(coordinate(ray), &out.r);
    return 1;
}

bool ColorGradientNode::info(vornRay*, int, void*) {
    return false;
}

size_t ColorGradientNode::gpuBlockSize() const {
    // With two stops in each array this is 412 + 40 + 24 = 476 bytes, while the data ends at 416 +
    // 56 = 472.
    return 412 + 20 * static_cast<size_t>(stop_colors.count) +
           4 * static_cast<size_t>(stop_location.count + stop_slope_left.count + stop_slope_right.count);
}

int ColorGradientNode::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    const size_t size = gpuBlockSize();
    auto* b = static_cast<unsigned char*>(vorn_malloc(size));
    if (!b) return 0;
    // Bytes that the copies below don't reach go out as zeros.
    std::memset(b, 0, size);
    std::memcpy(b, &scale, kBlockHead);
    // Works on a copy, because the projector and a later init need the node's matrix untransposed.
    vornMatrix m = transform_obj_to_uv;
    m.transpose();
    m.copy_to_array(reinterpret_cast<float*>(b + kBlockHead));
    unsigned char* at = b + kBlockStops;
    // Packs the arrays back to back by their own counts. Two stops put the colours at 416, the
    // locations at 448, the left slopes at 456 and the right slopes at 464.
    for (const auto& [array, bytes] :
         {std::pair{&stop_colors, size_t{16}}, std::pair{&stop_location, size_t{4}},
          std::pair{&stop_slope_left, size_t{4}}, std::pair{&stop_slope_right, size_t{4}}}) {
        const size_t n = static_cast<size_t>(array->count) * bytes;
        if (n && array->data) std::memcpy(at, array->data, n);
        at += n;
    }
    return handOutBlock(out, GpuTexture::color_gradient, b, static_cast<uint32_t>(size));
}

const vornInstaller* colorGradientInstaller() {
    static const TextureInstaller<ColorGradientNode> installer(kColorGradientParameters, VORN_TYPE_COLOR,
                                                               kTextureFlags, 0x501);
    return &installer;
}

void registerColorGradient(vornScene* scene) {
    vorn_register_shader(scene, "vorn_color_gradient", colorGradientInstaller());
}

}  // namespace vorn::tex
