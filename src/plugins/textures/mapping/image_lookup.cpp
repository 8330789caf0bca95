/*
 * Picks a sampler for the wanted filter mode, loads images for it and turns their samples into
 * colours, bump offsets or bent normals. setFiltering comes before load, because load prepares the
 * image for the stored mode and can drop the whole ImageLookup to bilinear. The sampling methods
 * choose their sampler through samplerFor, so visibility rays take the plain lookup whatever the
 * mode. sampleCross supplies the differences for both bump methods, and displacementOffset builds
 * on normalFromMap.
 */
#include "mapping/image_lookup.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "mapping/shared.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"

namespace vorn::tex {

namespace {

uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
float floatOf(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

vornVectorf toFloat(const vornVector& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
float dot(const vornVectorf& a, const vornVectorf& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
vornVectorf along(float a, const vornVectorf& x, float b, const vornVectorf& y) {
    return {a * x.x + b * y.x, a * x.y + b * y.y, a * x.z + b * y.z};
}
// v without its component along the unit n, normalised.
vornVectorf tangentPart(const vornVectorf& v, const vornVectorf& n) {
    vornVectorf t = along(1.0f, v, -dot(v, n), n);
    normalizeInPlace(t);
    return t;
}

}  // namespace

// Computes e^(e * ln x) by splitting x into m * 2^E with m from 0.5 up to 1, for x of zero or
// more. For x = 8 and e = 2, m is 0.5 and E is 4, ln is about 2.079 and y about 4.159; that rounds
// to j = 6 with r near 0, giving about 64.
float fastPow(float x, float e) {
    if (x == 0.0f && e > 0.0f) return 0.0f;  // the logarithm below stops near -88
    const uint32_t bits = bitsOf(x);
    const float m = floatOf((bits & 0x807FFFFFu) | 0x3F000000u);
    const int E = static_cast<int>((bits >> 23) & 0xFFu) - 126;
    const float l = 1.0f - m;
    const float P =
        (((((((1.7491014f * l - 2.489927f) * l + 1.984423f) * l - 0.5996323f) * l + 0.34244195f) * l +
           0.17541765f) *
              l +
          0.251919f) *
             l +
         0.33326042f) *
            l +
        0.50000095f;
    const float ln = static_cast<float>(E) * 0.6931472f - l * (1.0f + l * P);
    const float y = e * ln;
    const float jf = std::floor(y * 1.442695f + 0.5f);
    // The range tests come before the cast, since converting NaN or a float beyond the range of
    // int is undefined.
    if (!(jf <= 128.0f)) return jf > 128.0f ? INFINITY : 0.0f;  // NaN exponents give 0
    if (jf < -127.0f) return 0.0f;
    const int j = static_cast<int>(jf);
    const float r = y - jf * 0.6931472f;
    const float er =
        1.0f + r +
        r * r *
            (((((0.00019875691f * r + 0.0013981999f) * r + 0.008333452f) * r + 0.041665796f) * r +
              0.16666666f) *
                 r +
             0.5f);
    if (j == 128) return INFINITY;
    if (j == -127) return 0.0f;
    // With j from -126 to 127 the exponent field is 1 to 254, a normal power of two; j = 6 gives
    // field 133, which is 64.
    return er * floatOf(static_cast<uint32_t>(j + 127) << 23);
}

void fastPow4(const float* x, float e, float* out) {
    for (int k = 0; k < 4; ++k) out[k] = fastPow(x[k], e);
}

// The default request resolves to the scene's option, then to none if that is also default or
// there is no scene. mode keeps the resolved value, and unknown requests end as none with bilinear
// sampling.
void ImageLookup::setFiltering(const vornScene* scene, int requested) {
    if (requested == VORN_FILTER_DEFAULT) {
        requested = scene ? scene->options.texture_filtering : VORN_FILTER_DEFAULT;
        if (requested == VORN_FILTER_DEFAULT) requested = VORN_FILTER_NONE;
    }
    switch (requested) {
        case VORN_FILTER_TRILINEAR:
            sampler = &vornImage::lookupTrilinear;
            break;
        case VORN_FILTER_ANISOTROPIC:
            sampler = &vornImage::lookupAnisotropic;
            break;
        case VORN_FILTER_ELLIPTIC:
            sampler = &vornImage::lookupElliptic;
            break;
        case VORN_FILTER_MODE5:
            sampler = &vornImage::lookupMode5;
            break;
        default:
            requested = VORN_FILTER_NONE;
            sampler = &vornImage::lookupBilinear;
            break;
    }
    mode = requested;
}

vornImage* ImageLookup::load(vornRay& ray, const char* name) {
    if (!name) return nullptr;
    vornImage* image = vorn_image_load(ray.scene, name, true, nullptr);
    if (!image || image == reinterpret_cast<vornImage*>(~uintptr_t(0))) {
        const vornMaterial* material = ray.hit_material ? ray.hit_material
                                       : ray.hit_object ? ray.hit_object->material
                                                        : nullptr;
        vorn_missing_texture_message(ray.scene, name, material && material->name ? material->name : "");
        return nullptr;
    }
    // Filtered modes also need the mipmap flag. On failure the image is still usable, but mode and
    // sampler change for this whole object, so images loaded earlier or later through it are
    // sampled bilinearly too.
    if (image->initFiltering(mode) && (mode == VORN_FILTER_NONE || (image->flags & VORN_IMAGE_FLAG_MIPMAP)))
        return image;
    vorn_warning("Failed to initialize '%s' for filtering\n", name);
    mode = VORN_FILTER_NONE;
    sampler = &vornImage::lookupBilinear;
    return image;
}

ImageLookup::Sampler ImageLookup::samplerFor(const vornRay& ray) const {
    return (ray.type & VORN_RAY_VISIBILITY) ? &vornImage::lookup : sampler;
}

vornColor_rgba ImageLookup::lookup(vornImage* image, const vornTex_area& area, const vornRay& ray) const {
    vornColor_rgba c{0.0f, 0.0f, 0.0f, 1.0f};
    // Reset after a failed sample, so that nothing the sampler left in c gets out; a missing image
    // reads as opaque black.
    if (!image || !(image->*samplerFor(ray))(c, area)) c = {0.0f, 0.0f, 0.0f, 1.0f};
    return c;
}

CrossSample ImageLookup::sampleCross(const vornRay& ray, vornImage* image, vornTex_area& area) const {
    CrossSample s;
    // The steps are divisors in the bump methods, so they must not be zero. Written with >=, the
    // test also sends NaN to the lower limit.
    auto clampStep = [](float d) { return d >= 0.00001f ? (d > 10.0f ? 10.0f : d) : 0.00001f; };
    s.du = clampStep(std::sqrt(area.dudx * area.dudx + area.dudy * area.dudy));
    s.dv = clampStep(std::sqrt(area.dvdx * area.dvdx + area.dvdy * area.dvdy));
    if (!image) return s;
    const Sampler op = samplerFor(ray);
    const float u = area.u, v = area.v;
    // Samples into a copy, so a failed lookup leaves the preset value of that side in place.
    auto sample = [&](vornColor_rgba& out) {
        vornColor_rgba c = out;
        if ((image->*op)(c, area)) out = c;
    };
    area.u = u - s.du;
    sample(s.L);
    area.u = area.u + s.du + s.du;
    sample(s.R);
    area.u = u;
    area.v = v - s.dv;
    sample(s.D);
    area.v = area.v + s.dv + s.dv;
    sample(s.U);
    // The caller's record gets its centre back; the saved values avoid rounding drift.
    area.v = v;
    return s;
}

vornVectorf ImageLookup::bumpOffset(vornImage* image, float height, vornTex_area& area,
                                    const vornRay& ray) const {
    const CrossSample s = sampleCross(ray, image, area);
    auto weighted = [](const vornColor_rgba& c) { return c.r * c.a + c.g * c.a + c.b * c.a; };
    // This is 0.005 / 3, because weighted adds three channels: a black to white step over du =
    // 0.01 at height 1 gives 3 / 0.01 * k = 0.5, the same as an alpha step from 0 to 1 in
    // bumpOffsetAlpha.
    const float k = 0.0016666666f * height;
    const float hu = (weighted(s.R) - weighted(s.L)) / s.du * k;
    const float hv = (weighted(s.U) - weighted(s.D)) / s.dv * k;
    return along(hu, area.T, hv, area.B);
}

vornVectorf ImageLookup::bumpOffsetAlpha(vornImage* image, float height, vornTex_area& area,
                                         const vornRay& ray) const {
    const CrossSample s = sampleCross(ray, image, area);
    const float hu = (s.R.a - s.L.a) / s.du * 0.005f * height;
    const float hv = (s.U.a - s.D.a) / s.dv * 0.005f * height;
    return along(hu, area.T, hv, area.B);
}

vornVectorf ImageLookup::normalFromMap(vornImage* image, float strength, vornTex_area& area,
                                       const vornRay& ray) const {
    // Decodes to (0, 0, 1), the unchanged normal, so a missing image or failed sample bends
    // nothing.
    vornColor_rgba col{0.5f, 0.5f, 1.0f, 1.0f};
    if (image) {
        vornColor_rgba c;
        if ((image->*samplerFor(ray))(c, area)) col = c;
    }
    const vornVectorf N = toFloat(ray.normal);
    const vornVectorf Tu = tangentPart(area.dPdu, N), Tv = tangentPart(area.dPdv, N);
    vornVectorf n = along((2.0f * col.r * col.a - 1.0f) * strength, Tu, 2.0f * col.b * col.a - 1.0f, N);
    n = along(1.0f, n, (2.0f * col.g * col.a - 1.0f) * strength, Tv);
    // A nearly zero sum has no usable direction and is returned unnormalised.
    if (dot(n, n) > 1e-10f) normalizeInPlace(n);
    return n;
}

vornVectorf ImageLookup::displacementOffset(vornImage* image, float strength, vornTex_area& area,
                                            const vornRay& ray) const {
    const vornVectorf n = normalFromMap(image, strength, area, ray);
    const vornVectorf N = toFloat(ray.normal), N0 = toFloat(ray.geometric_normal);
    // No offset where the shading normal faces away from the geometric one; the negated test
    // catches NaN as well.
    if (!(dot(N0, N) >= 0.0f)) return {0.0f, 0.0f, 0.0f};
    return along(1.0f, n, -1.0f, N);
}

// Null entries are skipped, and the free mode switched on first has to be switched off again at
// the end. The array itself is not cleared, so the caller must drop its pointers, as
// Triplanar::release does.
void freeImages(vornScene* scene, vornImage* const* images, int count) {
    vorn_image_free_mode(scene, true, false);
    for (int i = 0; i < count; ++i)
        if (images[i]) vorn_image_free(scene, images[i], false);
    vorn_image_free_mode(scene, false, false);
}

}  // namespace vorn::tex
