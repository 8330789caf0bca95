#pragma once
// The illumination module "bake": direct light from the scene's emitters weighted for a texel's
// point, and indirect light from the scene's own module.

#include <vector>

#include "vorn/emitters.h"
#include "vorn/illum.h"

namespace vorn::bake {

class IllumModule : public vornIllum_api {
public:
    ~IllumModule() override = default;
    int init(vornScene& scene) override;
    void exit(vornScene& scene) override;
    const char* name() const override { return "bake"; }
    // Direct irradiance / pi at the ray's hit into out[0..2]; the shader is not used. Returns 0.
    int compute_direct(float* out, vornRay& ray, const vornShader* shader) override;
    int compute_indirect(vornColor& out, vornRay& ray) override;

    const std::vector<vornEmitter_info>& emitters() const { return emitters_; }

private:
    std::vector<vornEmitter_info> emitters_;
};

}  // namespace vorn::bake
