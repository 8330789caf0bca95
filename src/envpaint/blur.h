#pragma once
// The background blur: a separable Gaussian over a latitude-longitude image that wraps along
// the rows (longitude is periodic) and stops at the top and bottom rows (weights renormalised).

#include <cstdint>

#include "blocked_image.h"

namespace vorn::hdri {

class Painter;

struct BlurSettings {
    explicit BlurSettings(float blur) : amount(blur > 0.0f ? blur : 0.0f) {}
    ~BlurSettings() { releaseKernel(); }
    BlurSettings(const BlurSettings&) = delete;
    BlurSettings& operator=(const BlurSettings&) = delete;
    bool isActive() const { return amount > 0.0f; }
    // Radius and normalised weights for the image's size and its brightest value; false when
    // the kernel would be a single tap.
    bool prepareKernel(const BlockedImage& image, float peak);
    void releaseKernel();

    float amount = 0.0f;
    int32_t radius = 0;
    float* weights = nullptr;  // radius + 1 entries
    float sigma = 0.0f;
};

// Blurs the image in place (nothing when the kernel is a single tap); adds about 1 to the
// painter's progress.
void blurImage(BlurSettings& settings, BlockedImage& image, float peak, Painter* painter);

}  // namespace vorn::hdri
