#pragma once
// The pixel conversion of the image-format writer: rendered float pixels of a block into 8-bit
// file pixels (exposure, gamma, alpha) or into half or float tiles (alpha only).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "vorn/output_driver.h"
#include "vorn/value_repairs.h"

namespace vorn::out {

// x^p for x >= 0 by polynomial approximations of log2 and exp2 (single precision).
float fastPow(float x, float p);

// Four values at once in vector lanes (the colour channels of a pixel).
typedef float fastPowLanes __attribute__((vector_size(16)));
inline fastPowLanes fastPow4(fastPowLanes x, float p) {
    typedef int32_t ints __attribute__((vector_size(16)));
    ints u;
    std::memcpy(&u, &x, sizeof u);
    const ints mantissa = (u & 0x007fffff) | 0x3f800000;
    fastPowLanes m;
    std::memcpy(&m, &mantissa, sizeof m);
    const fastPowLanes e = __builtin_convertvector(((u >> 23) & 0xff) - 127, fastPowLanes);
    const fastPowLanes l = ((0.204446003f * m - 1.04913056f) * m + 2.28330278f) * (m - 1.0f) + e;
    const fastPowLanes y = l * p;
    const fastPowLanes lo = {-127.0f, -127.0f, -127.0f, -127.0f}, hi = {128.0f, 128.0f, 128.0f, 128.0f};
    fastPowLanes c = y - 0.5f;
    c = c < lo ? lo : c;
    c = c > hi ? hi : c;
    // Nearest integer, ties to even, by the float adder (exact below 2^22).
    const fastPowLanes n = (c + 12582912.0f) - 12582912.0f;
    const fastPowLanes f = y - n;
    // 2^n from its exponent bits; n = 128 gives infinity (clamped by the callers).
    const ints bits = (__builtin_convertvector(n, ints) + 127) << 23;
    fastPowLanes two_n;
    std::memcpy(&two_n, &bits, sizeof two_n);
    return ((0.337189436f * f + 0.657636285f) * f + 1.00172472f) * two_n;
}

// One output record's view of the blocks.
struct convertRecord {
    int first = 0;           // first element of the record inside a pixel
    int count = 0;           // elements per file pixel (n)
    int kind = 1;            // layer kind (10: a render layer)
    int alpha_mode = 0;      // parameter "alpha"
    bool keep_sign = false;  // signed values (normals): negatives stay negative in half files
};

struct convertSettings {
    float scale = 1.0f, power = 1.0f;  // exposure and 1 / gamma of 8-bit files
    int stride = 0;                    // floats per block pixel
    // The accepted region (full-image coordinates, right and bottom exclusive).
    int left = 0, top = 0, right = 0, bottom = 0;
    int tile = 0;  // tile edge of half and float files
};

// The 8-bit conversion of one block into a byte buffer of count bytes per pixel that covers the
// region (left, top) .. (right, bottom) row by row; pixels outside the region are skipped.
void convertBlock8(const convertSettings& s, const convertRecord& r, const vornImage_block* block,
                   uint8_t* buffer, valueRepairs* repairs = nullptr);

// The bytes of one 8-bit pixel (the record's elements at p); NaN and negative values write 0
// and are counted in repairs when it is given.
void convertPixel8(const convertSettings& s, const convertRecord& r, const float* p, uint8_t* out,
                   valueRepairs* repairs = nullptr);

// The half or float tiles of one block: each finished tile (T x T pixels of count values of the
// given format, 2 or 4 bytes each) goes to `write` with its full-image origin.
using tileWriter = std::function<void(int x, int y, const void* tile)>;
void convertBlockTiles(const convertSettings& s, const convertRecord& r, bool half,
                       const vornImage_block* block, void* tile_buffer, const tileWriter& write,
                       valueRepairs* repairs = nullptr);

// Tiles assembled from blocks of any size and position: a tile is written once every pixel of it
// inside the region has arrived (each pixel is delivered once).
class tileAssembler {
public:
    void convert(const convertSettings& s, const convertRecord& r, bool half, const vornImage_block* block,
                 void* tile_buffer, const tileWriter& write, valueRepairs* repairs = nullptr);
    size_t pending() const { return tiles_.size(); }

private:
    struct tile {
        std::vector<float> values;
        int filled = 0;
    };
    std::unordered_map<int64_t, tile> tiles_;
};

// One float pixel of a half or float file after the alpha mode (values changed in place).
void applyAlphaFloat(const convertRecord& r, float* p);
void applyAlphaHalf(const convertRecord& r, uint16_t* p, valueRepairs* repairs = nullptr);

// One pixel of a half or float file from the record's n elements at p, after the alpha mode:
// half values within the half range (see halfOf), float values with NaN written as 0.
void halfPixel(const convertRecord& r, const float* p, uint16_t* out, valueRepairs* repairs);
void floatPixel(const convertRecord& r, const float* p, float* out, valueRepairs* repairs);

}  // namespace vorn::out
