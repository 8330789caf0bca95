// "gamma": a filter of the output chain that raises every element of each pixel from the first
// element on to 1 / gamma, in place, so the drivers defined after it get the corrected block.

#include <cmath>

#include "output_drivers.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace vorn::out {

bool gammaDriver::init(vornScene* scene, int, int, float, const char*, int first_element, int) {
    first_ = first_element;
    stride_ = scene ? scene->options.floats_per_pixel : 0;
    active_ = false;
    if (!(gamma > 0.0f) || !std::isfinite(gamma)) {
        vorn_warning("Gamma %g cannot be applied: blocks pass unchanged\n", static_cast<double>(gamma));
        return true;
    }
    inverse_ = 1.0f / gamma;
    active_ = inverse_ != 1.0f;
    return true;
}

void gammaDriver::output_block(const vornImage_block* block) {
    if (!active_ || !block || first_ < 0 || first_ >= stride_) return;
    if (block->width <= 0 || block->height <= 0) return;
    // The core's blocks are its own writable memory: the filter changes them for the drivers
    // behind it.
    float* p = const_cast<vornImage_block*>(block)->pixels();
    const size_t pixels = static_cast<size_t>(block->width) * static_cast<size_t>(block->height);
    const size_t stride = static_cast<size_t>(stride_);
    for (size_t i = 0; i < pixels; ++i, p += stride)
        for (size_t k = static_cast<size_t>(first_); k < stride; ++k) p[k] = std::pow(p[k], inverse_);
}

}  // namespace vorn::out
