// Ray queries of a "nurbs" surface: one sub-patch at a time, with the exact surface point.

#include <algorithm>
#include <cfloat>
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

// The verdict of the sub-patch's box on the ray's range [entry, exit].
bool box_passes(const NurbsSubPatch& sub, const double origin[3], const double direction[3], double entry,
                double exit) {
    double lo = entry, hi = exit;
    double box_lo[3], box_hi[3];
    sub_patch_reach_box(sub, box_lo, box_hi);
    for (int c = 0; c < 3; ++c) {
        const double a = box_lo[c], b = box_hi[c];
        if (direction[c] == 0.0) {
            if (origin[c] < a || origin[c] > b) return false;
            continue;
        }
        double t0 = (a - origin[c]) / direction[c], t1 = (b - origin[c]) / direction[c];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    return true;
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
        if (!evaluate_patch(patch, std::clamp(s, 0.0, 1.0), std::clamp(q, 0.0, 1.0), hit, false))
            return false;
        t = b.t;
        return true;
    }
    return intersect_bezier_sub_patch(sub, origin, direction, entry, exit, t, hit, nullptr);
}

bool intersect_bezier_sub_patch(const NurbsSubPatch& sub, const double origin[3], const double direction[3],
                                double entry, double exit, double& t, NurbsHit& hit, int* iterations) {
    if (!box_passes(sub, origin, direction, entry, exit)) return false;
    const double len = std::sqrt(dot(direction, direction));
    if (!(len > 0.0)) return false;
    const double dn[3] = {direction[0] / len, direction[1] / len, direction[2] / len};
    const double dmin = std::max(entry * len, 1e-7);
    double dmax = exit * len;
    BezierClipSolver solver(*sub.patch);
    const int result = solver.solve(sub, origin, dn, dmin, dmax);
    if (iterations) *iterations = solver.iterations;
    if (result != BezierClipSolver::kHit) return false;
    t = dmax / len;
    hit = solver.result;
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
    double t = 0.0;
    NurbsHit hit;
    const NurbsBezierPatch& patch = *sub.patch;
    if (patch.uorder == 2 && patch.vorder == 2 && sub.s0 == 0.0 && sub.t0 == 0.0 && sub.s1 == 1.0 &&
        sub.t1 == 1.0) {
        // A hit at the current distance itself is not new.
        const double exit = ray.hit ? std::nextafter(ray.max_distance, 0.0) : ray.max_distance;
        if (!intersect_sub_patch(sub, o, d, entry, exit, t, hit)) return false;
    } else {
        if (!intersect_bezier_sub_patch(sub, o, d, entry, ray.max_distance, t, hit, nullptr)) return false;
        // Found again at the distance the ray already holds: not a new hit.
        if (ray.hit && t == ray.hit_distance) return false;
    }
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
    // The box of the control points holds the surface; padded to hold what the solvers find just
    // beyond the sub-patch's edges, and by the ray tracer's rounding.
    sub_patch_reach_box(patches[static_cast<size_t>(primitive)], min, max);
    const double pad = traced_pad();
    for (int c = 0; c < 3; ++c) {
        min[c] -= pad;
        max[c] += pad;
    }
}

// The core's ray tracer tests these boxes with a float copy of the ray: origin and direction
// rounded, taken into object space by a float copy of the transform, slab distances in floats.
// Each rounding moves the copy by a part of a float step of the coordinates in play, the largest
// of which are the scene's reach (its box, its eye) and the object where it stands. A copy that
// passes outside the box of the sub-patch holding the exact hit never gives that sub-patch the
// ray, and a slanted ray through a corner or along an edge leaks through the surface. Measured at
// curvature factors 1 to 20: rays 3 units long need 1 float step of the reach, rays 30 long 16;
// 16 steps hold rays about 30 times the reach long, longer than any inside the scene.
constexpr double kTracedRounding = 16.0;

double vornNurbs::traced_pad() const {
    // The largest coordinate of the object where it stands, and its size there.
    double reach = scene_reach, lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int corner = 0; corner < 8; ++corner) {
        const vornVector p(box[corner & 1 ? 3 : 0], box[corner & 2 ? 4 : 1], box[corner & 4 ? 5 : 2]);
        vornVector w;
        transform.transform_pos(p, w);
        const double x[3] = {w.x, w.y, w.z};
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], x[c]);
            hi[c] = std::max(hi[c], x[c]);
            reach = std::max(reach, std::fabs(x[c]));
        }
    }
    for (int c = 0; c < 3; ++c) reach = std::max(reach, hi[c] - lo[c]);
    // A world step in object space: the largest stretch of the inverse transform (points are row
    // vectors, so a step's object coordinate j sums column j).
    vornMatrix inverse = transform;
    if (!inverse.invert()) return 0.0;
    double stretch = 0.0;
    for (int j = 0; j < 3; ++j)
        stretch = std::max(
            stretch, std::fabs(inverse.e[j]) + std::fabs(inverse.e[4 + j]) + std::fabs(inverse.e[8 + j]));
    return kTracedRounding * FLT_EPSILON * reach * stretch;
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
