#pragma once
// Brushed metal: fine parallel grooves along the texture's v direction blending two colours, with
// a bump from the same groove value. "vorn_brushed" places them with the classic projection and
// one core noise; "vorn_brushed2" with the standard texture mapping and octaves of seeded
// gradient noise, with distortion and grain, and hands the GPU back ends a program.

#include <cstdint>

#include "mapping/texture_mapping.h"
#include "patterns/brushed2_base.h"
#include "patterns/bump_difference.h"
#include "patterns/checker.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

// The brushed node keeps the checker's storage layout (two colours, the bump height, two floats,
// sync, the projection block) and shares its exit, info (the coordinates with the placement
// undone) and destructor; its two floats are the groove length and the contrast.
class BrushedNode : public Checker {
public:
    BrushedNode();
    int init(vornRay& ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;

    float length() const { return step; }
    float contrast() const { return gap; }
    // The groove value at (u, v).
    float grooves(float u, float v) const;
};

class Brushed2Node : public vornShader {
public:
    Brushed2Node();
    ~Brushed2Node() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    float grooves(float u, float v) const;

    MappingParameters map;
    Brushed2Fields f;
    TextureMapping mapping;
    vornScene* scene = nullptr;
};

extern const vornParameter_info kBrushedParameters[];
extern const vornParameter_info kBrushed2Parameters[];
const vornInstaller* brushedInstaller();
const vornInstaller* brushed2Installer();
void registerBrushed(vornScene* scene);
void registerBrushed2(vornScene* scene);

}  // namespace vorn::tex
