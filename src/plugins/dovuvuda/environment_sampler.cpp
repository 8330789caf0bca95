/*
 * Turns an environment image into a table from which points can be drawn by brightness. init
 * checks the image, multiplies each pixel by its row's weight and hands the products to
 * Distribution2D; release undoes all of it. The image is kept by pointer, not copied, and value_at
 * reads pixels from it later, so it must stay alive until release. sample follows the distribution
 * pointer without a test, so it may be called only after init has returned true.
 */
#include "environment_sampler.h"

#include <algorithm>
#include <cmath>

#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/messages.h"

namespace vorn::dovuvuda {
namespace {

constexpr double kPi = 3.141592653589793;
// Stand-in value of a black image, so that its distribution still follows the rows' solid angle.
constexpr float kBlackValue = 0.00033333336f;

// A shared-exponent channel is mantissa / 256 x 2^(exponent - 128), hence the 136. Mantissa 128
// with exponent 129 gives 128 x 2^-7 = 1.0. Exponent 0 marks black whatever the mantissa holds.
float rgbe_channel(unsigned char mantissa, unsigned char exponent) {
    return exponent == 0 ? 0.0f : std::ldexp(static_cast<float>(mantissa), static_cast<int>(exponent) - 136);
}

}  // namespace

float EnvironmentSampler::pixel_value(unsigned column, unsigned row) const {
    const size_t index = static_cast<size_t>(row) * width_ + column;
    switch (image_->kind) {
        case VORN_IMAGE_RGBE: {
            const auto* p = static_cast<const unsigned char*>(image_->data) + index * 4;
            return (rgbe_channel(p[0], p[3]) + rgbe_channel(p[1], p[3]) + rgbe_channel(p[2], p[3])) / 3.0f;
        }
        case VORN_IMAGE_FLOAT: {
            const int channels = image_->channels;
            const float* p = static_cast<const float*>(image_->data) + index * static_cast<size_t>(channels);
            // Images with one or two channels are read as grey from the first channel alone.
            return channels >= 3 ? (p[0] + p[1] + p[2]) / 3.0f : p[0];
        }
        default: {
            const auto* p = static_cast<const unsigned char*>(image_->data) + index * 3;
            return (static_cast<float>(p[0]) + static_cast<float>(p[1]) + static_cast<float>(p[2])) / 768.0f;
        }
    }
}

bool EnvironmentSampler::init(vornImage* image, bool uniform_rows) {
    // A second call keeps the first distribution even if another image is passed; call release
    // first to change images.
    if (distribution_) return true;
    if (!image) return false;
    if ((image->kind != VORN_IMAGE_RGBE && image->kind != VORN_IMAGE_FLOAT &&
         image->kind != VORN_IMAGE_RGB8) ||
        image->width <= 0 || image->height <= 0 || !image->data ||
        (image->kind == VORN_IMAGE_FLOAT && image->channels <= 0)) {
        vorn_critical("Cannot use this image as an environment\n");
        return false;
    }
    image_ = image;
    width_ = static_cast<unsigned>(image->width);
    height_ = static_cast<unsigned>(image->height);

    row_weights_ = static_cast<float*>(vorn_malloc(height_ * sizeof(float)));
    auto* weighted = static_cast<float*>(vorn_malloc(static_cast<size_t>(width_) * height_ * sizeof(float)));
    if (!row_weights_ || !weighted) {
        vorn_warning("Not enough memory to create samples\n");
        vorn_free(weighted);
        release();
        return false;
    }
    // Taking the elevation at the row's centre keeps the weights of the outermost rows above zero.
    // With 4 rows they are about 0.38, 0.92, 0.92 and 0.38.
    for (unsigned r = 0; r < height_; ++r)
        row_weights_[r] =
            uniform_rows ? 1.0f : static_cast<float>(std::cos((r + 0.5) / height_ * kPi - kPi / 2));

    double total = 0.0;
    for (unsigned r = 0; r < height_; ++r)
        for (unsigned c = 0; c < width_; ++c) {
            const float v = row_weights_[r] * pixel_value(c, r);
            weighted[static_cast<size_t>(r) * width_ + c] = v;
            total += v;
        }
    total_ = static_cast<float>(total);
    if (total_ == 0.0f) {
        vorn_warning("Image is black?\n");
        for (unsigned r = 0; r < height_; ++r)
            for (unsigned c = 0; c < width_; ++c)
                weighted[static_cast<size_t>(r) * width_ + c] = row_weights_[r] * kBlackValue;
    }
    // With cosine weights the rows sum to about height x 2 / pi, so the factor pi / 2 brings a
    // constant image of value 1 back to an average near 1.
    average_ = static_cast<float>(kPi / 2 / (static_cast<double>(width_) * height_) * total_);

    distribution_ = Distribution2D::create(weighted, width_, height_);
    // The distribution holds its own running sums, so the products are no longer needed, whether
    // or not it was built.
    vorn_free(weighted);
    if (!distribution_) {
        vorn_warning("Not enough memory to create samples\n");
        release();
        return false;
    }
    return true;
}

void EnvironmentSampler::release() {
    delete distribution_;
    distribution_ = nullptr;
    vorn_free(row_weights_);
    row_weights_ = nullptr;
    image_ = nullptr;
    width_ = height_ = 0;
    total_ = average_ = 0.0f;
}

float EnvironmentSampler::value_at(float x, float y) const {
    if (!image_ || width_ == 0 || height_ == 0) return 0.0f;
    // The lower bound comes before the cast because converting a negative float to unsigned is
    // undefined. The upper bound catches x = 1: with 8 columns it gives 8, held to 7.
    const unsigned c = std::min(static_cast<unsigned>(std::max(0.0f, x) * width_), width_ - 1);
    const unsigned r = std::min(static_cast<unsigned>(std::max(0.0f, y) * height_), height_ - 1);
    return pixel_value(c, r);
}

}  // namespace vorn::dovuvuda
