#pragma once
// Small helpers of the two streams: 16-bit big-endian fields, the size check of the headers and
// the checked file they are written into.

#include <cstddef>

#include "vorn/atomic_file.h"
#include "vorn/output_driver.h"

namespace vorn::out {

// Stores the low 16 bits of v, high byte first.
inline void put16(unsigned char* p, int v) {
    p[0] = static_cast<unsigned char>((v >> 8) & 0xff);
    p[1] = static_cast<unsigned char>(v & 0xff);
}

// The four fields of a block header.
inline void blockHeader(unsigned char out[8], int x, int y, int w, int h) {
    put16(out, x);
    put16(out + 2, y);
    put16(out + 4, w);
    put16(out + 6, h);
}

// Copies `count` floats from element `first` of each of `pixels` pixels of `stride` floats,
// one pixel after the other.
void gatherElements(const float* src, size_t pixels, int stride, int first, int count, float* dst);

// False (after a warning) when the output's run of elements does not lie inside the pixel.
bool elementsFit(const char* file_name, int first, int count, int stride);

// False (after a warning) when the image does not fit the 16-bit size fields.
bool fitsStream(int width, int height, const char* format);

// Opens the stream's temporary beside the file; false after a warning naming the file.
bool openStream(atomicFile& file, const char* file_name);
// Commits an open stream onto its file name (a failure has been reported when it happened).
void closeStream(atomicFile& file);
// The host's save of a stream written as the blocks came: once the rendering is over nothing more
// will come, and the file is committed now, so that the save learns whether it reached the disk
// whole; before that (a frame of a sequence that goes on into the same file) its bytes so far
// are written out. Tells the save of a stream that failed, now or before.
void saveStream(atomicFile& file, vornScene* scene);

}  // namespace vorn::out
