#pragma once
// The algorithm of the sawn-wood texture ("vorn_wood2"), shared by the CPU texture and its GPU
// program: the node's fields in the order and widths of the GPU block, the trunk's rings with
// their random spacing, width and colour per ring, the axial and ring grain, the branch knots
// and the height field of the bump. The evaluation flavour (Math) gives the colour and matrix
// types, the float functions and the core's noise.

#include <stdint.h>

#include "patterns/host_device.h"
#include "patterns/worley_cellular.h"

namespace vorn::tex {

// What a ring evaluation leaves besides its colour: the season coordinate in [0, 4) and the
// ring and axial grain values (the bump's height is made of them).
struct Wood2Ring {
    float s;
    float gr;
    float ga;
};

enum { kWood2RingTable = 257 };

// The walk order of the knot cells: faces, edges, corners.
VORN_HD WorleyNeighbour wood2KnotNeighbour(int k) {
    constexpr int8_t offsets[kWorleyNeighbours][3] = {
        {1, 0, 0},   {-1, 0, 0},  {0, 1, 0},  {0, -1, 0}, {0, 0, 1},    {0, 0, -1},  {-1, -1, 0},
        {-1, 0, -1}, {0, -1, -1}, {1, 1, 0},  {1, 0, 1},  {0, 1, 1},    {-1, 1, 0},  {-1, 0, 1},
        {0, -1, 1},  {1, -1, 0},  {1, 0, -1}, {0, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1},
        {-1, 1, 1},  {1, -1, -1}, {1, -1, 1}, {1, 1, -1}, {1, 1, 1}};
    WorleyNeighbour n;
    n.x = offsets[k][0], n.y = offsets[k][1], n.z = offsets[k][2];
    return n;
}

// One branch: the straight segment from S along the unit axis a, len long, radius R before the
// taper; exists is false for a cell without a knot.
struct Wood2Branch {
    bool exists;
    hd::Vec3 S, a;
    float len;
    float R;
};

template <class Math>
struct wood2_base {
    using Color = typename Math::Color;
    using Matrix = typename Math::Matrix;
    using Vec3 = hd::Vec3;

    Color winter;
    Color spring;
    Color summer;
    Color fall;
    Color knot_color;
    Color knot_border;
    float scale;
    float grain_bump_height;
    float ring_bump_height;
    float ring_width;
    float ring_width_variation;
    float ring_spacing_variation;
    float ring_noise;
    float axial_noise;
    float color_noise;
    float seasonal_color_noise;
    float knot_density;
    float knot_age;
    float knot_border_size;
    float knot_distortion;
    float branch_scale;
    float grain_color_bleed;
    float axial_graininess;
    float ring_graininess;
    float grain_scale;
    float grain_thinness;
    int32_t seed;
    int32_t sync;
    int32_t texture_space;
    int32_t reserved0;
    Matrix transform_obj_to_uv;
    // Set by init.
    float inv_ring_width;
    float reserved1;
    float reserved2;
    float inv_branch_scale;
    float grain_frequency;
    float point_scale;
    float inv_axial_graininess;
    float inv_ring_graininess;
    float reserved3;
    float ring_offset[3];
    float ring_table[kWood2RingTable];
    float reserved4;

    // ---- set-up ------------------------------------------------------------------------------

    // The reciprocals, the ring offsets and the ring-position table (the projector is the
    // node's business).
    VORN_HD void setUp() {
        inv_ring_width = ring_width > 0.0f ? 1.0f / ring_width : 1.0f;
        grain_frequency = grain_scale > 0.0f ? 0.25f / grain_scale : 1.0f;
        inv_axial_graininess = axial_graininess > 0.0f ? 1.0f / axial_graininess : 1.0f;
        inv_ring_graininess = ring_graininess > 0.0f ? 1.0f / ring_graininess : 1.0f;
        if (branch_scale > 0.0f) {
            inv_branch_scale = 1.0f / branch_scale;
        } else {
            branch_scale = 1.0f;
            inv_branch_scale = 1.0f;
        }
        uint64_t x = static_cast<uint64_t>(static_cast<int64_t>(
            static_cast<int32_t>(static_cast<uint32_t>(seed) * 915488749u + 702395077u)));
        randomStep(x);
        for (int k = 0; k < 3; ++k)
            ring_offset[k] = upperFraction(randomStep(x)) * 10.0f + 5.0f * 2.3283064e-10f;
        ring_table[0] = 0.0f;
        const double half = static_cast<double>(ring_spacing_variation * 0.5f);
        const double lo = (1.0 - half) * 0.5;
        const double span = (half + 1.0) * 0.5 - lo;
        int i = 0;
        subdivideRingTable(1.0f, 8, i, x, lo, span);
        point_scale = scale > 0.0f ? 4.0f / scale : 1.0f;
    }

    // Splits the interval from the last value written to x n times at random fractions, writing
    // 2^n values (the last one x).
    VORN_HD void subdivideRingTable(float x, int n, int& i, uint64_t& state, double lo, double span) {
        while (n > 0) {
            const float v = ring_table[i];
            const uint64_t r = randomStep(state);
            const double d =
                (static_cast<double>(r) * 5.421010862427522e-20 + 2.710505431213761e-20) * span + lo;
            const float t = hd::clampTo(static_cast<float>(d), 0.15f, 0.85f);
            --n;
            subdivideRingTable(v + (x - v) * t, n, i, state, lo, span);
        }
        ++i;
        ring_table[i] = x;
    }

    // ---- rings -------------------------------------------------------------------------------

    // The ring coordinate of a distorted radius: the radius warped through the ring table, 256
    // rings to a period.
    VORN_HD float ringCoordinate(float radial) const {
        const float cycle = __builtin_truncf(radial * 0.00390625f);
        float f = Math::fmod(radial, 256.0f);
        if (!(f >= 0.0f)) f += 256.0f;
        if (!(f == f) || !(f < 256.0f)) return 0.0f;
        const int i = static_cast<int>(f);
        return ((ring_table[i + 1] - ring_table[i]) * (f - static_cast<float>(i)) + ring_table[i] + cycle) *
               256.0f;
    }

    // The value and saturation factors of ring j and its width draw.
    VORN_HD void ringFactors(int32_t j, float& value, float& saturation, float& width) const {
        uint64_t x = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(
            static_cast<uint32_t>(seed) * 915488749u + 2120969693u + static_cast<uint32_t>(j) * 702395077u)));
        randomStep(x);
        const float a = upperFraction(randomStep(x)) - 0.5f;
        const float vv = hd::clampTo(a * a * (seasonal_color_noise * 0.95f), 0.0f, 1.0f);
        const float b = upperFraction(randomStep(x)) - 0.5f;
        const float sv = hd::clampTo(b * b * (seasonal_color_noise * 0.35f), 0.0f, 1.0f);
        width = upperFraction(randomStep(x)) + 1.1641532e-10f;
        value = 1.0f - vv;
        saturation = 1.0f - sv;
    }

    VORN_HD static float smoothUnit(float d) {
        if (d > 1.0f) return 0.0f;
        if (d < 0.0f) return 1.0f;
        const float e = 1.0f - d;
        return (3.0f - 2.0f * e) * e * e;
    }

    // The short grain lines across the rings at the grain point G.
    VORN_HD float ringGrain(const Vec3& G) const {
        if (ring_graininess == 0.0f) return 0.0f;
        const float q2 = G.x * G.x + G.z * G.z + 1.0f;
        const float angle = (Math::atan2(G.z, G.x) * 28.647888f + 90.0f) * grain_thinness;
        const float ac = __builtin_floorf(angle);
        const float rad = Math::sqrt(q2);
        const float rr = rad * 0.05f;
        const float rc = __builtin_floorf(rr);
        uint64_t h = static_cast<uint64_t>(toInt64(ac)) * 702395077ull +
                     static_cast<uint64_t>(static_cast<int64_t>(
                         static_cast<int32_t>(static_cast<uint32_t>(seed) * 2120969693u))) +
                     static_cast<uint64_t>(toInt64(rc)) * 915488749ull;
        const uint64_t r = randomStep(h);
        if (ring_graininess < upperFraction(r) + 1.1641532e-10f) return 0.0f;
        const float off = static_cast<float>(randomStep(h) >> 32) * 1.1641532e-10f + 0.25f;
        const float dA = hd::absf(angle - ac - off) * (rad + rad);
        const float ns = Math::noise(hd::vec3(rr, angle, G.y * grain_frequency * 10.0f));
        float gate;
        if (!(ns >= -0.1f)) {
            gate = 0.0f;
        } else {
            gate = ns > 0.1f ? 1.0f : (ns + 0.1f) * 5.0f;
        }
        const float sA = smoothUnit(dA);
        const float dR = hd::absf(rr - rc - 0.5f) * 2.0f;
        const float sR = smoothUnit(dR);
        return Math::pow(sR * sA * gate, inv_ring_graininess * 0.25f) * grainFade(rad, q2);
    }

    // The ring grain's fade towards the axis: the smooth step of rad / 4 (q2 is rad squared).
    VORN_HD static float grainFade(float rad, float q2) {
        const float c4 = rad * 0.25f;
        if (c4 < 0.0f) return 0.0f;
        return c4 > 1.0f ? 1.0f : (0.1875f - 0.125f * c4) * q2;
    }

    // The fibres along the axis at the grain point G.
    VORN_HD float axialGrain(const Vec3& G) const {
        if (axial_graininess == 0.0f) return 0.0f;
        const float T = grain_thinness * 200.0f;
        const Vec3 q = hd::vec3(Math::fmod(G.x * grain_frequency * T, 1000.0f),
                                Math::fmod(G.y * grain_frequency, 1000.0f),
                                Math::fmod(G.z * grain_frequency * T, 1000.0f));
        const float n = hd::clampTo(Math::noise(q), -1.0f, 1.0f);
        const float m = Math::pow(hd::absf(n), inv_axial_graininess);
        return n >= 0.0f ? m : -m;
    }

    VORN_HD static void blend(float t, const Color& a, const Color& b, float* out) {
        if (t > 0.0f && t < 1.0f) {
            out[0] = a.r + (b.r - a.r) * t, out[1] = a.g + (b.g - a.g) * t, out[2] = a.b + (b.b - a.b) * t;
        } else if (t >= 1.0f) {
            out[0] = b.r, out[1] = b.g, out[2] = b.b;
        } else {
            out[0] = a.r, out[1] = a.g, out[2] = a.b;
        }
    }

    // The colour of ring coordinate br with the grain points Pg (undistorted) and Dg (distorted)
    // and the colour-noise term cn; out may be null when only the ring values are wanted.
    VORN_HD Wood2Ring ringColor(float br, const Vec3& Pg, const Vec3& Dg, float cn, float* out) const {
        const float K = Math::fmod(br, 1.0f);
        const int32_t j = hd::cellFloor(br);
        float av, as, u;
        ringFactors(j, av, as, u);
        const int32_t nb = K > 0.5f ? j + 1 : j - 1;
        float bv, bs, bu;
        ringFactors(nb, bv, bs, bu);
        float value, saturation;
        if (nb < j) {
            if (K >= -0.5f) {
                value = (av - bv) * (K + 0.5f) + bv;
                saturation = (as - bs) * (K + 0.5f) + bs;
            } else {
                value = bv, saturation = bs;
            }
        } else {
            value = (bv - av) * (K - 0.5f) + av;
            saturation = (bs - as) * (K - 0.5f) + as;
        }
        const Vec3 G =
            hd::vec3(Pg.x * 0.6f + Dg.x * 0.4f, Pg.y * 0.6f + Dg.y * 0.4f, Pg.z * 0.6f + Dg.z * 0.4f);
        Wood2Ring ring;
        ring.ga = axialGrain(G);
        ring.gr = ringGrain(G);
        const float v9 = 0.9f * ring_width_variation;
        const float wf = (1.0f - v9) + ((1.0f + v9) - (1.0f - v9)) * u;
        const float Kp = Math::pow(K, wf * inv_ring_width);
        float band;
        if (Kp > 1.0f) {
            band = 4.0f;
        } else {
            band = Kp >= 0.0f ? (12.0f - 8.0f * Kp) * Kp * Kp : 0.0f;
        }
        float s = Math::fmod(((ring.gr * 0.25f + ring.ga) * grain_color_bleed + cn) * 4.0f + band, 4.0f);
        if (!(s >= 0.0f)) s += 4.0f;
        ring.s = s;
        if (!out) return ring;
        float c[3];
        if (s >= 3.0f) {
            blend(s - 3.0f, fall, winter, c);
        } else if (s >= 2.0f) {
            blend(s - 2.0f, summer, fall, c);
        } else if (s >= 1.0f) {
            blend(s - 1.0f, spring, summer, c);
        } else {
            blend(s, winter, spring, c);
        }
        float hsv[3];
        rgbToHsv(c, hsv);
        hsv[1] = hsv[1] * saturation;
        hsv[2] = hsv[2] * value;
        hsvToRgb(hsv, c);
        Color own;
        own.r = c[0], own.g = c[1], own.b = c[2];
        blend(0.75f * ring.gr, own, spring, out);
        return ring;
    }

    // The trunk's colour at the scaled texture point P (out may be null).
    VORN_HD Wood2Ring trunkColor(const Vec3& P, float* out) const {
        const Vec3 Q = hd::vec3(P.x + ring_offset[0], P.y + ring_offset[1], P.z + ring_offset[2]);
        const Vec3 N1 = Math::noise3(Q);
        const Vec3 N2 = Math::noise3(hd::mul(Q, 1.9f));
        const Vec3 D = hd::vec3((ring_noise * N2.x * 0.25f + N1.x) * ring_noise + P.x,
                                (ring_noise * N2.y * 0.25f + N1.y) * ring_noise + P.y,
                                (ring_noise * N2.z * 0.25f + N1.z) * ring_noise + P.z);
        const float radial =
            Math::sqrt(D.x * D.x + D.z * D.z + 1.0f) + Math::noise(hd::mul(Q, 0.15f)) * axial_noise;
        const float br = ringCoordinate(radial);
        const float cn = Math::noise(Q) * color_noise;
        return ringColor(br, P, D, cn, out);
    }

    // ---- knots -------------------------------------------------------------------------------

    VORN_HD bool knotsOn() const { return knot_density > 0.0f && knot_age > 0.0f; }

    // The branch of knot cell (X, Y, Z).
    VORN_HD Wood2Branch branch(int32_t X, int32_t Y, int32_t Z) const {
        Wood2Branch b;
        uint32_t O = static_cast<uint32_t>(seed) * 1402024253u - static_cast<uint32_t>(X) * 1985982991u -
                     static_cast<uint32_t>(Z) * 1865581911u - static_cast<uint32_t>(Y) * 636118919u +
                     586950981u;
        b.exists = worleyUnit(O) <= knot_density;
        if (!b.exists) return b;
        const uint32_t O1 = O = worleyNext(O);
        const float ex = worleyUnit(O = worleyNext(O));
        const float ey = worleyUnit(O = worleyNext(O));
        const float ez = worleyUnit(O = worleyNext(O));
        const float st = static_cast<float>(O = worleyNext(O)) * 9.313226e-11f - 0.2f;
        const float v = static_cast<float>(O = worleyNext(O)) * 1.7462298e-10f + 0.25f;
        const float L = static_cast<float>(O = worleyNext(O)) * 1.1641532e-10f + 0.5f;
        const float fX = static_cast<float>(X), fY = static_cast<float>(Y), fZ = static_cast<float>(Z);
        b.S = hd::vec3((fX + ex) * 10.0f, (fY + ey) * 50.0f, (fZ + ez) * 10.0f);
        float rx = 1.0f, rz = 0.0f;
        if (X != 0 || Z != 0) {
            const float l = Math::sqrt(fX * fX + fZ * fZ);
            rx = fX / l, rz = fZ / l;
        }
        const float hz = Math::sqrt(1.0f - v * v);
        const float ct = Math::sqrt(1.0f - st * st) * hz;
        const Vec3 E = hd::vec3(((ct * rx - hz * st * rz) * L + ex + fX) * 10.0f, (v * L + ey + fY) * 50.0f,
                                ((ct * rz + hz * st * rx) * L + ez + fZ) * 10.0f);
        const Vec3 d = hd::sub(E, b.S);
        b.len = Math::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        b.a = hd::mul(d, 1.0f / b.len);
        uint64_t x = O1;
        const float dw = upperFraction(randomStep(x)) + 1.1641532e-10f;
        b.R = knot_age + (0.1f * knot_age - knot_age) * dw * (dw * dw);
        return b;
    }

    // The ring height: grain relief plus the ring profile, which rises over the first half of the
    // season cycle and is 0 over the second.
    VORN_HD float ringHeight(const Wood2Ring& r) const {
        const float s = r.s;
        const float profile = (s >= 0.0f && s < 2.0f) ? (3.0f - s) * s * (s * 0.25f) : 0.0f;
        return (r.gr * 0.5f + r.ga) * grain_bump_height + profile * ring_bump_height;
    }

    // The running accumulation of the knots over one point.
    struct KnotWalk {
        float color[3];
        float A;
        float H;
        Vec3 displacement;
    };

    // Adds the branch of one cell: its pull on the trunk rings and, where it colours the point,
    // its colour and height.
    VORN_HD void addKnot(const Wood2Branch& b, const Vec3& Dk, bool wantColor, KnotWalk& w) const {
        const Vec3 rel = hd::sub(Dk, b.S);
        const float pa = dot(b.a, rel);
        if (!(pa >= 0.0f && pa <= b.len)) return;
        const float t = pa / b.len;
        float taper;
        if (t < 0.0f) {
            taper = 0.0f;
        } else {
            const float tp = t < 1.0f ? t : 1.0f;
            taper = tp > 0.5f ? (1.0f - tp) * 2.0f : 2.0f * tp;
        }
        const float R = Math::sqrt(taper) * b.R;
        Vec3 t1, t2;
        basis(b.a, t1, t2);
        const float u1 = dot(t1, rel), u2 = dot(t2, rel);
        if (Math::sqrt(u2 * u2 + u1 * u1 + 1.0f) > 3.0f * R) return;
        const Vec3 B = hd::mul(hd::vec3(u1, pa, u2), inv_branch_scale);
        const Vec3 Bq = hd::vec3(B.x + ring_offset[0], B.y + ring_offset[1], B.z + ring_offset[2]);
        const Vec3 Bd = hd::add(B, hd::mul(Math::noise3(Bq), ring_noise));
        const float radial =
            Math::sqrt(Bd.x * Bd.x + Bd.z * Bd.z + 1.0f) + Math::noise(hd::mul(Bq, 0.15f)) * axial_noise;
        const float br = ringCoordinate(radial);
        const Vec3 pull = hd::sub(hd::add(hd::mul(b.a, pa), b.S), Dk);
        float weight;
        if (br < 0.75f * R) {
            weight = 1.0f;
        } else if (br > 2.0f * R) {
            weight = 0.0f;
        } else {
            const float e = hd::clampTo(1.0f - (br - 0.75f * R) / (2.0f * R - 0.75f * R), 0.0f, 1.0f);
            weight = ((1.0f - e) * e + 1.0f) * e;
        }
        addInPlace(w.displacement, hd::mul(pull, weight));
        if (!(br < R)) return;
        const float cn = Math::noise(Bq) * color_noise;
        float kcol[3];
        const Wood2Ring ring = ringColor(br, B, Bd, cn, wantColor ? kcol : nullptr);
        const float e0 = (1.0f - knot_border_size) * R;
        float bw = 0.0f, d = 0.0f;
        if (!(br < e0)) {
            const float q = (br - e0) / (R - e0);
            d = q * q * (q + q);
            if (d < 0.0f) {
                bw = 0.0f;
            } else {
                bw = d > 1.0f ? 1.0f : (3.0f - 2.0f * d) * d * d;
            }
        }
        const float cov = hd::clampTo(2.0f - d, 0.0f, 1.0f);
        const float hk = ringHeight(ring);
        float kc[3] = {0.0f, 0.0f, 0.0f};
        if (wantColor) {
            blend(bw, knot_color, knot_border, kc);
            kc[0] *= kcol[0], kc[1] *= kcol[1], kc[2] *= kcol[2];
        }
        if (cov >= 1.0f) {
            w.color[0] = kc[0], w.color[1] = kc[1], w.color[2] = kc[2];
            w.A = 1.0f;
            w.H = hk;
        } else if (cov > 0.0f) {
            for (int k = 0; k < 3; ++k) w.color[k] = w.color[k] + (kc[k] - w.color[k]) * cov;
            w.A = w.A + (cov - w.A) * cov;
            w.H = w.H + (hk - w.H) * cov;
        }
    }

    // The knots around the point P: colour and coverage, height and the trunk's displacement.
    VORN_HD KnotWalk knot(const Vec3& P, bool wantColor = true) const {
        KnotWalk w;
        w.color[0] = w.color[1] = w.color[2] = 0.0f;
        w.A = 0.0f;
        w.H = 0.0f;
        w.displacement = hd::vec3(0.0f, 0.0f, 0.0f);
        const Vec3 Dk = hd::add(
            P, hd::mul(Math::noise3(hd::mul(P, inv_branch_scale * 0.015625f)), knot_distortion * 10.0f));
        const float kx = Dk.x * 0.1f, ky = Dk.y * 0.02f, kz = Dk.z * 0.1f;
        const int32_t X = hd::cellFloor(kx), Y = hd::cellFloor(ky), Z = hd::cellFloor(kz);
        const float fx = kx - __builtin_floorf(kx), fy = ky - __builtin_floorf(ky),
                    fz = kz - __builtin_floorf(kz);
        const Wood2Branch home = branch(X, Y, Z);
        if (home.exists) addKnot(home, Dk, wantColor, w);
        if (w.A >= 1.0f) return w;
        const float xd[3] = {fx * fx, 0.0f, (1.0f - fx) * (1.0f - fx)};
        const float yd[3] = {fy * fy, 0.0f, (1.0f - fy) * (1.0f - fy)};
        const float zd[3] = {fz * fz, 0.0f, (1.0f - fz) * (1.0f - fz)};
        for (int k = 0; k < kWorleyNeighbours; ++k) {
            const WorleyNeighbour o = wood2KnotNeighbour(k);
            if (xd[o.x + 1] + yd[o.y + 1] + zd[o.z + 1] > 0.75f) continue;
            const Wood2Branch b = branch(X + o.x, Y + o.y, Z + o.z);
            if (!b.exists) continue;
            addKnot(b, Dk, wantColor, w);
            if (w.A >= 1.0f) break;
        }
        return w;
    }

    // ---- colour and height -------------------------------------------------------------------

    // The colour at the scaled texture point P.
    VORN_HD void color(const Vec3& P, float* out) const {
        if (!knotsOn()) {
            trunkColor(P, out);
            return;
        }
        const KnotWalk w = knot(P);
        float trunk[3];
        trunkColor(hd::add(P, w.displacement), trunk);
        if (w.A > 0.0f && w.A < 1.0f) {
            for (int k = 0; k < 3; ++k) out[k] = trunk[k] + (w.color[k] - trunk[k]) * w.A;
        } else if (w.A >= 1.0f) {
            out[0] = w.color[0], out[1] = w.color[1], out[2] = w.color[2];
        } else {
            out[0] = trunk[0], out[1] = trunk[1], out[2] = trunk[2];
        }
    }

    // The height of the wood at the scaled texture point p.
    VORN_HD float height(const Vec3& p) const {
        if (!knotsOn()) return ringHeight(trunkColor(p, nullptr));
        const KnotWalk w = knot(p, false);
        const float ht = ringHeight(trunkColor(hd::add(p, w.displacement), nullptr));
        return (w.H * branch_scale - ht) * w.A + ht;
    }

    // ---- helpers -----------------------------------------------------------------------------

    VORN_HD static int64_t toInt64(float v) {
        if (!(v == v)) return 0;
        if (v >= 9.2233720e18f) return INT64_MAX;
        if (v <= -9.2233720e18f) return INT64_MIN;
        return static_cast<int64_t>(v);
    }

    // Two unit vectors perpendicular to the unit vector n, without branches.
    VORN_HD static void basis(const Vec3& n, Vec3& b1, Vec3& b2) {
        const float s = __builtin_copysignf(1.0f, n.z);
        const float k = -1.0f / (s + n.z);
        b1 = hd::vec3(1.0f + s * n.x * n.x * k, s * n.x * n.y * k, -s * n.x);
        b2 = hd::vec3(n.x * n.y * k, s + n.y * n.y * k, -n.y);
    }

    // Hue in [0, 1), saturation, value.
    VORN_HD static void rgbToHsv(const float* rgb, float* hsv) {
        const float r = rgb[0], g = rgb[1], b = rgb[2];
        float k = g >= b ? 0.0f : -1.0f;
        const float m = g > b ? g : b;
        const float n = g < b ? g : b;
        if (r < m) k = -0.33333334f - k;
        const float hi = m > r ? m : r;
        const float lo = m < r ? m : r;
        const float ch = hi - (lo < n ? lo : n);
        hsv[0] = hd::absf((lo - n) / (6.0f * ch + 1e-20f) + k);
        hsv[1] = ch / (hi + 1e-20f);
        hsv[2] = hi;
    }

    VORN_HD static void hsvToRgb(const float* hsv, float* rgb) {
        const float h6 = hsv[0] * 6.0f, S = hsv[1], V = hsv[2];
        const float x[3] = {hd::absf(h6 - 3.0f) - 1.0f, 2.0f - hd::absf(h6 - 2.0f),
                            2.0f - hd::absf(h6 - 4.0f)};
        for (int k = 0; k < 3; ++k) rgb[k] = ((hd::clampTo(x[k], 0.0f, 1.0f) - 1.0f) * S + 1.0f) * V;
    }
};

}  // namespace vorn::tex

namespace vorn {

// Forward differences of the wood's height at p, times scale * 100 (scale divided by the step).
template <class Math>
VORN_HD tex::hd::Vec3 computeBumpGradient(const tex::wood2_base<Math>& w, const tex::hd::Vec3& p,
                                          float scale) {
    const float delta = 0.01f;
    const float h0 = w.height(p);
    const float hx = w.height(tex::hd::vec3(p.x + delta, p.y, p.z));
    const float hy = w.height(tex::hd::vec3(p.x, p.y + delta, p.z));
    const float hz = w.height(tex::hd::vec3(p.x, p.y, p.z + delta));
    const float k = scale * 100.0f;
    return tex::hd::vec3((hx - h0) * k, (hy - h0) * k, (hz - h0) * k);
}

}  // namespace vorn
