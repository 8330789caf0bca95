// The scene's sky over its environment shader: settings written into the shader's parameters,
// the sun's direction, and the radiance rendered into latitude-longitude images.

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "scene_impl.h"
#include "vorn/camera.h"
#include "vorn/ray.h"
#include "vorn/shader.h"
#include "vorn/sky.h"

namespace {

class CoreSky final : public vornSky {
public:
    CoreSky(vornScene* scene, vornShader* shader) : scene_(scene), shader_(shader) {
        read(settings);
        settings.changed = 0;
    }
    ~CoreSky() = default;

    int render(vornScene*, float* rgb, int width, int height) override {
        if (!rgb || width <= 0 || height <= 0) return 0;
        apply();
        const double pi = 3.14159265358979323846;
        for (int y = 0; y < height; ++y) {
            const double lat = (0.5 - (y + 0.5) / height) * pi;
            for (int x = 0; x < width; ++x) {
                const double lon = ((x + 0.5) / width - 0.5) * 2.0 * pi;
                const vornVector d{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                                   std::sin(lat)};
                vornColor c;
                shader_->radiance(c, d);
                float* p = rgb + 3 * (int64_t(y) * width + x);
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            }
        }
        return width * height;
    }

    void set_sun_direction(double x, double y, double z) override {
        const vornVector sun{-x, z, -y};
        write_vector("sundir", sun);
        reinitialise_ = true;
    }
    void update_sun() override {
        write_vector("sundir", vornVector{0, 0, 0});
        reinitialise_ = true;
    }

    vornShader* shader() const { return shader_; }

private:
    void* field(const char* name, int& type) const {
        const int i = vorn_shader_parameter_find(shader_, name);
        int offset = -1;
        if (i < 0 || !vorn_shader_parameter_data(shader_, i, nullptr, &type, &offset) || offset < 0)
            return nullptr;
        return reinterpret_cast<char*>(shader_) + offset;
    }
    template <class T>
    void put(const char* name, int type, const T& value) {
        int stored = 0;
        if (void* f = field(name, stored); f && stored == type) std::memcpy(f, &value, sizeof value);
    }
    template <class T>
    void get(const char* name, int type, T& value) const {
        int stored = 0;
        if (void* f = field(name, stored); f && stored == type) std::memcpy(&value, f, sizeof value);
    }
    void write_vector(const char* name, const vornVector& v) { put(name, VORN_TYPE_VECTOR, v); }
    void read(vornSky_settings& s) const {
        get("latitude", VORN_TYPE_FLOAT, s.latitude);
        get("longitude", VORN_TYPE_FLOAT, s.longitude);
        get("year", VORN_TYPE_INT, s.year);
        get("month", VORN_TYPE_INT, s.month);
        get("day", VORN_TYPE_INT, s.day);
        get("hour", VORN_TYPE_FLOAT, s.hour);
        get("sky_type", VORN_TYPE_INT, s.sky_type);
        get("illuminance", VORN_TYPE_FLOAT, s.illuminance);
        get("sun_illuminance", VORN_TYPE_FLOAT, s.sun_illuminance);
        get("ground_albedo", VORN_TYPE_COLOR, s.ground_albedo);
    }
    // Takes changed settings (and a new sun) into the shader before it is used.
    void apply() {
        if (settings.changed) {
            put("latitude", VORN_TYPE_FLOAT, settings.latitude);
            put("longitude", VORN_TYPE_FLOAT, settings.longitude);
            put("year", VORN_TYPE_INT, settings.year);
            put("month", VORN_TYPE_INT, settings.month);
            put("day", VORN_TYPE_INT, settings.day);
            put("hour", VORN_TYPE_FLOAT, settings.hour);
            put("sky_type", VORN_TYPE_INT, settings.sky_type);
            put("illuminance", VORN_TYPE_FLOAT, settings.illuminance);
            put("sun_illuminance", VORN_TYPE_FLOAT, settings.sun_illuminance);
            put("ground_albedo", VORN_TYPE_COLOR, settings.ground_albedo);
            settings.changed = 0;
            reinitialise_ = true;
        }
        if (reinitialise_) {
            vornRay* ray = vorn_get_primary_ray(scene_, 0, VORN_RAY_CAMERA);
            vorn_reinitialize_shader(ray, shader_);
            if (ray) vorn_release_primary_ray(scene_, ray);
            reinitialise_ = false;
        }
    }

    vornScene* scene_;
    vornShader* shader_;
    bool reinitialise_ = false;
};

}  // namespace

vornSky* vorn_get_sky(vornScene* scene) {
    if (!scene || !scene->impl) return nullptr;
    vornCamera* camera = vorn_camera_get(scene);
    vornShader* environment = camera ? camera->environment : nullptr;
    if (!environment) return nullptr;
    vornScene_impl& impl = *scene->impl;
    std::lock_guard<std::mutex> lock(impl.slot_mutex);
    if (auto* sky = static_cast<CoreSky*>(impl.sky.get()); sky && sky->shader() == environment) return sky;
    vornColor probe;
    if (!environment->radiance(probe, vornVector{0, 0, 1})) return nullptr;
    auto sky = std::make_shared<CoreSky>(scene, environment);
    impl.sky = sky;
    return sky.get();
}
