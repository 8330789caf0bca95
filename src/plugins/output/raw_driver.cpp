// "vorn_output_raw": copies the rendered pixels, whole, into a float buffer of the host program
// that covers the accepted region of the image.

#include <cstring>

#include "output_drivers.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace vorn::out {

// Takes the accepted region from the scene's options, where -1 stands for that edge of the image:
// with a 640 x 480 image, (100,-1,-1,50) becomes (100,0) to (640,50). output_block casts these
// bounds to unsigned, so it relies on the ordered, non-negative values checked below.
bool rawDriver::init(vornScene* scene, int width, int height, float, const char*, int, int) {
    if (!scene) return false;
    const int32_t* region = scene->options.region;
    left_ = region[0] == -1 ? 0 : region[0];
    top_ = region[1] == -1 ? 0 : region[1];
    right_ = region[2] == -1 ? width : region[2];
    bottom_ = region[3] == -1 ? height : region[3];
    stride_ = scene->options.floats_per_pixel;
    if (!buffer) {
        vorn_critical("Need to initialize buffer in raw output driver\n");
        return false;
    }
    if (right_ <= left_ || bottom_ <= top_ || left_ < 0 || top_ < 0) {
        vorn_critical("Raw output: region (%d,%d) to (%d,%d) holds no pixels\n", left_, top_, right_,
                      bottom_);
        return false;
    }
    return true;
}

void rawDriver::output_block(const vornImage_block* block) {
    if (!buffer || !block) return;
    // A negative position or size turns into a huge unsigned value, so the one range check below
    // also rejects it.
    const auto x = static_cast<unsigned>(block->x), y = static_cast<unsigned>(block->y);
    const auto w = static_cast<unsigned>(block->width), h = static_cast<unsigned>(block->height);
    const auto left = static_cast<unsigned>(left_), top = static_cast<unsigned>(top_);
    const auto right = static_cast<unsigned>(right_), bottom = static_cast<unsigned>(bottom_);
    // Sums in 64 bits: a block near the top of the unsigned range must not wrap inside.
    if (x < left || y < top || uint64_t{x} + w > right || uint64_t{y} + h > bottom) {
        // A block that crosses the region's border is dropped whole, not clipped.
        vorn_critical("Raw output: block (%u,%u) (%ux%u) is outside valid region (%u,%u) (%ux%u)\n", x, y, w,
                      h, left, top, right - left, bottom - top);
        return;
    }
    const size_t stride = static_cast<size_t>(stride_);
    const size_t region_width = right - left;
    const size_t row = static_cast<size_t>(w) * stride;
    for (unsigned i = 0; i < h; ++i) {
        // The buffer's first pixel is the region's corner, not the image's. With a region 200 wide
        // from (100,0) and 4 floats per pixel, a block at (110,5) starts at float (5 * 200 + 10) *
        // 4 = 4040.
        float* dst = buffer + ((static_cast<size_t>(y - top + i)) * region_width + (x - left)) * stride;
        std::memcpy(dst, block->pixels() + i * row, row * sizeof(float));
    }
}

}  // namespace vorn::out
