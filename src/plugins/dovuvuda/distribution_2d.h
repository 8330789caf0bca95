#pragma once
// A piecewise-constant two-dimensional distribution over an image: rows are chosen by their
// weight, then a column inside the row by its weight.

#include <cstddef>

namespace vorn::dovuvuda {

class Distribution2D {
public:
    struct Sample {
        float x = 0.0f;      // continuous column coordinate, 0..1
        float y = 0.0f;      // continuous row coordinate, 0..1
        float total = 0.0f;  // sum of all weights
    };

    // Builds from width x height non-negative weights, row-major. Null when memory runs out or a
    // size is zero.
    static Distribution2D* create(const float* weights, unsigned width, unsigned height);
    ~Distribution2D();
    Distribution2D(const Distribution2D&) = delete;
    Distribution2D& operator=(const Distribution2D&) = delete;

    // u, v in [0, 1]; 1 selects the last column or row.
    Sample sample(float u, float v) const;

    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    float total() const { return height_ ? block_[height_ - 1] : 0.0f; }
    // Cumulative sum of rows 0..row.
    float row_cumulative(unsigned row) const { return block_[row]; }
    // Running sum of row `row` up to and including column `column`.
    float running_sum(unsigned row, unsigned column) const {
        return block_[height_ + static_cast<size_t>(row) * width_ + column];
    }

private:
    Distribution2D() = default;
    unsigned width_ = 0, height_ = 0;
    float inv_width_ = 0.0f, inv_height_ = 0.0f;
    // height row cumulatives, then height rows of width running sums.
    float* block_ = nullptr;
};

}  // namespace vorn::dovuvuda
