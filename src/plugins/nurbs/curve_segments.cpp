#include "curve_segments.h"

#include <algorithm>
#include <atomic>

#include "vorn/geometry.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/threads.h"

namespace vorn::geo {
namespace {

std::atomic<int32_t> g_curve_slot{0};

bool finite(const V3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool first_of_curve(const SegmentSet& set, int index) {
    return index == 0 || set.segments[index - 1].curve != set.segments[index].curve;
}

bool last_of_curve(const SegmentSet& set, int index) {
    return static_cast<uint32_t>(index) + 1 >= set.segment_count ||
           set.segments[index + 1].curve != set.segments[index].curve;
}

const CurveVertex& first_vertex(const SegmentSet& set, int index) {
    return set.vertices[set.segments[index].vertex];
}

vornVector to_double(const V3& v) {
    return vornVector(v.x, v.y, v.z);
}

// The unit vector of v without its share along the unit t; when that is (nearly) nothing the
// axis of t's smallest component stands in for v.
V3 across(const V3& v, const V3& t) {
    V3 r = v - t * v.dot(t);
    if (r.length() < 1e-6f) {
        const float ax = std::fabs(t.x), ay = std::fabs(t.y), az = std::fabs(t.z);
        const V3 axis = ax <= ay && ax <= az ? V3(1, 0, 0) : (ay <= az ? V3(0, 1, 0) : V3(0, 0, 1));
        r = axis - t * axis.dot(t);
    }
    return unit(r);
}

// The common end of every finishing step.
void finish_curve_hit(vornRay& ray, const SegmentSet& set, int index, vornVector ng, vornVector ns) {
    ray.backside = false;
    if (ng.dot(ray.direction) > 0.0) {
        ng = -ng;
        ray.backside = true;
    }
    if (!(ns.dot(ng) >= 0.0)) ns = -ns;
    ray.geometric_normal = ng;
    ray.normal = ns;
    const CurveSegment& seg = set.segments[index];
    const CurveRecord& curve = set.curves[seg.curve];
    const CurveVertex& a = set.vertices[seg.vertex];
    const CurveVertex& b = set.vertices[seg.vertex + 1];
    const float u = ray.u;
    ray.shading_id = curve.shading_id;
    ray.curve_tag = curve.flags >> 8;
    ray.curve_arc_length = a.s + (b.s - a.s) * u;
    ray.curve_length = curve.length;
    ray.curve_radius = a.radius + (b.radius - a.radius) * u;
}

}  // namespace

int32_t curve_tls_slot() {
    return g_curve_slot.load();
}

void set_curve_tls_slot(int32_t slot) {
    g_curve_slot.store(slot);
}

SegmentHit* curve_thread_hit(const vornRay& ray) {
    if (char* record = vorn_tls_get(ray, curve_tls_slot())) return reinterpret_cast<SegmentHit*>(record);
    static thread_local SegmentHit record;
    return &record;
}

V3 segment_axis(const SegmentSet& set, int index) {
    const CurveVertex& a = first_vertex(set, index);
    const CurveVertex& b = (&a)[1];
    return unit(V3(b.p) - V3(a.p));
}

V3 segment_start_tangent(const SegmentSet& set, int index) {
    const V3 a = segment_axis(set, index);
    if (first_of_curve(set, index)) return a;
    return unit(a + segment_axis(set, index - 1));
}

V3 segment_end_tangent(const SegmentSet& set, int index) {
    const V3 a = segment_axis(set, index);
    if (last_of_curve(set, index)) return a;
    return unit(a + segment_axis(set, index + 1));
}

SegmentView make_tube_view(const SegmentSet& set, int index) {
    SegmentView v = make_flat_view(set, index);
    v.t0 = segment_start_tangent(set, index);
    v.t1 = segment_end_tangent(set, index);
    v.start_cap = first_of_curve(set, index);
    v.end_cap = last_of_curve(set, index);
    return v;
}

SegmentView make_flat_view(const SegmentSet& set, int index) {
    SegmentView v;
    v.set = &set;
    v.index = index;
    v.segment = &set.segments[index];
    v.curve = &set.curves[v.segment->curve];
    v.v0 = &set.vertices[v.segment->vertex];
    return v;
}

bool make_ribbon_view(const SegmentSet& set, int index, SegmentView& v) {
    v = make_tube_view(set, index);
    const CurveVertex& a = v.v0[0];
    const CurveVertex& b = v.v0[1];
    const V3 c0 = v.t0.cross(V3(a.n)), c1 = v.t1.cross(V3(b.n));
    const float l0 = c0.length(), l1 = c1.length();
    if (!(l0 > 0.0f) || !(l1 > 0.0f) || !std::isfinite(l0) || !std::isfinite(l1)) return false;
    const V3 b0 = c0 * (1.0f / l0), b1 = c1 * (1.0f / l1);
    const V3 p0(a.p), p1(b.p);
    v.corner[0] = p0 - b0 * a.radius;
    v.corner[1] = p1 - b1 * b.radius;
    v.corner[2] = p0 + b0 * a.radius;
    v.corner[3] = p1 + b1 * b.radius;
    return true;
}

bool segment_bounds(const SegmentSet& set, int index, float min[3], float max[3]) {
    const CurveSegment& seg = set.segments[index];
    const int32_t kind = segment_kind(set.curves[seg.curve].flags);
    const CurveVertex& a = set.vertices[seg.vertex];
    const CurveVertex& b = set.vertices[seg.vertex + 1];
    if (kind == kSegmentOrientedRibbon) {
        SegmentView v;
        if (!make_ribbon_view(set, index, v)) return false;
        for (int c = 0; c < 3; ++c) {
            min[c] = INFINITY;
            max[c] = -INFINITY;
        }
        for (const V3& p : v.corner) {
            const float q[3] = {p.x, p.y, p.z};
            for (int c = 0; c < 3; ++c) {
                min[c] = std::min(min[c], q[c]);
                max[c] = std::max(max[c], q[c]);
            }
        }
        return true;
    }
    float e0 = a.radius, e1 = b.radius;
    if (kind == kSegmentTube) {
        const V3 axis = segment_axis(set, index);
        const V3 t0 = segment_start_tangent(set, index), t1 = segment_end_tangent(set, index);
        if (!finite(axis) || !finite(t0) || !finite(t1)) return false;
        const float g0 = std::clamp(std::fabs(axis.dot(t0)), 0.1f, 1.0f);
        const float g1 = std::clamp(std::fabs(axis.dot(t1)), 0.1f, 1.0f);
        e0 = a.radius / g0;
        e1 = b.radius / g1;
    }
    for (int c = 0; c < 3; ++c) {
        min[c] = std::min(a.p[c] - e0, b.p[c] - e1);
        max[c] = std::max(a.p[c] + e0, b.p[c] + e1);
    }
    return true;
}

bool intersect_tube(const SegmentView& view, const V3& o, const V3& d, float tmin, float tmax,
                    SegmentHit& hit) {
    const CurveVertex& a = view.v0[0];
    const CurveVertex& b = view.v0[1];
    const V3 p0(a.p), p1(b.p);
    const V3 seg = p1 - p0;
    const float len = seg.length();
    const V3 axis = seg * (1.0f / len);
    const float r0 = a.radius, r1 = b.radius;
    bool found = false;
    auto record = [&](const V3& x, float t, float u, int part) {
        hit.p[0] = x.x, hit.p[1] = x.y, hit.p[2] = x.z;
        hit.t = t;
        hit.u = u;
        hit.v = 0.0f;
        hit.part = part;
        tmax = t;
        found = true;
    };
    auto cap = [&](const V3& p, const V3& n, float r, float u, int part) {
        const float den = d.dot(n);
        const float t = (p - o).dot(n) / den;
        if (!(tmin < t && t < tmax)) return;
        const V3 x = o + d * t;
        const V3 w = x - p;
        const V3 radial = w - axis * w.dot(axis);
        if (radial.length() < r) record(x, t, u, part);
    };
    if (view.start_cap) cap(p0, view.t0, r0, 0.0f, 2);
    if (view.end_cap) cap(p1, view.t1, r1, 1.0f, 3);
    // The side: a cone of radius r0 at p0 changing by k along the axis.
    const float k = (r1 - r0) / len;
    const float c = d.dot(axis);
    const V3 dp = d - axis * c;
    const V3 w = o - p0;
    const float e = w.dot(axis);
    const V3 wp = w - axis * e;
    float qa = dp.dot(dp), qb = 2.0f * dp.dot(wp), qc = wp.dot(wp) - r0 * r0;
    if (std::fabs(k) > 1e-5f) {
        qa -= (c * k) * (c * k);
        qb -= 2.0f * c * k * (e * k + r0);
        qc -= e * k * (2.0f * r0 + e * k);
    }
    const float disc = qb * qb - 4.0f * qa * qc;
    if (qa == 0.0f || disc < 0.0f) return found;
    const float q = -(qb + (qb >= 0.0f ? 1.0f : -1.0f) * std::sqrt(disc)) / 2.0f;
    float tn = q / qa, tf = qc / q;
    if (tn > tf) std::swap(tn, tf);
    if (tmax < tn || tf < tmin) return found;
    auto side = [&](float t) {
        const V3 x = o + d * t;
        const float w0 = (x - p0).dot(view.t0), w1 = (x - p1).dot(view.t1);
        if (!(w0 >= 0.0f && w1 <= 0.0f)) return;
        const float m0 = w0 / view.t0.dot(axis), m1 = w1 / view.t1.dot(axis);
        record(x, t, m0 / (m0 - m1), 1);
    };
    if (tmin < tn) side(tn);
    if (tf < tmax) side(tf);
    return found;
}

bool intersect_flat_ribbon(const SegmentView& view, const V3& o, const V3& d, float tmin, float tmax,
                           SegmentHit& hit) {
    const CurveVertex& a = view.v0[0];
    const CurveVertex& b = view.v0[1];
    const V3 p0(a.p), p1(b.p);
    const V3 s = p1 - p0;
    V3 n = d.cross(s);
    const float nl = n.length();
    if (!(nl > 0.0f)) return false;
    n = n * (1.0f / nl);
    const V3 w = p0 - o;
    const float dist = w.dot(n);
    const float r0 = a.radius, r1 = b.radius;
    if (std::fabs(dist) > std::max(r0, r1)) return false;
    const V3 ns = n.cross(s);
    const float t = w.dot(ns) / d.dot(ns);
    if (!(tmin <= t && t <= tmax)) return false;
    const V3 x = o + d * t;
    const V3 nd = n.cross(d);
    const float along = -(w.dot(nd)) / s.dot(nd);
    float u = along;
    if (along < 0.0f) {
        if (!((x - p0).length() <= r0)) return false;
        u = 0.0f;
    } else if (along > 1.0f) {
        if (!((x - p1).length() <= r1)) return false;
        u = 1.0f;
    }
    const float r = r0 + (r1 - r0) * u;
    if (std::fabs(dist) > r) return false;
    if ((t - tmin) * (t - tmin) * d.dot(d) < 4.0f * r * r) return false;
    hit.p[0] = x.x, hit.p[1] = x.y, hit.p[2] = x.z;
    hit.t = t;
    hit.u = u;
    hit.v = std::clamp((r + dist) / (2.0f * r), 0.0f, 1.0f);
    return true;
}

bool intersect_oriented_ribbon(const SegmentView& view, const V3& o, const V3& d, float tmin, float tmax,
                               SegmentHit& hit) {
    const double dlen = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    if (!(dlen > 0.0)) return false;
    const V3 dn(static_cast<float>(d.x / dlen), static_cast<float>(d.y / dlen),
                static_cast<float>(d.z / dlen));
    V3 e1;
    if (std::fabs(dn.x) > std::fabs(dn.y) && std::fabs(dn.x) > std::fabs(dn.z))
        e1 = V3(dn.y, -dn.x, 0.0f);
    else
        e1 = V3(0.0f, dn.z, -dn.y);
    const V3 e2 = e1.cross(dn);
    const float dmin = static_cast<float>(tmin * dlen);
    float dmax = static_cast<float>(tmax * dlen);
    const float eps = 1e-5f;
    struct P2 {
        float x, y;
    };
    P2 p[4];
    for (int i = 0; i < 4; ++i) {
        const V3 r = view.corner[i] - o;
        p[i] = {r.dot(e1), r.dot(e2)};
    }
    const P2 p00 = p[0];
    const P2 tw = {p[3].x - p[1].x - p[2].x + p[0].x, p[3].y - p[1].y - p[2].y + p[0].y};
    const P2 ac = {p[2].x - p[0].x, p[2].y - p[0].y};
    const P2 al = {p[1].x - p[0].x, p[1].y - p[0].y};
    bool found = false;
    auto evaluate = [&](float s, float w) {
        const V3 x = (view.corner[0] * (1 - s) + view.corner[1] * s) * (1 - w) +
                     (view.corner[2] * (1 - s) + view.corner[3] * s) * w;
        const float h = (x - o).dot(dn);
        if (!(dmin * (1 + eps) <= h && h <= dmax * (1 - eps))) return;
        hit.p[0] = x.x, hit.p[1] = x.y, hit.p[2] = x.z;
        hit.t = static_cast<float>(h / dlen);
        hit.u = std::clamp(s, 0.0f, 1.0f);
        hit.v = std::clamp(w, 0.0f, 1.0f);
        dmax = h;
        found = true;
    };
    auto candidate = [&](float s) {
        if (!(s >= 0.0f && s <= 1.0f)) return;
        const float den = (tw.x - tw.y) * s + (ac.x - ac.y);
        if (den == 0.0f) return;
        const float w = ((al.y - al.x) * s + (p00.y - p00.x)) / den;
        if (!(w >= 0.0f && w <= 1.0f)) return;
        evaluate(s, w);
    };
    if (std::fabs(tw.x) >= 1e-5f || std::fabs(tw.y) >= 1e-5f) {
        const float c2 = al.y * tw.x - al.x * tw.y;
        const float c1 = p00.y * tw.x - p00.x * tw.y + ac.x * al.y - ac.y * al.x;
        const float c0 = ac.x * p00.y - ac.y * p00.x;
        if (c2 != 0.0f) {
            const float disc = c1 * c1 - 4.0f * c2 * c0;
            if (disc >= 0.0f) {
                const float q = -(c1 + (c1 >= 0.0f ? 1.0f : -1.0f) * std::sqrt(disc)) / 2.0f;
                candidate(q / c2);
                if (q != 0.0f) candidate(c0 / q);
            }
        } else if (c1 != 0.0f) {
            candidate(-c0 / c1);
        }
    } else {
        const float det = ac.x * al.y - ac.y * al.x;
        if (det == 0.0f) return false;
        const float w = (p00.y * al.x - p00.x * al.y) / det;
        const float s = (p00.x * ac.y - p00.y * ac.x) / det;
        if (s >= 0.0f && s <= 1.0f && w >= 0.0f && w <= 1.0f) evaluate(s, w);
    }
    return found;
}

double segment_origin_shift(const vornRay& ray, const CurveVertex& v0) {
    const vornVector& o = ray.origin;
    const vornVector& d = ray.direction;
    const double dd = d.dot(d);
    if (!(dd > 0.0)) return 0.0;
    return ((v0.p[0] - o.x) * d.x + (v0.p[1] - o.y) * d.y + (v0.p[2] - o.z) * d.z) / dd;
}

bool intersect_segment(const vornRay& ray, const SegmentSet& set, int index, SegmentHit& hit) {
    const CurveVertex& v0 = first_vertex(set, index);
    const double g = segment_origin_shift(ray, v0);
    const vornVector o = ray.origin + ray.direction * g;
    const V3 of(static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.z));
    const V3 df(static_cast<float>(ray.direction.x), static_cast<float>(ray.direction.y),
                static_cast<float>(ray.direction.z));
    const float tmin = static_cast<float>(ray.min_distance - g);
    const float tmax = static_cast<float>(ray.max_distance - g);
    bool found = false;
    switch (segment_kind(set.curves[set.segments[index].curve].flags)) {
        case kSegmentFlatRibbon:
            found = intersect_flat_ribbon(make_flat_view(set, index), of, df, tmin, tmax, hit);
            break;
        case kSegmentOrientedRibbon: {
            SegmentView v;
            found = make_ribbon_view(set, index, v) && intersect_oriented_ribbon(v, of, df, tmin, tmax, hit);
            break;
        }
        default:
            found = intersect_tube(make_tube_view(set, index), of, df, tmin, tmax, hit);
    }
    if (found) hit.t = static_cast<float>(hit.t + g);
    return found;
}

void finish_tube_hit(vornRay& ray, const SegmentSet& set, int index, const SegmentHit& hit) {
    const SegmentView view = make_tube_view(set, index);
    const CurveVertex& a = view.v0[0];
    const CurveVertex& b = view.v0[1];
    const V3 x(hit.p);
    vornVector ng, ns;
    if (hit.part == 2 || hit.part == 3) {
        const V3 n = hit.part == 2 ? -view.t0 : view.t1;
        ng = ns = to_double(n);
        ray.hit_point = to_double(x);
        ray.set_curve_tangent(to_double(hit.part == 2 ? view.t0 : view.t1));
        ray.u = hit.part == 2 ? 0.0f : 1.0f;
        ray.v = 0.0f;
    } else {
        const float u = std::clamp(hit.u, 0.0f, 1.0f);
        ray.u = u;
        ray.set_curve_tangent(to_double(unit(view.t0 + (view.t1 - view.t0) * u)));
        const V3 p0(a.p), p1(b.p);
        const V3 seg = p1 - p0;
        const float len = seg.length();
        const V3 axis = seg * (1.0f / len);
        const float along = (x - p0).dot(axis);
        const V3 radial = unit((x - p0) - axis * along);
        const float r = a.radius + (b.radius - a.radius) * along / len;
        ray.hit_point = to_double(p0 + axis * along + radial * r);
        const V3 nref0 = across(V3(a.n), view.t0), g0 = across(radial, view.t0);
        const V3 nref1 = across(V3(b.n), view.t1), g1 = across(radial, view.t1);
        const float phi0 = std::atan2(view.t0.cross(nref0).dot(g0), nref0.dot(g0));
        const float phi1 = std::atan2(view.t1.cross(nref1).dot(g1), nref1.dot(g1));
        ray.v = std::clamp(((phi1 - phi0) * u + phi0) * 0.15915494f + 0.5f, 0.0f, 1.0f);
        ng = to_double(radial);
        ns = to_double(g0) + (to_double(g1) - to_double(g0)) * static_cast<double>(u);
        ns.normalize();
    }
    finish_curve_hit(ray, set, index, ng, ns);
    ray.surface_offset = 0.01f * ray.curve_radius;
}

void finish_flat_hit(vornRay& ray, const SegmentSet& set, int index, const SegmentHit& hit) {
    const SegmentView view = make_tube_view(set, index);
    const CurveVertex& a = view.v0[0];
    const CurveVertex& b = view.v0[1];
    ray.u = hit.u;
    ray.v = hit.v;
    ray.hit_point = vornVector(hit.p[0], hit.p[1], hit.p[2]);
    const V3 t = unit(view.t0 + (view.t1 - view.t0) * hit.u);
    ray.set_curve_tangent(to_double(t));
    vornVector dn = ray.direction;
    dn.normalize();
    const vornVector td = to_double(t);
    vornVector n = td * td.dot(dn) - dn;
    n.normalize();
    finish_curve_hit(ray, set, index, n, n);
    ray.surface_offset = a.radius + (b.radius - a.radius) * hit.u;
}

void finish_ribbon_hit(vornRay& ray, const SegmentSet& set, int index, const SegmentHit& hit) {
    SegmentView view;
    const bool formed = make_ribbon_view(set, index, view);
    const CurveVertex& a = view.v0[0];
    const CurveVertex& b = view.v0[1];
    ray.u = hit.u;
    ray.v = hit.v;
    ray.hit_point = vornVector(hit.p[0], hit.p[1], hit.p[2]);
    const float s = hit.u, w = hit.v;
    vornVector ng(0, 0, 1);
    if (formed) {
        const V3* c = view.corner;
        const V3 ds = (c[1] - c[0]) * (1 - w) + (c[3] - c[2]) * w;
        const V3 dw = (c[2] - c[0]) * (1 - s) + (c[3] - c[1]) * s;
        ng = to_double(dw).cross(to_double(ds));
        ng.normalize();
    }
    ray.set_curve_tangent(to_double(unit(view.t0 + (view.t1 - view.t0) * s)));
    vornVector ns = to_double(V3(a.n)) + (to_double(V3(b.n)) - to_double(V3(a.n))) * static_cast<double>(s);
    ns.normalize();
    finish_curve_hit(ray, set, index, ng, ns);
    ray.surface_offset = 1e-5f;
}

void finish_segment_hit(vornRay& ray, const SegmentSet& set, int index, const SegmentHit& hit) {
    switch (segment_kind(set.curves[set.segments[index].curve].flags)) {
        case kSegmentFlatRibbon:
            finish_flat_hit(ray, set, index, hit);
            break;
        case kSegmentOrientedRibbon:
            finish_ribbon_hit(ray, set, index, hit);
            break;
        default:
            finish_tube_hit(ray, set, index, hit);
    }
}

void segment_uv(const SegmentSet& set, int index, float u, float out[2]) {
    out[0] = out[1] = 0.0f;
    if (!set.uvs || set.uv_count == 0) return;
    const int32_t k = set.segments[index].vertex;
    const float* a = set.uvs + 2 * k;
    const float* b = a + 2;
    out[0] = a[0] + (b[0] - a[0]) * u;
    out[1] = a[1] + (b[1] - a[1]) * u;
}

void segment_box(const SegmentSet& set, int index, double min[3], double max[3]) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (index >= 0 && static_cast<uint32_t>(index) < set.segment_count &&
        !segment_bounds(set, index, lo, hi)) {
        vorn_warning("Segment %d has degenerate curve data\n", index);
        const float* p0 = set.vertices[set.segments[index].vertex].p;
        std::copy(p0, p0 + 3, lo);
        std::copy(p0, p0 + 3, hi);
    }
    for (int c = 0; c < 3; ++c) {
        min[c] = lo[c];
        max[c] = hi[c];
    }
}

void segment_set_box(const SegmentSet& set, float min[3], float max[3]) {
    for (int c = 0; c < 3; ++c) {
        min[c] = INFINITY;
        max[c] = -INFINITY;
    }
    for (uint32_t k = 0; k < set.segment_count; ++k) {
        double lo[3], hi[3];
        segment_box(set, static_cast<int>(k), lo, hi);
        for (int c = 0; c < 3; ++c) {
            min[c] = std::min(min[c], static_cast<float>(lo[c]));
            max[c] = std::max(max[c], static_cast<float>(hi[c]));
        }
    }
}

bool copy_segment_set_box(const float box_min[3], const float box_max[3], double* min, double* max) {
    if (!min || !max || !(box_min[0] <= box_max[0])) return false;
    for (int c = 0; c < 3; ++c) {
        min[c] = box_min[c];
        max[c] = box_max[c];
    }
    return true;
}

void accept_segment_hit(vornRay& ray, vornObject* object, int index, const SegmentHit& hit) {
    *curve_thread_hit(ray) = hit;
    ray.hit = true;
    ray.hit_distance = hit.t;
    ray.max_distance = hit.t;
    ray.hit_object = object;
    ray.primitive = index;
}

void describe_curve_mesh(const SegmentSet& set, const float* uvs, int64_t uv_count, vornCurveMesh& mesh) {
    mesh.vertices = set.vertices;
    mesh.vertex_count = set.vertex_count;
    mesh.segments = set.segments;
    mesh.segment_count = set.segment_count;
    mesh.curves = set.curves;
    mesh.curve_count = set.curve_count;
    if (uvs) {
        mesh.uvs = uvs;
        mesh.uv_count = uv_count;
    }
    mesh.flags = 0;
}

}  // namespace vorn::geo
