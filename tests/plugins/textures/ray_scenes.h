#pragma once
// Scenes for the textures that cast rays: a closed box, an open plane, a crease, a smooth sphere
// mesh, and rays that hit them.

#include <cmath>
#include <vector>

#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace vorn_test {

// A shader with parameters set by the caller between begin and end.
template <class F>
vornShader* shader(vornScene_api& api, const char* type, F&& parameters) {
    if (!api.shader_begin(0, type)) return nullptr;
    parameters(api);
    vornShader* s = api.shader_current();
    api.shader_end();
    return s;
}

// A diffuse material whose colour comes from the texture (black when texture is null) or is the
// constant given.
inline void diffuseMaterial(vornScene_api& api, const char* name, vornShader* texture,
                            float constant = 0.5f) {
    api.shader_begin(0, "vorn_diffuse");
    if (texture) {
        api.parameter("diffuse", VORN_TYPE_SHADER_REF, &texture);
    } else {
        const vornColor c(constant);
        api.parameter("diffuse", VORN_TYPE_COLOR, &c);
    }
    vornShader* diffuse = api.shader_current();
    api.shader_end();
    api.material_begin(name, false);
    api.material_shader(1, diffuse);
    api.material_end();
}

// The six walls of the box [lo, hi] as one object each.
inline void closedBox(vornScene_api& api, const char* material, vornVectorf lo, vornVectorf hi) {
    const vornVectorf c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                              {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    quad(api, "floor", material, {c[0], c[1], c[2], c[3]});
    quad(api, "ceiling", material, {c[4], c[5], c[6], c[7]});
    quad(api, "south", material, {c[0], c[1], c[5], c[4]});
    quad(api, "north", material, {c[3], c[2], c[6], c[7]});
    quad(api, "west", material, {c[0], c[3], c[7], c[4]});
    quad(api, "east", material, {c[1], c[2], c[6], c[5]});
}

// The square of half-width half in z = 0.
inline void plane(vornScene_api& api, const char* name, const char* material, float half) {
    quad(api, name, material, {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}});
}

// A sphere of radius R about c as a fine mesh with its exact normals.
inline void smoothSphere(vornScene_api& api, const char* name, const char* material, vornVectorf c, float R,
                         int rings = 200, int segments = 400) {
    std::vector<vornVectorf> v, n;
    std::vector<int32_t> idx;
    for (int i = 0; i <= rings; ++i) {
        const double th = M_PI * i / rings;
        for (int j = 0; j <= segments; ++j) {
            const double ph = 2 * M_PI * j / segments;
            const vornVectorf u{static_cast<float>(std::sin(th) * std::cos(ph)),
                                static_cast<float>(std::sin(th) * std::sin(ph)),
                                static_cast<float>(std::cos(th))};
            n.push_back(u);
            v.push_back({c.x + R * u.x, c.y + R * u.y, c.z + R * u.z});
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const int a = i * (segments + 1) + j, b = a + segments + 1;
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    api.object_begin(name, true);
    api.geometry_begin("triangles");
    const vornPacked_array pv{v.data(), static_cast<int64_t>(v.size())},
        pn{n.data(), static_cast<int64_t>(n.size())}, pi{idx.data(), static_cast<int64_t>(idx.size())};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("normals", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pn);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
    api.material_use(material);
    api.object_end();
}

inline void camera(vornScene_api& api, vornVector position, vornVector direction, vornVector up = {0, 1, 0}) {
    api.camera_begin("view");
    api.parameter("position", VORN_TYPE_VECTOR, &position);
    api.parameter("direction", VORN_TYPE_VECTOR, &direction);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.camera_end();
}

// The primary ray of slot 1 from origin along direction, after its intersect() (hit says whether
// it hit). Give it back with vorn_release_primary_ray.
inline vornRay* cast(vornScene* scene, vornVector origin, vornVector direction, int type = VORN_RAY_CAMERA) {
    vornRay* r = vorn_get_primary_ray(scene, 1, VORN_RAY_CAMERA);
    if (!r) return nullptr;
    r->reset_samples(1);
    r->type = type;
    r->origin = origin;
    direction.normalize();
    r->direction = direction;
    r->intersect();
    return r;
}

}  // namespace vorn_test
