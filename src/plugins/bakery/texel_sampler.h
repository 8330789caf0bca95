#pragma once
// Maps a texel of a target's image to the surface point with those texture coordinates and sets
// a ray up as if it had hit there.

#include <memory>

#include "triangle_lookup.h"
#include "vorn/bake.h"
#include "vorn/hierarchy.h"
#include "vorn/vector.h"

namespace vorn::bake {

class UvSource;

// The part of UV space the image covers: width w, height h from origin (ou, ov).
struct UvWindow {
    float w = 1.0f, h = 1.0f, ou = 0.0f, ov = 0.0f;
};

class TexelSampler {
public:
    TexelSampler(UvSource* source, vornObject* object, int width, int height, const UvWindow& window,
                 float margin);
    virtual ~TexelSampler();
    virtual bool build(vornScene* scene);
    // Sets the ray up for sample `sample` (1 is the first) of texel (x, y); false when no
    // surface point belongs to it.
    virtual bool setup_ray(vornRay& ray, int x, int y, int sample);
    virtual int width() const { return width_; }
    virtual int height() const { return height_; }

    const TriangleLookup* lookup() const { return lookup_.get(); }
    bool usable() const { return usable_; }

private:
    void surface_point(vornRay& ray, const LookupHit& hit);

    UvSource* source_;
    vornObject* object_;
    vornGeometry* geometry_ = nullptr;
    vornTrimesh mesh_;
    bool usable_ = false;
    int width_, height_;
    vornVector camera_;
    UvWindow window_;
    float texel_uv_;
    float margin_;
    std::unique_ptr<TriangleLookup> lookup_;
};

// One ray standing for the whole object: triangle 0, P at the origin, normals (0, 1, 0).
void setupDefaultRay(vornRay& ray, vornObject* object);

}  // namespace vorn::bake
