#include "images/tiled_texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "mapping/installer.h"
#include "mapping/shared.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/values.h"

namespace vorn::tex {

extern constexpr vornParameter_info kTiledTextureParameters[] = {
    {VORN_TYPE_ARRAY | VORN_TYPE_STRING, "textures", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "tileu", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "tilev", ""},
    {VORN_TYPE_BOOL, "clamp", ""},
    {VORN_TYPE_INT, "filter", "-combobox,None;1,Trilinear;2,Anisotropic;3,Elliptic;4-:", {{3.0}}},
    {VORN_TYPE_FLOAT, "bias", "-spin,-1,1,0.01-", {{-2.0}}},
    {VORN_TYPE_FLOAT, "gain", "-varying--spin,0,5,0.1-", {{1.0}}},
    {VORN_TYPE_FLOAT, "gamma", "-spin,0,5,0.1-", {{1.0}}},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-1,1,0.1--bump-", {{1.0}}},
    {VORN_TYPE_BOOL, "normal_map", "-bump-"},
    {VORN_TYPE_NONE, "", ""},
};

VORN_STATIC_ASSERT_PARAMETER(kTiledTextureParameters, 0, TiledTexture, textures)
VORN_STATIC_ASSERT_PARAMETER(kTiledTextureParameters, 1, TiledTexture, tileu)
VORN_STATIC_ASSERT_PARAMETER(kTiledTextureParameters, 2, TiledTexture, tilev)
VORN_STATIC_ASSERT_PARAMETER(kTiledTextureParameters, 3, TiledTexture, clamp)
VORN_STATIC_ASSERT_PARAMETER(kTiledTextureParameters, 4, TiledTexture, filter)
VORN_STATIC_ASSERT_PARAMETER(kTiledTextureParameters, 5, TiledTexture, bias)
VORN_STATIC_ASSERT_PARAMETER(kTiledTextureParameters, 6, TiledTexture, gain)
VORN_STATIC_ASSERT_PARAMETER(kTiledTextureParameters, 7, TiledTexture, gamma)
VORN_STATIC_ASSERT_PARAMETER(kTiledTextureParameters, 8, TiledTexture, bump_height)
VORN_STATIC_ASSERT_PARAMETER(kTiledTextureParameters, 9, TiledTexture, normal_map)

namespace {

enum : int { kGainParameter = 6 };

const char* nameAt(const vornArray_storage& a, int64_t i) {
    return a.data && i >= 0 && i < a.count ? static_cast<char* const*>(a.data)[i] : nullptr;
}
int32_t intAt(const vornArray_storage& a, int64_t i) {
    return a.data && i >= 0 && i < a.count ? static_cast<const int32_t*>(a.data)[i] : 0;
}

// floor(x) as a tile index; 0 for what is no number or lies beyond 64 bits.
int64_t tileIndex(float x) {
    const double f = std::floor(static_cast<double>(x));
    return f >= -9.2e18 && f <= 9.2e18 ? static_cast<int64_t>(f) : 0;
}

vornVectorf unitOf(const vornVectorf& v) {
    vornVectorf u = v;
    normalizeInPlace(u);
    return u;
}

}  // namespace

TiledTexture::~TiledTexture() {
    // The images go back in exit; the slot table's storage goes with the vector.
}

void TiledTexture::releaseImages() {
    if (!images.empty()) freeImages(scene, images.data(), slotCount());
    images.clear();
    images.shrink_to_fit();
}

int TiledTexture::init(vornRay& ray) {
    releaseImages();  // a second init without exit in between
    ready = false;
    scene = ray.scene;
    if (tilev.count != tileu.count || tileu.count != textures.count) {
        vorn_critical("Inconsistent tile specification\n");
        return 1;
    }
    lookup.setFiltering(ray.scene, filter);

    int32_t maxU = 0, maxV = 0;
    for (int64_t i = 0; i < tileu.count; ++i) {
        maxU = std::max(maxU, intAt(tileu, i));
        maxV = std::max(maxV, intAt(tilev, i));
    }
    columns = std::min<int32_t>(maxU, kMaxTileIndex) + 1;
    const int32_t rows = std::min<int32_t>(maxV, kMaxTileIndex) + 1;
    images.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), nullptr);

    const int64_t slots = slotCount();
    for (int64_t i = 0; i < textures.count; ++i) {
        const int32_t u = intAt(tileu, i), v = intAt(tilev, i);
        const int64_t index = int64_t(u) + int64_t(v) * columns;
        if (index < 0 || index >= slots) {
            vorn_critical("Invalid texture tile index %d, %d\n", u, v);
            continue;
        }
        vornImage* image = lookup.load(ray, nameAt(textures, i));
        // A tile given again takes the later image; the earlier one goes back at once.
        if (images[index]) freeImages(scene, &images[index], 1);
        images[index] = image;
    }
    gammaOn = gamma > 0.0f && gamma != 1.0f;
    ready = true;
    return 1;
}

void TiledTexture::exit(vornRay*) {
    releaseImages();
    ready = false;
}

vornImage* TiledTexture::tileAt(vornRay& ray, vornTex_area& area) const {
    vornObject* object = ray.hit_object;
    const bool own = !(area.flags & VORN_TEX_AREA_WANT_DERIVATIVES) || (ray.type & VORN_RAY_VISIBILITY);
    const bool ok =
        object && (own ? object->surface_info(ray, area) != 0 : vorn_texture_and_deriv_eval(ray, area));
    if (!ok) {
        area.u = area.v = 0.0f;
        return nullptr;
    }
    if (area.flags & VORN_TEX_AREA_WANT_VECTORS) {
        if (!vorn_texture_vectors_eval(ray, area)) {
            area.u = area.v = 0.0f;
            return nullptr;
        }
        // The core's texture vectors are world directions already: only their lengths and the
        // sense of T change.
        area.T = scaled(unitOf(area.T), -1.0f);
        area.B = unitOf(area.B);
    }
    const double column = std::floor(area.u), row = std::floor(area.v);
    const double index = column + row * columns;
    if (!(index >= 0.0) || index >= static_cast<double>(images.size())) return nullptr;
    vornImage* image = images[static_cast<size_t>(index)];
    if (!image) return nullptr;
    area.sampler_settings[1] = 0;
    area.u -= static_cast<float>(column);
    area.v -= static_cast<float>(row);
    return image;
}

vornColor TiledTexture::tileColor(int64_t column, int64_t row) {
    uint64_t h = uint64_t(column) * 702395077u + uint64_t(row) * 915488749u + 2120969693u;
    h ^= h >> 12;
    h ^= h << 25;
    h = (h ^ (h >> 27)) * 2685821657736338717ull;
    const float x = static_cast<float>(h >> 32) * 1.3969839e-9f;
    const float r = std::clamp(std::fabs(x - 3.0f) - 1.0f, 0.0f, 1.0f);
    const float g = std::clamp(2.0f - std::fabs(x - 2.0f), 0.0f, 1.0f);
    const float b = std::clamp(2.0f - std::fabs(x - 4.0f), 0.0f, 1.0f);
    return {0.25f + 0.75f * r, 0.25f + 0.75f * g, 0.25f + 0.75f * b};
}

int TiledTexture::evaluate(vornColor& out, vornRay& ray) {
    if (!ready) {
        out = notReady;
        return 1;
    }
    vornTex_area area;
    area.flags = lookup.isFiltered() ? uint32_t(VORN_TEX_AREA_WANT_DERIVATIVES) : 0u;
    area.bias = bias;
    vornImage* image = tileAt(ray, area);
    if (!image) {
        out = tileColor(tileIndex(area.u), tileIndex(area.v));
        return 1;
    }
    vornColor_rgba c = lookup.lookup(image, area, ray);
    const float k = varying(this, kGainParameter, gain, ray);
    float* ch = &c.r;
    for (int i = 0; i < 4; ++i) {
        ch[i] *= k;
        if (gammaOn) ch[i] = fastPow(ch[i], gamma);
        if (clamp) ch[i] = std::clamp(ch[i], 0.0f, 1.0f);
    }
    out = {c.r, c.g, c.b};
    return 1;
}

int TiledTexture::bump(vornVectorf& out, vornRay& ray) {
    out = {0.0f, 0.0f, 0.0f};
    if (!ready) return 1;
    vornTex_area area;
    area.flags = VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS;
    area.bias = bias;
    vornImage* image = tileAt(ray, area);
    if (!image) return 1;
    out = normal_map ? lookup.displacementOffset(image, bump_height, area, ray)
                     : lookup.bumpOffset(image, bump_height, area, ray);
    return 1;
}

bool TiledTexture::info(vornRay*, int query, void* answer) {
    const int32_t n = static_cast<int32_t>(std::max<int64_t>(textures.count, 0));
    switch (query) {
        case VORN_QUERY_TEXTURE_COUNT:
            if (answer) *static_cast<int32_t*>(answer) = n;
            return n > 0;
        case VORN_QUERY_TEXTURE_NAMES:
            if (!answer || n == 0) return false;
            for (int32_t i = 0; i < n; ++i) static_cast<const char**>(answer)[i] = nameAt(textures, i);
            return true;
        default:
            return false;
    }
}

int TiledTexture::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    const int32_t slots = slotCount();
    const size_t size = 36 + 16 * static_cast<size_t>(slots);
    auto* b = static_cast<unsigned char*>(vorn_malloc(size));
    if (!b) return 0;
    std::memset(b, 0, size);
    std::memcpy(b + 0, &clamp, 4);
    std::memcpy(b + 4, &filter, 4);
    std::memcpy(b + 8, &bias, 4);
    std::memcpy(b + 12, &gain, 4);
    std::memcpy(b + 16, &gamma, 4);
    std::memcpy(b + 20, &bump_height, 4);
    std::memcpy(b + 24, &normal_map, 4);
    std::memcpy(b + 28, &columns, 4);
    std::memcpy(b + 32, &slots, 4);
    // Each entry's last eight bytes are the GPU back end's (its image handle and tile position).
    const int64_t entries = std::min<int64_t>(slots, tileu.count);
    for (int64_t i = 0; i < entries; ++i) {
        const int32_t u = intAt(tileu, i), v = intAt(tilev, i);
        std::memcpy(b + 36 + 16 * i, &u, 4);
        std::memcpy(b + 40 + 16 * i, &v, 4);
    }
    // No program: the module fields stay as the caller set them.
    out->parameters = b;
    out->parameters_size = static_cast<uint32_t>(size);
    out->kind = VORN_GPU_BLOCK_COPY;
    return 1;
}

const vornInstaller* tiledTextureInstaller() {
    static const TextureInstaller<TiledTexture> installer(kTiledTextureParameters, VORN_TYPE_COLOR,
                                                          kTextureFlags, 0x700);
    return &installer;
}

void registerTiledTexturemap(vornScene* scene) {
    vorn_register_shader(scene, "vorn_tiled_texturemap", tiledTextureInstaller());
}

}  // namespace vorn::tex
