// The fibre lobes: their densities integrate to one, sampling and evaluation agree, the widths'
// floor, total internal reflection, non-finite results and the new rays.

#include "geometry/fibre_lobes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vorn/ray.h"

namespace {

using vorn::tex::FibreReflectionSampler;
using vorn::tex::FibreTransmissionSampler;

constexpr double kPi = 3.14159265358979323846;

// A hit on a fibre along T = (0, 0, 1), seen along d.
vornRay fibreHit(const vornVector& d) {
    vornRay ray;
    ray.direction = d * (1.0 / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    ray.hit_point = {1, 2, 3};
    ray.normal = ray.geometric_normal = {0, -1, 0};
    ray.surface_offset = 0.25f;
    ray.path_flags = 0x123;
    return ray;
}

const vornVector kTangent{0, 0, 2};
const vornVector kViews[] = {{0, 1, 0}, {0.3, 1, -0.4}, {-0.5, 0.8, 0.6}};

// The light direction whose reverse leaves at (theta, phi) in the lobe's frame.
vornVector lightAt(const vorn::tex::FibreLobe& lobe, double theta, double phi) {
    const vornVector w =
        lobe.T * std::sin(theta) + (lobe.V * std::cos(phi) + lobe.U * std::sin(phi)) * std::cos(theta);
    return -w;
}

template <class Lobe>
double integratedPdf(Lobe& lobe) {
    const int nt = 1200, np = 240;
    const double dt = kPi / nt, dp = 2 * kPi / np;
    double sum = 0.0;
    for (int i = 0; i < nt; ++i)
        for (int j = 0; j < np; ++j) {
            vornDirection_record d;
            d.direction = lightAt(lobe, -kPi / 2 + (i + 0.5) * dt, -kPi + (j + 0.5) * dp);
            vornColor v;
            lobe.evaluate(v, d);
            sum += d.bsdf_pdf * dt * dp;
        }
    return sum;
}

TEST(FibreLobes, ReflectionDensityIntegratesToOne) {
    for (float roughness : {0.1f, 0.5f})
        for (const vornVector& view : kViews) {
            FibreReflectionSampler lobe(fibreHit(view), kTangent, {1, 1, 1}, roughness, 1.0f / 1.5f);
            EXPECT_NEAR(integratedPdf(lobe), 1.0, 0.01) << roughness;
        }
}

TEST(FibreLobes, TransmissionDensityIntegratesToOne) {
    for (float roughness : {0.1f, 0.5f})
        for (float spread : {0.1f, 1.0f})
            for (const vornVector& view : kViews) {
                FibreTransmissionSampler lobe(fibreHit(view), kTangent, {1, 1, 1}, roughness,
                                              spread * float(kPi), 1.0f / 1.5f);
                EXPECT_NEAR(integratedPdf(lobe), 1.0, 0.01) << roughness << " " << spread;
            }
}

template <class Lobe>
void sampleAgreesWithEvaluate(Lobe& lobe) {
    for (float xi1 : {0.1f, 0.37f, 0.5f, 0.81f})
        for (float xi2 : {0.05f, 0.42f, 0.66f, 0.93f}) {
            vornColor weight;
            vornRay out;
            ASSERT_EQ(lobe.sampleWith(xi1, xi2, weight, out), 1);
            vornDirection_record d;
            d.direction = -out.direction;
            vornColor value;
            ASSERT_EQ(lobe.evaluate(value, d), 1);
            EXPECT_NEAR(d.bsdf_pdf, out.bsdf_pdf, 1e-4 * out.bsdf_pdf) << xi1 << " " << xi2;
            EXPECT_EQ(out.bsdf_pdf, out.reverse_pdf);
            EXPECT_NEAR(weight.r, value.r / d.bsdf_pdf, 1e-4 * std::fabs(weight.r) + 1e-6);
            EXPECT_NEAR(weight.b, value.b / d.bsdf_pdf, 1e-4 * std::fabs(weight.b) + 1e-6);
        }
}

TEST(FibreLobes, SamplesAgreeWithEvaluation) {
    for (const vornVector& view : kViews) {
        FibreReflectionSampler r(fibreHit(view), kTangent, {0.8f, 0.5f, 0.2f}, 0.3f, 1.0f / 1.5f);
        sampleAgreesWithEvaluate(r);
        FibreTransmissionSampler t(fibreHit(view), kTangent, {0.8f, 0.5f, 0.2f}, 0.3f, 0.5f, 1.0f / 1.5f);
        sampleAgreesWithEvaluate(t);
    }
}

TEST(FibreLobes, NewRays) {
    const vornRay hit = fibreHit({0, 1, 0});
    FibreReflectionSampler r(hit, kTangent, {1, 1, 1}, 0.2f, 1.0f);
    vornRay out;
    vornColor w;
    ASSERT_EQ(r.sampleWith(0.3f, 0.7f, w, out), 1);
    // Pushed back by 2 (h1 + h2) along the shading normal (0, -1, 0).
    EXPECT_DOUBLE_EQ(out.origin.x, 1.0);
    EXPECT_DOUBLE_EQ(out.origin.y, 3.0);
    EXPECT_DOUBLE_EQ(out.origin.z, 3.0);
    EXPECT_EQ(out.type, VORN_RAY_GLOSSY);
    EXPECT_EQ(out.flags, 0u);
    EXPECT_EQ(out.path_flags, 0x123u);
    EXPECT_EQ(out.roughness, 0.2f);
    EXPECT_GT(out.bsdf_pdf, 0.0f);
    const double len = std::sqrt(out.direction.x * out.direction.x + out.direction.y * out.direction.y +
                                 out.direction.z * out.direction.z);
    EXPECT_NEAR(len, 1.0, 1e-6);
    EXPECT_EQ(r.flags, unsigned(VORN_BSDF_DIRECT | VORN_BSDF_GLOSSY));
    // V points back at the viewer, U = V x T.
    EXPECT_NEAR(r.V.y, -1.0, 1e-12);
    EXPECT_NEAR(r.U.x, -1.0, 1e-12);
    FibreTransmissionSampler t(hit, kTangent, {1, 1, 1}, 0.2f, 0.6f, 1.0f);
    ASSERT_EQ(t.sampleWith(0.3f, 0.7f, w, out), 1);
    EXPECT_EQ(out.type, VORN_RAY_TRANSMISSION);
    EXPECT_EQ(out.roughness, 0.6f);
    EXPECT_EQ(t.flags, unsigned(VORN_BSDF_DIRECT | VORN_BSDF_GLOSSY | VORN_BSDF_TRANSMIT));
}

TEST(FibreLobes, NarrowestWidthStaysFinite) {
    FibreReflectionSampler r(fibreHit({0.2, 1, 0.3}), kTangent, {1, 1, 1}, 0.0f, 1.0f / 1.5f);
    EXPECT_EQ(r.betaR, 1e-5f);
    vornRay out;
    vornColor w;
    EXPECT_EQ(r.sampleWith(0.5f, 0.5f, w, out), 1);
    EXPECT_TRUE(std::isfinite(out.bsdf_pdf));
    FibreTransmissionSampler t(fibreHit({0.2, 1, 0.3}), kTangent, {1, 1, 1}, 0.0f, 0.0f, 1.0f / 1.5f);
    EXPECT_EQ(t.betaT, 1e-5f);
    EXPECT_EQ(t.gamma, 1e-5f);
    EXPECT_EQ(t.sampleWith(0.5f, 0.5f, w, out), 1);
}

TEST(FibreLobes, Fresnel) {
    const float eta = 1.5f;
    EXPECT_NEAR(vorn::tex::fibreFresnel(1.0f, eta), std::pow((eta - 1) / (eta + 1), 2), 1e-6);
    EXPECT_EQ(vorn::tex::fibreFresnel(0.1f, eta), 1.0f);  // E < 0: all reflected
    // The transmission lobe then carries nothing.
    FibreTransmissionSampler t(fibreHit({0, 1, 0}), kTangent, {1, 1, 1}, 0.3f, 0.3f, 3.0f);
    vornRay out;
    vornColor w;
    // A grazing sample (theta near pi/2): cos theta about 0.04, far below the critical cosine.
    ASSERT_EQ(t.sampleWith(0.999f, 0.5f, w, out), 1);
    EXPECT_EQ(w.r, 0.0f);
    ASSERT_EQ(t.sampleWith(0.5f, 0.5f, w, out), 1);
    EXPECT_GT(w.r, 0.0f);
}

TEST(FibreLobes, NonFiniteResultsAreRefused) {
    FibreReflectionSampler r(fibreHit({0, 1, 0}), kTangent, {NAN, 1, 1}, 0.3f, 1.0f);
    vornDirection_record d;
    d.direction = {0, 1, 0};
    vornColor v;
    EXPECT_EQ(r.evaluate(v, d), 0);
    vornRay out;
    EXPECT_EQ(r.sampleWith(0.5f, 0.5f, v, out), 0);
    FibreTransmissionSampler t(fibreHit({0, 1, 0}), kTangent, {1, 1, 1}, NAN, 0.3f, 1.0f);
    EXPECT_EQ(t.evaluate(v, d), 0);
    EXPECT_EQ(t.sampleWith(0.5f, 0.5f, v, out), 0);
}

}  // namespace
