#pragma once
// "discretized_uniform_sky": a sky of uniform luminance that is bright only inside one patch of a
// sky division, or everywhere (the environment of the daylight-coefficient simulations); and
// "black_sky", an environment that emits nothing.

#include "environment_sampler.h"
#include "sky_patches.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::dovuvuda {

class UniformSky : public vornShader_class<vornColor> {
public:
    UniformSky();
    ~UniformSky() override;

    int evaluate(vornColor& out, vornRay& ray) override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
    float emission_area() override { return area_; }
    float radiance_scale() override { return scale_; }
    float horizontal_illuminance() override { return illuminance_; }
    void* importance_sampler() override { return sampler_.ready() ? &sampler_ : nullptr; }
    bool radiance(vornColor& out, const vornVector& direction) override;

    // Parameters, in table order.
    int32_t sky_division_scheme = 3;
    int32_t patch_index = -1;
    int32_t only_indirect = 0;
    int32_t use_custom_ground_patch_illum = 0;
    float custom_ground_patch_illum = 0.0f;
    float custom_ground_patch_illum_source_emittance = 0.0f;

    // Computed by init.
    int scheme() const { return scheme_; }
    const sky_patch_range& bounds() const { return bounds_; }
    float luminance() const { return luminance_; }
    const EnvironmentSampler& sampler() const { return sampler_; }

private:
    float radiance_of(const vornVector& d) const;
    // The light power: horizontal illuminance x radiance scale x emission area x 2 pi.
    float power() const;

    int scheme_ = 3;
    sky_patch_range bounds_{};
    float luminance_ = 0.0f;
    EnvironmentSampler sampler_;
    float weight_ = 0.0f;
    float area_ = 0.0f;
    vornImage* image_ = nullptr;
    float illuminance_ = 0.0f;
    float scale_ = 0.0f;
};

class BlackSky : public vornShader_class<vornColor> {
public:
    int evaluate(vornColor& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
};

const vornInstaller* uniform_sky_installer();
const vornInstaller* black_sky_installer();

}  // namespace vorn::dovuvuda
