#pragma once
// "vorn_gabor_noise": sparse-convolution noise of oriented cosine impulses with a smooth window,
// a Poisson number of them in every unit cell of the texture plane; the value at a point sums
// its own cell and the eight around it. A grey value; the fourth result component is left as
// the caller set it.

#include <cstdint>

#include "mapping/projection.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"

namespace vorn::tex {

class GaborNoise : public vornShader {
public:
    GaborNoise();
    ~GaborNoise() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;

    // The noise value at texture-plane point (x, y), before shift and scale.
    float sum(float x, float y) const;
    // One cell's impulses at the point (x, y) relative to the cell's corner.
    float cellContribution(uint64_t seed, float x, float y) const;

    float scale;
    float F_0;
    float F_1;
    float omega_0;
    float omega_1;
    float density;
    float radius;
    float value_scale;
    float value_shift;
    vornMatrix transform_obj_to_uv;
    // Holds the frame cache (its matrix is the texture matrix scaled by 1/scale).
    Projection frames;
    float poissonLimit;
};

extern const vornParameter_info kGaborNoiseParameters[];
const vornInstaller* gaborNoiseInstaller();
void registerGaborNoise(vornScene* scene);

}  // namespace vorn::tex
