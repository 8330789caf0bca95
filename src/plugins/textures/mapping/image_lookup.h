#pragma once
// Image lookups of the image textures: the filtering mode a node uses and the image operation
// that belongs to it, loading with the core's messages, and colours, bump vectors (differences
// of looked-up heights) and normal-map perturbations at a mapped hit.

#include <cstdint>

#include "vorn/image.h"
#include "vorn/tex_area.h"
#include "vorn/types.h"
#include "vorn/values.h"
#include "vorn/vector.h"

namespace vorn::tex {

// x^e as exp(e ln x) in single precision (x >= 0): 0 for x = 0 and e > 0.
float fastPow(float x, float e);
// The same on four values.
void fastPow4(const float* x, float e, float* out);

// Four samples around (u, v): L (u - du), R (u + du), D (v - dv), U (v + dv).
struct CrossSample {
    vornColor_rgba L{0, 0, 0, 1}, R{0, 0, 0, 1}, D{0, 0, 0, 1}, U{0, 0, 0, 1};
    float du = 0.0f, dv = 0.0f;
};

class ImageLookup {
public:
    using Sampler = bool (vornImage::*)(vornColor_rgba&, const vornTex_area&);

    // Mode 0 takes the scene's default (and that 0 means 1); 1 to 5 pick their operation, any
    // other value 1.
    void setFiltering(const vornScene* scene, int requested);
    // The image of the name (null without a name, or with the core's missing-texture message);
    // an image that cannot be filtered in the mode warns once and turns this lookup to mode 1
    // for good.
    vornImage* load(vornRay& ray, const char* name);
    bool isFiltered() const { return mode != VORN_FILTER_NONE; }

    // Opaque black when sampling fails. Shadow rays take the image's general lookup.
    vornColor_rgba lookup(vornImage* image, const vornTex_area& area, const vornRay& ray) const;
    CrossSample sampleCross(const vornRay& ray, vornImage* image, vornTex_area& area) const;
    // Bump vectors along the record's T and B from brightness or alpha differences.
    vornVectorf bumpOffset(vornImage* image, float height, vornTex_area& area, const vornRay& ray) const;
    vornVectorf bumpOffsetAlpha(vornImage* image, float height, vornTex_area& area, const vornRay& ray) const;
    // The normal a normal map gives at the hit, and its offset from the shading normal (zero where
    // the geometric normal faces against the shading normal).
    vornVectorf normalFromMap(vornImage* image, float strength, vornTex_area& area, const vornRay& ray) const;
    vornVectorf displacementOffset(vornImage* image, float strength, vornTex_area& area,
                                   const vornRay& ray) const;

    int32_t mode = VORN_FILTER_NONE;
    Sampler sampler = &vornImage::lookupBilinear;

private:
    Sampler samplerFor(const vornRay& ray) const;
};

// Hands a node's images back to the core between the free-mode brackets.
void freeImages(vornScene* scene, vornImage* const* images, int count);

}  // namespace vorn::tex
