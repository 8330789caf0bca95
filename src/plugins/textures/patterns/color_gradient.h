#pragma once
// "vorn_color_gradient": a scalar of the hit (a position along a direction, a distance from a
// centre or an axis, an angle, the incidence, a connected input, the position along a curve)
// mapped through colour stops, held or blended along a cubic ease with per-stop end slopes and a
// contrast power; the coordinate may repeat and the gradient may be inverted. Scenes that give
// only two colours and two locations get a two-stop gradient at set-up.

#include <cstdint>

#include "mapping/texture_space.h"
#include "patterns/gradient_stops.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"
#include "vorn/types.h"

struct vornHostAllocator {
    static void* allocate(size_t bytes);
    static void release(void* p);
};

namespace vorn::tex {

using GradientStops = vornGradient<vornHostAllocator>;

class ColorGradientNode : public vornShader {
public:
    ColorGradientNode();
    ~ColorGradientNode() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // The gradient coordinate of the hit and the colour of a coordinate.
    float coordinate(const vornRay& ray) const;
    void colorAt(float t, float* rgb) const;
    // Bytes of the GPU block for the current arrays.
    size_t gpuBlockSize() const;

    float scale;
    float shift;
    float angle;
    float contrast;
    int32_t gradient_type;
    int32_t reserved = 0;
    vornArray_storage stop_colors;
    vornArray_storage stop_location;
    vornArray_storage stop_slope_left;
    vornArray_storage stop_slope_right;
    float map;
    int32_t repeat;
    int32_t blend;
    int32_t invert;
    int32_t sync;
    int32_t texture_space;
    vornMatrix transform_obj_to_uv;
    vornColor color1;
    vornColor color2;
    float location1;
    float location2;
    float inverseScale;
    float locationRange;
    float angleCos;
    float angleSin;
    ObjectCache* projector;
    GradientStops* stops;
};

extern const vornParameter_info kColorGradientParameters[];
const vornInstaller* colorGradientInstaller();
void registerColorGradient(vornScene* scene);

}  // namespace vorn::tex
