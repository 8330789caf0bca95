// The two blur passes: down the columns of the image into a transposed copy, then down the
// columns of the copy (the image's rows, wrapping) back into the image.

#include "blur.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cmath>

#include "painter.h"
#include "vec8.h"
#include "vorn/memory.h"

namespace vorn::hdri {

// Sigma scales with the width, so a blur looks alike at any resolution: W = 4000 and amount 1 give
// s = 20. The radius reaches out to where the brightest value, weighted by the Gaussian, falls to
// 0.1. With s = 20 a peak of 1 gives R = 43 and a peak of 1000 gives R = 86.
bool BlurSettings::prepareKernel(const BlockedImage& image, float peak) {
    const int32_t W = image.width(), H = image.height();
    const float s = (float(W) / 100.0f) * (amount * 0.5f);
    const float b = 2.0f * s * s;
    // Rejects kernels whose first neighbour would weigh under 1e-10, which is s below about 0.147.
    // The negated test also catches NaN.
    if (!(std::exp(-1.0f / b) >= 1e-10f)) return false;
    int32_t R = int32_t(std::ceil(s * std::sqrt(-2.0f * std::log(0.1f / std::max(1.0f, peak)))));
    // R must stay below W, because the row pass wraps a source column by adding or subtracting W
    // once. An empty image ends with R = -1 and is rejected below.
    if (R >= W) R = W - 1;
    if (R >= H) R = H - 1;
    if (R < 0) return false;
    releaseKernel();
    weights = static_cast<float*>(vorn_malloc_aligned(size_t(R + 1) * sizeof(float), 32));
    if (!weights) return false;
    radius = R;
    sigma = s;
    weights[0] = 1.0f;
    // Half of the symmetric kernel is stored and looked up by distance. The sum therefore counts
    // the side taps twice and the centre once, so the full window of 2R + 1 taps totals 1.
    float sum = 0.0f;
    for (int32_t i = 1; i <= R; ++i) {
        const float i2 = float(i) * float(i);
        weights[i] = std::exp(-i2 / b);
        sum += weights[i];
    }
    sum = 1.0f + 2.0f * sum;
    const float inv = 1.0f / sum;
    for (int32_t i = 0; i <= R; ++i) weights[i] *= inv;
    return true;
}

void BlurSettings::releaseKernel() {
    vorn_free_aligned(weights);
    weights = nullptr;
}

// Returns with the image unchanged if it has no storage, no kernel is made or the transposed copy
// can't be allocated. The column pass must finish before the row pass starts, since the latter
// reads T and overwrites the image.
void blurImage(BlurSettings& settings, BlockedImage& image, float peak, Painter* painter) {
    if (!image.ok() || !settings.prepareKernel(image, peak)) return;
    const int32_t W = image.width(), H = image.height(), R = settings.radius;
    const float* w = settings.weights;
    const int32_t column_blocks = (W + 7) / 8, row_blocks = (H + 7) / 8;
    // T has a row for each padded column too, because the column pass stores all eight lanes. With
    // W = 10 it has 16 rows, and the row pass reads the first 10.
    BlockedImage T(H, column_blocks * 8);
    if (!T.ok()) return;
    // Column pass: image columns x0..x0+7 -> rows x0..x0+7 of T.
    {
        tbb::task_group_context context;
        tbb::parallel_for(
            tbb::blocked_range<int>(0, column_blocks, 1),
            [&](const tbb::blocked_range<int>& r) {
                for (int k = r.begin(); k != r.end(); ++k) {
                    const int32_t x0 = 8 * k;
                    alignas(32) float out[24];
                    for (int32_t i = 0; i < H; ++i) {
                        // The window is cut at the top and bottom rows, and n sums the weights
                        // that remain. At i = 0 just over half of the kernel is left, so without
                        // the division by n the edge rows would darken.
                        const int32_t r0 = std::max(0, i - R), r1 = std::min(H, i + R + 1);
                        F8 s[3], n(0.0f);
                        for (int32_t row = r0; row < r1; ++row) {
                            const F8 wt(w[std::abs(row - i)]);
                            const float* b = image.block(x0, row);
                            for (int ch = 0; ch < 3; ++ch) s[ch] = fmadd(wt, F8::load(b + 8 * ch), s[ch]);
                            n = n + wt;
                        }
                        for (int ch = 0; ch < 3; ++ch) (s[ch] / n).store(out + 8 * ch);
                        for (int lane = 0; lane < 8; ++lane)
                            for (int ch = 0; ch < 3; ++ch) T.at(i, x0 + lane, ch) = out[8 * ch + lane];
                    }
                    // Each block of eight columns adds 4 / W, so W = 4000 gives 500 blocks of
                    // 0.001 and the pass adds 0.5. The row pass adds the other half.
                    if (painter) painter->progressAdd(4.0f / float(W));
                }
            },
            tbb::auto_partitioner(), context);
    }
    // Row pass: T columns y0..y0+7 (image rows) convolved down T's rows (image columns), wrapping.
    {
        tbb::task_group_context context;
        tbb::parallel_for(
            tbb::blocked_range<int>(0, row_blocks, 1),
            [&](const tbb::blocked_range<int>& r) {
                for (int k = r.begin(); k != r.end(); ++k) {
                    const int32_t y0 = 8 * k;
                    alignas(32) float out[24];
                    for (int32_t t = 0; t < W; ++t) {
                        F8 s[3];
                        // Wrapping keeps all 2R + 1 taps, whose weights already total 1, so no
                        // division is needed here.
                        for (int32_t d = -R; d <= R; ++d) {
                            int32_t src = t - d;
                            if (src < 0) src += W;
                            if (src >= W) src -= W;
                            const F8 wt(w[std::abs(d)]);
                            const float* b = T.block(y0, src);
                            for (int ch = 0; ch < 3; ++ch) s[ch] = fmadd(wt, F8::load(b + 8 * ch), s[ch]);
                        }
                        for (int ch = 0; ch < 3; ++ch) s[ch].store(out + 8 * ch);
                        // The last block may reach past the image. With H = 10 its lanes 2 to 7
                        // have no image row and must not be stored.
                        for (int lane = 0; lane < 8 && y0 + lane < H; ++lane)
                            for (int ch = 0; ch < 3; ++ch) image.at(t, y0 + lane, ch) = out[8 * ch + lane];
                    }
                    if (painter) painter->progressAdd(4.0f / float(H));
                }
            },
            tbb::auto_partitioner(), context);
    }
}

}  // namespace vorn::hdri
