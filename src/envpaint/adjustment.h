#pragma once
// The colour adjustment of a description as a kernel of broadcast constants, applied to blocks
// of 8 pixels in three planes (R, G, B). Only the steps whose values differ from neutral run.

#include "env_brush.h"
#include "vec8.h"

namespace vorn::hdri {

class alignas(32) AdjustmentKernel {
public:
    AdjustmentKernel() : AdjustmentKernel(ColorAdjustment()) {}
    explicit AdjustmentKernel(const ColorAdjustment& a);
    // block: 24 floats, 32-byte aligned: R of 8 pixels, then G, then B.
    void apply(float* block) const;
    // The same steps on one pixel with the scalar ln and exp (the reference of the tests).
    void applyScalar(float rgb[3]) const;

    bool gammaOn() const { return gamma_on_; }
    bool saturationOn() const { return saturation_on_; }
    bool hueOn() const { return hue_on_; }
    bool gainOn() const { return gain_on_; }

private:
    F8 inv_gamma_, hue_, saturation_, gain_r_, gain_g_, gain_b_;
    bool gamma_on_ = false, saturation_on_ = false, hue_on_ = false, gain_on_ = false;
};

}  // namespace vorn::hdri
