/*
 * Offers triangles and UVs through an abstract source, so that readers need not know where they
 * come from; UvMesh fills it from a scene object, and its getters just return what the constructor
 * stored.
 */
#pragma once
// An object's triangles and texture coordinates, as the texel lookup reads them.

#include <cstdint>

#include "vorn/bake.h"
#include "vorn/hierarchy.h"

namespace vorn::bake {

class UvSource {
public:
    virtual ~UvSource() = default;
    virtual vornGeometry* geometry() const = 0;
    virtual float mesh_area() const = 0;
    // Returns the index array and sets count to its triangles, not its indices.
    virtual const uint32_t* triangles(uint32_t& count) const = 0;
    // Counted in floats, from one UV pair to the next.
    virtual uint32_t uv_stride() const = 0;
    virtual uint32_t uv_count() const = 0;
    virtual const float* uv_data() const = 0;
    virtual void uv_bounds(float min[2], float max[2]) const = 0;
};

class UvMesh : public UvSource {
public:
    explicit UvMesh(vornObject* object);
    vornGeometry* geometry() const override { return geometry_; }
    float mesh_area() const override { return area_; }
    const uint32_t* triangles(uint32_t& count) const override {
        count = triangle_count_;
        return triangles_;
    }
    uint32_t uv_stride() const override { return uv_stride_; }
    uint32_t uv_count() const override { return uv_count_; }
    const float* uv_data() const override { return uvs_; }
    void uv_bounds(float min[2], float max[2]) const override;

private:
    vornGeometry* geometry_ = nullptr;
    // Result of the mesh query; triangles_ and uvs_ are pointers taken from it and may be null.
    vornTrimesh mesh_;
    float area_ = 0.0f;
    const uint32_t* triangles_ = nullptr;
    uint32_t triangle_count_ = 0;
    const float* uvs_ = nullptr;
    uint32_t uv_stride_ = 0, uv_count_ = 0;
    float min_[2], max_[2];
};

}  // namespace vorn::bake
