#pragma once
// Woven cloth: threads in two directions passing over and under each other in a checkerboard of
// unit cells, with a gap colour between them and random per-thread variation. "vorn_weave" uses
// the classic projection and blends towards the pattern's average colour where a pixel covers
// much of it; "vorn_weave2" uses the standard texture mapping, shapes and shades its threads,
// answers alpha 0 in the gaps and hands the GPU back ends a program.

#include <cstdint>

#include "mapping/projection.h"
#include "mapping/texture_mapping.h"
#include "patterns/host_math.h"
#include "patterns/weave2_base.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"

namespace vorn::tex {

class WeaveNode : public vornShader {
public:
    WeaveNode();
    ~WeaveNode() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;

    // The weight of the thread at (u, v) and its side (1: a u thread, -1: a v thread).
    float pattern(float u, float v, int& side) const;
    // One thread's profile: a runs across it, b along it.
    float profile(float a, float b, float width, int side) const;
    // The colour of the pattern at (u, v).
    vornColor sample(float u, float v) const;

    vornColor gap_color;
    vornColor thread_u;
    vornColor thread_v;
    float u_width;
    float u_wave;
    float v_width;
    float v_wave;
    float contrast;
    float width_noise;
    float color_noise;
    float distortion_noise;
    float bump_height;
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
    vornColor average;  // set by init
};

class Weave2Node : public vornShader {
public:
    Weave2Node();
    ~Weave2Node() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;  // writes RGBA
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    MappingParameters map;
    Weave2Fields<HostMath> f;
    TextureMapping mapping;
    vornScene* scene = nullptr;
};

extern const vornParameter_info kWeaveParameters[];
extern const vornParameter_info kWeave2Parameters[];
const vornInstaller* weaveInstaller();
const vornInstaller* weave2Installer();
void registerWeave(vornScene* scene);
void registerWeave2(vornScene* scene);

}  // namespace vorn::tex
