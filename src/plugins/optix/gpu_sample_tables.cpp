#include "gpu_sample_tables.h"

#include <cmath>

#include "patterns/worley_cellular.h"

namespace {

// Element (row, column) of the n x n ordered-dither index matrix (n a power of two).
uint32_t ditherIndex(uint32_t n, uint32_t row, uint32_t column) {
    // The coarsest quadrant gives the lowest base-4 digit.
    uint32_t value = 0, digit = 1;
    for (uint32_t size = n; size > 1; size >>= 1, digit *= 4) {
        const uint32_t half = size >> 1;
        const bool bottom = row >= half, right = column >= half;
        // Quadrants top-left 0, top-right 2, bottom-left 3, bottom-right 1.
        const uint32_t quadrant = bottom ? (right ? 1u : 3u) : (right ? 2u : 0u);
        value += quadrant * digit;
        row %= half;
        column %= half;
    }
    return value;
}

template <size_t N>
void fillDither(std::array<float, N * N>& out) {
    for (uint32_t c = 0; c < N; ++c)
        for (uint32_t r = 0; r < N; ++r)
            out[c * N + r] = static_cast<float>(ditherIndex(N, r, c)) / static_cast<float>(N * N);
}

// A shifted additive-recurrence point set: pair i is (0.5 + i a1, 0.5 + i a2) modulo 1, with the
// generalised golden ratio's steps; every value stays strictly inside (0, 1).
void fillPoints(float* out, size_t pairs) {
    const double g = 1.32471795724474602596;  // the plastic number
    const double a1 = 1.0 / g, a2 = 1.0 / (g * g);
    constexpr float lo = 1.0f / 16777216.0f, hi = 1.0f - 1.0f / 16777216.0f;
    for (size_t i = 0; i < pairs; ++i) {
        double x = 0.5 + static_cast<double>(i) * a1, y = 0.5 + static_cast<double>(i) * a2;
        x -= std::floor(x);
        y -= std::floor(y);
        out[2 * i] = std::fmin(std::fmax(static_cast<float>(x), lo), hi);
        out[2 * i + 1] = std::fmin(std::fmax(static_cast<float>(y), lo), hi);
    }
}

vornOptix_constant_tables::Tables build() {
    vornOptix_constant_tables::Tables t{};
    fillPoints(t.points512.data(), 512);
    fillPoints(t.points256.data(), 256);
    fillDither<8>(t.dither8);
    fillDither<16>(t.dither16);
    for (uint32_t i = 0; i < 256; ++i) t.counts[i] = vorn::tex::worleyPoissonCount(i);
    return t;
}

}  // namespace

const vornOptix_constant_tables::Tables& vornOptix_constant_tables::tables() {
    static const Tables t = build();
    return t;
}

void vornOptix_constant_tables::upload(vornGPU_buffer& buffer, vornGPU_scene& params, cudaStream_t stream) {
    if (buffer.size != kBytes && !vornGPU_failed(buffer.status)) buffer.resize(kBytes);
    const Tables& t = tables();
    const void* sources[5] = {t.points512.data(), t.points256.data(), t.dither8.data(), t.dither16.data(),
                              t.counts.data()};
    const uint64_t sizes[5] = {sizeof(t.points512), sizeof(t.points256), sizeof(t.dither8),
                               sizeof(t.dither16), sizeof(t.counts)};
    auto* base = static_cast<unsigned char*>(buffer.data);
    if (base && !vornGPU_failed(buffer.status))
        for (int i = 0; i < 5; ++i)  // queued without checking, as the set-up checks the word afterwards
            cudaMemcpyAsync(base + kOffsets[i], sources[i], sizes[i], cudaMemcpyHostToDevice, stream);
    vorn_optix::storeConstantTables(reinterpret_cast<uint64_t>(buffer.data), params);
}
