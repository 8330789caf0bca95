#pragma once
// "vorn_wood" (also "wood"): solid wood, growth rings round the texture y axis bent by noise,
// blended between two colours; its bump is the profile's gradient in texture space.

#include "mapping/texture_space.h"
#include "patterns/host_math.h"
#include "patterns/wood_base.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

class WoodNode : public vornShader, public wood_base<HostMath> {
public:
    WoodNode();
    ~WoodNode() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    ObjectCache* projector = nullptr;
};

extern const vornParameter_info kWoodParameters[];
const vornInstaller* woodInstaller();
void registerWood(vornScene* scene);

}  // namespace vorn::tex
