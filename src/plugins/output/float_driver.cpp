// The float stream ("vrnR"): header of magic, version, elements per pixel, width and height,
// then the blocks as they come, each a header of x, y, w, h and w x h pixels of n little-endian
// floats. Any run of the rendered elements can be written, without loss.

#include <bit>
#include <cstring>

#include "output_drivers.h"
#include "stream_io.h"
#include "vorn/archive.h"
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
    closeStream(stream_, file_name_);
}

bool floatDriver::init(vornScene* scene, int width, int height, float, const char* file_name,
                       int first_element, int element_count) {
    const int stride = scene ? scene->options.floats_per_pixel : element_count;
    if (!elementsFit(file_name, first_element, element_count, stride)) return false;
    if (!fitsStream(width, height, "float")) return false;
    close();
    file_name_ = file_name ? file_name : "";
    stream_ = vorn_fopen_path(file_name, "wb");
    if (!stream_) {
        vorn_warning("Cannot open file \"%s\"\n", file_name_.c_str());
        return false;
    }
    unsigned char header[15] = {'v', 'r', 'n', 'R', 1, 0, 0, 0, 0};
    put16(header + 9, element_count);
    put16(header + 11, width);
    put16(header + 13, height);
    if (std::fwrite(header, 1, sizeof header, stream_) != sizeof header)
        vorn_warning("Write error (\"%s\")\n", file_name_.c_str());
    count_ = element_count;
    first_ = first_element;
    stride_ = stride;
    return true;
}

void floatDriver::exit(vornScene*) {
    close();
}

void floatDriver::output_block(const vornImage_block* block) {
    if (!stream_ || !block || block->width < 0 || block->height < 0) return;
    unsigned char header[8];
    blockHeader(header, block->x, block->y, block->width, block->height);
    std::fwrite(header, 1, sizeof header, stream_);
    const size_t pixels = static_cast<size_t>(block->width) * static_cast<size_t>(block->height);
    const size_t n = static_cast<size_t>(count_) * pixels;
    if (n == 0) return;
    if (count_ == stride_) {
        // The whole pixel: straight from the block.
        if (std::fwrite(block->pixels(), sizeof(float), n, stream_) != n)
            vorn_warning("Write error (\"%s\")\n", file_name_.c_str());
        return;
    }
    auto* gathered = static_cast<float*>(vorn_malloc(n * sizeof(float)));
    if (!gathered) {
        vorn_warning("Out of memory for a block of \"%s\": block skipped\n", file_name_.c_str());
        return;
    }
    gatherElements(block->pixels(), pixels, stride_, first_, count_, gathered);
    if (std::fwrite(gathered, sizeof(float), n, stream_) != n)
        vorn_warning("Write error (\"%s\")\n", file_name_.c_str());
    vorn_free(gathered);
}

}  // namespace vorn::out
