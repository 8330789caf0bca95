#include "images/image_sequence.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "images/image_texture.h"
#include "mapping/installer.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/scene.h"

namespace vorn::tex {

extern constexpr vornParameter_info kImageSequenceParameters[] = {
    VORN_TEX_MAPPING_PARAMETER_ROWS,
    {VORN_TYPE_STRING, "folder", ""},
    {VORN_TYPE_STRING, "name", ""},
    {VORN_TYPE_FLOAT, "start_time", ""},
    {VORN_TYPE_FLOAT, "duration", "", {{1.0}}},
    {VORN_TYPE_INT, "ease_mode", ""},
    {VORN_TYPE_INT, "index", "", {{-1.0}}},
    {VORN_TYPE_BOOL, "enabled", "", {{1.0}}},
    {VORN_TYPE_INT, "_pad", "-hide-"},
    {VORN_TYPE_ARRAY | VORN_TYPE_STRING, "frames", ""},
    {VORN_TYPE_FLOAT, "brightness", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "contrast", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "bump_height", "-bump-", {{1.0}}},
    {VORN_TYPE_COLOR_ALPHA, "default_color", ""},
    {VORN_TYPE_INT, "repeat_count", "", {{1.0}}},
    {VORN_TYPE_INT, "playback_mode", "-radio,Video;0,Slideshow;1-:"},
    {VORN_TYPE_BOOL, "blend_color", ""},
    {VORN_TYPE_BOOL, "blend_frames", ""},
    {VORN_TYPE_BOOL, "normal", "-bump-"},
    {VORN_TYPE_BOOL, "clamp", "", {{1.0}}},
    {VORN_TYPE_BOOL, "sync", "", {{1.0}}},
    {VORN_TYPE_NONE, "", ""},
};

_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
static_assert(offsetof(ImageSequence, map) == 8, "the mapping block starts the parameters");
_Pragma("GCC diagnostic pop");
VORN_STATIC_ASSERT_PARAMETER(kImageSequenceParameters, 13, ImageSequence, map.uv_shader)
VORN_STATIC_ASSERT_PARAMETER(kImageSequenceParameters, 14, ImageSequence, folder)
VORN_STATIC_ASSERT_PARAMETER(kImageSequenceParameters, 16, ImageSequence, start_time)
VORN_STATIC_ASSERT_PARAMETER(kImageSequenceParameters, 18, ImageSequence, ease_mode)
VORN_STATIC_ASSERT_PARAMETER(kImageSequenceParameters, 21, ImageSequence, pad)
VORN_STATIC_ASSERT_PARAMETER(kImageSequenceParameters, 22, ImageSequence, frames)
VORN_STATIC_ASSERT_PARAMETER(kImageSequenceParameters, 23, ImageSequence, brightness)
VORN_STATIC_ASSERT_PARAMETER(kImageSequenceParameters, 26, ImageSequence, default_color)
VORN_STATIC_ASSERT_PARAMETER(kImageSequenceParameters, 27, ImageSequence, repeat_count)
VORN_STATIC_ASSERT_PARAMETER(kImageSequenceParameters, 32, ImageSequence, clamp)
VORN_STATIC_ASSERT_PARAMETER(kImageSequenceParameters, 33, ImageSequence, sync)

// ---- timing --------------------------------------------------------------------------------

float SequenceTiming::progress(float t, float s, float d, int32_t easeMode) {
    if (!(t >= s)) return 0.0f;
    if (t > s + d) return 1.0f;
    const float r = (t - s) / d;
    if (!(r > 0.0f)) return 0.0f;  // 0 / 0 for a zero duration at its start
    if (r >= 1.0f) return 1.0f;
    switch (easeMode) {
        case kEaseLinear:
            return r;
        case kEaseIn:
            return r * r;
        case kEaseOut:
            return 1.0f - (1.0f - r) * (1.0f - r);
        case kEaseInOut:
            return r < 0.5f ? 2.0f * r * r : 1.0f - 2.0f * (1.0f - r) * (1.0f - r);
        default:
            return 0.0f;
    }
}

float SequenceTiming::progress(const vornScene* scene, float s, float d, int32_t easeMode) {
    const float t = scene ? static_cast<float>(scene->options.animation_time) : 0.0f;
    return progress(t, s, d, easeMode);
}

FrameChoice selectFrames(int64_t n, int64_t repeats, int32_t mode, float p, bool crossFade) {
    FrameChoice c;
    if (n <= 0) return c;
    if (repeats < 1) repeats = 1;
    // n x repeats saturates rather than wrapping.
    const int64_t limit = INT64_MAX / 2;
    const int64_t passes = repeats > limit / n ? limit : n * repeats;
    const bool video = mode == kPlaybackVideo;
    const int64_t total = video ? passes + 1 : passes;
    const double e = static_cast<double>(total - 1) * static_cast<double>(p);
    const double hf = std::floor(e);
    const int64_t h =
        hf >= 0.0 ? (hf < static_cast<double>(total - 1) ? static_cast<int64_t>(hf) : total - 1) : 0;
    c.index = h % n;
    bool fades;
    if (video) {
        if (h == total - 1) c.index = n - 1;
        fades = h + 1 < total - 1;
    } else {
        fades = h + 1 < total;
    }
    if (fades && crossFade) {
        c.fraction = static_cast<float>(e - static_cast<double>(h));
        c.next = (h + 1) % n;
    }
    return c;
}

// ---- the node ------------------------------------------------------------------------------

ImageSequence::~ImageSequence() {
    // A projector still held goes with the mapping; the images were handed back in exit.
}

const char* ImageSequence::frameName(int64_t i) const {
    return i >= 0 && i < frameCount() ? static_cast<char* const*>(frames.data)[i] : nullptr;
}

void ImageSequence::release() {
    if (current || next) {
        vornImage* images[2] = {current, next};
        freeImages(scene, images, 2);
    }
    current = next = nullptr;
    fraction = 0.0f;
    currentName.clear();
    nextName.clear();
}

int ImageSequence::init(vornRay& ray) {
    release();  // a second init without exit in between
    scene = ray.scene;
    lookup.setFiltering(ray.scene, VORN_FILTER_DEFAULT);
    map.setupMapping(ray, 0.5f, 0.5f, mapping);
    if (repeat_count < 1) repeat_count = 1;
    const int64_t n = frameCount();
    if (n == 0) return 1;
    const float p = SequenceTiming::progress(ray.scene, start_time, duration, ease_mode);
    const FrameChoice c = selectFrames(n, repeat_count, playback_mode, p, blend_frames != 0);
    current = lookup.load(ray, frameName(c.index));
    if (!current) return 1;
    currentName = frameName(c.index);
    // A single frame fading into itself needs no second image.
    if (c.next >= 0 && c.next != c.index) {
        fraction = c.fraction;
        next = lookup.load(ray, frameName(c.next));
        if (next) nextName = frameName(c.next);
    }
    bumpOperation = normal ? &ImageLookup::displacementOffset : &ImageLookup::bumpOffset;
    exponent = contrast > -1.0f ? contrast + 1.0f : 1.0f;
    if (blend_color) {
        for (int k = 0; k < 4; ++k) scale[k] = brightness * (&default_color.r)[k];
    } else {
        scale[0] = scale[1] = scale[2] = brightness;
        scale[3] = 1.0f;
    }
    return 1;
}

void ImageSequence::exit(vornRay*) {
    release();
    mapping.exit(scene);
}

vornColor_rgba ImageSequence::shade(vornRay& ray) const {
    if (!current) return default_color;
    vornTex_area area;
    area.flags = lookup.isFiltered() ? uint32_t(VORN_TEX_AREA_WANT_DERIVATIVES) : 0u;
    area.bias = -2.0f;
    if (!mapping.evaluate(ray, area) || !inUvRange(map.uv_flags, area.u, area.v)) return default_color;
    vornColor_rgba col = lookup.lookup(current, area, ray);
    if (next && fraction > 0.0f) {
        const vornColor_rgba b = lookup.lookup(next, area, ray);
        float* c = &col.r;
        for (int k = 0; k < 4; ++k) c[k] += ((&b.r)[k] - c[k]) * fraction;
    }
    return finishColor(col, exponent, scale, default_color, clamp != 0);
}

int ImageSequence::evaluate(vornColor& out, vornRay& ray) {
    // The caller's result is four floats (an RGBA result type).
    const vornColor_rgba c = shade(ray);
    std::memcpy(static_cast<void*>(&out), &c, sizeof c);
    return 1;
}

int ImageSequence::bump(vornVectorf& out, vornRay& ray) {
    if (!current) return 0;
    vornTex_area area;
    area.flags = VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS;
    area.bias = -10.0f;
    if (!mapping.evaluate(ray, area) || !inUvRange(map.uv_flags, area.u, area.v)) return 0;
    const vornVectorf b1 = (lookup.*bumpOperation)(current, bump_height, area, ray);
    if (next && fraction > 0.0f) {
        const vornVectorf b2 = (lookup.*bumpOperation)(next, bump_height, area, ray);
        out = {b1.x + (b2.x - b1.x) * fraction, b1.y + (b2.y - b1.y) * fraction,
               b1.z + (b2.z - b1.z) * fraction};
    } else {
        out = b1;
    }
    return 1;
}

bool ImageSequence::info(vornRay* ray, int query, void* answer) {
    const int32_t n = static_cast<int32_t>(frameCount());
    switch (query) {
        case VORN_QUERY_SOURCE_UV: {
            if (!ray || !answer) return false;
            auto* record = static_cast<vornTex_source_query*>(answer);
            return mapping.sourceUv(*ray, record->u, record->v);
        }
        case VORN_QUERY_TEXTURE_COUNT:
            if (answer) *static_cast<int32_t*>(answer) = n;
            return n > 0;
        case VORN_QUERY_TEXTURE_NAMES:
            if (!answer || n == 0) return false;
            for (int32_t i = 0; i < n; ++i) static_cast<const char**>(answer)[i] = frameName(i);
            return true;
        case VORN_QUERY_SIZE_RANGE:
            return answer && map.sizeRange(static_cast<float*>(answer));
        default:
            return false;
    }
}

int ImageSequence::gpu_program(vornGPU_shader* out, const vornScene& scene) {
    if (!out) return 0;
    // The handles come from the scene's GPU back end; without one there is no GPU form.
    vornScene* s = const_cast<vornScene*>(&scene);
    vornGPU_api* api = vorn_get_gpu_api(s);
    if (!api) return 0;
    unsigned char* b = map.newGpuBlock(256);
    if (!b) return 0;
    std::memcpy(b + 184, &brightness, 4);
    std::memcpy(b + 188, &contrast, 4);
    std::memcpy(b + 192, &default_color, 16);
    std::memcpy(b + 208, &bump_height, 4);
    const int32_t words[6] = {repeat_count, playback_mode, blend_color, blend_frames, normal, clamp};
    std::memcpy(b + 212, words, sizeof words);
    // The frames this node loaded, under the names they were loaded with: the GPU shows what the
    // CPU shows, and a frame that did not load has no handle.
    const uint64_t handles[2] = {current ? api->texture_by_name(s, currentName.c_str()) : 0,
                                 next ? api->texture_by_name(s, nextName.c_str()) : 0};
    std::memcpy(b + 240, handles, sizeof handles);
    // No program of its own: the module fields stay as the caller set them.
    out->parameters = b;
    out->parameters_size = 256;
    out->kind = VORN_GPU_BLOCK_COPY;
    return 1;
}

const vornInstaller* imageSequenceInstaller() {
    static const TextureInstaller<ImageSequence> installer(kImageSequenceParameters, VORN_TYPE_COLOR_ALPHA,
                                                           0x8800, 0x700);
    return &installer;
}

void registerSequenceRgba(vornScene* scene) {
    vorn_register_shader(scene, "sequence_rgba", imageSequenceInstaller());
}

}  // namespace vorn::tex
