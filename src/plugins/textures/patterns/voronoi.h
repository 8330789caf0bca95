#pragma once
// "vorn_voronoi": the cells of the core's cellular point field, each in its own mix of two
// colours picked by its feature point's id, with borders blended over a zone that follows `blend`.
// The lookup point is `position`, offset by the hit position in the object's projection frame.
// No bump (the shared zero bump) and no GPU program.

#include <cstdint>

#include "mapping/projection.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"

namespace vorn::tex {

class Voronoi : public vornShader {
public:
    Voronoi();
    ~Voronoi() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;

    // The value in (0, 1) of a cell's feature point id, and the cell's colour.
    static float cellValue(uint32_t id);
    vornColor cellColor(uint32_t id) const;
    // The colour at a lookup point whose two nearest feature points are at F[0] <= F[1].
    vornColor blended(const float* F, const uint32_t* id) const;

    vornColor color_1;
    vornColor color_2;
    float scale;
    float blend;
    float position_scale;
    int32_t use_position_as_offset;
    vornColor position;
    int32_t sync;
    vornMatrix transform_obj_to_uv;
    FrameCache frames;
    float inverseScale = 1.0f;
    float inverseBlend = 1.0f;

private:
    void releaseFrames();
};

extern const vornParameter_info kVoronoiParameters[];
const vornInstaller* voronoiInstaller();
void registerVoronoi(vornScene* scene);

}  // namespace vorn::tex
