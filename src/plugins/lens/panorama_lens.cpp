#include "panorama_lens.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "vorn/camera.h"
#include "vorn/ray.h"
#include "vorn/scene.h"

namespace vorn::lens {
namespace {

constexpr vornParameter_info kPanoramaTable[] = {
    {VORN_TYPE_FLOAT, "eye_separation_mm", ""},
    {VORN_TYPE_BOOL, "stereo", ""},
    {VORN_TYPE_INT, "panorama_type", ""},
    {VORN_TYPE_INT, "stereo_type", ""},
    {VORN_TYPE_FLOAT, "pole_merging_start_angle", ""},
    {VORN_TYPE_NONE, "", ""},
};

VORN_STATIC_ASSERT_PARAMETER(kPanoramaTable, 0, PanoramaLens, eye_separation_mm)
VORN_STATIC_ASSERT_PARAMETER(kPanoramaTable, 1, PanoramaLens, stereo)
VORN_STATIC_ASSERT_PARAMETER(kPanoramaTable, 2, PanoramaLens, panorama_type)
VORN_STATIC_ASSERT_PARAMETER(kPanoramaTable, 3, PanoramaLens, stereo_type)
VORN_STATIC_ASSERT_PARAMETER(kPanoramaTable, 4, PanoramaLens, pole_merging_start_angle)
_Pragma("GCC diagnostic push")
    _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static_assert(offsetof(PanoramaLens, state_) ==
                                                                           32);
static_assert(offsetof(PanoramaLens, meter_factor_) == 272);
_Pragma("GCC diagnostic pop") static_assert(sizeof(PanoramaLens) == 280);

constexpr float kPi = 3.14159265358979f;

class PanoramaInstaller : public vornInstaller {
public:
    size_t instance_size() const override { return 280; }
    void* construct(vornScene*, void* memory) const override { return new (memory) PanoramaLens(); }
    const vornParameter_info* parameter_info() const override { return kPanoramaTable; }
    unsigned flags() const override { return 16; }
    int availability() const override { return 1792; }
};

const PanoramaInstaller g_installer;

void put(float* dst, const vornVector& v) {
    dst[0] = static_cast<float>(v.x);
    dst[1] = static_cast<float>(v.y);
    dst[2] = static_cast<float>(v.z);
}

}  // namespace

const vornParameter_info* panorama_parameters() {
    return kPanoramaTable;
}

const vornInstaller* panorama_installer() {
    return &g_installer;
}

void registerPanoramaMap(vornScene* scene) {
    vorn_register_shader(scene, "lens_panorama_map", &g_installer);
}

int PanoramaLens::init(vornRay& ray) {
    frame_setup(ray.scene);
    return 1;
}

void PanoramaLens::frame_setup(vornScene* scene) {
    PanoramaState& s = state_;
    s.panorama_type = panorama_type;
    const vornOptions* o = scene ? &scene->options : nullptr;
    const int w = o ? std::max(1, o->width) : 1, h = o ? std::max(1, o->height) : 1;
    const int k = 1;  // the core renders at its image size
    s.reciprocal_width = 1.0f / static_cast<float>(w);
    s.reciprocal_height = 1.0f / static_cast<float>(h);
    meter_factor_ = meter_scale_of(o ? o->meter_scale : 0.0f) * 0.001f;

    const vornCamera* cam = scene ? vorn_camera_get(scene) : nullptr;
    vornVector pos(0.0, 0.0, 0.0), dir(0.0, 0.0, -1.0), up(0.0, 1.0, 0.0);
    if (cam) cam->get_position_direction_up(pos, dir, up);
    // The backward viewing axis: an equirectangular picture is centred on the view.
    const vornVector wv(-dir.x, -dir.y, -dir.z);
    float fx = 1.0f, fz = 0.0f;  // looking straight up or down: the world x axis
    const double horizontal = wv.x * wv.x + wv.z * wv.z;
    if (horizontal > 0.0) {
        const double n = 1.0 / std::sqrt(horizontal);
        const float ax = static_cast<float>(wv.x * n), az = static_cast<float>(wv.z * n);
        const float l = 1.0f / std::sqrt(ax * ax + az * az);
        fx = l * ax;
        fz = l * az;
    }
    s.stereo = stereo ? 1 : 0;
    s.height = h * k;
    s.width = w * k;
    s.pi_over_height = kPi / static_cast<float>(s.height);
    s.two_pi_over_width = 2.0f * kPi / static_cast<float>(s.width);
    s.col1[0] = 0.0, s.col1[1] = 1.0, s.col1[2] = 0.0;
    s.col2[0] = fx, s.col2[1] = 0.0, s.col2[2] = fz;
    if (panorama_type == 1)
        s.col0[0] = -fz, s.col0[1] = 0.0, s.col0[2] = fx;
    else
        s.col0[0] = fz, s.col0[1] = 0.0, s.col0[2] = -fx;
    s.stereo_type = stereo_type;
    s.pole_merging_angle = pole_merging_start_angle;
    s.half_eye_separation = eye_separation_mm * meter_factor_ * 0.5f;

    put(s.direction, dir);
    put(s.up, up);
    put(s.position, pos);
    vornVector target = pos + dir;
    if (cam && cam->target_flag) {
        // The target is stored in the camera's frame, like its position.
        vornVector tp;
        cam->transform.transform_pos(cam->target, tp);
        target = tp;
    }
    put(s.target, target);
    float half[4] = {45.0f, 45.0f, 45.0f, 45.0f};
    if (cam) cam->half_angles_degrees(half);
    s.horizontal_half_angle0 = half[0];
    s.horizontal_half_angle1 = half[1];
    s.vertical_half_angle0 = half[2];
    s.vertical_half_angle1 = half[3];
}

bool PanoramaLens::info(vornRay* ray, int query, void* answer) {
    if (!answer) return false;
    auto* words = static_cast<int32_t*>(answer);
    if (query == kLensInfoGet) {
        std::memcpy(&words[0], &eye_separation_mm, 4);
        std::memcpy(&words[1], &stereo, 4);
        std::memcpy(&words[2], &panorama_type, 4);
        std::memcpy(&words[3], &stereo_type, 4);
        std::memcpy(&words[4], &pole_merging_start_angle, 4);
        return true;
    }
    if (query == kLensInfoSet) {
        std::memcpy(&eye_separation_mm, &words[0], 4);
        std::memcpy(&stereo, &words[1], 4);
        std::memcpy(&panorama_type, &words[2], 4);
        std::memcpy(&stereo_type, &words[3], 4);
        std::memcpy(&pole_merging_start_angle, &words[4], 4);
        frame_setup(ray ? ray->scene : nullptr);
        return true;
    }
    return false;
}

int PanoramaLens::lens_ray(vornColor&, vornRay& camera_ray, vornRay& out_ray) {
    const PanoramaState& s = state_;
    const int type = s.panorama_type;
    const float px = static_cast<float>(camera_ray.pixel_x), py = static_cast<float>(camera_ray.pixel_y);
    float u = 2.0f * (px + camera_ray.pixel_dx) * s.reciprocal_width - 1.0f;
    float uc = 2.0f * (px + 0.5f) * s.reciprocal_width - 1.0f;
    float v, vc;
    if (type == 0) {
        v = 1.0f - 2.0f * (py + camera_ray.pixel_dy) * s.reciprocal_height;
        vc = 1.0f - 2.0f * (py + 0.5f) * s.reciprocal_height;
    } else {
        v = 2.0f * (py + camera_ray.pixel_dy) * s.reciprocal_height - 1.0f;
        vc = 2.0f * (py + 0.5f) * s.reciprocal_height - 1.0f;
    }
    int eye = 0;
    if (s.stereo) {
        if (s.stereo_type == 1) {
            if (uc >= 0.0f) {
                eye = 2;
                u = 2.0f * u - 1.0f;
                if (type == 1) uc = 2.0f * uc - 1.0f;
            } else {
                eye = 1;
                u = 2.0f * u + 1.0f;
                if (type == 1) uc = 2.0f * uc + 1.0f;
            }
        } else if (s.stereo_type == 0) {
            if (vc >= 0.0f) {
                eye = 2;
                v = 2.0f * v - 1.0f;
            } else {
                eye = 1;
                v = 2.0f * v + 1.0f;
            }
        }
    }
    auto basis = [&](float x, float y, float z) {
        return vornVector(s.col0[0] * x + s.col1[0] * y + s.col2[0] * z,
                          s.col0[1] * x + s.col1[1] * y + s.col2[1] * z,
                          s.col0[2] * x + s.col1[2] * y + s.col2[2] * z);
    };
    const float hs = s.half_eye_separation, theta0 = s.pole_merging_angle;
    auto separation = [&](float theta) {
        if (theta > theta0)
            return std::max(0.0f, std::cos(kPi * (theta - theta0) / (kPi - 2.0f * theta0))) * hs;
        if (theta < -theta0)
            return std::max(0.0f, std::cos(kPi * (theta + theta0) / (kPi - 2.0f * theta0))) * hs;
        return hs;
    };
    const float side = eye == 1 ? -0.5f : 0.5f;
    if (type == 0 || type == 1) {
        vornVector d;
        if (type == 0) {
            const float theta = v * kPi * 0.5f, phi = u * kPi;
            d = basis(std::cos(theta) * std::sin(phi), std::sin(theta), -std::cos(theta) * std::cos(phi));
        } else {
            const float f = u, h = v;
            float x, y, z;
            if (uc < -2.0f / 3.0f)
                x = 1.0f, y = -h, z = 6.0f * f + 5.0f;
            else if (uc < -1.0f / 3.0f)
                x = -1.0f, y = -h, z = -3.0f - 6.0f * f;
            else if (uc < 0.0f)
                x = 6.0f * f + 1.0f, y = 1.0f, z = -h;
            else if (uc < 1.0f / 3.0f)
                x = 6.0f * f - 1.0f, y = -1.0f, z = h;
            else if (uc < 2.0f / 3.0f)
                x = 6.0f * f - 3.0f, y = -h, z = -1.0f;
            else
                x = 5.0f - 6.0f * f, y = -h, z = 1.0f;
            d = basis(x, y, z);
            d.normalize();
        }
        out_ray.direction = d;
        if (eye) {
            const float y = std::clamp(static_cast<float>(d.y), -1.0f, 1.0f);
            const float theta = kPi * 0.5f - std::acos(y);
            const float e = separation(theta);
            const float phi = std::atan2(static_cast<float>(d.x), static_cast<float>(-d.z));
            out_ray.origin.x += e * side * std::cos(phi) + e * std::sin(phi);
            out_ray.origin.z += e * side * std::sin(phi) - e * std::cos(phi);
        }
        return 1;
    }
    if (type == 2) {
        const vornVector D(s.direction[0], s.direction[1], s.direction[2]);
        const vornVector U(s.up[0], s.up[1], s.up[2]);
        const vornVector P0(s.position[0], s.position[1], s.position[2]);
        const vornVector T(s.target[0], s.target[1], s.target[2]);
        const vornVector S = D.cross(U);
        const vornVector tp = T - P0;
        const float t = static_cast<float>(std::sqrt(tp.dot(tp)));
        constexpr float deg = kPi / 180.0f;
        const float t0 = std::tan(s.horizontal_half_angle0 * deg) * t;
        const float t1 = std::tan(s.horizontal_half_angle1 * deg) * t;
        const float k = s.stereo_type == 1
                            ? 2.0f * static_cast<float>(s.height) / static_cast<float>(s.width)
                            : 0.5f * static_cast<float>(s.height) / static_cast<float>(s.width);
        const float t2 = std::tan(s.vertical_half_angle1 * deg) * k * t;
        const float t3 = std::tan(s.vertical_half_angle0 * deg) * k * t;
        const vornVector corner = P0 + D * t - S * t0 - U * t2;
        const vornVector x =
            corner + S * (((u + 1.0f) * 0.5f) * (t0 + t1)) + U * (((1.0f - v) * 0.5f) * (t2 + t3));
        if (eye) out_ray.origin = out_ray.origin + S * (separation(0.0f) * side);
        vornVector d = x - out_ray.origin;
        d.normalize();
        out_ray.direction = d;
        return 1;
    }
    return 1;  // an unknown layout leaves the ray as it is
}

int PanoramaLens::gpu_program(vornGPU_shader* out, const vornScene&) {
    return answer_state_block(out, &state_, sizeof state_);
}

}  // namespace vorn::lens
