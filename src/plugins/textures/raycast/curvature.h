#pragma once
// Curvature: concave, flat and convex regions blend between three colours. Short rays from a
// sphere about the hit towards a disk on its tangent plane collect nearby points and normals, and
// an algebraic sphere fitted to them gives the curvature. Registered as "vorn_curvature" and
// "curvature" (one shader type).

#include <cstdint>

#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/vector.h"

namespace vorn::tex {

// Weighted sums of the samples the fit takes (the hit itself counts with weight 1).
struct CurvatureSums {
    float W = 1.0f;
    vornVectorf Sn;  // normals
    vornVectorf Sd;  // offsets from the hit
    float Sdn = 0.0f;
    float Sdd = 0.0f;
};

// The curvature of the algebraic sphere fitted to the sums: positive for convex surfaces with
// outward normals, 0 for a degenerate fit, NaN when the numbers break down.
float curvatureOfFit(const CurvatureSums& sums);

class Curvature : public vornShader {
public:
    Curvature();
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // The colour of curvature kappa, stored in the ray's memo; NaN shows green and is not kept.
    vornColor shade(float kappa, vornRay& ray) const;

    // The parameter block (80 bytes with the two derived fields, the GPU program's input).
    vornColor negative_curvature;
    vornColor zero_curvature;
    vornColor positive_curvature;
    float cutoff;
    float radius;
    vornShader* radius_map;
    int32_t samples;
    int32_t adaptive_radius;
    int32_t sample_same_material_only;
    int32_t sync;
    float inverseCutoff;
    float sceneRadius;
    int32_t memoOffset;
};

constexpr int kCurvatureSampleLimit = 1024;

class CurvatureInstaller;
extern const vornParameter_info kCurvatureParameters[];
const vornInstaller* curvatureInstaller();
void registerCurvature(vornScene* scene);

}  // namespace vorn::tex
