// "texture": renders the output into a float image of the scene's image database, under the
// output's name, so that a later rendering can use it as a texture.

#include <algorithm>
#include <cstring>

#include "output_drivers.h"
#include "stream_io.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace vorn::out {

// Creates the image, checks the element run and only then files the image in the scene's database
// and keeps the pointers for output_block. A failure before that point leaves the members and the
// database as they were.
bool textureDriver::init(vornScene* scene, int width, int height, float, const char* file_name,
                         int first_element, int element_count) {
    if (!scene) return false;
    const int stride = scene->options.floats_per_pixel;
    vornImage* image = nullptr;
    switch (element_count) {
        case 1:
            image = vorn_image_create_float(width, height);
            break;
        case 3:
            image = vorn_image_create_rgb_float(width, height);
            break;
        case 4:
            image = vorn_image_create_rgba_float(width, height);
            break;
        default:
            vorn_warning("Cannot create texture with %d elements\n", element_count);
            return false;
    }
    if (!image) {
        vorn_warning("Cannot create texture \"%s\" [%d x %d]\n", file_name ? file_name : "", width, height);
        return false;
    }
    // The image is not in the database yet, so it is released directly, without the scene.
    if (!elementsFit(file_name, first_element, element_count, stride)) {
        vorn_image_free(image);
        return false;
    }
    vorn_vnote("Created texture \"%s\" [%d x %d]\n", file_name ? file_name : "", width, height);
    scene_ = scene;
    // The name is kept because still_ours looks the image up by it before each use.
    name_ = file_name ? file_name : "";
    vorn_image_db_add(*scene, name_.c_str(), image);
    image_ = image;
    pixels_ = static_cast<float*>(image->data);
    width_ = width;
    height_ = height;
    first_ = first_element;
    count_ = element_count;
    stride_ = stride;
    return true;
}

// Tells whether the database still holds this very image under the name. Something else may have
// removed or replaced it since init, so only the pointer values are compared and image_ is not
// dereferenced. On a mismatch both pointers are dropped, and later blocks are ignored.
bool textureDriver::still_ours() {
    if (image_ && vorn_image_db_find(scene_, name_.c_str()) == image_) return true;
    image_ = nullptr;
    pixels_ = nullptr;
    return false;
}

// Without the temporary flag the image stays in the database for later renderings and the driver
// merely forgets it.
void textureDriver::exit(vornScene* scene) {
    if (temporary && scene && still_ours()) vorn_image_free(*scene, image_, false);
    image_ = nullptr;
    pixels_ = nullptr;
}

void textureDriver::output_block(const vornImage_block* block) {
    if (!pixels_ || !block || !still_ours()) return;
    // Only the part of the block inside the image.
    const int x0 = std::max(0, block->x), y0 = std::max(0, block->y);
    const int x1 = std::min(width_, block->x + block->width),
              y1 = std::min(height_, block->y + block->height);
    if (x0 >= x1 || y0 >= y1) return;
    const size_t count = static_cast<size_t>(count_), stride = static_cast<size_t>(stride_);
    const size_t bw = static_cast<size_t>(block->width);
    for (int y = y0; y < y1; ++y) {
        // Skips the clipped part of the source: for a block at x = -4 the first pixel read in each
        // row is its fifth.
        const float* src =
            block->pixels() +
            (static_cast<size_t>(y - block->y) * bw + static_cast<size_t>(x0 - block->x)) * stride;
        float* dst = pixels_ +
                     (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x0)) * count;
        const size_t run = static_cast<size_t>(x1 - x0);
        // A run as long as the pixel can only start at element 0, as elementsFit has checked, so
        // first_ plays no part and the row is copied in one go. Otherwise the elements are picked
        // pixel by pixel: stride 8, first 4 and count 3 take floats 4 to 6.
        if (count == stride) {
            std::memcpy(dst, src, run * count * sizeof(float));
        } else {
            for (size_t i = 0; i < run; ++i, src += stride, dst += count)
                std::memcpy(dst, src + first_, count * sizeof(float));
        }
    }
}

}  // namespace vorn::out
