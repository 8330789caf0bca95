// Pixel conversion of the image-format writer. The 8-bit path replaces the library power
// function by a polynomial (it runs for every colour value of the image); single values keep
// the exact power.

#include "image_convert.h"

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn::out {

namespace {

// Cuts 0..1 into 256 equal steps: 0.5 gives 128 and 0.999 gives 255. Values from 1 on are taken
// out first because 256 does not fit in a byte.
inline uint8_t alpha_byte(float a) {
    if (std::isnan(a) || a < 0.0f) return 0;
    if (a >= 1.0f) return 255;
    return static_cast<uint8_t>(a * 256.0f);
}

// Undoes a multiplication by alpha: 0.5 gives 2. At 0.1 and below, and for NaN, the result is 0
// and the colour turns black, so the factor stays under 10.
inline float weight(float alpha) {
    return alpha > 0.1f ? 1.0f / alpha : 0.0f;
}

}  // namespace

float fastPow(float x, float p) {
    const fastPowLanes v = {x, x, x, x};
    return fastPow4(v, p)[0];
}

// The fourth lane is padding and its result is dropped. The input is read completely before the
// first write, so in and out may be the same array.
void fastPow3(const float in[3], float p, float out[3]) {
    const fastPowLanes r = fastPow4(fastPowLanes{in[0], in[1], in[2], 0.0f}, p);
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

void convertPixel8(const convertSettings& s, const convertRecord& r, const float* p, uint8_t* out,
                   valueRepairs* repairs) {
    // A single value takes just the power; scale and alpha mode do not apply. The negated
    // comparison is true for NaN as well as for negative values, and the inner test tells them
    // apart.
    if (r.count == 1) {
        if (repairs && !(p[0] >= 0.0f)) ++(p[0] != p[0] ? repairs->not_numbers : repairs->negatives);
        const float v = std::pow(p[0], s.power);
        // Also catches NaN, which pow returns for a finite negative base with a fractional power
        // and which must not reach the cast.
        if (!(v > 0.0f)) {
            out[0] = 0;
            return;
        }
        // 1 gives 255.5, cut to 255, and 0.5 gives 127.75, cut to 127.
        out[0] = static_cast<uint8_t>(std::min(v, 1.0f) * 255.5f);
        return;
    }
    if (r.count != 3 && r.count != 4) return;
    // Scale and alpha go into one factor ahead of the power. With scale 1 and alpha 0.5, mode 1
    // halves the colour and modes from 2 on double it.
    float factor = s.scale;
    if (r.count == 4) {
        if (r.alpha_mode == 1)
            factor *= p[3];
        else if (r.alpha_mode >= 2)
            factor *= weight(p[3]);
    }
    // NaN and negative values write 0; +inf reaches the top of the power function and writes 255.
    fastPowLanes v = fastPowLanes{p[0], p[1], p[2], 0.0f} * factor;
    const fastPowLanes zero = {0.0f, 0.0f, 0.0f, 0.0f}, one = {1.0f, 1.0f, 1.0f, 1.0f};
    typedef int32_t lanesInt __attribute__((vector_size(16)));
    const lanesInt fine = v >= zero;  // false for NaN and negative values
    if (repairs && !(fine[0] & fine[1] & fine[2] & fine[3])) {
        // Negative normals are cut by the format, not faults of the rendering.
        for (int k = 0; k < 3; ++k)
            if (v[k] != v[k])
                ++repairs->not_numbers;
            else if (v[k] < 0.0f && !r.keep_sign)
                ++repairs->negatives;
    }
    // Alpha is not among the lanes, whose fourth is padding, so it is counted separately.
    if (repairs && r.count == 4 && !(p[3] >= 0.0f))
        ++(p[3] != p[3] ? repairs->not_numbers : repairs->negatives);
    // A comparison with NaN is false and picks zero, so this order of operands clears NaN together
    // with the negative values before the power is taken.
    v = v > zero ? v : zero;
    fastPowLanes c = fastPow4(v, s.power);
    c = c < one ? c : one;
    c = c > zero ? c : zero;
    // With c limited to 0..1 the product stays below 256 and fits in a byte: 1 gives 255 and 0.5
    // gives 127.
    const fastPowLanes scaled = c * 255.99f;
    for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(scaled[k]);
    // Mode 2 makes alpha all or nothing at the same 0.1 where weight() drops the colour, so
    // blackened pixels are the fully transparent ones.
    if (r.count == 4) out[3] = r.alpha_mode == 2 ? (p[3] > 0.1f ? 255 : 0) : alpha_byte(p[3]);
}

void convertBlock8(const convertSettings& s, const convertRecord& r, const vornImage_block* block,
                   uint8_t* buffer, valueRepairs* repairs) {
    if (!block || !buffer || (r.count != 1 && r.count != 3 && r.count != 4)) return;
    if (r.first < 0 || r.first + r.count > s.stride) return;
    const int width = s.right - s.left;
    const float* pixels = block->pixels();
    for (int j = 0; j < block->height; ++j) {
        const int y = block->y + j;
        if (y < s.top || y >= s.bottom) continue;
        for (int i = 0; i < block->width; ++i) {
            const int x = block->x + i;
            if (x < s.left || x >= s.right) continue;
            const float* p = pixels + (static_cast<size_t>(j) * block->width + i) * s.stride + r.first;
            uint8_t* out = buffer + (static_cast<size_t>(y - s.top) * width + (x - s.left)) * r.count;
            convertPixel8(s, r, p, out, repairs);
        }
    }
}

// Works in place on four values. Modes 2 and 3 act for kind 10 alone, whereas convertPixel8()
// applies them without looking at the kind.
void applyAlphaFloat(const convertRecord& r, float* p) {
    if (r.count != 4) return;
    const float a = p[3];
    switch (r.alpha_mode) {
        case 1:
            for (int c = 0; c < 3; ++c) p[c] *= a;
            break;
        case 2:
        case 3:
            if (r.kind != 10) break;
            for (int c = 0; c < 3; ++c) p[c] *= weight(a);
            if (r.alpha_mode == 2) p[3] = a > 0.1f ? 1.0f : 0.0f;
            break;
        default:
            break;
    }
}

// The early returns match the cases that applyAlphaFloat() leaves alone, so those halves keep
// their bits and do not pass through halfOf() a second time.
void applyAlphaHalf(const convertRecord& r, uint16_t* p, valueRepairs* repairs) {
    if (r.count != 4 || r.alpha_mode < 1 || r.alpha_mode > 3) return;
    if (r.alpha_mode >= 2 && r.kind != 10) return;
    float v[4];
    for (int c = 0; c < 4; ++c) v[c] = Imath::half(Imath::half::FromBits, p[c]);
    applyAlphaFloat(r, v);
    // Dividing by a small alpha can leave the half range again.
    for (int c = 0; c < 4; ++c) p[c] = halfOf(v[c], r.keep_sign, repairs);
}

// The alpha mode works on values already converted to half, while floatPixel() applies it to the
// floats and repairs them last.
void halfPixel(const convertRecord& r, const float* p, uint16_t* out, valueRepairs* repairs) {
    for (int c = 0; c < r.count; ++c) out[c] = halfOf(p[c], r.keep_sign, repairs);
    applyAlphaHalf(r, out, repairs);
}

void floatPixel(const convertRecord& r, const float* p, float* out, valueRepairs* repairs) {
    std::memcpy(out, p, static_cast<size_t>(r.count) * sizeof(float));
    applyAlphaFloat(r, out);
    // After the alpha mode: an infinite colour times a weight of 0 is NaN too.
    for (int c = 0; c < r.count; ++c) out[c] = finiteOf(out[c], repairs);
}

// For blocks that line up with the tile grid: each tile is made from this one block, and nothing
// is kept between calls.
void convertBlockTiles(const convertSettings& s, const convertRecord& r, bool half,
                       const vornImage_block* block, void* tile_buffer, const tileWriter& write,
                       valueRepairs* repairs) {
    const int T = s.tile;
    if (!block || !tile_buffer || T <= 0 || r.count <= 0 || r.first < 0 || r.first + r.count > s.stride)
        return;
    // Distance from the block's corner to its first tile corner. With T = 64, a block starting 64
    // right of s.left gives 0, one starting 10 left of it gives 10, and one starting 32 right of
    // it gives -32 and is not written.
    const int d0 = (s.left - block->x) % T;
    const int e0 = (s.top - block->y) % T;
    if (d0 < 0 || e0 < 0) return;
    const float* pixels = block->pixels();
    const size_t n = static_cast<size_t>(r.count);
    for (int e = e0; e < block->height; e += T) {
        const int y = block->y + e;
        if (y < s.top || y >= s.bottom) continue;
        for (int d = d0; d < block->width; d += T) {
            const int x = block->x + d;
            if (x < s.left || x >= s.right) continue;
            const int rows = std::min(T, block->height - e), cols = std::min(T, block->width - d);
            // The buffer is reused and must hold T * T pixels. A block 100 wide fills 36 columns
            // of its second 64-pixel tile; the rest has to read as zero.
            std::memset(tile_buffer, 0, static_cast<size_t>(T) * T * n * (half ? 2 : 4));
            for (int row = 0; row < rows; ++row)
                for (int k = 0; k < cols; ++k) {
                    const float* p =
                        pixels + (static_cast<size_t>(e + row) * block->width + (d + k)) * s.stride + r.first;
                    const size_t at = (static_cast<size_t>(row) * T + k) * n;
                    if (half)
                        halfPixel(r, p, static_cast<uint16_t*>(tile_buffer) + at, repairs);
                    else
                        floatPixel(r, p, static_cast<float*>(tile_buffer) + at, repairs);
                }
            // The callback must be done with the buffer when it returns, as the next tile
            // overwrites it.
            write(x, y, tile_buffer);
        }
    }
}

// For blocks at any position: pieces of a tile are gathered in tiles_ over several calls, and the
// tile is written once it is full. The settings must stay the same between calls, because keys and
// tile sizes follow from them.
void tileAssembler::convert(const convertSettings& s, const convertRecord& r, bool half,
                            const vornImage_block* block, void* tile_buffer, const tileWriter& write,
                            valueRepairs* repairs) {
    const int T = s.tile;
    if (!block || !tile_buffer || T <= 0 || r.count <= 0 || r.first < 0 || r.first + r.count > s.stride)
        return;
    const int bx0 = std::max(block->x, s.left), by0 = std::max(block->y, s.top);
    const int bx1 = std::min(block->x + block->width, s.right),
              by1 = std::min(block->y + block->height, s.bottom);
    if (bx0 >= bx1 || by0 >= by1) return;
    const size_t n = static_cast<size_t>(r.count);
    // Rounded up, so a cut tile at the right has its own column and keys stay unique: 200 pixels
    // in tiles of 64 make 4 columns, and tile tx = 1, ty = 2 gets key 9.
    const int columns = (s.right - s.left + T - 1) / T;
    for (int ty = (by0 - s.top) / T; ty * T + s.top < by1; ++ty)
        for (int tx = (bx0 - s.left) / T; tx * T + s.left < bx1; ++tx) {
            const int ox = s.left + tx * T, oy = s.top + ty * T;
            const int x0 = std::max(ox, bx0), x1 = std::min(ox + T, bx1);
            const int y0 = std::max(oy, by0), y1 = std::min(oy + T, by1);
            const int64_t key = static_cast<int64_t>(ty) * columns + tx;
            tile& t = tiles_[key];
            if (t.values.empty()) t.values.assign(static_cast<size_t>(T) * T * n, 0.0f);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const float* p =
                        block->pixels() +
                        (static_cast<size_t>(y - block->y) * block->width + (x - block->x)) * s.stride +
                        r.first;
                    std::memcpy(&t.values[(static_cast<size_t>(y - oy) * T + (x - ox)) * n], p,
                                n * sizeof(float));
                }
            // Pixels are counted, not marked, so each one may arrive once.
            t.filled += (x1 - x0) * (y1 - y0);
            // Tiles at the right and bottom are full with their pixels inside the window: a last
            // column 8 wide needs 8 * 64 = 512.
            const int full = (std::min(ox + T, s.right) - ox) * (std::min(oy + T, s.bottom) - oy);
            if (t.filled < full) continue;
            const size_t values = static_cast<size_t>(T) * T;
            for (size_t i = 0; i < values; ++i) {
                const float* v = &t.values[i * n];
                if (half)
                    halfPixel(r, v, static_cast<uint16_t*>(tile_buffer) + i * n, repairs);
                else
                    floatPixel(r, v, static_cast<float*>(tile_buffer) + i * n, repairs);
            }
            // t and its values end here; the converted pixels are already in tile_buffer.
            tiles_.erase(key);
            write(ox, oy, tile_buffer);
        }
}

}  // namespace vorn::out
