#pragma once
// Values an image file cannot hold as they were rendered, counted by the drivers' conversions
// and reported once per image.

#include <cstdint>
#include <string>

namespace vorn::out {

// Normals are the one kind of layer whose negative values mean something.
inline bool signedKind(int kind) {
    return kind == 4;
}

// Values a file cannot hold as they were rendered, counted as they are replaced: a sun disc or a
// glint beyond the half range, not-a-number samples, negative colours. The image's writer reports
// them once, when the image is done.
struct valueRepairs {
    uint64_t above_half = 0;   // beyond the largest half (65504): written as that
    uint64_t not_numbers = 0;  // written as 0
    uint64_t negatives = 0;    // negative colours of 8-bit and half files: written as 0
    bool any() const { return above_half || not_numbers || negatives; }
};

// One warning naming the file and what was replaced in it; nothing when nothing was.
void reportRepairs(const std::string& file, const valueRepairs& r);

}  // namespace vorn::out
