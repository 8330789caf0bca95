#include "geometry/fibre_lobes.h"

#include <algorithm>
#include <cmath>

#include "vorn/ray.h"

namespace vorn::tex {

namespace {

constexpr float kInvPi = 0.31830987f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

double dot(const vornVector& a, const vornVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
vornVector cross(const vornVector& a, const vornVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
vornVector unit(vornVector v) {
    const double l = std::sqrt(dot(v, v));
    return l > 0.0 ? v * (1.0 / l) : v;
}
float clamp1(double x) {
    return static_cast<float>(std::min(1.0, std::max(-1.0, x)));
}

// The truncation of a Cauchy term of width beta about -thetaO to [-pi/2, pi/2].
struct Longitudinal {
    float lo = 0.0f, hi = 0.0f, beta, thetaO;
    Longitudinal(float b, float t) : beta(b), thetaO(t) {
        if (beta != 0.0f) {
            lo = std::atan((thetaO - kHalfPi) / beta) * kInvPi + 0.5f;
            hi = std::atan((thetaO + kHalfPi) / beta) * kInvPi + 0.5f;
        }
    }
    float density(float theta) const {
        const float x = (theta + thetaO) / beta;
        return kInvPi / ((x * x + 1.0f) * beta * (hi - lo));
    }
    float invert(float xi) const { return beta * std::tan(kPi * (lo + xi * (hi - lo) - 0.5f)) - thetaO; }
};

// A Cauchy azimuth of width gamma truncated to [-pi, pi].
struct Azimuthal {
    float lo = 0.0f, hi = 0.0f, gamma;
    explicit Azimuthal(float g) : gamma(g) {
        if (gamma != 0.0f) {
            lo = std::atan(-kPi / gamma) * kInvPi + 0.5f;
            hi = std::atan(kPi / gamma) * kInvPi + 0.5f;
        }
    }
    float density(float phi) const {
        const float x = phi / gamma;
        return kInvPi / ((x * x + 1.0f) * gamma * (hi - lo));
    }
};

// The component of v across the fibre, unit.
vornVector across(const vornVector& T, const vornVector& v) {
    return unit(T * dot(T, v) - v);
}

bool finite3(const vornColor& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
}

}  // namespace

float fibreFresnel(float x, float eta) {
    const float w = std::min(1.0f, std::max(0.0f, x));
    const float E = 1.0f - (1.0f - w * w) * eta * eta;
    if (E < 0.0f) return 1.0f;
    const float s = std::sqrt(E);
    const float rs = (w * eta - s) / (w * eta + s);
    const float rp = (w - s * eta) / (s * eta + w);
    return (rs * rs + rp * rp) * 0.5f;
}

FibreLobe::FibreLobe(const vornRay& ray, const vornVector& tangent, const vornColor& colour) {
    T = unit(tangent);
    D = ray.direction;
    V = unit(cross(cross(T, -D), T));
    U = cross(V, T);
    color = colour;
    maximum = std::max(colour.r, std::max(colour.g, colour.b));
    cosine = clamp1(dot(ray.geometric_normal, ray.direction));
    // Both hit offsets are the core's one surface offset.
    const float h = ray.surface_offset + ray.surface_offset;
    origin = ray.hit_point - ray.normal * (2.0 * static_cast<double>(h));
    pathFlags = ray.path_flags;
    normal = ray.normal;
}

bool FibreLobe::finish(vornColor& c, float pdf) const {
    return finite3(c) && std::isfinite(pdf);
}

void FibreLobe::newRay(vornRay& out, float theta, float phi, int32_t type, float roughness, float pdf) const {
    const float st = std::sin(theta), ct = std::cos(theta);
    const float sp = std::sin(phi), cp = std::cos(phi);
    out.origin = origin;
    out.direction = T * double(st) + (V * double(cp) + U * double(sp)) * double(ct);
    out.type = type;
    out.flags = 0;
    out.path_flags = pathFlags;
    out.roughness = roughness;
    out.bsdf_pdf = pdf;
    out.reverse_pdf = pdf;
}

FibreReflectionSampler::FibreReflectionSampler(const vornRay& ray, const vornVector& tangent,
                                               const vornColor& colour, float beta, float eta_)
    : FibreLobe(ray, tangent, colour), betaR(std::max(beta, 1e-5f)), eta(eta_) {
    flags = VORN_BSDF_DIRECT | VORN_BSDF_GLOSSY;
}

int FibreReflectionSampler::evaluate(vornColor& value, vornDirection_record& d) {
    const vornVector& l = d.direction;
    const float thetaO = std::asin(clamp1(-dot(T, D)));
    const float thetaI = std::asin(static_cast<float>(-dot(T, l)));
    const float psi = std::acos(static_cast<float>(dot(across(T, D), across(T, l))));
    const float NR = std::cos(psi * 0.5f) * 0.25f;
    const float MR = Longitudinal(betaR, thetaO).density(thetaI);
    const float k = MR * std::cos(thetaI) * fibreFresnel(std::cos(thetaO), eta) * NR;
    value = vornColor{k * color.r, k * color.g, k * color.b};
    const float pdf = MR * NR;
    d.bsdf_pdf = d.reverse_pdf = pdf;
    return finish(value, pdf) ? 1 : 0;
}

int FibreReflectionSampler::sampleWith(float xi1, float xi2, vornColor& weight, vornRay& out) const {
    const float thetaO = std::asin(clamp1(-dot(T, D)));
    const Longitudinal m(betaR, thetaO);
    const float theta = m.invert(xi1);
    const float phiHalf = std::asin(2.0f * xi2 - 1.0f);
    const float phi = 2.0f * phiHalf;
    const float x = (theta + thetaO) / betaR;
    const float pdf = 0.07957747f * std::cos(phiHalf) / ((x * x + 1.0f) * betaR * (m.hi - m.lo));
    newRay(out, theta, phi, VORN_RAY_GLOSSY, betaR, pdf);
    const float k = fibreFresnel(std::cos(thetaO), eta) * std::cos(theta);
    weight = vornColor{k * color.r, k * color.g, k * color.b};
    return finish(weight, pdf) ? 1 : 0;
}

int FibreReflectionSampler::sample(vornColor& weight, vornRay& ray, vornRay& out) {
    const float xi1 = ray.uniform();
    const float xi2 = ray.uniform();
    return sampleWith(xi1, xi2, weight, out);
}

FibreTransmissionSampler::FibreTransmissionSampler(const vornRay& ray, const vornVector& tangent,
                                                   const vornColor& colour, float beta, float gamma_,
                                                   float eta_)
    : FibreLobe(ray, tangent, colour),
      betaT(std::max(beta, 1e-5f)),
      gamma(std::max(gamma_, 1e-5f)),
      eta(eta_) {
    flags = VORN_BSDF_DIRECT | VORN_BSDF_GLOSSY | VORN_BSDF_TRANSMIT;
}

int FibreTransmissionSampler::evaluate(vornColor& value, vornDirection_record& d) {
    const vornVector& l = d.direction;
    const float thetaI = std::asin(static_cast<float>(-dot(T, l)));
    const float thetaO = std::asin(static_cast<float>(-dot(T, D)));
    const float phi = std::acos(static_cast<float>(-dot(across(T, D), across(T, l))));
    const float MT = Longitudinal(betaT, thetaO).density(thetaI);
    const float NT = Azimuthal(gamma).density(phi);
    const float k = MT * std::cos(thetaI) * (1.0f - fibreFresnel(std::cos(thetaI), eta)) * NT;
    value = vornColor{k * color.r, k * color.g, k * color.b};
    const float pdf = NT * MT;
    d.bsdf_pdf = d.reverse_pdf = pdf;
    return finish(value, pdf) ? 1 : 0;
}

int FibreTransmissionSampler::sampleWith(float xi1, float xi2, vornColor& weight, vornRay& out) const {
    const float thetaO = std::asin(clamp1(-dot(T, D)));
    const Longitudinal m(betaT, thetaO);
    const Azimuthal n(gamma);
    const float theta = m.invert(xi1);
    const float phi = gamma * std::tan(kPi * (n.lo + xi2 * (n.hi - n.lo) - 0.5f)) + kPi;
    const float pdf = m.density(theta) * n.density(phi - kPi);
    newRay(out, theta, phi, VORN_RAY_TRANSMISSION, std::max(betaT, gamma), pdf);
    const float k = (1.0f - fibreFresnel(std::cos(theta), eta)) * std::cos(theta);
    weight = vornColor{k * color.r, k * color.g, k * color.b};
    return finish(weight, pdf) ? 1 : 0;
}

int FibreTransmissionSampler::sample(vornColor& weight, vornRay& ray, vornRay& out) {
    const float xi1 = ray.uniform();
    const float xi2 = ray.uniform();
    return sampleWith(xi1, xi2, weight, out);
}

}  // namespace vorn::tex
