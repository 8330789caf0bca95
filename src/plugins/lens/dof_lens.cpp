#include "dof_lens.h"

#include <cmath>
#include <cstring>
#include <new>

#include "vorn/camera.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"

namespace vorn::lens {
namespace {

constexpr vornParameter_info kDofTable[] = {
    {VORN_TYPE_FLOAT, "fstop", ""},
    {VORN_TYPE_FLOAT, "focal_dist", ""},
    {VORN_TYPE_FLOAT, "focal_length", ""},
    {VORN_TYPE_FLOAT, "horizontal_film_size", ""},
    {VORN_TYPE_INT, "meter_scale", ""},
    {VORN_TYPE_INT, "samples", ""},
    {VORN_TYPE_INT, "blades", ""},
    {VORN_TYPE_FLOAT, "shutter_offset", ""},
    {VORN_TYPE_NONE, "", ""},
};

VORN_STATIC_ASSERT_PARAMETER(kDofTable, 0, DofLens, state.fstop)
VORN_STATIC_ASSERT_PARAMETER(kDofTable, 1, DofLens, state.focal_dist)
VORN_STATIC_ASSERT_PARAMETER(kDofTable, 2, DofLens, state.focal_length)
VORN_STATIC_ASSERT_PARAMETER(kDofTable, 3, DofLens, state.horizontal_film_size)
VORN_STATIC_ASSERT_PARAMETER(kDofTable, 4, DofLens, state.meter_scale)
VORN_STATIC_ASSERT_PARAMETER(kDofTable, 5, DofLens, state.samples)
VORN_STATIC_ASSERT_PARAMETER(kDofTable, 6, DofLens, state.blades)
VORN_STATIC_ASSERT_PARAMETER(kDofTable, 7, DofLens, state.shutter_offset)
static_assert(sizeof(DofLens) == 88);

constexpr float kPi = 3.14159265358979f;

class DofInstaller : public vornInstaller {
public:
    size_t instance_size() const override { return 88; }
    void* construct(vornScene*, void* memory) const override { return new (memory) DofLens(); }
    const vornParameter_info* parameter_info() const override { return table_; }

private:
    const vornParameter_info* table_ = kDofTable;
};

void normalize3(float* a) {
    const float l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (l > 0.0f)
        for (int i = 0; i < 3; ++i) a[i] /= l;
}

void cross3(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

const vornParameter_info* dof_parameters() {
    return kDofTable;
}

const vornInstaller* dof_installer() {
    static const DofInstaller installer;
    return &installer;
}

void registerDofEffect(vornScene* scene) {
    vorn_register_shader(scene, "rtrt_dof_effect", dof_installer());
}

int DofLens::init(vornRay& ray) {
    frame_setup(ray.scene);
    return 1;
}

void DofLens::frame_setup(vornScene* scene) {
    const vornCamera* cam = scene ? vorn_camera_get(scene) : nullptr;
    vornVector pos(0.0, 0.0, 0.0), dir(0.0, 0.0, -1.0), up(0.0, 1.0, 0.0);
    if (cam) cam->get_position_direction_up(pos, dir, up);
    // The viewing axis in the world: the camera's backward axis.
    state.vd[0] = static_cast<float>(-dir.x);
    state.vd[1] = static_cast<float>(-dir.y);
    state.vd[2] = static_cast<float>(-dir.z);
    const float upf[3] = {static_cast<float>(up.x), static_cast<float>(up.y), static_cast<float>(up.z)};
    cross3(state.vd, upf, state.u);
    const float ul = std::sqrt(state.u[0] * state.u[0] + state.u[1] * state.u[1] + state.u[2] * state.u[2]);
    if (!(ul > 1e-5f)) {
        // The up vector along the viewing axis gives no basis: any axis across it serves.
        const float x[3] = {1.0f, 0.0f, 0.0f}, y[3] = {0.0f, 1.0f, 0.0f};
        cross3(state.vd, std::fabs(state.vd[0]) < 0.9f ? x : y, state.u);
    }
    normalize3(state.u);
    cross3(state.u, state.vd, state.v);
    normalize3(state.v);
    update_aperture(scene);
}

void DofLens::update_aperture(vornScene* scene) {
    if (!(state.focal_dist > 0.0f)) {
        vorn_warning("Focal distance is too small (%g) using 1.0\n", static_cast<double>(state.focal_dist));
        state.focal_dist = 1.0f;
    }
    float r = state.focal_length / state.fstop * 0.5f;
    const float m = scene ? scene->options.meter_scale : 0.0f;
    if (state.meter_scale != 0 && m > 0.0f) r *= m;
    normalize3(state.u);
    normalize3(state.v);
    for (int i = 0; i < 3; ++i) {
        state.u[i] *= r;
        state.v[i] *= r;
    }
    radius_ = r;
    state.lens_density = 0.31830987f / (r * r);
}

void DofLens::aperture_point(float u1, float u2, float u3, float& x, float& y) const {
    if (state.blades < 3) {
        // Concentric mapping of the square onto the disk.
        const float a = 2.0f * u1 - 1.0f, b = 2.0f * u2 - 1.0f;
        float rho, phi;
        if (a * a > b * b) {
            rho = a;
            phi = kPi / 4.0f * (b / a);
        } else if (b == 0.0f) {
            rho = 0.0f;
            phi = 0.0f;
        } else {
            rho = b;
            phi = kPi / 2.0f - kPi / 4.0f * (a / b);
        }
        x = rho * std::cos(phi);
        y = rho * std::sin(phi);
        return;
    }
    const int n = state.blades;
    const int k = u3 >= 1.0f ? n - 1 : static_cast<int>(std::floor(static_cast<float>(n) * u3));
    if (u1 + u2 > 1.0f) {
        u1 = 1.0f - u1;
        u2 = 1.0f - u2;
    }
    const float alpha = 2.0f * kPi / static_cast<float>(n);
    const float phi0 = static_cast<float>(k) * alpha + state.shutter_offset, phi1 = phi0 + alpha;
    x = u1 * std::cos(phi0) + u2 * std::cos(phi1);
    y = u1 * std::sin(phi0) + u2 * std::sin(phi1);
}

int DofLens::lens_ray(vornColor& weight, vornRay& camera_ray, vornRay& out_ray) {
    const float u1 = camera_ray.uniform(), u2 = camera_ray.uniform(), u3 = camera_ray.uniform();
    float x, y;
    aperture_point(u1, u2, u3, x, y);
    const vornVector l(x * state.u[0] + y * state.v[0], x * state.u[1] + y * state.v[1],
                       x * state.u[2] + y * state.v[2]);
    const vornVector d = camera_ray.direction;
    const float q = std::fabs(static_cast<float>(d.x) * state.vd[0] + static_cast<float>(d.y) * state.vd[1] +
                              static_cast<float>(d.z) * state.vd[2]);
    const double t = q > 0.0f ? state.focal_dist / q : 0.0;
    out_ray.origin = camera_ray.origin + l;
    vornVector nd = d * t - l;
    if (nd.normalize() == 0.0) nd = d;
    out_ray.direction = nd;
    out_ray.lens_density[0] = out_ray.lens_density[1] = state.lens_density;
    weight = vornColor(1.0f, 1.0f, 1.0f);
    return 1;
}

bool DofLens::info(vornRay* ray, int query, void* answer) {
    if (!answer) return false;
    auto* w = static_cast<int32_t*>(answer);
    if (query == kLensInfoGet) {
        const float mm = state.focal_length * 1000.0f;
        std::memcpy(&w[0], &state.fstop, 4);
        std::memcpy(&w[1], &state.focal_dist, 4);
        std::memcpy(&w[2], &mm, 4);
        w[3] = state.samples;
        w[4] = state.meter_scale;
        w[6] = state.blades;
        std::memcpy(&w[7], &state.shutter_offset, 4);
        return true;
    }
    if (query == kLensInfoSet) {
        float mm;
        std::memcpy(&state.fstop, &w[0], 4);
        std::memcpy(&state.focal_dist, &w[1], 4);
        std::memcpy(&mm, &w[2], 4);
        state.focal_length = mm * 0.001f;
        state.samples = w[3];
        state.meter_scale = w[4];
        state.blades = w[6];
        std::memcpy(&state.shutter_offset, &w[7], 4);
        update_aperture(ray ? ray->scene : nullptr);
        return true;
    }
    return false;
}

int DofLens::gpu_program(vornGPU_shader* out, const vornScene&) {
    return answer_state_block(out, &state, sizeof state);
}

}  // namespace vorn::lens
