#pragma once
// The diffuse scene of the end-to-end texture tests: the plug-ins loaded by file name, the texture
// linked to a diffuse material's colour, a square quad seen from above through an orthographic
// window under an even sky of radiance 1, so that each pixel shows the texture's colour averaged
// over the pixel.

#include <cstdint>
#include <functional>
#include <vector>

#include "vorn/image.h"
#include "vorn/material.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace texture_test {

struct DiffuseScene : vorn_test::Session {
    DiffuseScene() : vorn_test::Session({"vorntextures2.so", "vornbsdf.so"}) {}

    // A texture of the given type whose parameters `set` writes.
    vornShader* texture(const char* type, const std::function<void(vornScene_api&)>& set) {
        if (!api().shader_begin(0, type)) return nullptr;
        set(api());
        vornShader* shader = api().shader_current();
        api().shader_end();
        return shader;
    }

    // A square quad of side 2 half centred on the origin, its material's diffuse colour linked
    // to the texture.
    void quadWith(vornShader* texture, float half = 1.0f) {
        api().shader_begin(0, "vorn_diffuse");
        api().parameter("diffuse", VORN_TYPE_SHADER_REF, &texture);
        vornShader* diffuse = api().shader_current();
        api().shader_end();
        api().material_begin("textured", false);
        api().material_shader(1, diffuse);
        api().material_end();
        api().object_begin("quad", true);
        api().geometry_begin("triangles");
        const vornVectorf v[4] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
        const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
        const vornPacked_array pv{v, 4}, pi{idx, 6};
        api().parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api().parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api().geometry_end();
        api().material_use("textured");
        api().object_end();
    }

    // An orthographic view of the square of side 2 half about the origin under an even sky of
    // radiance 1.
    bool setup(int32_t size, int32_t samples, float half = 1.0f) {
        api().shader_begin(0, "vorn_envmap");
        const vornColor one{1, 1, 1};
        api().parameter("color", VORN_TYPE_COLOR, &one);
        vornShader* sky = api().shader_current();
        api().shader_end();
        api().camera_begin("plan");
        const vornVector position{0, 0, 5}, direction{0, 0, -1}, up{0, 1, 0};
        const float window[4] = {-half, half, -half, half};
        const char* projection = "orthographic";
        api().parameter("position", VORN_TYPE_VECTOR, &position);
        api().parameter("direction", VORN_TYPE_VECTOR, &direction);
        api().parameter("up", VORN_TYPE_VECTOR, &up);
        api().parameter("projection", VORN_TYPE_STRING, &projection);
        api().parameter("window", VORN_TYPE_FLOAT4, window);
        api().parameter("reflection map", VORN_TYPE_SHADER_REF, &sky);
        api().camera_end();
        api().options_begin();
        api().parameter("width", VORN_TYPE_INT, &size);
        api().parameter("height", VORN_TYPE_INT, &size);
        api().parameter("samples", VORN_TYPE_INT, &samples);
        if (!api().output_begin("picture", "texture", "rgb")) return false;
        api().output_end();
        api().options_end();
        api().end_scene();
        scene()->options.trace_depth = 1;
        scene()->options.indirect_depth = 1;
        return render->setup(VORN_SETUP_ALL);
    }

    // The rendered picture and its per-channel mean.
    struct Picture {
        double mean[3] = {0, 0, 0};
        std::vector<float> pixels;
        bool ok = false;
    };
    Picture renderPicture(int32_t size) {
        Picture out;
        if (!render->render()) return out;
        const vornImage* picture = vorn_image_load(scene(), "picture", true, nullptr);
        if (!picture || picture->width != size || picture->height != size) return out;
        const auto* p = static_cast<const float*>(picture->data);
        const int n = size * size;
        out.pixels.assign(p, p + 3 * n);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) out.mean[k] += p[3 * i + k] / double(n);
        out.ok = true;
        return out;
    }
};

}  // namespace texture_test
