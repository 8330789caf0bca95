#pragma once
// "vorn_bloom", "vorn_bloom_v1": a filter in front of other drivers that keeps its own image of
// the rendering with a glow around bright pixels, a vignette and, once finished, a radial
// chromatic aberration, and hands that image to the drivers behind it.

#include <vector>

#include "vorn/installer.h"
#include "vorn/output_driver.h"

namespace vorn::out {

// The blur kernels of a radius: 0.75 k1(i) k1(j) + 0.25 k2(i) k2(j) sums to 1 over the square of
// half-width a; edge[i] compensates the part of the kernel outside the image near its border.
struct bloomKernels {
    int a = 1;
    std::vector<float> k1, k2, edge;
    explicit bloomKernels(float radius);
};

class bloomDriver final : public vornOutput_driver {
public:
    ~bloomDriver() override;
    bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
              int first_element, int element_count) override;
    void save_image() override;
    void exit(vornScene* scene) override;
    void output_block(const vornImage_block* block) override;
    void output_constant_block(const vornImage_constant_block* block) override;
    bool poll_event(vornOutput_event*) override { return false; }
    void show_block(const vornImage_block* block) const override;

    float radius = 16.0f;                            // "radius"
    float intensity = 0.0f;                          // "intensity"
    float vignetting_intensity = 0.0f;               // "vignetting_intensity"
    float vignetting_color[3] = {1.0f, 1.0f, 1.0f};  // "vignetting_color"
    float ca_strength = 0.0f;                        // "ca_strength"
    float ca_color[3] = {1.0f, 0.1f, -1.0f};         // "ca_color"

    // The image handed on (null before init and after exit).
    const vornImage_block* result() const;
    vornOutput_driver* chain() const { return chain_; }

private:
    void release();
    void accumulate(const float* pixels, int row_pixels, int x0, int y0, int w, int h);
    void forward(int x0, int y0, int w, int h);
    void aberration();

    vornScene* scene_ = nullptr;
    vornOutput_driver* chain_ = nullptr;
    int first_ = 0, stride_ = 0, width_ = 0, height_ = 0;
    float beta_ = 0.0f;
    bloomKernels* kernels_ = nullptr;
    // Blocks with a 16-byte prefix of four words ahead of the record the chain receives.
    void* a_memory_ = nullptr;
    void* b_memory_ = nullptr;
    void* forward_memory_ = nullptr;
    vornImage_block* a_ = nullptr;
    vornImage_block* b_ = nullptr;
    vornImage_block* forward_ = nullptr;
    float* h1_ = nullptr;
    float* h2_ = nullptr;
    float* v_ = nullptr;
    bool progressive_ = false;
    bool aberration_done_ = false;
    bool finished_ = false;  // the picture has been handed on
};

const vornParameter* bloomParameters();

}  // namespace vorn::out
