// Texture coordinates at a hit: an object's UV set interpolated over the hit triangle, the
// parameterisation's surface derivatives, and the ray's position differentials for filtering.

#include <cmath>

#include "vorn/hierarchy.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/tex_area.h"

namespace {

// The object whose geometry (and UV set) a hit object shows.
const vornObject* uv_object(const vornObject* o) {
    return (o->flags & VORN_OBJECT_INSTANCE) && o->instance_source ? o->instance_source : o;
}

bool has_uv(const vornObject* o) {
    const vornObject* g = uv_object(o);
    return g->geometry == VORN_GEOMETRY_TRIANGLES && g->uvs && g->uv_count > 0 &&
           g->uv_count == g->vertex_count;
}

// The hit triangle's vertex indices; false when the ray's primitive is not one of the object's.
bool hit_triangle(const vornRay& ray, const vornObject* g, int32_t idx[3]) {
    if (ray.primitive < 0 || !g->indices || 3 * static_cast<int64_t>(ray.primitive) + 2 >= g->index_count)
        return false;
    for (int k = 0; k < 3; ++k) {
        idx[k] = g->indices[3 * static_cast<int64_t>(ray.primitive) + k];
        if (idx[k] < 0 || idx[k] >= g->vertex_count) return false;
    }
    return true;
}

struct Parameterisation {
    float u = 0.0f, v = 0.0f;
    vornVectorf dPdu, dPdv;
    bool derivatives = false;  // false for a degenerate UV triangle
};

// UVs at the hit and the world-space dP/du and dP/dv of the hit triangle.
bool parameterise(const vornRay& ray, Parameterisation& out) {
    if (!ray.hit_object || !has_uv(ray.hit_object)) return false;
    const vornObject* g = uv_object(ray.hit_object);
    int32_t idx[3];
    if (!hit_triangle(ray, g, idx)) return false;
    const float* uv[3] = {g->uvs + 2 * idx[0], g->uvs + 2 * idx[1], g->uvs + 2 * idx[2]};
    const float b0 = 1.0f - ray.u - ray.v;
    out.u = b0 * uv[0][0] + ray.u * uv[1][0] + ray.v * uv[2][0];
    out.v = b0 * uv[0][1] + ray.u * uv[1][1] + ray.v * uv[2][1];

    // Vertices are in object space; the hit object's transform places them (an instance's too).
    vornVector p[3];
    for (int k = 0; k < 3; ++k) {
        const vornVectorf& q = g->vertices[idx[k]];
        ray.hit_object->transform.transform_pos(vornVector(q.x, q.y, q.z), p[k]);
    }
    const vornVector e1 = p[1] - p[0], e2 = p[2] - p[0];
    const double du1 = uv[1][0] - uv[0][0], dv1 = uv[1][1] - uv[0][1];
    const double du2 = uv[2][0] - uv[0][0], dv2 = uv[2][1] - uv[0][1];
    const double det = du1 * dv2 - du2 * dv1;
    if (!(std::fabs(det) > 1e-20)) return true;
    const double r = 1.0 / det;
    const vornVector dpdu = (e1 * dv2 - e2 * dv1) * r;
    const vornVector dpdv = (e2 * du1 - e1 * du2) * r;
    out.dPdu = {float(dpdu.x), float(dpdu.y), float(dpdu.z)};
    out.dPdv = {float(dpdv.x), float(dpdv.y), float(dpdv.z)};
    out.derivatives = true;
    return true;
}

float dot(const vornVectorf& a, const vornVectorf& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

vornVectorf unit(const vornVectorf& a) {
    const double l = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
    if (!(l > 0.0)) return a;
    return {float(a.x / l), float(a.y / l), float(a.z / l)};
}

// Where a ray from o along d meets the plane through p with normal n; false when parallel.
bool on_plane(const vornVector& o, const vornVector& d, const vornVector& p, const vornVector& n,
              vornVector& at) {
    const double dn = d.dot(n);
    if (!(std::fabs(dn) > 1e-12)) return false;
    const double t = (p - o).dot(n) / dn;
    at = o + d * t;
    return std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z);
}

}  // namespace

int vornObject::surface_info(vornRay& ray, vornTex_area& area) {
    Parameterisation p;
    vornRay r = ray;
    r.hit_object = this;
    if (!parameterise(r, p)) return 0;
    area.u = p.u;
    area.v = p.v;
    return 1;
}

bool vorn_object_has_uv(const vornObject* object) {
    return object && has_uv(object);
}

void vornRay::compute_ray_differentials() {
    dPdx = dPdy = vornVectorf();
    flags &= ~VORN_RAYFLAG_NO_DIFFERENTIALS;
    const vornVector n = geometric_normal;
    bool done = false;
    if ((type & VORN_RAY_CAMERA) && scene && hit && screen_x >= 0.0 && screen_y >= 0.0) {
        // One-pixel steps through the camera, met on the hit's tangent plane.
        vornRay c, x, y;
        vornVector pc, px, py;
        const double sx = std::floor(screen_x), sy = std::floor(screen_y);
        const double fx = screen_x - sx, fy = screen_y - sy;
        if (vorn_make_primary_ray(scene, c, sx, sy, fx, fy) &&
            vorn_make_primary_ray(scene, x, sx + 1, sy, fx, fy) &&
            vorn_make_primary_ray(scene, y, sx, sy + 1, fx, fy) &&
            on_plane(c.origin, c.direction, hit_point, n, pc) &&
            on_plane(x.origin, x.direction, hit_point, n, px) &&
            on_plane(y.origin, y.direction, hit_point, n, py)) {
            const vornVector ddx = px - pc, ddy = py - pc;
            dPdx = {float(ddx.x), float(ddx.y), float(ddx.z)};
            dPdy = {float(ddy.x), float(ddy.y), float(ddy.z)};
            done = true;
        }
    }
    if (!done && hit) {
        // The ray's footprint at the hit, as two perpendicular steps in the tangent plane.
        const double width = double(footprint) * hit_distance + footprint_width;
        if (width > 0.0 && std::isfinite(width)) {
            vornVector t = std::fabs(n.x) < 0.9 ? vornVector(1, 0, 0).cross(n) : vornVector(0, 1, 0).cross(n);
            if (t.normalize() > 0.0) {
                const vornVector b = n.cross(t) * width;
                t = t * width;
                dPdx = {float(t.x), float(t.y), float(t.z)};
                dPdy = {float(b.x), float(b.y), float(b.z)};
                done = true;
            }
        }
    }
    if (!done) flags |= VORN_RAYFLAG_NO_DIFFERENTIALS;
}

bool vorn_texture_and_deriv_eval(vornRay& ray, vornTex_area& area) {
    Parameterisation p;
    if (!parameterise(ray, p)) return false;
    area.u = p.u;
    area.v = p.v;
    area.dPdu = p.dPdu;
    area.dPdv = p.dPdv;
    area.dudx = area.dudy = area.dvdx = area.dvdy = 0.0f;
    if (!p.derivatives) return true;
    ray.compute_ray_differentials();
    if (ray.flags & VORN_RAYFLAG_NO_DIFFERENTIALS) return true;
    // The gradients of u and v on the surface from the Gram matrix of (dP/du, dP/dv).
    const float m = dot(p.dPdu, p.dPdu), o = dot(p.dPdv, p.dPdv), r = dot(p.dPdu, p.dPdv);
    const float det = m * o - r * r;
    if (!(std::fabs(det) > 1e-20f)) return true;
    const float k = 1.0f / det;
    const vornVectorf gu{k * (o * p.dPdu.x - r * p.dPdv.x), k * (o * p.dPdu.y - r * p.dPdv.y),
                         k * (o * p.dPdu.z - r * p.dPdv.z)};
    const vornVectorf gv{k * (m * p.dPdv.x - r * p.dPdu.x), k * (m * p.dPdv.y - r * p.dPdu.y),
                         k * (m * p.dPdv.z - r * p.dPdu.z)};
    area.dudx = dot(gu, ray.dPdx);
    area.dudy = dot(gu, ray.dPdy);
    area.dvdx = dot(gv, ray.dPdx);
    area.dvdy = dot(gv, ray.dPdy);
    return true;
}

bool vorn_texture_vectors_eval(vornRay& ray, vornTex_area& area) {
    Parameterisation p;
    if (!parameterise(ray, p) || !p.derivatives) return false;
    area.dPdu = p.dPdu;
    area.dPdv = p.dPdv;
    area.T = unit(p.dPdu);
    area.B = unit(p.dPdv);
    return true;
}
