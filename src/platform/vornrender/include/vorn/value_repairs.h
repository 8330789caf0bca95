#pragma once
// Values an image file cannot hold as they were rendered or baked, replaced by what it can hold,
// counted, and reported once per image: the output drivers and the core's own image saving share
// the rules.

#include <cstdint>
#include <string>

#include "vorn/types.h"

namespace vorn::out {

// Normals are the one kind of output layer whose negative values mean something.
inline bool signedKind(int kind) {
    return kind == 4;
}

// Values a file cannot hold as they were rendered, counted as they are replaced: a sun disc or a
// glint beyond the half range, not-a-number samples, negative colours, infinities. The image's
// writer reports them once, when the image is done.
struct valueRepairs {
    uint64_t above_half = 0;   // beyond the largest half (65504): written as that
    uint64_t not_numbers = 0;  // written as 0
    uint64_t negatives = 0;    // negative colours of 8-bit, 16-bit and half files: written as 0
    uint64_t infinities = 0;   // of files that hold only finite floats: written as the largest float
    uint64_t above_rgbe = 0;   // of RGBE files, infinities among them: written as the largest RGBE value
    bool any() const { return above_half || not_numbers || negatives || infinities || above_rgbe; }
};

// One warning naming the file and what was replaced in it; nothing when nothing was.
VORN_API void reportRepairs(const std::string& file, const valueRepairs& r);

// The half of v rounded to nearest, ties to even, within the half range: beyond it the largest
// finite half (of v's sign when negatives are kept), NaN and (unless kept) negatives 0.
VORN_API uint16_t halfOf(float v, bool keep_sign, valueRepairs* repairs);

// A value of a file of finite floats: NaN 0, an infinity the largest float of its sign.
VORN_API float finiteOf(float v, valueRepairs* repairs);

// The largest value an RGBE (Radiance HDR) file holds: its exponent byte reaches 255 just below
// 2^127.
constexpr float kLargestRgbe = 0x1.fffffep126f;

// A value of an RGBE file, which holds neither negatives nor values beyond kLargestRgbe: NaN and
// negatives 0, larger values and +infinity kLargestRgbe, each counted.
VORN_API float rgbeOf(float v, valueRepairs* repairs);

// A value of an integer file as the fraction of its full scale, 0 to 1: NaN and negatives 0
// (negatives counted unless they mean something: keep_sign), beyond 1 full scale.
VORN_API float unitOf(float v, bool keep_sign, valueRepairs* repairs);

}  // namespace vorn::out
