#pragma once
// The environment as a light of the direct sampler: a map of its brightness over the sphere of
// directions, drawn from in proportion to that brightness. Private to the core library.

#include <cstdint>
#include <vector>

#include "vorn/types.h"
#include "vorn/vector.h"

namespace vorn::core {

// Directions in cells of equal solid angle: columns by azimuth, rows by z (the cosine of the
// polar angle) from -1 to 1. A cell's weight is the brightest of a few looks into it plus a
// small share of the mean, so that every direction the environment lights can be drawn: a cell
// the looks missed (a thin sky patch, a parameter changed after set-up) is drawn rarely, not
// never. Weights only steer the draws; the radiance is always evaluated along the direction drawn.
class EnvironmentLight {
public:
    static constexpr int kColumns = 128;
    static constexpr int kRows = 64;
    static_assert(kColumns <= 256 && kRows <= 256, "bins fit the guides' bytes");

    // Looks at the environment shader from every cell (with the given ray for its calls); a
    // black or missing environment leaves the light off.
    void build(vornShader* shader, vornRay& probe);
    // The same from the cells' weights (kRows x kColumns), each row measured by measure_row
    // (rows may be measured on several threads, each with a ray of its own).
    void build(vornShader* shader, std::vector<float> weights);
    static void measure_row(vornShader* shader, vornRay& probe, int row, float* weights);
    void clear();
    bool ready() const { return shader_ != nullptr; }
    vornShader* shader() const { return shader_; }

    // A direction towards the environment from two uniform numbers, and its density in solid
    // angle.
    vornVector sample(double u0, double u1, double& pdf) const;
    // Density in solid angle of drawing the direction (unit, towards the environment).
    double pdf(const vornVector& direction) const;

private:
    // Each run of sums cut into kGuides equal steps of its total: the bin where each step begins,
    // so that a draw finds its bin a step or two from there instead of by halving (the draws run
    // at every diffuse vertex of a picture's camera paths).
    static constexpr int kGuides = 256;
    static void make_guide(const double* sums, int bins, std::uint8_t* guide);
    static int find_bin(const double* sums, int bins, const std::uint8_t* guide, double target,
                        double& within);

    vornShader* shader_ = nullptr;
    std::vector<double> rows_;                // running sums of the rows' weights, kRows + 1
    std::vector<double> columns_;             // running sums within each row, kRows x (kColumns + 1)
    std::vector<double> density_;             // kRows x kColumns: the density in solid angle of each cell
    std::vector<std::uint8_t> row_guide_;     // kGuides
    std::vector<std::uint8_t> column_guide_;  // kRows x kGuides
    double total_ = 0.0;
};

}  // namespace vorn::core
