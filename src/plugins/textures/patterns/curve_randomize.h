#pragma once
// "vorn_curve_randomize": an input colour varied strand by strand on curve geometry (hair,
// fibres): per curve, normally distributed shifts of hue, saturation and value seeded by the
// curve's index. Other geometry passes the colour through; set-up on it warns.

#include "patterns/curve_randomize_base.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

class CurveRandomize : public vornShader {
public:
    CurveRandomize();
    int init(vornRay& ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    CurveRandomizeFields f;
};

extern const vornParameter_info kCurveRandomizeParameters[];
const vornInstaller* curveRandomizeInstaller();
void registerCurveRandomize(vornScene* scene);

}  // namespace vorn::tex
