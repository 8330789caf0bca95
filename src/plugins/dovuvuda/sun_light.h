#pragma once
// "sun_light": parallel light of a colour and emittance from a small cone round the sun's
// direction, with shadow rays for direct light and photon starts over a disc covering the scene.

#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/vector.h"

namespace vorn::dovuvuda {

// Angular radius of the sun (radians).
constexpr double kSunAngularRadius = 0.004675;

// A direction of the sun's cone round the unit direction s (frame t1, t2) for u, v in [0, 1).
vornVector sun_cone_direction(const vornVector& s, const vornVector& t1, const vornVector& t2, double u,
                              double v);

class SunLight : public vornShader_class<vornColor> {
public:
    int light_sample(vornRay& ray, vornColor& sum) override;
    int init(vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;

    // Parameters, in table order.
    vornColor color{1.0f, 1.0f, 1.0f};
    float emittance = 100000.0f;
    vornVector direction{1.0, 1.0, 1.0};

    // Computed by init.
    const vornVector& sun() const { return s_; }
    const vornColor& radiant() const { return radiant_; }
    const vornVector& frame_t1() const { return t1_; }
    const vornVector& frame_t2() const { return t2_; }
    const vornVector& centre() const { return centre_; }
    double radius() const { return radius_; }

private:
    vornVector s_{0.0, 0.0, 1.0}, t1_{1.0, 0.0, 0.0}, t2_{0.0, 1.0, 0.0};
    vornVector centre_;
    double radius_ = 1.0;
    vornColor radiant_;
};

const vornInstaller* sun_light_installer();

}  // namespace vorn::dovuvuda
