#pragma once
// The 8-bit display copy of a float frame: byte = trunc(min(1, (max(0, v x scale))^exponent) x
// 255.99) per red, green and blue, with log2 and exp2 approximated on the float bits (within one
// step of the exact conversion).

#include <cstddef>

namespace vorn::gpupt {

float fastLog2(float v);
float fastExp2(float y);
unsigned char toByte(float value, float scale, float exponent);

// pixels RGBA float quadruples into 3 bytes each.
void convertToBytes(const float* rgba, unsigned char* rgb, size_t pixels, float scale, float exponent);

}  // namespace vorn::gpupt
