#pragma once
// The two scattering lobes of fibres (the fuzz's curves), each a longitudinal term over the angle
// to the fibre's normal plane times an azimuthal term around the fibre, both normalised and
// sampled exactly by inverting their distributions:
//  - reflection: a truncated Cauchy peak about the mirrored angle, azimuth density cos(phi/2)/4,
//    weighted by the dielectric Fresnel reflectance, coloured by the fuzz's glossy colour;
//  - transmission: a truncated Cauchy peak, and a truncated Cauchy azimuth about the
//    straight-through direction, weighted by the transmittance, coloured by the fuzz's colour.
// Component flags: this core gives its flag bits meanings of their own, so the lobes are
// VORN_BSDF_DIRECT | VORN_BSDF_GLOSSY (reflection) and that with VORN_BSDF_TRANSMIT
// (transmission); their new rays are VORN_RAY_GLOSSY and VORN_RAY_TRANSMISSION.

#include "vorn/bsdf.h"
#include "vorn/color.h"
#include "vorn/vector.h"

namespace vorn::tex {

// Dielectric Fresnel reflectance for the cosine x and relative index eta; 1 under total
// internal reflection.
float fibreFresnel(float x, float eta);

// What both lobes keep of the hit: the frame (T the fibre tangent, V across it towards the
// viewer, U = V x T), the ray's direction and the hit's offsets.
class FibreLobe : public vornBSDF_sampler {
public:
    // T the curve tangent at the hit of `ray` (not necessarily unit).
    FibreLobe(const vornRay& ray, const vornVector& tangent, const vornColor& colour);
    vornVector T, V, U;
    vornVector D;        // the ray's direction, towards the hit
    vornVector origin;   // where new rays start: pushed back along the shading normal
    uint32_t pathFlags;  // the incoming ray's path word
    float maximum;       // the colour's largest channel
    float cosine;        // geometric normal and ray direction
protected:
    bool finish(vornColor& c, float pdf) const;
    void newRay(vornRay& out, float theta, float phi, int32_t type, float roughness, float pdf) const;
};

class FibreReflectionSampler : public FibreLobe {
public:
    // beta at least 1e-5.
    FibreReflectionSampler(const vornRay& ray, const vornVector& tangent, const vornColor& colour, float beta,
                           float eta);
    int sample(vornColor& weight, vornRay& ray, vornRay& out) override;
    int evaluate(vornColor& value, vornDirection_record& d) override;
    // The sample for two given numbers (sample() draws them from the ray).
    int sampleWith(float xi1, float xi2, vornColor& weight, vornRay& out) const;
    float betaR, eta;
};

class FibreTransmissionSampler : public FibreLobe {
public:
    // beta and gamma at least 1e-5.
    FibreTransmissionSampler(const vornRay& ray, const vornVector& tangent, const vornColor& colour,
                             float beta, float gamma, float eta);
    int sample(vornColor& weight, vornRay& ray, vornRay& out) override;
    int evaluate(vornColor& value, vornDirection_record& d) override;
    int sampleWith(float xi1, float xi2, vornColor& weight, vornRay& out) const;
    float betaT, gamma, eta;
};

}  // namespace vorn::tex
