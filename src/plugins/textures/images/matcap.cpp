#include "images/matcap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "mapping/installer.h"
#include "vorn/camera.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

extern constexpr vornParameter_info kMatcapParameters[] = {
    {VORN_TYPE_STRING, "matcap", ""},
    {VORN_TYPE_STRING, "texture", ""},
    {VORN_TYPE_INT, "mode", "-combobox,None;0,Vertex Color;1,Texture;2-", {{1.0}}},
    {VORN_TYPE_BOOL, "apply_matcap", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "brightness", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "contrast", "", {{1.0}}},
    {VORN_TYPE_NONE, "", ""},
};

VORN_STATIC_ASSERT_PARAMETER(kMatcapParameters, 0, Matcap, matcap)
VORN_STATIC_ASSERT_PARAMETER(kMatcapParameters, 1, Matcap, texture)
VORN_STATIC_ASSERT_PARAMETER(kMatcapParameters, 2, Matcap, mode)
VORN_STATIC_ASSERT_PARAMETER(kMatcapParameters, 3, Matcap, apply_matcap)
VORN_STATIC_ASSERT_PARAMETER(kMatcapParameters, 4, Matcap, brightness)
VORN_STATIC_ASSERT_PARAMETER(kMatcapParameters, 5, Matcap, contrast)

namespace {

// The GPU block: the six parameters and the exponent, as the instance stores them.
constexpr uint32_t kBlockBytes = 40;
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
static_assert(offsetof(Matcap, reserved) + sizeof(int32_t) - offsetof(Matcap, matcap) == kBlockBytes,
              "the GPU block is the parameters and the exponent");
_Pragma("GCC diagnostic pop");

bool named(const char* text) {
    return text && *text;
}

}  // namespace

void Matcap::release() {
    if (matcapImage || textureImage) {
        vornImage* images[2] = {matcapImage, textureImage};
        freeImages(scene, images, 2);
    }
    matcapImage = textureImage = nullptr;
}

int Matcap::init(vornRay& ray) {
    release();  // a second init without exit in between
    scene = ray.scene;
    lookup.setFiltering(ray.scene, VORN_FILTER_DEFAULT);
    if (apply_matcap) {
        matcapImage = lookup.load(ray, matcap);
        if (!matcapImage) apply_matcap = 0;
    }
    if (mode == kMatcapTexture) {
        textureImage = lookup.load(ray, texture);
        if (!textureImage) {
            vorn_warning("Missing texture for MatCap mode 'Texture'. Using vertex color instead\n");
            mode = kMatcapVertexColor;
        }
    }
    contrastExponent = contrast > -1.0f ? contrast + 1.0f : 1.0f;
    return 1;
}

void Matcap::exit(vornRay*) {
    release();
}

void Matcap::sphereCoordinates(const vornVector& D, const vornVector& U, const vornVector& N, float& s,
                               float& t) {
    vornVector R = D.cross(U);
    R.normalize();
    s = static_cast<float>((R.dot(N) + 1.0) * 0.5);
    t = static_cast<float>((U.dot(N) + 1.0) * 0.5);
}

vornColor Matcap::finish(const vornColor_rgba& m, const vornColor_rgba& tint) const {
    float c[4] = {m.r * tint.r, m.g * tint.g, m.b * tint.b, m.a * tint.a};
    if (contrastExponent != 1.0f)
        for (float& x : c) x = fastPow(x, contrastExponent);
    return {std::clamp(brightness * c[0], 0.0f, 1.0f), std::clamp(brightness * c[1], 0.0f, 1.0f),
            std::clamp(brightness * c[2], 0.0f, 1.0f)};
}

int Matcap::evaluate(vornColor& out, vornRay& ray) {
    vornColor_rgba m{1.0f, 1.0f, 1.0f, 1.0f};
    if (matcapImage) {
        // Without a camera the sphere is seen as a default camera sees it.
        const vornCamera fallback;
        const vornCamera* camera = ray.scene ? vorn_camera_get(ray.scene) : nullptr;
        if (!camera) camera = &fallback;
        vornVector position, direction, up;
        camera->get_position_direction_up(position, direction, up);
        vornTex_area area;
        sphereCoordinates(ray.direction, up, ray.normal, area.u, area.v);
        m = lookup.lookup(matcapImage, area, ray);
    }
    vornColor_rgba tint{1.0f, 1.0f, 1.0f, 1.0f};
    vornObject* object = ray.hit_object;
    if (mode == kMatcapTexture && textureImage && object) {
        vornTex_area area;
        const bool ok = lookup.isFiltered() ? vorn_texture_and_deriv_eval(ray, area)
                                            : object->surface_info(ray, area) != 0;
        if (ok) tint = lookup.lookup(textureImage, area, ray);
    } else if (mode == kMatcapVertexColor && object) {
        vornColor_rgba c;
        if (object->info(&ray, VORN_OBJECT_QUERY_VERTEX_COLOR, &c)) tint = c;
    }
    out = finish(m, tint);
    return 1;
}

bool Matcap::info(vornRay*, int query, void* answer) {
    switch (query) {
        case VORN_QUERY_TEXTURE_COUNT: {
            const int32_t n = named(matcap) + named(texture);
            if (answer) *static_cast<int32_t*>(answer) = n;
            return n > 0;
        }
        case VORN_QUERY_TEXTURE_NAMES: {
            if (!answer) return false;
            int n = 0;
            for (const char* t : {matcap, texture})
                if (named(t)) static_cast<const char**>(answer)[n++] = t;
            return n > 0;
        }
        default:
            return false;
    }
}

int Matcap::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    // The GPU back end shades MatCap itself: no program, the block is the instance's own.
    out->parameters = &matcap;
    out->parameters_size = kBlockBytes;
    out->kind = VORN_GPU_BLOCK_INSTANCE;
    return 1;
}

const vornInstaller* matcapInstaller() {
    static const TextureInstaller<Matcap> installer(kMatcapParameters, VORN_TYPE_COLOR, kTextureFlags, 0x700);
    return &installer;
}

void registerMatcap(vornScene* scene) {
    vorn_register_shader(scene, "matcap", matcapInstaller());
}

}  // namespace vorn::tex
