#pragma once
// Small fixtures of the image texture tests: images of one colour that note where they were
// sampled, kept in a scene's image database under a name (the scene frees them when it ends),
// and a plane whose texture coordinates are its x and y.

#include <new>
#include <utility>
#include <vector>

#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"

namespace vorn_test {

struct SampledImage : vornImage {
    vornColor_rgba colour{0, 0, 0, 1};
    std::vector<std::pair<float, float>> at;  // (u, v) of each lookup

    bool sample(vornColor_rgba& out, const vornTex_area& area) {
        at.emplace_back(area.u, area.v);
        out = colour;
        return true;
    }
    bool lookup(vornColor_rgba& o, const vornTex_area& a) override { return sample(o, a); }
    bool initFiltering(int) override { return true; }
    bool lookupBilinear(vornColor_rgba& o, const vornTex_area& a) override { return sample(o, a); }
    bool lookupTrilinear(vornColor_rgba& o, const vornTex_area& a) override { return sample(o, a); }
    bool lookupAnisotropic(vornColor_rgba& o, const vornTex_area& a) override { return sample(o, a); }
    bool lookupElliptic(vornColor_rgba& o, const vornTex_area& a) override { return sample(o, a); }
    bool lookupMode5(vornColor_rgba& o, const vornTex_area& a) override { return sample(o, a); }
};

// A new image of the colour in the scene's database under the name.
inline SampledImage* addImage(vornScene* scene, const char* name, vornColor_rgba colour) {
    auto* image = new (vorn_malloc(sizeof(SampledImage))) SampledImage();
    image->colour = colour;
    image->width = image->height = 1;
    vorn_image_db_add(scene, name, image);
    return image;
}

// One triangle over [-10, 30] x [-10, 30] of z = 0 whose texture coordinates are x and y, with
// per-vertex colours that blend to (x / 10, y / 10, 0, 1) when asked for.
struct UvPlane {
    vornVectorf vertices[3] = {{-10, -10, 0}, {30, -10, 0}, {-10, 30, 0}};
    int32_t indices[3] = {0, 1, 2};
    float uvs[6] = {-10, -10, 30, -10, -10, 30};
    vornColor_rgba colours[3] = {{-1, -1, 0, 1}, {3, -1, 0, 1}, {-1, 3, 0, 1}};
    vornObject object;
    explicit UvPlane(bool coloured = false) {
        object.id = 7;
        object.geometry = VORN_GEOMETRY_TRIANGLES;
        object.vertices = vertices, object.vertex_count = 3;
        object.indices = indices, object.index_count = 3;
        object.uvs = uvs, object.uv_count = 3;
        if (coloured) object.colors = colours, object.color_count = 3;
    }
    // The hit at (x, y), seen from above.
    vornRay hit(float x, float y, vornScene* scene = nullptr) {
        vornRay ray;
        ray.scene = scene;
        ray.hit = true;
        ray.hit_object = &object;
        ray.primitive = 0;
        ray.u = (x + 10.0f) / 40.0f, ray.v = (y + 10.0f) / 40.0f;
        ray.hit_point = {x, y, 0};
        ray.direction = {0, 0, -1};
        ray.normal = ray.geometric_normal = {0, 0, 1};
        ray.type = VORN_RAY_DIFFUSE;
        ray.footprint_width = 0.01f;
        ray.hit_distance = 1.0;
        return ray;
    }
};

}  // namespace vorn_test
