#include "distribution_2d.h"

#include <new>

#include "vorn/memory.h"

namespace vorn::dovuvuda {
namespace {

// First index in [0, n) whose value is above target; n - 1 when none is. Halving without a
// branch (the step taken by a conditional move): every photon draws twice from the sky's tables,
// and each halving step had been a guess the processor lost half the time.
unsigned first_above(const float* values, unsigned n, float target) {
    const float* base = values;
    unsigned len = n;
    while (len > 1) {
        const unsigned half = len / 2;
        base = base[half] <= target ? base + half : base;
        len -= half;
    }
    const unsigned i = static_cast<unsigned>(base - values) + (*base <= target ? 1u : 0u);
    return i < n ? i : n - 1;
}

// Position inside the segment (previous, current] that target falls on, 0..1.
float fraction(float previous, float current, float target) {
    const float width = current - previous;
    if (!(width > 0.0f)) return 1.0f;
    const float f = (target - previous) / width;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

}  // namespace

Distribution2D* Distribution2D::create(const float* weights, unsigned width, unsigned height) {
    if (!weights || width == 0 || height == 0) return nullptr;
    const size_t count = static_cast<size_t>(height) * (static_cast<size_t>(width) + 1);
    if (count / (static_cast<size_t>(width) + 1) != height) return nullptr;
    auto* block = static_cast<float*>(vorn_malloc(count * sizeof(float)));
    if (!block) return nullptr;
    auto* d = new (std::nothrow) Distribution2D();
    if (!d) {
        vorn_free(block);
        return nullptr;
    }
    d->width_ = width;
    d->height_ = height;
    d->inv_width_ = 1.0f / static_cast<float>(width);
    d->inv_height_ = 1.0f / static_cast<float>(height);
    d->block_ = block;
    double rows = 0.0;
    for (unsigned r = 0; r < height; ++r) {
        float* running = block + height + static_cast<size_t>(r) * width;
        const float* w = weights + static_cast<size_t>(r) * width;
        double sum = 0.0;
        for (unsigned c = 0; c < width; ++c) {
            sum += w[c];
            running[c] = static_cast<float>(sum);
        }
        rows += sum;
        block[r] = static_cast<float>(rows);
    }
    return d;
}

Distribution2D::~Distribution2D() {
    vorn_free(block_);
}

Distribution2D::Sample Distribution2D::sample(float u, float v) const {
    Sample s;
    s.total = total();
    const float row_target = v * s.total;
    const unsigned row = first_above(block_, height_, row_target);
    const float row_previous = row == 0 ? 0.0f : block_[row - 1];
    s.y = (fraction(row_previous, block_[row], row_target) + static_cast<float>(row)) * inv_height_;

    const float* running = block_ + height_ + static_cast<size_t>(row) * width_;
    const float column_target = u * running[width_ - 1];
    const unsigned column = first_above(running, width_, column_target);
    const float column_previous = column == 0 ? 0.0f : running[column - 1];
    s.x =
        (fraction(column_previous, running[column], column_target) + static_cast<float>(column)) * inv_width_;
    return s;
}

}  // namespace vorn::dovuvuda
