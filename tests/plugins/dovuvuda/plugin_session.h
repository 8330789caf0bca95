#pragma once
// A renderer session with the daylight plug-in loaded, message capture and scene helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "vorn/camera.h"
#include "vorn/color.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace dovuvuda_test {

constexpr double kPi = 3.14159265358979323846;

using vorn_test::MessageCapture;

// A started session with "vornObrant_dovuvuda.so" loaded from the build's program folder.
struct Session : vorn_test::Session {
    Session() : vorn_test::Session({"vornObrant_dovuvuda.so"}) {}

    // Ends the scene and sets it up (every shader is initialised).
    bool setup() {
        api().end_scene();
        return render->setup(VORN_SETUP_ALL);
    }

    // A ray of thread slot 1 with a seeded generator.
    vornRay* ray(int type = VORN_RAY_DIFFUSE, uint64_t seed = 10000) {
        vornRay* r = vorn_get_primary_ray(scene(), 1, type);
        r->reset_samples(seed);
        return r;
    }
    // A receiver at p facing n.
    vornRay* receiver(const vornVector& p, const vornVector& n, uint64_t seed = 10000) {
        vornRay* r = ray(VORN_RAY_DIFFUSE, seed);
        r->set_receiver(p, n);
        return r;
    }
};

// Defines a shader of the type; `parameters` writes its parameter statements.
inline vornShader* define(vornScene_api& api, const char* type,
                          const std::function<void(vornScene_api&)>& parameters = {}) {
    if (!api.shader_begin(0, type)) return nullptr;
    if (parameters) parameters(api);
    vornShader* shader = api.shader_current();
    api.shader_end();
    return shader;
}

inline void set(vornScene_api& api, const char* name, int32_t value, int type = VORN_TYPE_INT) {
    api.parameter(name, type, &value);
}
inline void set(vornScene_api& api, const char* name, float value) {
    api.parameter(name, VORN_TYPE_FLOAT, &value);
}
inline void set(vornScene_api& api, const char* name, const vornVector& value) {
    api.parameter(name, VORN_TYPE_VECTOR, &value);
}
inline void set(vornScene_api& api, const char* name, const vornColor& value) {
    api.parameter(name, VORN_TYPE_COLOR, &value);
}

inline vornVector direction_deg(double altitude, double azimuth) {
    const double a = altitude * kPi / 180, p = azimuth * kPi / 180;
    return {std::cos(a) * std::cos(p), std::cos(a) * std::sin(p), std::sin(a)};
}

// A camera "inside" at position looking along direction, with an environment shader or none.
inline void camera(vornScene_api& api, vornVector position, vornVector direction, vornShader* environment,
                   float fov = 60.0f) {
    api.camera_begin("inside");
    api.parameter("fov", VORN_TYPE_FLOAT, &fov);
    const vornVector up = std::abs(direction.z) > 0.9 ? vornVector{0, 1, 0} : vornVector{0, 0, 1};
    api.parameter("position", VORN_TYPE_VECTOR, &position);
    api.parameter("direction", VORN_TYPE_VECTOR, &direction);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    if (environment) api.parameter("reflection map", VORN_TYPE_SHADER_REF, &environment);
    api.camera_end();
}

inline void image(vornScene_api& api, int w, int h, int samples) {
    api.image_begin();
    api.parameter("width", VORN_TYPE_INT, &w);
    api.parameter("height", VORN_TYPE_INT, &h);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    const int32_t block = 4;
    api.parameter("block size", VORN_TYPE_INT, &block);
    api.image_end();
}

// A square of half-width h at height z, facing +z, with the material.
inline void square(vornScene_api& api, const char* name, const char* material, float h, float z) {
    vorn_test::quad(api, name, material, {{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}});
}

// A material whose surface shader is the given one.
inline void material(vornScene_api& api, const char* name, vornShader* shader) {
    api.material_begin(name, false);
    api.material_shader(1, shader);
    api.material_end();
}

// A "sun_light" on an object of its own, as the program writes it.
inline vornShader* sun_object(vornScene_api& api, const std::function<void(vornScene_api&)>& parameters) {
    vornShader* sun = define(api, "sun_light", parameters);
    api.object_begin("sun", true);
    api.geometry_begin("sphere");
    api.geometry_end();
    api.material_begin("sun_mat", true);
    api.material_shader(1, sun);
    api.material_end();
    api.object_end();
    return sun;
}

}  // namespace dovuvuda_test
