#pragma once
// "vorn_checker": a checkerboard in the coordinates of the node's own projection. A square whose
// integer parts of u and v are both even or both odd shows `color1`, the others `color2`; an "on"
// square can be inset by `gap` with soft edges of width `step`, and the same profile drives the
// bump.

#include <cstdint>

#include "mapping/projection.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"

namespace vorn::tex {

class Checker : public vornShader {
public:
    Checker();
    ~Checker() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;

    // The checker value in [0, 1] at (u, v): 0 on "off" squares, the edge profile on "on" ones.
    float checkerValue(float u, float v) const;
    // The inset, soft-edged profile across one square, t in [0, 1).
    float edge(float t) const;

    vornColor color1;
    vornColor color2;
    float bump_height;
    float step;
    float gap;
    int32_t sync;
    // The projection's parameter run, in the order Projection::init reads it.
    vornMatrix transform_obj_to_uv;
    vornShader* uvmap;
    int32_t uvmap_projection;
    float uvmap_shift_u;
    float uvmap_shift_v;
    float uvmap_scale_u;
    float uvmap_scale_v;
    float uvmap_angle;
    float uvmap_texture_depth;
    int32_t uvmap_two_sided;
    Projection projection;
};

extern const vornParameter_info kCheckerParameters[];
const vornInstaller* checkerInstaller();
void registerChecker(vornScene* scene);

}  // namespace vorn::tex
