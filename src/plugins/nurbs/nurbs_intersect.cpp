// Ray queries of a "nurbs" surface: one sub-patch at a time, with the exact surface point.

#include <algorithm>
#include <cmath>

#include "nurbs.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"
#include "vorn/threads.h"

namespace vorn::geo {
namespace {

void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Newton's method on P(s, t) = origin + λ·direction from (s, t) inside the sub-patch; false when
// it leaves the sub-patch or does not settle.
bool newton(const NurbsSubPatch& sub, const double origin[3], const double direction[3], double s, double t,
            double& lambda, NurbsHit& hit) {
    const NurbsBezierPatch& patch = *sub.patch;
    const double du = patch.u_hi - patch.u_lo, dv = patch.v_hi - patch.v_lo;
    const double size = std::max({sub.box[3] - sub.box[0], sub.box[4] - sub.box[1], sub.box[5] - sub.box[2],
                                  std::fabs(sub.box[0]), std::fabs(sub.box[3]), 1e-300});
    const double ds = sub.s1 - sub.s0, dt = sub.t1 - sub.t0;
    const double slack_s = 1e-9 * std::max(ds, 1e-12), slack_t = 1e-9 * std::max(dt, 1e-12);
    lambda = 0.0;
    for (int pass = 0; pass < 40; ++pass) {
        if (!evaluate_patch(patch, std::clamp(s, 0.0, 1.0), std::clamp(t, 0.0, 1.0), hit, false)) return false;
        double ps[3], pt[3], f[3], nd[3];
        for (int c = 0; c < 3; ++c) {
            ps[c] = hit.Pu[c] * du;
            pt[c] = hit.Pv[c] * dv;
            nd[c] = -direction[c];
        }
        // lambda from the projection keeps the solve in the two directions across the ray.
        double rel[3];
        for (int c = 0; c < 3; ++c) rel[c] = hit.P[c] - origin[c];
        lambda = dot(rel, direction) / dot(direction, direction);
        for (int c = 0; c < 3; ++c) f[c] = rel[c] - lambda * direction[c];
        const double err = std::sqrt(dot(f, f));
        const bool inside = s >= sub.s0 - slack_s && s <= sub.s1 + slack_s && t >= sub.t0 - slack_t &&
                            t <= sub.t1 + slack_t;
        if (err <= 1e-12 * size) return inside;
        // Solve [ps pt -d]·(a, b, l) = -f.
        double c1[3], c3[3];
        cross(pt, nd, c1);
        const double det = dot(ps, c1);
        if (!(std::fabs(det) > 0.0)) return false;
        const double g[3] = {-f[0], -f[1], -f[2]};
        cross(ps, g, c3);
        const double a = dot(g, c1) / det;   // det[g pt nd] / det
        const double b = dot(c3, nd) / det;  // det[ps g nd] / det
        s += a;
        t += b;
        // Far outside the sub-patch: no root of this one.
        if (s < sub.s0 - ds || s > sub.s1 + ds || t < sub.t0 - dt || t > sub.t1 + dt) return false;
    }
    return false;
}

}  // namespace

bool intersect_sub_patch(const NurbsSubPatch& sub, const double origin[3], const double direction[3],
                         double entry, double exit, double& t, NurbsHit& hit) {
    const NurbsBezierPatch& patch = *sub.patch;
    if (patch.uorder == 2 && patch.vorder == 2 && sub.s0 == 0.0 && sub.t0 == 0.0 && sub.s1 == 1.0 &&
        sub.t1 == 1.0) {
        BilinearHit b;
        if (!solve_bilinear(patch, origin, direction, entry, exit, b)) return false;
        const double s = patch.u_hi > patch.u_lo ? (b.u - patch.u_lo) / (patch.u_hi - patch.u_lo) : 0.0;
        const double q = patch.v_hi > patch.v_lo ? (b.v - patch.v_lo) / (patch.v_hi - patch.v_lo) : 0.0;
        if (!evaluate_patch(patch, std::clamp(s, 0.0, 1.0), std::clamp(q, 0.0, 1.0), hit, false)) return false;
        t = b.t;
        return true;
    }
    // The first guess: the bilinear patch through the sub-patch's corners, else its middle.
    NurbsHit corner[4];
    double pts[16];
    const double cs[4] = {sub.s0, sub.s1, sub.s0, sub.s1}, ct[4] = {sub.t0, sub.t0, sub.t1, sub.t1};
    for (int k = 0; k < 4; ++k) {
        if (!evaluate_patch(patch, cs[k], ct[k], corner[k], false)) return false;
        for (int c = 0; c < 3; ++c) pts[4 * k + c] = corner[k].P[c];
        pts[4 * k + 3] = 1.0;
    }
    NurbsBezierPatch flat;
    flat.uorder = flat.vorder = 2;
    flat.points = pts;
    flat.u_lo = sub.s0, flat.u_hi = sub.s1, flat.v_lo = sub.t0, flat.v_hi = sub.t1;
    BilinearHit guess;
    double s = 0.5 * (sub.s0 + sub.s1), q = 0.5 * (sub.t0 + sub.t1);
    const double span = exit - entry;
    const double pad = std::isfinite(span) ? 0.1 * span : 1e30;
    if (solve_bilinear(flat, origin, direction, std::max(0.0, entry - pad), exit + pad, guess))
        s = guess.u, q = guess.v;
    double lambda = 0.0;
    if (!newton(sub, origin, direction, s, q, lambda, hit)) return false;
    if (!(lambda >= entry && lambda <= exit)) return false;
    t = lambda;
    return true;
}

NurbsHit* vornNurbs::thread_hit(vornRay& ray) const {
    if (char* record = vorn_tls_get(ray, tls_slot)) return reinterpret_cast<NurbsHit*>(record);
    // A ray without thread storage (made outside the render threads) uses this thread's record.
    static thread_local NurbsHit record;
    return &record;
}

bool vornNurbs::intersect_primitive(vornRay& ray, int primitive) {
    if (primitive < 0 || static_cast<size_t>(primitive) >= patches.size()) return false;
    const NurbsSubPatch& sub = patches[static_cast<size_t>(primitive)];
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const double entry = std::max(0.0, ray.min_distance);
    // A hit at the current distance itself is not new.
    const double exit = ray.hit ? std::nextafter(ray.max_distance, 0.0) : ray.max_distance;
    double t = 0.0;
    NurbsHit hit;
    if (!intersect_sub_patch(sub, o, d, entry, exit, t, hit)) return false;
    if (!sub.kept && !classify_point(trim, hit.u, hit.v)) return false;
    *thread_hit(ray) = hit;
    ray.hit = true;
    ray.hit_distance = t;
    ray.max_distance = t;
    ray.primitive = primitive;
    ray.hit_object = this;
    return true;
}

void vornNurbs::finish_hit(vornRay& ray) {
    const NurbsHit& h = *thread_hit(ray);
    double n[3];
    cross(h.Pu, h.Pv, n);
    const double len = std::sqrt(dot(n, n));
    if (len > 0.0)
        for (double& c : n) c /= len;
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    ray.backside = dot(n, d) > 0.0;
    if (ray.backside)
        for (double& c : n) c = -c;
    ray.hit_point = vornVector(h.P[0], h.P[1], h.P[2]);
    ray.geometric_normal = vornVector(n[0], n[1], n[2]);
    ray.normal = ray.geometric_normal;
    ray.u = static_cast<float>(h.u);
    ray.v = static_cast<float>(h.v);
}

int vornNurbs::surface_info(vornRay& ray, vornTex_area& area) {
    const NurbsHit& h = *thread_hit(ray);
    area.u = static_cast<float>(h.u);
    area.v = static_cast<float>(h.v);
    return 1;
}

void vornNurbs::get_primitive_bounding_box(double* min, double* max, int primitive) {
    if (!min || !max) return;
    if (primitive < 0 || static_cast<size_t>(primitive) >= patches.size()) {
        for (int c = 0; c < 3; ++c) min[c] = max[c] = 0.0;
        return;
    }
    const double* b = patches[static_cast<size_t>(primitive)].box;
    // Padded by a little of its size: the box of the control points holds the surface.
    const double pad = 1e-7 * std::max({b[3] - b[0], b[4] - b[1], b[5] - b[2], 1e-9});
    for (int c = 0; c < 3; ++c) {
        min[c] = b[c] - pad;
        max[c] = b[c + 3] + pad;
    }
}

bool vornNurbs::bounds(double* min, double* max) {
    if (!min || !max || box[0] > box[3]) return false;
    for (int c = 0; c < 3; ++c) {
        min[c] = box[c];
        max[c] = box[c + 3];
    }
    return true;
}

int vornNurbs::primitive_count() {
    return static_cast<int>(patches.size());
}

}  // namespace vorn::geo
