#pragma once
// Helpers every test of the renderer core, its plug-ins and the simulation engine shares: a capture
// of the core's messages and a started core session.

#include <cmath>
#include <initializer_list>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "solmere_test_paths.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/render.h"
#include "vorn/scene_api.h"
#include "vorn/types.h"
#include "vorn/vector.h"

namespace vorn_test {

// Captures the core's messages (level, text) while alive.
class MessageCapture {
public:
    // The verbosity is process-wide and a session sets its own: a capture sees the process
    // default while it lasts, whatever sessions of earlier tests in the same process left.
    MessageCapture() : verbosity_(vorn_get_verbosity()) {
        vorn_set_verbosity(VORN_MSG_INFO);
        vorn_set_message_hook(&MessageCapture::hook, this);
    }
    ~MessageCapture() {
        vorn_set_message_hook(nullptr, nullptr);
        vorn_set_verbosity(verbosity_);
    }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    std::vector<std::pair<int, std::string>> messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    // Messages equal to text (of the given level, or of any level when it is negative).
    int count(const std::string& text, int level = -1) {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (auto& m : messages_)
            if (m.second == text && (level < 0 || m.first == level)) ++n;
        return n;
    }
    int count_exact(const std::string& text) { return count(text); }
    int count_containing(const std::string& part) {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (auto& m : messages_)
            if (m.second.find(part) != std::string::npos) ++n;
        return n;
    }

private:
    int16_t verbosity_;
    static void hook(int level, const char* text, void* user) {
        auto* self = static_cast<MessageCapture*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->messages_.emplace_back(level, text);
    }
    std::mutex mutex_;
    std::vector<std::pair<int, std::string>> messages_;
};

// A started session: core, render object and scene, released in the right order. The plug-ins
// named are loaded from the build's program folder; `loaded` says whether all of them came.
struct Session {
    vornCore* core = nullptr;
    vornRender* render = nullptr;
    bool loaded = true;

    explicit Session(std::initializer_list<const char*> plugins = {}) {
        core = vorn_init();
        render = vorn_get_render(core);
        if (!render) {
            loaded = false;
            return;
        }
        render->init(VORN_INIT_FLAGS, nullptr);
        if (plugins.size() == 0) return;
        vorn_set_program_folder(SOLMERE_BIN_DIR);
        for (const char* plugin : plugins) loaded = render->load_plugin(plugin) && loaded;
        vorn_set_program_folder(nullptr);
    }
    ~Session() {
        if (render) {
            render->exit(VORN_EXIT_ALL);
            vorn_free_render(render);
        }
        vorn_exit(core);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    vornScene* scene() { return render->scene(); }
    vornScene_api& api() { return *render->scene_api(); }
};

// A quad object (two triangles p0 p1 p2, p0 p2 p3) with the material.
inline void quad(vornScene_api& api, const char* name, const char* material, const vornVectorf (&p)[4]) {
    api.object_begin(name, true);
    api.geometry_begin("triangles");
    const vornVectorf v[6] = {p[0], p[1], p[2], p[0], p[2], p[3]};
    const int32_t idx[6] = {0, 1, 2, 3, 4, 5};
    const vornPacked_array pv{v, 6}, pi{idx, 6};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
    api.material_use(material);
    api.object_end();
}

inline void quad(vornScene_api& api, const char* name, const char* material, vornVectorf a, vornVectorf b,
                 vornVectorf c, vornVectorf d) {
    quad(api, name, material, {a, b, c, d});
}

// A material whose surface shader is a new shader of the type, with one colour parameter (none
// when parameter is null).
inline void material(vornScene_api& api, const char* name, const char* type, const char* parameter,
                     vornColor value) {
    const int id = api.shader_new(type);
    if (parameter) api.parameter(parameter, VORN_TYPE_COLOR, &value);
    api.shader_end();
    api.material_begin(name, false);
    api.material_shader_id(1, id);
    api.material_end();
}

// An emitting material ("vorn_mesh_light") of the intensity.
inline void emitter(vornScene_api& api, const char* name, float intensity) {
    const int id = api.shader_new("vorn_mesh_light");
    api.parameter("intensity", VORN_TYPE_FLOAT, &intensity);
    api.shader_end();
    api.material_begin(name, false);
    api.material_shader_id(1, id);
    api.material_end();
}

// View factor from a point to a square centred above it, of half-width a x the height:
// F = (2 / pi) [2 a / sqrt(1 + a^2) atan(a / sqrt(1 + a^2))].
inline double square_view_factor(double a) {
    const double r = std::sqrt(1 + a * a);
    return 2.0 / 3.14159265358979323846 * 2 * a / r * std::atan(a / r);
}

// A grey Lambertian material of reflectance rho.
inline void grey(vornScene_api& api, const char* name, float rho) {
    material(api, name, "vorn_diffuse", "diffuse", vornColor(rho));
}

// The grey plane of the test scenes: 10 m x 10 m of "vorn_plastic" with diffuse 0.5 at z = 0.
inline void grey_plane(vornScene_api& api) {
    const int id = api.shader_new("vorn_plastic");
    const vornColor d(0.5f);
    api.parameter("diffuse", VORN_TYPE_COLOR, &d);
    api.shader_end();
    api.material_begin("plane", false);
    api.material_shader_id(1, id);
    api.material_end();
    vorn_test::quad(api, "plane", "plane", {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}});
}

// A constant environment of radiance 1 and the camera "above" looking down on it from z = 1.
inline void sky_and_camera_above(vornScene_api& api) {
    api.shader_begin(0, "vorn_envmap");
    const vornColor sky(1.0f);
    api.parameter("color", VORN_TYPE_COLOR, &sky);
    vornShader* env = api.shader_current();
    api.shader_end();
    api.camera_begin("above");
    const vornVector pos{0, 0, 1}, dir{0, 0, -1}, up{0, 1, 0};
    api.parameter("position", VORN_TYPE_VECTOR, &pos);
    api.parameter("direction", VORN_TYPE_VECTOR, &dir);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.parameter("reflection map", VORN_TYPE_SHADER_REF, &env);
    api.camera_end();
}

// The installer of a test's output driver class T (its parameters start at the instance).
template <class T>
class DriverInstaller final : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(T); }
    void* construct(vornScene*, void* memory) const override { return new (memory) T(); }
    int parameter_offset() const override { return 0; }
};

}  // namespace vorn_test
