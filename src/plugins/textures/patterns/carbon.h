#pragma once
// Woven carbon-fibre cloth: unit cells in a checkerboard, each holding a tow running one way or
// the other, with gaps between tows, fibre streaks along each tow and optional noise in the
// weave. "vorn_carbon" places it with the classic projection and blends two colours by a weave
// value; "vorn_carbon2" uses the standard texture mapping, colours the two tow directions and
// the gaps separately and darkens each tow towards its edges.

#include <cstdint>

#include "mapping/projection.h"
#include "mapping/texture_mapping.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"

namespace vorn::tex {

class CarbonNode : public vornShader {
public:
    CarbonNode();
    ~CarbonNode() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;

    // The weave value at (u, v) and the tow profile across a cell coordinate x in [0, 1).
    float weave(float u, float v) const;
    float towProfile(float x) const;

    vornColor color_1;
    vornColor color_2;
    float bump_height;
    float gap;
    float edge_width;
    float contrast;
    float fibers;
    float noise;
    float weave_noise;
    int32_t sync;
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
    // Set by init.
    float edgeQuarter = 0.0f;
    float gapQuarter = 0.0f;
    float exponent = 1.0f;
};

// One cell lookup of the second carbon texture.
struct WeaveSample {
    float x, y;  // local cell coordinates
    vornColor color;
    float height;
};

class Carbon2Node : public vornShader {
public:
    Carbon2Node();
    ~Carbon2Node() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;

    WeaveSample cell(float u, float v) const;
    // The tow of direction k (0 warp, 1 weft) at the point; false where it does not cover it.
    bool tow(int k, float u, float v, WeaveSample& sample) const;

    MappingParameters map;
    vornColor gap_color;
    vornColor warp_color;
    vornColor weft_color;
    float bump_height;
    float warp_width;
    float weft_width;
    float flatness;
    float fibers;
    float grain;
    float weave_noise;
    int32_t sync;
    TextureMapping mapping;
    // Set by init.
    float flatnessExponent = 1.0f;
    float grainHalf = 0.0f;
    float fibreHalf = 0.0f;
    float warpFactor = 2.0f;
    float weftFactor = 2.0f;
    vornScene* scene = nullptr;
};

extern const vornParameter_info kCarbonParameters[];
extern const vornParameter_info kCarbon2Parameters[];
const vornInstaller* carbonInstaller();
const vornInstaller* carbon2Installer();
void registerCarbon(vornScene* scene);
void registerCarbon2(vornScene* scene);

}  // namespace vorn::tex
