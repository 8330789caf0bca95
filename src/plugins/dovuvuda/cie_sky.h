#pragma once
// "cie2003_sky": the environment of the CIE standard general sky for a site, date and hour, with a
// uniformly lit ground below the horizon. The ground reflects the sky's illuminance and, when
// "sun_illuminance" (the sun's normal illuminance, in the sky's units) is given, the sun's.

#include "cie_sky_model.h"
#include "environment_sampler.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"

namespace vorn::dovuvuda {

class CieSky : public vornShader_class<vornColor> {
public:
    CieSky() = default;
    ~CieSky() override;

    int evaluate(vornColor& out, vornRay& ray) override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
    float emission_area() override { return area_; }
    float radiance_scale() override { return scale_; }
    float horizontal_illuminance() override { return eh_; }
    void* importance_sampler() override { return sampler_.ready() ? &sampler_ : nullptr; }
    // Radiance for a direction in the sky's own frame.
    bool radiance(vornColor& out, const vornVector& direction) override;

    // Radiance arriving from a world direction.
    void world_radiance(const vornVector& towards_sky, vornColor& out) const;

    // Parameters, in table order.
    float latitude = -10.8f;
    float longitude = 56.0f;
    int32_t year = 2007;
    int32_t month = 8;
    int32_t day = 8;
    float hour = 20.15f;
    int32_t sky_type = 1;
    float illuminance = 1.0f;
    float sun_illuminance = 0.0f;
    vornColor ground_albedo{0.0f, 0.0f, 0.0f};
    int32_t no_sun_adjust = 0;
    int32_t need_specular = 0;
    int32_t directly_visible = 0;
    vornVector sundir{0.0, 0.0, 0.0};
    vornMatrix transform;

    // Computed by init.
    const CieSkyDistribution& model() const { return model_; }
    float sun_altitude() const { return alpha_; }
    float sky_illuminance() const { return esky_; }
    // Horizontal illuminance on the ground below the horizon: the sky's plus the sun's.
    float ground_illuminance() const { return ground_illuminance_; }
    const vornVector& scene_centre() const { return centre_; }
    float scene_radius() const { return radius_; }
    const EnvironmentSampler& sampler() const { return sampler_; }

private:
    vornColor sky_frame_radiance(const vornVector& d) const;

    vornMatrix inverse_;
    float alpha_ = 0.0f;
    vornVector centre_;
    float radius_ = 0.0f;
    CieSkyDistribution model_;
    float esky_ = 0.0f;
    float ground_illuminance_ = 0.0f;
    float eh_ = 0.0f;
    float scale_ = 0.0f;
    vornImage* image_ = nullptr;
    EnvironmentSampler sampler_;
    float weight_ = 0.0f;
    float area_ = 0.0f;
    float multiplier_ = 1.0f;
};

const vornInstaller* cie_sky_installer();

}  // namespace vorn::dovuvuda
