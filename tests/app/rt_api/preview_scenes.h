#pragma once
// A set-up session (no render thread) for previews: the material "Material" (grey "vorn_plastic")
// on a unit sphere, the camera "view_ball" 5 m in front of it and a constant environment of
// radiance 1. Shared by the preview tests and the preview benchmark.

#include "rt_session.h"
#include "vorn/material.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace rt_test {

struct BallScene {
    vornRT_api* session = vorn_rt_api_init();
    vornScene* scene = nullptr;
    vornMaterial* material = nullptr;
    bool ready = false;

    explicit BallScene(const char* application_path) {
        vornRT_init_options opt;
        opt.application_path = application_path;
        opt.skip_environment_checks = 1;
        if (!session || session->init(opt) != 0) return;
        auto& rt = *static_cast<rt_session*>(session);
        vornRender* render = rt.render_object();
        if (!render->load_plugin("vornbsdf.so")) return;
        vornScene_api& api = *render->scene_api();
        vorn_test::material(api, "Material", "vorn_plastic", "diffuse", vornColor(0.5f));
        api.object_begin("ball", true);
        api.geometry_begin("sphere");
        api.geometry_end();
        api.material_use("Material");
        api.object_end();
        api.shader_begin(0, "vorn_envmap");
        const vornColor sky(1.0f);
        api.parameter("color", VORN_TYPE_COLOR, &sky);
        vornShader* env = api.shader_current();
        api.shader_end();
        api.camera_begin("view_ball");
        const vornVector pos{0, 0, -5}, dir{0, 0, 1}, up{0, 1, 0};
        const float fov = 30.0f;
        api.parameter("position", VORN_TYPE_VECTOR, &pos);
        api.parameter("direction", VORN_TYPE_VECTOR, &dir);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        api.parameter("fov", VORN_TYPE_FLOAT, &fov);
        api.parameter("reflection map", VORN_TYPE_SHADER_REF, &env);
        api.camera_end();
        api.image_begin();
        const int32_t w = 16, h = 16;
        api.parameter("width", VORN_TYPE_INT, &w);
        api.parameter("height", VORN_TYPE_INT, &h);
        api.image_end();
        api.end_scene();
        scene = session->scene_get();
        material = vorn_material_find(scene, "Material");
        ready = material && session->setup() == 0;
    }
    ~BallScene() {
        if (!session) return;
        session->exit();
        vorn_rt_api_exit(session);
    }
    BallScene(const BallScene&) = delete;
    BallScene& operator=(const BallScene&) = delete;
};

}  // namespace rt_test
