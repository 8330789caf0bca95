#pragma once
// "vorn_camouflage": irregular patches in four colours, as in a camouflage print, in the hit
// object's own space; its bump is the gradient of the patch brightness.

#include <cstdint>

#include "mapping/texture_space.h"
#include "patterns/camouflage_base.h"
#include "patterns/host_math.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

class Camouflage : public vornShader, public camouflage_base<HostMath> {
public:
    Camouflage();
    ~Camouflage() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // What exit and the destructor do with the projector, for every node that keeps one made by
    // TextureMapping::createProjector: takes it out of the slot (null afterwards) and deletes it.
    static void releaseProjector(ObjectCache*& projector);
    // The matrix of the projector: the scene's, the identity for an all-zero one (a scene that
    // gives none), scaled by 1/scale (1 when scale <= 0).
    static vornMatrix projectorMatrix(const vornMatrix& transform, float scale);

    ObjectCache* projector = nullptr;
};

extern const vornParameter_info kCamouflageParameters[];
const vornInstaller* camouflageInstaller();
void registerCamouflage(vornScene* scene);

}  // namespace vorn::tex
