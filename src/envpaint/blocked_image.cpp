/*
 * Stores, moves, copies and samples RGB images kept in blocks of eight pixels. The constructor
 * pads each row to whole blocks and allocates the storage, which the destructor frees and a move
 * hands over. Copies are made through clone(), since plain copying is deleted. Failure is carried
 * as missing storage, so callers test ok() before they touch pixels.
 */
#include "blocked_image.h"

#include <cmath>
#include <cstring>

#include "vorn/memory.h"

namespace vorn::hdri {

BlockedImage::BlockedImage(int32_t width, int32_t height)
    : width_(width), height_(height), stride_((width + 7) & ~7) {
    // A width of 10 gives a stride of 16, so a row takes two blocks and its last six pixels are
    // padding. The count is 64-bit because stride times height may exceed 32 bits.
    const int64_t count = int64_t(stride_) * height_;
    if (width < 0 || height < 0 || count >= (int64_t(1) << 31)) return;
    if (count > 0) blocks_ = static_cast<float*>(vorn_malloc_aligned(size_t(count) * 3 * sizeof(float), 32));
}

BlockedImage::~BlockedImage() {
    vorn_free_aligned(blocks_);
}

BlockedImage& BlockedImage::operator=(BlockedImage&& other) noexcept {
    // The move constructor also runs through this operator, with its members already at their null
    // defaults.
    if (this == &other) return *this;
    vorn_free_aligned(blocks_);
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    blocks_ = other.blocks_;
    other.width_ = other.height_ = other.stride_ = 0;
    other.blocks_ = nullptr;
    return *this;
}

BlockedImage BlockedImage::clone() const {
    BlockedImage c(width_, height_);
    if (c.blocks_ && blocks_) std::memcpy(c.blocks_, blocks_, size_t(floats()) * sizeof(float));
    return c;
}

void BlockedImage::sampleBilinear(float* out, const float* u, const float* v) const {
    const int32_t W = width_, H = height_;
    for (int i = 0; i < 8; ++i) {
        const float x = u[i] * float(W - 1), y = v[i] * float(H - 1);
        int32_t x0 = int32_t(std::floor(x)), y0 = int32_t(std::floor(y));
        const float fx = x - float(x0), fy = y - float(y0);
        // At u = 1, x0 is W - 1 and x1 would be W; it wraps to column 0, which stays in bounds and
        // has weight fx = 0. Rows do the same at v = 1.
        if (x0 > W - 1) x0 -= W;
        int32_t x1 = x0 + 1;
        if (x1 > W - 1) x1 -= W;
        if (y0 > H - 1) y0 -= H;
        int32_t y1 = y0 + 1;
        if (y1 > H - 1) y1 -= H;
        for (int ch = 0; ch < 3; ++ch) {
            const float p00 = at(x0, y0, ch), p10 = at(x1, y0, ch), p01 = at(x0, y1, ch),
                        p11 = at(x1, y1, ch);
            const float top = p00 + fx * (p10 - p00), bottom = p01 + fx * (p11 - p01);
            out[8 * ch + i] = top + fy * (bottom - top);
        }
    }
}

}  // namespace vorn::hdri
