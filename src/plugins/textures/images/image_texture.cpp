/*
 * Shades a hit from one image and derives a bump from the same image. init loads the image and
 * turns brightness, contrast and the default colour into the exponent and factors that shading
 * reads, so it has to run first; exit gives image and mapping back. shade maps the hit to (u, v),
 * checks the range, looks the pixel up and finishes it, falling back to the default colour without
 * an image or a usable coordinate. The derived classes differ only in how evaluate writes that
 * result.
 */
#include "images/image_texture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "mapping/installer.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace vorn::tex {

// The mapping macro fills rows 0 to 13, so texture is row 14. Rows follow the member order of
// ImageTexture, and the VORN_TYPE_NONE row ends the table.
extern constexpr vornParameter_info kImageTextureParameters[] = {
    VORN_TEX_MAPPING_PARAMETER_ROWS,
    {VORN_TYPE_STRING, "texture", "-image-:"},
    {VORN_TYPE_FLOAT, "brightness", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "contrast", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "bump_height", "-bump-", {{1.0}}},
    {VORN_TYPE_INT, "bump_mode", "-bump-"},
    {VORN_TYPE_COLOR_ALPHA, "default_color", ""},
    {VORN_TYPE_BOOL, "blend_color", ""},
    {VORN_TYPE_BOOL, "clamp_color", "", {{1.0}}},
    {VORN_TYPE_BOOL, "sync", "", {{1.0}}},
    {VORN_TYPE_NONE, "", ""},
};

// ImageTexture has virtual functions and is not standard-layout, so offsetof draws a warning; it
// is silenced for this one assertion.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
static_assert(offsetof(ImageTexture, map) == 8, "the mapping block starts the parameters");
_Pragma("GCC diagnostic pop");
// The numbers are row indices: a row added to the table or to the mapping macro shifts those
// behind it, and the members must move in step.
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 0, ImageTexture, map.texture_space)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 1, ImageTexture, map.uv_projection)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 9, ImageTexture, map.uv_unit_v)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 10, ImageTexture, map.uv_flags)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 12, ImageTexture, map.transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 13, ImageTexture, map.uv_shader)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 14, ImageTexture, texture)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 15, ImageTexture, brightness)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 16, ImageTexture, contrast)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 17, ImageTexture, bump_height)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 18, ImageTexture, bump_mode)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 19, ImageTexture, default_color)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 20, ImageTexture, blend_color)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 21, ImageTexture, clamp_color)
VORN_STATIC_ASSERT_PARAMETER(kImageTextureParameters, 22, ImageTexture, sync)

ImageTexture::ImageTexture() = default;

ImageTexture::~ImageTexture() {
    // A projector still held goes with the mapping; the image belongs to the core's image base.
}

int ImageTexture::init(vornRay& ray) {
    scene = ray.scene;
    lookup.setFiltering(ray.scene, VORN_FILTER_DEFAULT);
    image = lookup.load(ray, texture);
    // The default contrast of 1 gives exponent 2, and 0 gives 1, which finishColor takes as no
    // power at all. At -1 and below the sum would be zero or negative, so 1 is used.
    exponent = contrast > -1.0f ? contrast + 1.0f : 1.0f;
    if (blend_color) {
        scale[0] = brightness * default_color.r, scale[1] = brightness * default_color.g;
        scale[2] = brightness * default_color.b, scale[3] = brightness * default_color.a;
    } else {
        scale[0] = scale[1] = scale[2] = brightness;
        scale[3] = 1.0f;
    }
    map.setupMapping(ray, 0.5f, 0.5f, mapping);
    return 1;
}

void ImageTexture::exit(vornRay*) {
    // The ray is ignored in favour of the scene kept by init. Clearing image afterwards sends a
    // later shade or bump down its no-image path.
    freeImages(scene, &image, 1);
    image = nullptr;
    mapping.exit(scene);
}

bool inUvRange(int32_t flags, float u, float v) {
    // The comparisons are negated as a whole so that a NaN coordinate fails too. With only the U
    // bit set, (3.2, 0.5) passes and (0.5, 1.01) does not.
    if (!(flags & kUvRepeatU) && !(u >= 0.0f && u <= 1.0f)) return false;
    if (!(flags & kUvRepeatV) && !(v >= 0.0f && v <= 1.0f)) return false;
    return true;
}

bool ImageTexture::inRange(float u, float v) const {
    return inUvRange(map.uv_flags, u, v);
}

vornColor_rgba ImageTexture::finish(vornColor_rgba col) const {
    return finishColor(col, exponent, scale, default_color, clamp_color != 0);
}

vornColor_rgba finishColor(vornColor_rgba col, float exponent, const float* scale,
                           const vornColor_rgba& default_color, bool clamp_color) {
    if (exponent != 1.0f) {
        col.r = fastPow(col.r, exponent);
        col.g = fastPow(col.g, exponent);
        col.b = fastPow(col.b, exponent);
        col.a = fastPow(col.a, 1.0f);
    }
    vornColor_rgba out;
    // Brightness scales the image's share but not the default colour showing through. With red
    // 0.25 after the power, alpha 0.5, factor 1 and default red 0.2 the result is 0.125 + 0.1 =
    // 0.225.
    out.r = scale[0] * col.a * col.r + (1.0f - col.a) * default_color.r;
    out.g = scale[1] * col.a * col.g + (1.0f - col.a) * default_color.g;
    out.b = scale[2] * col.a * col.b + (1.0f - col.a) * default_color.b;
    out.a = col.a;
    if (clamp_color) {
        out.r = std::clamp(out.r, 0.0f, 1.0f), out.g = std::clamp(out.g, 0.0f, 1.0f);
        out.b = std::clamp(out.b, 0.0f, 1.0f), out.a = std::clamp(out.a, 0.0f, 1.0f);
    }
    return out;
}

vornColor_rgba ImageTexture::shade(vornRay& ray) const {
    if (!image) return default_color;
    vornTex_area area;
    area.flags = lookup.isFiltered() ? uint32_t(VORN_TEX_AREA_WANT_DERIVATIVES) : 0u;
    area.bias = -2.0f;
    // u and v are read only after the mapping has succeeded. The fallback colour is returned as
    // set, without brightness, power or clamping.
    if (!mapping.evaluate(ray, area) || !inRange(area.u, area.v)) return default_color;
    return finish(lookup.lookup(image, area, ray));
}

int ImageTextureRgb::evaluate(vornColor& out, vornRay& ray) {
    const vornColor_rgba c = shade(ray);
    out = {c.r, c.g, c.b};
    return 1;
}

int ImageTextureRgba::evaluate(vornColor& out, vornRay& ray) {
    // The caller's result is four floats (an RGBA result type).
    const vornColor_rgba c = shade(ray);
    // The buffer behind out has to hold a whole vornColor_rgba; assigning through out would lose
    // alpha.
    std::memcpy(static_cast<void*>(&out), &c, sizeof c);
    return 1;
}

int ImageTexture::bump(vornVectorf& out, vornRay& ray) {
    // Zeroed first, so each early return reports success with no offset.
    out = {0.0f, 0.0f, 0.0f};
    if (!image) return 1;
    vornTex_area area;
    area.flags = VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS;
    area.bias = -10.0f;
    if (!mapping.evaluate(ray, area) || !inRange(area.u, area.v)) return 1;
    if (bump_mode == 1)
        out = lookup.displacementOffset(image, bump_height, area, ray);
    else if (bump_mode == 2)
        out = lookup.bumpOffsetAlpha(image, bump_height, area, ray);
    else
        out = lookup.bumpOffset(image, bump_height, area, ray);
    return 1;
}

bool ImageTexture::info(vornRay* ray, int query, void* answer) {
    switch (query) {
        case VORN_QUERY_SOURCE_UV: {
            if (!ray || !answer) return false;
            auto* record = static_cast<vornTex_source_query*>(answer);
            return mapping.sourceUv(*ray, record->u, record->v);
        }
        // answer may be null here: the return value alone tells whether a texture is named.
        case VORN_QUERY_TEXTURE_COUNT:
            // 1 when a texture is named, else 0.
            if (answer) *static_cast<int32_t*>(answer) = texture && *texture ? 1 : 0;
            return texture && *texture;
        case VORN_QUERY_TEXTURE_NAMES:
            if (!(texture && *texture) || !answer) return false;
            static_cast<const char**>(answer)[0] = texture;
            return true;
        case VORN_QUERY_SIZE_RANGE:
            return answer && map.sizeRange(static_cast<float*>(answer));
        default:
            return false;
    }
}

int ImageTexture::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    // Bytes below 184 belong to the mapping; the node's own values follow without gaps up to 220 +
    // 4 = 224. The raw parameters go out, not the exponent and factors derived by init.
    unsigned char* b = map.newGpuBlock(224);
    if (!b) return 0;
    std::memcpy(b + 184, &brightness, 4);
    std::memcpy(b + 188, &contrast, 4);
    std::memcpy(b + 192, &bump_height, 4);
    std::memcpy(b + 196, &bump_mode, 4);
    std::memcpy(b + 200, &default_color, 16);
    std::memcpy(b + 216, &blend_color, 4);
    std::memcpy(b + 220, &clamp_color, 4);
    // No program of its own: the module fields stay as the caller set them.
    out->parameters = b;
    out->parameters_size = 224;
    out->kind = VORN_GPU_BLOCK_COPY;
    return 1;
}

const vornInstaller* imageTextureRgbInstaller() {
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const TextureInstaller<ImageTextureRgb> installer(kImageTextureParameters, VORN_TYPE_COLOR,
                                                             kTextureFlags, 0x700);
    return &installer;
}

const vornInstaller* imageTextureRgbaInstaller() {
    static const TextureInstaller<ImageTextureRgba> installer(kImageTextureParameters, VORN_TYPE_COLOR_ALPHA,
                                                              kTextureFlags, 0x700);
    return &installer;
}

// Registers both names, not just the RGB one.
void registerTexture2Rgb(vornScene* scene) {
    vorn_register_shader(scene, "texture2_rgb", imageTextureRgbInstaller());
    vorn_register_shader(scene, "texture2_rgba", imageTextureRgbaInstaller());
}

}  // namespace vorn::tex
