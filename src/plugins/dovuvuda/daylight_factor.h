#pragma once
// "dayfact2": a surface shader for measurement surfaces. Camera rays that hit it see the
// illuminance arriving there divided by the horizontal illuminance of the unobstructed sky of the
// camera's daylight environment (the daylight factor), or the illuminance itself; every other
// ray passes through unchanged.

#include <atomic>

#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/vector.h"

namespace vorn::dovuvuda {

class DaylightFactor : public vornShader_class<vornColor> {
public:
    ~DaylightFactor() override;

    int evaluate(vornColor& out, vornRay& ray) override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;

    // Parameters, in table order.
    vornVector up{0.0, 0.0, 1.0};
    int32_t illuminance = 0;

    // Irradiance of the unobstructed sky on a surface facing "up" (computed on first need).
    const vornColor& sky_irradiance() const { return sky_irradiance_; }

private:
    // False when the shader cannot give a daylight factor (no camera, no daylight).
    bool ready(vornRay& ray);
    void compute_sky_irradiance(vornRay& ray);

    vornColor sky_irradiance_;
    vornShader* sky_ = nullptr;
    vornLock* lock_ = nullptr;
    std::atomic<bool> computed_{false};
    std::atomic<bool> reported_{false};
};

const vornInstaller* daylight_factor_installer();

}  // namespace vorn::dovuvuda
