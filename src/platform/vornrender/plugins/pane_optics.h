#pragma once
// The optics of a thin pane of glass, given by its transmittance at normal incidence and its index.
//
// Two laws:
// - absorbing slab (the default): each face reflects by Fresnel's laws (s and p apart), the glass
//   absorbs along the refracted path, a = exp(-k / cos theta_t), and the light bounces between the
//   faces: per polarisation T = (1 - r)^2 a / (1 - r^2 a^2) and R = r + (1 - r)^2 r a^2 / (1 - r^2 a^2),
//   the pane's values the mean over s and p. k is solved so that T at normal incidence is the given
//   transmittance. Slanted light takes a longer path inside and is absorbed more.
// - surfaces only (Fresnel): the normal-incidence transmittance scaled by how much less a lossless
//   slab lets through at the angle, (1 - R(theta)) / (1 - R(0)), R = 2 r / (1 + r) of the
//   unpolarised face reflectance r. No extra absorption at a slant.

#include <algorithm>
#include <cmath>

namespace vorn::pane {

enum Law : int {
    absorbing_slab = 0,
    surfaces_only = 1,
};

struct Optics {
    double transmittance = 0.0;
    double reflectance = 0.0;
};

struct Face {
    double rs = 1.0, rp = 1.0;  // reflectance for s- and p-polarised light
    double cos_t = 0.0;         // cosine of the refracted direction inside the glass
};

// One face, light arriving at cos_i from the air.
inline Face face(double cos_i, double ior) {
    cos_i = std::clamp(cos_i, 0.0, 1.0);
    const double sin_t2 = (1.0 - cos_i * cos_i) / (ior * ior);
    Face f;
    if (sin_t2 >= 1.0) return f;
    f.cos_t = std::sqrt(1.0 - sin_t2);
    const double s = (cos_i - ior * f.cos_t) / (cos_i + ior * f.cos_t);
    const double p = (ior * cos_i - f.cos_t) / (ior * cos_i + f.cos_t);
    f.rs = s * s;
    f.rp = p * p;
    return f;
}

// Unpolarised face reflectance.
inline double fresnel(double cos_i, double ior) {
    const Face f = face(cos_i, ior);
    return 0.5 * (f.rs + f.rp);
}

// Reflectance of a lossless slab with two such faces.
inline double lossless_slab_reflectance(double cos_i, double ior) {
    const double r = fresnel(cos_i, ior);
    return r >= 1.0 ? 1.0 : 2.0 * r / (1.0 + r);
}

// The internal transmittance a at normal incidence that gives the pane the transmittance tau:
// the root of tau r^2 a^2 + (1 - r)^2 a - tau = 0. Above what a lossless pane lets through (about
// 0.92) a is 1.
inline double normal_internal_transmittance(double tau, double ior) {
    if (!(tau > 0.0)) return 0.0;
    const double r = fresnel(1.0, ior);
    const double q = (1.0 - r) * (1.0 - r);
    if (r <= 0.0) return std::min(1.0, tau / q);
    const double a = (-q + std::sqrt(q * q + 4.0 * tau * tau * r * r)) / (2.0 * tau * r * r);
    return std::clamp(a, 0.0, 1.0);
}

// The absorption k = -ln a of the pane at normal incidence (infinite for an opaque one).
inline double absorption(double tau, double ior) {
    const double a = normal_internal_transmittance(tau, ior);
    return a > 0.0 ? -std::log(a) : INFINITY;
}

inline Optics slab(double cos_i, double ior, double k) {
    const Face f = face(cos_i, ior);
    if (f.cos_t <= 0.0) return {0.0, 1.0};
    const double a = std::isfinite(k) ? std::exp(-k / f.cos_t) : 0.0;
    Optics o;
    for (const double r : {f.rs, f.rp}) {
        const double d = 1.0 - r * r * a * a;
        o.transmittance += 0.5 * (1.0 - r) * (1.0 - r) * a / d;
        o.reflectance += 0.5 * (r + (1.0 - r) * (1.0 - r) * r * a * a / d);
    }
    return o;
}

// The absorbing slab of normal-incidence transmittance tau whose absorption k = absorption(tau,
// ior) is known already.
inline Optics absorbing_slab_optics(double cos_i, double tau, double ior, double k) {
    tau = std::clamp(tau, 0.0, 1.0);
    Optics o = slab(cos_i, ior, k);
    if (k == 0.0) {
        const double t0 = slab(1.0, ior, 0.0).transmittance;
        if (t0 > 0.0) o.transmittance *= tau / t0;
        o.reflectance = std::min(o.reflectance, 1.0 - o.transmittance);
    }
    return o;
}

// The pane of normal-incidence transmittance tau for light arriving at cos_i, by the given law.
// A tau above what a lossless pane lets through keeps the lossless slab's angular fall-off, scaled
// to tau at normal incidence.
inline Optics optics(double cos_i, double tau, double ior, Law law) {
    tau = std::clamp(tau, 0.0, 1.0);
    if (law == surfaces_only) {
        const double r0 = lossless_slab_reflectance(1.0, ior);
        const double r = lossless_slab_reflectance(cos_i, ior);
        return {tau * std::clamp((1.0 - r) / (1.0 - r0), 0.0, 1.0), r};
    }
    return absorbing_slab_optics(cos_i, tau, ior, absorption(tau, ior));
}

// The transmittance for light from a uniform sky over the pane's whole side: the cosine-weighted
// mean of T over the hemisphere, 2 x integral of T(theta) cos sin dtheta.
inline double hemispherical_transmittance(double tau, double ior, Law law, int steps = 2000) {
    double sum = 0.0;
    for (int i = 0; i < steps; ++i) {
        // In u = cos^2 the weight is uniform.
        const double u = (i + 0.5) / steps;
        sum += optics(std::sqrt(u), tau, ior, law).transmittance;
    }
    return sum / steps;
}

}  // namespace vorn::pane
