#pragma once
// The painter's working image: RGB floats in rows of blocks of 8 pixels, each block three planes
// of 8 floats (R, then G, then B). Row 0 is the top of the latitude-longitude image.

#include <cstddef>
#include <cstdint>

namespace vorn::hdri {

class BlockedImage {
public:
    BlockedImage() = default;
    // Storage uninitialised; on a failed allocation (or a size beyond 2^31 blocked pixels) the
    // image has its sizes but no storage (ok() is false).
    BlockedImage(int32_t width, int32_t height);
    ~BlockedImage();
    BlockedImage(const BlockedImage&) = delete;
    BlockedImage& operator=(const BlockedImage&) = delete;
    BlockedImage& operator=(BlockedImage&& other) noexcept;
    BlockedImage(BlockedImage&& other) noexcept { *this = static_cast<BlockedImage&&>(other); }

    BlockedImage clone() const;
    // 8 bilinear samples: lane i at (u[i], v[i]) in [0, 1]^2, the centres of the first and last
    // columns (rows) at 0 and 1. out: one block (24 floats).
    void sampleBilinear(float* out, const float* u, const float* v) const;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t stride() const { return stride_; }
    bool ok() const { return blocks_ != nullptr; }
    float* data() { return blocks_; }
    const float* data() const { return blocks_; }
    // Floats of the storage.
    int64_t floats() const { return int64_t(stride_) * height_ * 3; }
    // The block that holds pixel x (rounded down to a multiple of 8) of row y.
    float* block(int32_t x, int32_t y) { return blocks_ + index(x & ~7, y, 0); }
    const float* block(int32_t x, int32_t y) const { return blocks_ + index(x & ~7, y, 0); }
    int64_t index(int32_t x, int32_t y, int ch) const {
        const int32_t x0 = x & ~7;
        return 3 * (int64_t(y) * stride_ + x0) + 8 * ch + (x - x0);
    }
    float at(int32_t x, int32_t y, int ch) const { return blocks_[index(x, y, ch)]; }
    float& at(int32_t x, int32_t y, int ch) { return blocks_[index(x, y, ch)]; }

private:
    int32_t width_ = 0, height_ = 0, stride_ = 0;
    float* blocks_ = nullptr;
};

}  // namespace vorn::hdri
