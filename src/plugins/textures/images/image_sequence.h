#pragma once
// The image sequence texture "sequence_rgba": an image texture whose image follows the scene's
// animation time. Its frames play as a video (repeated, ending on the last frame) or as a
// slideshow, from start_time over duration with an ease curve, optionally cross-fading to the next
// frame. Each initialisation loads the one or two frames the scene's time selects; from there it
// shades like "texture2_rgba" (mapping, range check, filtering, bumps, compositing over the
// default colour).

#include <cstdint>
#include <string>

#include "mapping/image_lookup.h"
#include "mapping/texture_mapping.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/tex_area.h"
#include "vorn/types.h"
#include "vorn/values.h"

namespace vorn::tex {

enum : int32_t {
    kEaseLinear = 0,
    kEaseIn = 1,
    kEaseOut = 2,
    kEaseInOut = 3,
    kPlaybackVideo = 0,
    kPlaybackSlideshow = 1,
};

struct SequenceTiming {
    // How far playback has come at time t, in [0, 1]: 0 before start (and for what is no number),
    // 1 after start + duration, else the eased share of the duration (0 for an unknown ease mode).
    static float progress(float t, float start, float duration, int32_t easeMode);
    // The same at the scene's animation time (0 without a scene).
    static float progress(const vornScene* scene, float start, float duration, int32_t easeMode);
};

struct FrameChoice {
    int64_t index = 0;
    int64_t next = -1;  // the frame faded to, -1 for none
    float fraction = 0.0f;
};

// The frame (and the one faded to) of n frames played `repeats` times at progress p. Video holds
// n x repeats + 1 steps and ends on the last frame; a slideshow holds n x repeats. Counts are taken
// in 64 bits.
FrameChoice selectFrames(int64_t n, int64_t repeats, int32_t mode, float p, bool crossFade);

class ImageSequence : public vornShader {
public:
    using BumpOperation = vornVectorf (ImageLookup::*)(vornImage*, float, vornTex_area&,
                                                       const vornRay&) const;

    ImageSequence() = default;
    ~ImageSequence() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    vornColor_rgba shade(vornRay& ray) const;
    int64_t frameCount() const { return frames.data && frames.count > 0 ? frames.count : 0; }
    const char* frameName(int64_t i) const;

    MappingParameters map;
    const char* folder = nullptr;
    const char* name = nullptr;
    float start_time = 0.0f;
    float duration = 1.0f;
    int32_t ease_mode = kEaseLinear;
    int32_t index = -1;
    int32_t enabled = 1;
    int32_t pad = 0;
    vornArray_storage frames{nullptr, 0};  // frame file names (char*), in playback order
    float brightness = 1.0f;
    float contrast = 1.0f;
    float bump_height = 1.0f;
    vornColor_rgba default_color{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t repeat_count = 1;
    int32_t playback_mode = kPlaybackVideo;
    int32_t blend_color = 0;
    int32_t blend_frames = 0;
    int32_t normal = 0;
    int32_t clamp = 1;
    int32_t sync = 1;

    vornImage* current = nullptr;
    vornImage* next = nullptr;
    float fraction = 0.0f;
    float exponent = 2.0f;
    float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ImageLookup lookup;
    BumpOperation bumpOperation = &ImageLookup::bumpOffset;
    TextureMapping mapping;
    // The names the two images were loaded under: the GPU is handed those, whatever the frame
    // list holds by then.
    std::string currentName, nextName;
    vornScene* scene = nullptr;  // where the images came from

private:
    void release();
};

extern const vornParameter_info kImageSequenceParameters[];
const vornInstaller* imageSequenceInstaller();
void registerSequenceRgba(vornScene* scene);

}  // namespace vorn::tex
