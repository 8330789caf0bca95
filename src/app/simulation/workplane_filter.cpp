#include "workplane_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {

int workplane_filter_radius(int samples_per_pixel, double pixel_size) {
    if (!(pixel_size > 0.0)) return 0;
    // A pixel's spread falls with the root of its samples; 17 x 17 pixels bring that of 16
    // samples down about tenfold (what neighbouring pixels share through the photon maps stays).
    const double wanted = 8.0 * std::sqrt(16.0 / std::max(1, samples_per_pixel));
    const double reach = std::floor(kWorkplaneFilterReach / pixel_size + 1e-9);
    return static_cast<int>(std::max(0.0, std::min(std::round(wanted), reach)));
}

namespace {

// One pass along lines: `count` lines of `length` pixels, pixel k of line l at
// (l * line_step + k * pixel_step). Within each run of open pixels, every pixel takes the mean of
// the run's pixels within `radius` of it.
void box_pass(const std::vector<float>& in, std::vector<float>& out, const std::vector<char>& open, int count,
              int length, int line_step, int pixel_step, int radius) {
    std::vector<double> prefix(static_cast<size_t>(length) + 1);
    for (int l = 0; l < count; ++l) {
        const size_t base = static_cast<size_t>(l) * static_cast<size_t>(line_step);
        auto at = [&](int k) { return base + static_cast<size_t>(k) * static_cast<size_t>(pixel_step); };
        for (int c = 0; c < 3; ++c) {
            int k = 0;
            while (k < length) {
                if (!open[at(k)]) {
                    out[at(k) * 3 + c] = in[at(k) * 3 + c];
                    ++k;
                    continue;
                }
                int end = k;
                while (end < length && open[at(end)]) ++end;
                prefix[static_cast<size_t>(k)] = 0.0;
                for (int j = k; j < end; ++j)
                    prefix[static_cast<size_t>(j) + 1] = prefix[static_cast<size_t>(j)] + in[at(j) * 3 + c];
                for (int j = k; j < end; ++j) {
                    const int a = std::max(k, j - radius), b = std::min(end, j + radius + 1);
                    out[at(j) * 3 + c] = static_cast<float>(
                        (prefix[static_cast<size_t>(b)] - prefix[static_cast<size_t>(a)]) / (b - a));
                }
                k = end;
            }
        }
    }
}

}  // namespace

void filter_workplane_picture(float* pixels, int width, int height, int stride, int radius) {
    if (!pixels || width <= 0 || height <= 0 || stride < 4 || radius <= 0) return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<char> plane(n), dark(n), open(n);
    std::vector<float> a(n * 3), b(n * 3);
    for (size_t i = 0; i < n; ++i) {
        const float* p = pixels + i * static_cast<size_t>(stride);
        for (int c = 0; c < 3; ++c) a[i * 3 + c] = p[c];
        plane[i] = p[3] > 0.0f && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
        dark[i] = !plane[i] || !(p[0] > 0.0f || p[1] > 0.0f || p[2] > 0.0f);
    }
    // Where the plane crosses a wall or a cupboard it reads no light along a line or over an
    // area; a lone pixel without light is noise (about one in ten thousand at 16 samples) and is
    // filtered like the rest. A dark pixel stops the filter when two of its eight neighbours are
    // dark too (off the plane and beyond the picture count as dark).
    auto dark_at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= width || y >= height || dark[static_cast<size_t>(y) * width + x];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            int neighbours = 0;
            if (plane[i] && dark[i])
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) neighbours += (dx || dy) && dark_at(x + dx, y + dy);
            open[i] = plane[i] && (!dark[i] || neighbours < 2);
        }
    box_pass(a, b, open, height, width, width, 1, radius);  // along the rows
    box_pass(b, a, open, width, height, 1, width, radius);  // along the columns
    for (size_t i = 0; i < n; ++i) {
        if (!open[i]) continue;
        float* p = pixels + i * static_cast<size_t>(stride);
        for (int c = 0; c < 3; ++c) p[c] = a[i * 3 + c];
    }
}

}  // namespace render
