#pragma once
// "vorn_wavelet_noise": band-limited wavelet noise over eight octaves of the texture-space point,
// each octave's value ramped between a low and a high threshold and weighting one of eight
// colours; its bump sums the octaves' analytic gradients. The noise comes from one periodic tile
// of coefficients built once per process: random values minus their own downsampled and
// upsampled part.

#include <atomic>
#include <cstdint>

#include "mapping/projection.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"
#include "vorn/vector.h"

namespace vorn::tex {

class WaveletNoiseTile {
public:
    // An edge of `size` (below 2: 128; odd: one more) filled by generate(seed).
    WaveletNoiseTile(uint64_t seed, int size);
    ~WaveletNoiseTile();
    WaveletNoiseTile(const WaveletNoiseTile&) = delete;
    WaveletNoiseTile& operator=(const WaveletNoiseTile&) = delete;

    void generate(uint64_t seed);
    // The quadratic B-spline interpolation of the tile at p (tile units, periodic); NaN for a
    // point that is not finite.
    float evaluate(const vornVectorf& p) const;
    // The same value, and its gradient by p.
    float evaluateGradient(const vornVectorf& p, vornVectorf& gradient) const;
    void release();
    // Asks the memory system for the 27 coefficients of p (ahead of evaluate).
    void prefetch(const vornVectorf& p) const;

    // The process-wide tile (seed 20150506, edge 128), built on first use by one thread while
    // the others wait.
    static const WaveletNoiseTile& shared();
    // Tiles built by shared() so far (1 once built).
    static int sharedBuilds();

    float* values = nullptr;  // n^3, element x + n (y + n z)
    int32_t n = 0;

private:
    // The lattice index of the integer-valued m plus d, modulo n.
    int32_t wrap(float m, int d) const;
};

void waveletDownsample(const float* from, float* to, int n, int stride);
void waveletUpsample(const float* from, float* to, int n, int stride);
// The offset added between octave k and k + 1 (k = 0 ... 7).
vornVectorf octaveOffset(int k);

class WaveletNoiseNode : public vornShader {
public:
    WaveletNoiseNode();
    ~WaveletNoiseNode() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;

    // The colour at the texture point P (before clamping, brightness applied).
    vornColor colorAt(vornVectorf P) const;

    vornColor color[8];
    float bump_weight[8];
    float scale;
    float bump_height;
    float low;
    float high;
    float brightness;
    int32_t clamp;
    int32_t sync;
    vornMatrix transform_obj_to_uv;
    FrameCache* frameCache = nullptr;
    const WaveletNoiseTile* tile = nullptr;

private:
    void releaseFrames();
};

extern const vornParameter_info kWaveletNoiseParameters[];
const vornInstaller* waveletNoiseInstaller();
void registerWaveletNoise(vornScene* scene);

}  // namespace vorn::tex
