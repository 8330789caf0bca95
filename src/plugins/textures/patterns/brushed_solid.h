#pragma once
// "vorn_brushed_solid": brushed or turned metal as a solid texture in the hit object's own space.

#include <cstdint>

#include "mapping/texture_space.h"
#include "patterns/brushed_solid_base.h"
#include "patterns/host_math.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

class BrushedSolid : public vornShader, public brushed_solid_base<HostMath> {
public:
    BrushedSolid();
    ~BrushedSolid() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    ObjectCache* projector = nullptr;
};

extern const vornParameter_info kBrushedSolidParameters[];
const vornInstaller* brushedSolidInstaller();
void registerBrushedSolid(vornScene* scene);

}  // namespace vorn::tex
