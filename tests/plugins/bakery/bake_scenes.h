#pragma once
// Scene pieces of the baking tests: a UV-mapped square, lights, and a ray set up at a texel.

#include <vector>

#include "bake_target.h"
#include "baker.h"
#include "vorn/bake.h"
#include "vorn/hierarchy.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/types.h"
#include "vorn/vector.h"
#include "vorn_test_support.h"

namespace bake_test {

// A square of side 2 h at height z, centre (cx, cy), normal +z, UV 0..1 over it.
inline void square(vornScene_api& api, const char* name, const char* material, double h = 1.0, double z = 0.0,
                   double cx = 0.0, double cy = 0.0, bool flip = false) {
    api.object_begin(name, true);
    api.geometry_begin("triangles");
    const float x0 = float(cx - h), x1 = float(cx + h), y0 = float(cy - h), y1 = float(cy + h), zz = float(z);
    const vornVectorf v[4] = {{x0, y0, zz}, {x1, y0, zz}, {x1, y1, zz}, {x0, y1, zz}};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const int32_t up[6] = {0, 1, 2, 0, 2, 3}, down[6] = {0, 2, 1, 0, 3, 2};
    const vornPacked_array pv{v, 4}, pi{flip ? down : up, 6}, pu{uv, 4};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.parameter("uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT2, &pu);
    api.geometry_end();
    api.material_use(material);
    api.object_end();
}

// A point light of radiant intensity I (W/sr) at p.
inline void point_light(vornScene_api& api, vornVector p, float I) {
    api.shader_begin(0, "vorn_point_light");
    api.parameter("position", VORN_TYPE_VECTOR, &p);
    api.parameter("intensity", VORN_TYPE_FLOAT, &I);
    vornShader* lamp = api.shader_current();
    api.shader_end();
    api.object_begin("lamp", true);
    api.geometry_begin("sphere");
    api.geometry_end();
    api.material_begin("lamp_mat", true);
    api.material_shader(1, lamp);
    api.material_end();
    api.object_end();
}

inline void emitter(vornScene_api& api, const char* name, float radiance, bool two_sided) {
    const int id = api.shader_new("vorn_mesh_light");
    api.parameter("intensity", VORN_TYPE_FLOAT, &radiance);
    const int32_t ts = two_sided ? 1 : 0;
    api.parameter("two_sided", VORN_TYPE_BOOL, &ts);
    api.shader_end();
    api.material_begin(name, false);
    api.material_shader_id(1, id);
    api.material_end();
}

inline void camera_above(vornScene_api& api) {
    api.camera_begin("above");
    const vornVector pos{0, 0, 5}, dir{0, 0, -1}, up{0, 1, 0};
    api.parameter("position", VORN_TYPE_VECTOR, &pos);
    api.parameter("direction", VORN_TYPE_VECTOR, &dir);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.camera_end();
}

// A texel record of n floats that the ray's thread data points at while alive.
struct Record {
    Record(vornRay& ray, int n) : values(n, -7.0f), ray_(ray) {
        td_ = vorn_bake_thread_data(ray);
        if (td_) {
            td_->record = values.data();
            td_->length = n;
        }
    }
    ~Record() {
        if (td_) td_->record = nullptr, td_->length = 0;
    }
    std::vector<float> values;

private:
    vornRay& ray_;
    vornBake_thread_data* td_;
};

// A session with the materials and the baking plug-in, the 2 m square "floor" of "vorn_diffuse"
// 0.3 (UV 0..1) and what a test adds before end_scene.
struct BakeSession {
    vorn_test::MessageCapture messages;
    vorn_test::Session s{"vornbsdf.so", "vornbakery.so"};
    vornScene* scene() { return s.render->scene(); }
    vornScene_api& api() { return *s.render->scene_api(); }
    vorn::bake::Baker* baker() { return static_cast<vorn::bake::Baker*>(vorn_get_baker(scene())); }
    vornObject* floor() { return vorn_object_find(scene(), "floor"); }
    void floor_scene() {
        vorn_test::grey(api(), "grey", 0.3f);
        bake_test::square(api(), "floor", "grey");
    }
    bool start(int threads = 2) {
        api().end_scene();
        if (!s.render->setup(VORN_SETUP_ALL)) return false;
        scene()->options.threads = threads;
        baker()->init(scene());
        return true;
    }
    vorn::bake::BakeTarget* target(int flags, int samples = 1, double megapixels = 0.01, float margin = 0.0f,
                                   const char* object = "floor") {
        vornBake_options o;
        o.flags = flags;
        o.samples = samples;
        o.megapixels = megapixels;
        o.margin = margin;
        baker()->set_options(o);
        return static_cast<vorn::bake::BakeTarget*>(baker()->add_target(vorn_object_find(scene(), object)));
    }
    ~BakeSession() {
        if (baker()) baker()->exit();
    }
};

}  // namespace bake_test
