// The RGBE picture stream ("vrn1"): header of magic, width and height, then the blocks as they
// come, each a header of x, y, w, h and w x h RGBE pixels row by row. The stream is written
// while the rendering runs, into a temporary beside the file (a partial rendering is a readable
// file there), and takes the file's name whole when the host saves the finished rendering (or
// when the output ends).

#include <cstring>
#include <vector>

#include "output_drivers.h"
#include "rgbe.h"
#include "stream_io.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace vorn::out {

bool fitsStream(int width, int height, const char* format) {
    if (width >= 0 && height >= 0 && width <= kMaxStreamSide && height <= kMaxStreamSide) return true;
    vorn_warning("Cannot output %d x %d pixels to the %s format (at most 65535 each)\n", width, height,
                 format);
    return false;
}

bool elementsFit(const char* file_name, int first, int count, int stride) {
    if (first >= 0 && count >= 0 && first + count <= stride) return true;
    vorn_warning("Output \"%s\": elements %d to %d lie outside pixels of %d elements\n",
                 file_name ? file_name : "", first, first + count - 1, stride);
    return false;
}

bool openStream(atomicFile& file, const char* file_name) {
    if (file.create(file_name ? file_name : "")) return true;
    vorn_warning("Cannot open file \"%s\"\n", file_name ? file_name : "");
    return false;
}

void closeStream(atomicFile& file) {
    // A failure has been reported when it happened; the older file stays then.
    if (file.is_open()) file.commit();
}

void saveStream(atomicFile& file, vornScene* scene) {
    bool ok = !file.failed();
    // A stream no longer open was committed by an earlier save (its failure stays recorded).
    if (ok && file.is_open()) ok = vorn_rendering_done_get(scene) ? file.commit() : file.flush();
    if (!ok) vorn_output_save_failed(scene);
}

picDriver::~picDriver() {
    close();
}

void picDriver::close() {
    closeStream(file_);
}

bool picDriver::init(vornScene* scene, int width, int height, float, const char* file_name, int first_element,
                     int element_count) {
    if (element_count != 3) {
        vorn_warning("Cannot output %d elements to the pic format (only 3)\n", element_count);
        return false;
    }
    const int stride = scene ? scene->options.floats_per_pixel : 3;
    if (!elementsFit(file_name, first_element, element_count, stride)) return false;
    if (!fitsStream(width, height, "pic")) return false;
    close();
    scene_ = scene;
    file_name_ = file_name ? file_name : "";
    if (!openStream(file_, file_name)) return false;
    unsigned char header[8] = {'v', 'r', 'n', '1'};
    put16(header + 4, width);
    put16(header + 6, height);
    file_.append(header, sizeof header);
    first_ = first_element;
    stride_ = stride;
    return true;
}

void picDriver::save_image() {
    saveStream(file_, scene_);
}

void picDriver::exit(vornScene*) {
    close();
}

void picDriver::output_block(const vornImage_block* block) {
    // After a failed write (reported then) the rest of the rendering is not encoded.
    if (!file_.is_open() || file_.failed() || !block || block->width < 0 || block->height < 0) return;
    unsigned char header[8];
    blockHeader(header, block->x, block->y, block->width, block->height);
    file_.append(header, sizeof header);
    const int w = block->width;
    if (w == 0) return;
    // One row at a time; a row of an ordinary block fits the stack.
    unsigned char small[4 * 256];
    std::vector<unsigned char> large;
    unsigned char* row = small;
    if (w > 256) {
        large.resize(4 * static_cast<size_t>(w));
        row = large.data();
    }
    const float* pixels = block->pixels();
    const size_t row_floats = static_cast<size_t>(w) * static_cast<size_t>(stride_);
    for (int i = 0; i < block->height; ++i) {
        encodeRgbeRow(pixels + static_cast<size_t>(i) * row_floats, w, stride_, first_, row);
        if (!file_.append(row, 4 * static_cast<size_t>(w)) || (flush && !file_.flush())) return;
    }
}

}  // namespace vorn::out
