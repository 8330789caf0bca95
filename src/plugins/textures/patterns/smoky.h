#pragma once
// Smoky fractal noise: two colours blended by a fractal sum of the absolute core noise, raised to
// a fall-off exponent. Registered as "vorn_smoky" and "vorn_fractal_noise" (one shader type).

#include <cstdint>

#include "mapping/texture_mapping.h"
#include "mapping/texture_space.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"

namespace vorn::tex {

// The fractal of x with the given octaves and exponent (0 octaves: a sum of 0).
float smokyFractal(vornVectorf x, int levels, float fallOff);

class Smoky : public vornShader {
public:
    Smoky();
    ~Smoky() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    vornColor colorAt(const vornVectorf& p) const;
    vornVectorf bumpAt(const vornVectorf& p) const;

    vornColor color1;
    vornColor color2;
    int32_t levels;
    float fall_off;
    float scale;
    float bump_height;
    int32_t texture_space;
    vornMatrix transform_obj_to_uv;
    int32_t sync;
    ObjectCache* projector = nullptr;
};

extern const vornParameter_info kSmokyParameters[];
const vornInstaller* smokyInstaller();
void registerSmoky(vornScene* scene);

}  // namespace vorn::tex
