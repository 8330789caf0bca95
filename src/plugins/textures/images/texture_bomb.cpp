#include "images/texture_bomb.h"

#include <cmath>
#include <cstring>
#include <new>

#include "mapping/installer.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/noise.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

extern constexpr vornParameter_info kTextureBombParameters[] = {
    {VORN_TYPE_ARRAY | VORN_TYPE_STRING, "textures", ""},
    {VORN_TYPE_COLOR, "background", "-varying-"},
    {VORN_TYPE_FLOAT, "scale", ""},
    {VORN_TYPE_FLOAT, "texture_scale", ""},
    {VORN_TYPE_FLOAT, "patch_scale", ""},
    {VORN_TYPE_FLOAT, "blend", ""},
    {VORN_TYPE_FLOAT, "gain", ""},
    {VORN_TYPE_FLOAT, "contrast", ""},
    {VORN_TYPE_BOOL, "voronoi", ""},
    {VORN_TYPE_INT, "filtering", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", ""},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_BOOL, "debug", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kTextureBombParameters, 0, TextureBomb, textures)
VORN_STATIC_ASSERT_PARAMETER(kTextureBombParameters, 1, TextureBomb, background)
VORN_STATIC_ASSERT_PARAMETER(kTextureBombParameters, 9, TextureBomb, filtering)
VORN_STATIC_ASSERT_PARAMETER(kTextureBombParameters, 10, TextureBomb, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kTextureBombParameters, 12, TextureBomb, debug)

namespace {

enum { kBackgroundIndex = 1 };

float reciprocalOr1(float x) {
    return x > 0.0f ? 1.0f / x : 1.0f;
}

vornVectorf cross(const vornVectorf& a, const vornVectorf& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const vornVectorf& a, const vornVectorf& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The first tangent of a feature's frame: the random direction w without its part along n.
vornVectorf tangent(const vornVectorf& n, float u1, float u2, float u3) {
    const float d = u2 * n.y + u1 * n.x + u3 * n.z;
    vornVectorf t{u1 - d * n.x, u2 - d * n.y, u3 - d * n.z};
    const float len = std::sqrt(dot(t, t));
    return {t.x / len, t.y / len, t.z / len};
}

}  // namespace

MessageLine::~MessageLine() {
    *this << "\n";
    sink_("%s", text_);
}

MessageLine& MessageLine::operator<<(const char* text) {
    if (!text) text = "";
    const size_t n = std::strlen(text), room = sizeof text_ - 1 - length_;
    const size_t take = n < room ? n : room;
    std::memcpy(text_ + length_, text, take);
    length_ += take;
    text_[length_] = 0;
    return *this;
}

TextureBomb::TextureBomb()
    : textures{nullptr, 0},
      background{1.0f, 1.0f, 1.0f},
      scale(1.0f),
      texture_scale(1.0f),
      patch_scale(0.5f),
      blend(0.5f),
      gain(1.0f),
      contrast(1.0f),
      voronoi(0),
      filtering(1),
      transform_obj_to_uv(1.0),
      sync(0),
      debug(0) {}

TextureBomb::~TextureBomb() {
    // The core hands the images back itself when it goes; only the list is the node's.
    vorn_free(images_);
}

void TextureBomb::releaseImages() {
    if (images_ && imageCount_ > 0 && scene_) freeImages(scene_, images_, imageCount_);
    imageCount_ = 0;
}

int TextureBomb::init(vornRay& ray) {
    // A repeated set-up without exit starts again: the earlier frames and images go first.
    releaseImages();
    frames_.exit();
    imagesReady_ = false;
    scene_ = ray.scene;
    invScale_ = reciprocalOr1(scale);
    invTextureScale_ = reciprocalOr1(texture_scale);
    ProjectionParameters p;
    p.transform_obj_to_uv = transform_obj_to_uv;
    p.transform_obj_to_uv.scale(static_cast<double>(invScale_));
    frames_.init(ray.scene, p);
    lookup_ = &vornImage::lookup;

    const int64_t n = textures.data && textures.count > 0 ? textures.count : 0;
    vorn_free(images_);
    images_ = n ? static_cast<vornImage**>(vorn_malloc(sizeof(vornImage*) * size_t(n))) : nullptr;
    if (!images_) return 1;
    const vornMaterial* material = ray.hit_material ? ray.hit_material
                                   : ray.hit_object ? ray.hit_object->material
                                                    : nullptr;
    const char* materialName = material && material->name ? material->name : "";
    for (int64_t i = 0; i < n; ++i) {
        const char* name = static_cast<char* const*>(textures.data)[i];
        vornImage* image = name ? vorn_image_load(ray.scene, name, true, nullptr) : nullptr;
        if (!image || image == reinterpret_cast<vornImage*>(~uintptr_t(0))) {
            MessageLine(vorn_critical)
                << "Cannot load texture \"" << name << "\" used by material \"" << materialName << "\"";
            continue;
        }
        image->initFiltering(filtering);
        if (filtering != 1 && !(image->flags & VORN_IMAGE_FLAG_MIPMAP)) {
            MessageLine(vorn_warning) << "Texture \"" << name << "\" does not have a mipmap. Using bilinear";
            lookup_ = &vornImage::lookupBilinear;
        }
        MessageLine(vorn_info) << name << " loaded";
        images_[imageCount_++] = image;
    }
    imagesReady_ = imageCount_ > 0;
    return 1;
}

void TextureBomb::exit(vornRay*) {
    frames_.exit();
    // Like the image textures, the node hands its images back (a later set-up loads them again).
    releaseImages();
    imagesReady_ = false;
}

int TextureBomb::bump(vornVectorf& out, vornRay&) {
    out = vornVectorf{0.0f, 0.0f, 0.0f};
    return 0;
}

float TextureBomb::patchAlpha(float U, float V, float blendWeight, float alpha) {
    const float q = (U - 0.5f) * (U - 0.5f) + (V - 0.5f) * (V - 0.5f);
    const float O = 4.0f * q;
    float k;
    if (!(O >= 0.0f)) {
        k = -0.0f;
    } else if (O > 1.0f) {
        k = -1.0f;
    } else {
        k = (32.0f * O - 48.0f) * q * q;  // -(3 O^2 - 2 O^3)
    }
    return (k * blendWeight + 1.0f) * alpha;
}

void TextureBomb::sample(vornImage* image, float u, float v, vornColor_rgba& out) const {
    vornTex_area area;
    std::memset(static_cast<void*>(&area), 0, sizeof area);
    area.u = u, area.v = v;
    area.sampler_scale = 1.0f;
    area.sampler_settings[1] = 1;
    (image->*lookup_)(out, area);
}

vornColor_rgba TextureBomb::shade(vornRay& ray) const {
    vornColor bg = background;
    vorn_shader_parameter_varying(this, kBackgroundIndex, ray, &bg);
    if (!imagesReady_ || !frames_.frameCache) return {bg.r, bg.g, bg.b, 1.0f};
    const ObjectFrame* frame = Projection::objectFrame(frames_.frameCache, ray);
    if (!frame) return {bg.r, bg.g, bg.b, 1.0f};
    const vornVectorf hit{static_cast<float>(ray.hit_point.x), static_cast<float>(ray.hit_point.y),
                          static_cast<float>(ray.hit_point.z)};
    vornVectorf p;
    frame->M.transform_pos(hit, p);
    p = p - frame->centre;
    vornVectorf n;
    frame->Minv.transform_normal(
        vornVectorf{static_cast<float>(ray.normal.x), static_cast<float>(ray.normal.y),
                    static_cast<float>(ray.normal.z)},
        n);
    n = n * (1.0f / std::sqrt(dot(n, n)));
    const uint32_t count = static_cast<uint32_t>(imageCount_);

    vornColor_rgba result{bg.r, bg.g, bg.b, 1.0f};
    float dist[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    vornVectorf delta[4];
    uint32_t id[4] = {0, 0, 0, 0};
    if (voronoi) {
        // A point that is not finite has no features: the background stands.
        if (vorn_cellular(p, 2, dist, delta, id) >= 2) {
            vornColor_rgba colour[2];
            for (int i = 0; i < 2; ++i) {
                FeatureRandom r(id[i]);
                const uint64_t s0 = r.next();
                float u[6];
                for (int k = 1; k <= 5; ++k) u[k] = FeatureRandom::unit(r.next());
                const vornVectorf T1 = tangent(n, u[1], u[2], u[3]);
                const vornVectorf T2 = cross(T1, n);
                const float U = (dot(T1, delta[i]) + 0.5f) * invTextureScale_ + u[4];
                const float V = (dot(T2, delta[i]) + 0.5f) * invTextureScale_ + u[5];
                if (debug) {
                    const float fu = std::fmod(U, 1.0f), fv = std::fmod(V, 1.0f);
                    colour[i] = {fu * (U >= 0.0f ? 1.0f : -1.0f), fv * (V >= 0.0f ? 1.0f : -1.0f), 0.0f,
                                 0.0f};
                } else {
                    // Preset: a failed lookup shows opaque black.
                    colour[i] = {0.0f, 0.0f, 0.0f, 1.0f};
                    sample(images_[s0 % count], U, V, colour[i]);
                }
            }
            const float g = dist[1] - dist[0];
            float w = 1.0f;
            if (!(g >= blend)) {
                const float t = g / blend;
                if (t > 1.0f) {
                    w = 1.0f;
                } else if (t < 0.0f) {
                    w = 0.5f;
                } else {
                    w = t * t * (1.5f - t) + 0.5f;
                }
            }
            if (w <= 0.0f) {
                result = colour[1];
            } else if (w >= 1.0f) {
                result = colour[0];
            } else {
                const float* a = &colour[0].r;
                const float* b = &colour[1].r;
                float* o = &result.r;
                for (int c = 0; c < 4; ++c) o[c] = (a[c] - b[c]) * w + b[c];
            }
        }
    } else {
        const int found = vorn_cellular(p, 4, dist, delta, id);
        float Q[3] = {bg.r, bg.g, bg.b};
        float o = 1.0f;
        for (int i = 0; i < found; ++i) {
            FeatureRandom r(id[i]);
            const uint64_t s0 = r.next();
            const float u1 = FeatureRandom::unit(r.next()), u2 = FeatureRandom::unit(r.next()),
                        u3 = FeatureRandom::unit(r.next());
            const vornVectorf T1 = tangent(n, u1, u2, u3);
            const float pa = dot(T1, delta[i]);
            const float pb = dot(cross(n, T1), delta[i]);
            if (std::fabs(pa) > patch_scale || std::fabs(pb) > patch_scale) continue;
            const float U = (pa + 0.5f) * invTextureScale_, V = (pb + 0.5f) * invTextureScale_;
            vornColor_rgba S{1.0f, 1.0f, 1.0f, 1.0f};
            sample(images_[s0 % count], U, V, S);
            const float P = patchAlpha(U, V, blend, S.a);
            if (!(P != 0.0f) && !(o != 0.0f)) {
                o = 0.0f;
                continue;
            }
            const float A = (1.0f - P) * o + P;
            const float f = A > 0.0f ? P / A : P;
            const float* s = &S.r;
            for (int c = 0; c < 3; ++c) Q[c] = ((o + (1.0f - o)) * s[c]) * f + Q[c] * (1.0f - f);
            o = A;
        }
        result = {Q[0], Q[1], Q[2], o};
    }
    float* c = &result.r;
    for (int k = 0; k < 4; ++k) c[k] = fastPow(gain * c[k], contrast + 1.0f);
    return result;
}

int TextureBomb::evaluate(vornColor& out, vornRay& ray) {
    const vornColor_rgba c = shade(ray);
    std::memcpy(static_cast<void*>(&out), &c, sizeof c);
    return 1;
}

const vornInstaller* textureBombInstaller() {
    static const TextureInstaller<TextureBomb> installer(kTextureBombParameters, VORN_TYPE_COLOR_ALPHA);
    return &installer;
}

void registerTextureBomb(vornScene* scene) {
    vorn_register_shader(scene, "vorn_texture_bomb", textureBombInstaller());
}

}  // namespace vorn::tex
