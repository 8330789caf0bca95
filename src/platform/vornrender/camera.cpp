// Camera rays.

#include "vorn/camera.h"

#include <cmath>

#include "scene_impl.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

void vornCamera::get_position_direction_up(vornVector& pos, vornVector& dir, vornVector& up_out) const {
    transform.transform_pos(position, pos);
    // The view axis as the camera's rays take it.
    vornVector f = target_flag ? target - position : direction;
    if (f.normalize() == 0.0) f = {0.0, 1.0, 0.0};
    transform.transform_dir(f, dir);
    dir.normalize();
    transform.transform_dir(up, up_out);
}

bool vorn_camera_basis(vornScene* scene, vornVector basis[3]) {
    const vornCamera* cam = vorn_camera_get(scene);
    if (!cam || !basis) return false;
    vornVector pos, f, up;
    cam->get_position_direction_up(pos, f, up);
    vornVector r = f.cross(up);
    if (r.normalize() == 0.0) {  // as the primary rays take it, then across a view along y
        r = f.cross(vornVector(0.0, 1.0, 0.0));
        if (r.normalize() == 0.0) {
            r = f.cross(vornVector(0.0, 0.0, 1.0));
            r.normalize();
        }
    }
    vornVector u = r.cross(f);
    u.normalize();
    basis[0] = r;
    basis[1] = u;
    basis[2] = f;
    return true;
}

bool vorn_camera_pixel_matrix(vornScene* scene, vornMatrix& out) {
    vornCamera* cam = vorn_camera_get(scene);
    if (!cam) return false;
    const vornOptions& o = scene->options;
    const double w = std::max(1, o.width), h = std::max(1, o.height);
    // The camera frame as vorn_make_primary_ray builds it.
    vornVector f = cam->direction, up = cam->up;
    if (cam->target_flag) f = cam->target - cam->position;
    if (f.normalize() == 0.0) f = {0.0, 1.0, 0.0};
    vornVector r = f.cross(up);
    if (r.normalize() == 0.0) {
        r = f.cross(vornVector(0.0, 1.0, 0.0));
        r.normalize();
    }
    const vornVector u = r.cross(f);
    // Screen position (wx, wy) -> pixels: x = (wx - ax) / bx, y = (ay - wy) / by.
    double ax, bx, ay, by;
    if (cam->window_flag) {
        ax = cam->window[0], bx = (cam->window[1] - cam->window[0]) / w;
        ay = cam->window[3], by = (cam->window[3] - cam->window[2]) / h;
    } else {
        const double t = std::tan(0.5 * cam->fov * M_PI / 180.0);
        ax = -t, bx = 2.0 * t / w;
        ay = t * h / w, by = 2.0 * t / w;
    }
    if (!(std::fabs(bx) > 0.0) || !(std::fabs(by) > 0.0)) return false;
    vornMatrix local;
    vornVector c0, c1, c2;
    double t0, t1, t2;
    const vornVector& C = cam->position;
    if (cam->orthographic) {
        c0 = r / bx, c1 = u * (-1.0 / by), c2 = {0.0, 0.0, 0.0};
        t0 = -C.dot(c0) - ax / bx, t1 = -C.dot(c1) + ay / by, t2 = 1.0;
    } else {
        c0 = (r - f * ax) / bx, c1 = (f * ay - u) / by, c2 = f;
        t0 = -C.dot(c0), t1 = -C.dot(c1), t2 = -C.dot(c2);
    }
    const vornVector cols[3] = {c0, c1, c2};
    for (int j = 0; j < 3; ++j) {
        local.e[0 + j] = cols[j].x;
        local.e[4 + j] = cols[j].y;
        local.e[8 + j] = cols[j].z;
    }
    local.e[3] = local.e[7] = local.e[11] = 0.0;
    local.e[12] = t0, local.e[13] = t1, local.e[14] = t2, local.e[15] = 1.0;
    // World to camera space first.
    vornMatrix to_camera = cam->transform;
    if (!to_camera.invert()) to_camera.make_identity();
    out = to_camera * local;
    return true;
}

bool vorn_make_primary_ray(vornScene* scene, vornRay& ray, double x, double y, double dx, double dy,
                           vornColor* lens_weight) {
    if (lens_weight) *lens_weight = vornColor(1.0f);
    vornCamera* cam = vorn_camera_get(scene);
    if (!cam) return false;
    const vornOptions& o = scene->options;
    const double w = std::max(1, o.width), h = std::max(1, o.height);
    vornVector f = cam->direction, up = cam->up;
    if (cam->target_flag) f = cam->target - cam->position;
    if (f.normalize() == 0.0) f = {0.0, 1.0, 0.0};
    vornVector r = f.cross(up);
    if (r.normalize() == 0.0) {
        r = f.cross(vornVector(0.0, 1.0, 0.0));
        r.normalize();
    }
    const vornVector u = r.cross(f);
    // Screen coordinates in [-1, 1] (x right, y up), or the camera's window.
    const double sx = 2.0 * (x + dx) / w - 1.0, sy = 1.0 - 2.0 * (y + dy) / h;
    double wx, wy, pixel;  // pixel: width of a pixel on the screen at unit distance
    if (cam->window_flag) {
        wx = cam->window[0] + (sx + 1.0) * 0.5 * (cam->window[1] - cam->window[0]);
        wy = cam->window[2] + (sy + 1.0) * 0.5 * (cam->window[3] - cam->window[2]);
        pixel = std::fabs(cam->window[1] - cam->window[0]) / w;
    } else {
        const double t = std::tan(0.5 * cam->fov * M_PI / 180.0);
        wx = sx * t;
        wy = sy * t * h / w;
        pixel = 2.0 * t / w;
    }
    vornVector origin, dir;
    if (cam->orthographic) {
        origin = cam->position + r * wx + u * wy;
        dir = f;
    } else {
        origin = cam->position;
        dir = f + r * wx + u * wy;
    }
    vornVector wo, wd;
    cam->transform.transform_pos(origin, wo);
    cam->transform.transform_dir(dir, wd);
    wd.normalize();

    ray.reset();
    ray.origin = wo;
    ray.direction = wd;
    ray.min_distance = cam->clipping[0] > 0.0f ? cam->clipping[0] : 0.0;
    ray.max_distance = cam->clipping[1] > 0.0f ? cam->clipping[1] : 1e20;
    ray.type = VORN_RAY_CAMERA;
    ray.screen_x = x + dx;
    ray.screen_y = y + dy;
    {
        // The lens works from the pixel and the offsets within it.
        const double fx = std::floor(x + dx), fy = std::floor(y + dy);
        ray.pixel_x = static_cast<int32_t>(fx);
        ray.pixel_y = static_cast<int32_t>(fy);
        ray.pixel_dx = static_cast<float>(x + dx - fx);
        ray.pixel_dy = static_cast<float>(y + dy - fy);
        ray.lens_density[0] = ray.lens_density[1] = 0.0f;
    }
    ray.path_flags = VORN_RAY_CAMERA;
    ray.flags = 0;
    ray.depth = 0;
    ray.diffuse_depth = 0;
    ray.parent = nullptr;
    ray.weight = vornColor(1.0f);
    if (cam->orthographic) {
        // Parallel rays: a pixel is as wide at every distance as on the screen.
        ray.footprint = 0.0f;
        ray.footprint_width = static_cast<float>(pixel);
    } else {
        // Away from the centre a pixel subtends less: its width over the distance along the ray.
        ray.footprint = static_cast<float>(pixel / std::sqrt(1.0 + wx * wx + wy * wy));
        ray.footprint_width = 0.0f;
    }
    if (cam->lens) {
        vornRay out = ray;
        vornColor c(1.0f);
        if (!cam->lens->lens_ray(c, ray, out)) return false;
        ray.origin = out.origin;
        ray.direction = out.direction;
        ray.min_distance = out.min_distance;
        ray.max_distance = out.max_distance;
        ray.lens_density[0] = out.lens_density[0];
        ray.lens_density[1] = out.lens_density[1];
        if (lens_weight) *lens_weight = c;
    }
    return true;
}

void vornCamera::half_angles_degrees(float degrees[4]) const {
    const bool given =
        half_angles[0] != 0.0f || half_angles[1] != 0.0f || half_angles[2] != 0.0f || half_angles[3] != 0.0f;
    for (int i = 0; i < 4; ++i)
        degrees[i] = given ? static_cast<float>(half_angles[i] * 180.0 / M_PI) : fov * 0.5f;
}
