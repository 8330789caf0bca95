#pragma once
// "vorn_texture_bomb": patches of image textures scattered over a surface. The hit, in the texture
// space of the hit object, is looked up in the core's cellular noise; every nearby feature point
// gets a random tangent frame and one image of the node's list, both drawn from the feature's id
// alone, and the image is sampled in that frame. The Voronoi mode paints each cell with one
// feature's image and softens the borders; the patch mode composites up to four square patches
// with soft round edges over the background. A gain and a power finish the colour (RGBA result).

#include <cstdint>

#include "mapping/image_lookup.h"
#include "mapping/projection.h"
#include "mapping/xorshift.h"
#include "vorn/color.h"
#include "vorn/image.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"
#include "vorn/types.h"

namespace vorn::tex {

// A message composed in pieces and handed to one of the core's message functions as a whole line
// (with its "\n") when the object goes.
class MessageLine {
public:
    using Sink = void (*)(const char* format, ...);
    explicit MessageLine(Sink sink) : sink_(sink) {}
    ~MessageLine();
    MessageLine(const MessageLine&) = delete;
    MessageLine& operator=(const MessageLine&) = delete;
    MessageLine& operator<<(const char* text);

private:
    Sink sink_;
    char text_[1024] = {};
    size_t length_ = 0;
};

// The random chain of a feature: s0 = step(id), s1 = step(s0), ...
using FeatureRandom = XorShift64Star;

class TextureBomb : public vornShader {
public:
    TextureBomb();
    ~TextureBomb() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;  // writes four floats
    int bump(vornVectorf& out, vornRay& ray) override;

    // The composite's patch alpha at (U, V) of a patch: (k blend + 1) alpha, k the soft edge.
    static float patchAlpha(float U, float V, float blend, float alpha);
    // The image index of a feature among n images.
    static uint32_t imageIndex(uint32_t id, uint32_t n) {
        FeatureRandom r(id);
        return static_cast<uint32_t>(r.next() % n);
    }
    vornColor_rgba shade(vornRay& ray) const;
    int imageCount() const { return imageCount_; }

    vornArray_storage textures;  // image names (char*)
    vornColor background;
    float scale;
    float texture_scale;
    float patch_scale;
    float blend;
    float gain;
    float contrast;
    int32_t voronoi;
    int32_t filtering;
    vornMatrix transform_obj_to_uv;
    int32_t sync;
    int32_t debug;

private:
    void releaseImages();
    void sample(vornImage* image, float u, float v, vornColor_rgba& out) const;

    bool imagesReady_ = false;
    Projection frames_;  // only its frame cache of per-object frames is used
    vornImage** images_ = nullptr;
    int32_t imageCount_ = 0;
    vornScene* scene_ = nullptr;
    float invScale_ = 1.0f;         // 1 / scale, 1 when scale is not positive
    float invTextureScale_ = 1.0f;  // the same for texture_scale
    ImageLookup::Sampler lookup_ = &vornImage::lookup;
};

extern const vornParameter_info kTextureBombParameters[];
const vornInstaller* textureBombInstaller();
void registerTextureBomb(vornScene* scene);

}  // namespace vorn::tex
