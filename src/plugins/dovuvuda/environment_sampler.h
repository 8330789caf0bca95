#pragma once
// Importance sampling of an environment image in latitude-longitude layout: row 0 looks at the
// nadir, the last row at the zenith, column x at azimuth 2 pi x / width. Directions towards
// bright parts of the sky, and photons leaving the sky, are drawn in proportion to brightness.

#include "distribution_2d.h"
#include "vorn/types.h"

struct vornImage;

namespace vorn::dovuvuda {

class EnvironmentSampler {
public:
    EnvironmentSampler() = default;
    ~EnvironmentSampler() { release(); }
    EnvironmentSampler(const EnvironmentSampler&) = delete;
    EnvironmentSampler& operator=(const EnvironmentSampler&) = delete;

    // Builds the distribution from an image of kind RGBE, float or 8-bit RGB. Rows weigh by the
    // cosine of their elevation (their solid angle) unless uniform_rows is set. True at once when
    // already built; false (with a message) for no image, another kind, or no memory.
    bool init(vornImage* image, bool uniform_rows);
    // Frees the distribution and forgets the image (which stays its owner's).
    void release();
    bool ready() const { return distribution_ != nullptr; }

    float total() const { return total_; }  // sum of all weighted pixel values
    float average() const { return average_; }

    // A point of the image drawn in proportion to the weighted pixel values.
    Distribution2D::Sample sample(float u, float v) const { return distribution_->sample(u, v); }
    // The unweighted pixel value under continuous image coordinates (x, y in 0..1).
    float value_at(float x, float y) const;

    const vornImage* image() const { return image_; }
    unsigned width() const { return width_; }
    unsigned height() const { return height_; }

private:
    float pixel_value(unsigned column, unsigned row) const;

    vornImage* image_ = nullptr;
    Distribution2D* distribution_ = nullptr;
    float* row_weights_ = nullptr;
    unsigned width_ = 0, height_ = 0;
    float total_ = 0.0f;
    float average_ = 0.0f;
};

}  // namespace vorn::dovuvuda
