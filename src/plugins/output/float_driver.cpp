// The float stream ("vrnR"): header of magic, version, elements per pixel, width and height,
// then the blocks as they come, each a header of x, y, w, h and w x h pixels of n little-endian
// floats. Any run of the rendered elements can be written, without loss.

#include <bit>
#include <cstring>

#include "output_drivers.h"
#include "stream_io.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

static_assert(std::endian::native == std::endian::little, "the float stream is written from memory as is");

namespace vorn::out {

void gatherElements(const float* src, size_t pixels, int stride, int first, int count, float* dst) {
    src += first;
    const size_t n = static_cast<size_t>(count), step = static_cast<size_t>(stride);
    for (size_t i = 0; i < pixels; ++i, src += step, dst += n) std::memcpy(dst, src, n * sizeof(float));
}

floatDriver::~floatDriver() {
    close();
}

void floatDriver::close() {
    closeStream(file_);
}

bool floatDriver::init(vornScene* scene, int width, int height, float, const char* file_name,
                       int first_element, int element_count) {
    const int stride = scene ? scene->options.floats_per_pixel : element_count;
    if (!elementsFit(file_name, first_element, element_count, stride)) return false;
    if (!fitsStream(width, height, "float")) return false;
    close();
    scene_ = scene;
    file_name_ = file_name ? file_name : "";
    if (!openStream(file_, file_name)) return false;
    unsigned char header[15] = {'v', 'r', 'n', 'R', 1, 0, 0, 0, 0};
    put16(header + 9, element_count);
    put16(header + 11, width);
    put16(header + 13, height);
    file_.append(header, sizeof header);
    count_ = element_count;
    first_ = first_element;
    stride_ = stride;
    return true;
}

void floatDriver::save_image() {
    saveStream(file_, scene_);
}

void floatDriver::exit(vornScene*) {
    close();
}

void floatDriver::output_block(const vornImage_block* block) {
    // After a failed write (reported then) the rest of the rendering is not written.
    if (!file_.is_open() || file_.failed() || !block || block->width < 0 || block->height < 0) return;
    unsigned char header[8];
    blockHeader(header, block->x, block->y, block->width, block->height);
    file_.append(header, sizeof header);
    const size_t pixels = static_cast<size_t>(block->width) * static_cast<size_t>(block->height);
    const size_t n = static_cast<size_t>(count_) * pixels;
    if (n == 0) return;
    if (count_ == stride_) {
        // The whole pixel: straight from the block.
        file_.append(block->pixels(), n * sizeof(float));
        return;
    }
    auto* gathered = static_cast<float*>(vorn_malloc(n * sizeof(float)));
    if (!gathered) {
        vorn_warning("Out of memory for a block of \"%s\": block skipped\n", file_name_.c_str());
        return;
    }
    gatherElements(block->pixels(), pixels, stride_, first_, count_, gathered);
    file_.append(gathered, n * sizeof(float));
    vorn_free(gathered);
}

}  // namespace vorn::out
