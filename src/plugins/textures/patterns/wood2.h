#pragma once
// "vorn_wood2": sawn wood. Growth rings round the texture y axis with random spacing, width and
// colour per ring, running through four seasonal colours, with grain along the axis and across
// the rings, and branch knots that cut through the rings and bend them; its bump is the gradient
// of the matching height field.

#include "mapping/texture_space.h"
#include "patterns/host_math.h"
#include "patterns/wood2_base.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

class Wood2Node : public vornShader, public wood2_base<HostMath> {
public:
    Wood2Node();
    ~Wood2Node() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    ObjectCache* projector = nullptr;
};

extern const vornParameter_info kWood2Parameters[];
const vornInstaller* wood2Installer();
void registerWood2(vornScene* scene);

}  // namespace vorn::tex
