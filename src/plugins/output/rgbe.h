#pragma once
// Shared-exponent colour (RGBE): three floats packed into four bytes, the pixel format of the
// picture stream.

#include <cstdint>

namespace vorn::out {

// Encodes (r, g, b) into R, G, B, E. A NaN component counts as 0; a pixel whose largest
// component is 2^127 or more (or infinite) is written as the largest encodable value.
void encodeRgbe(float r, float g, float b, unsigned char out[4]);

// Encodes w pixels of `stride` floats each, taking r, g, b from `first` on, into 4 x w bytes.
void encodeRgbeRow(const float* pixels, int w, int stride, int first, unsigned char* out);

// The colour the four bytes stand for (the centre of the encoded step; 0 for E = 0).
void decodeRgbe(const unsigned char in[4], float rgb[3]);

}  // namespace vorn::out
