#pragma once
// "vorn_worley": Worley cell patterns in three metrics, with levels of finer cells and a noise
// distortion, normalised against the range the settings produce and blended between two colours;
// its bump is the gradient of the normalised field.

#include "mapping/texture_space.h"
#include "patterns/host_math.h"
#include "patterns/worley_base.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

class Worley : public vornShader, public Worley_base<HostMath> {
public:
    using Worley_base<HostMath>::evaluate;

    Worley();
    ~Worley() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // The field's range measured on the 4096 sample points, the settings' quantiles of it.
    void measureRange();

    ObjectCache* projector = nullptr;
};

// The base-2 and base-3 radical inverses of i in single precision (0 for i = 0).
float radicalInverse2(uint32_t i);
float radicalInverse3(uint32_t i);

extern const vornParameter_info kWorleyParameters[];
const vornInstaller* worleyInstaller();
void registerWorley(vornScene* scene);

}  // namespace vorn::tex
