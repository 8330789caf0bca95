#pragma once
// Line-art contours: at a camera hit a ring of probe rays from the camera towards a small disk
// about the hit finds outlines (silhouettes against the background or a farther surface), part
// and material boundaries and creases, and the texture answers the contour colour where one
// shows and the background colour elsewhere. Registered as "vorn_contour_tex".

#include <cstdint>

#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

class ContourTex : public vornShader {
public:
    ContourTex();
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // Probes cast for a hit of the ray.
    int probeCount(const vornRay& ray) const;

    // The parameter block (104 bytes with the derived fields, the GPU program's input).
    vornColor background;
    vornColor color;
    float contour_width;
    float angle;
    float outline_width_multiplier;
    float part_width_multiplier;
    int32_t contour_quality;
    int32_t outline_contour;
    int32_t material_contour;
    int32_t part_contour;
    int32_t interior_edge_contour;
    int32_t use_pixels;
    int32_t sync;
    vornShader* radius_map;
    int32_t sampleBase;
    float maxWidth;
    float cosAngle;
    float interiorLimit;
    float outlineLimit;
    float partLimit;
};

constexpr int kContourProbeLimit = 4096;

extern const vornParameter_info kContourParameters[];
const vornInstaller* contourInstaller();
void registerContourTex(vornScene* scene);

}  // namespace vorn::tex
