#pragma once
// The current camera of the scene and its saved views.
// Placeholder: the record keeps only the view type so far; the full camera (angles, heights,
// focal length, output areas, viewing frame) and its stored record come with the camera work.

#include <cstdint>
#include <istream>
#include <ostream>

class camera {
public:
    camera() { reset(); }
    void reset() { type = 0; }

    bool read(std::istream& in, std::int32_t version) {
        (void)version;
        return !in.fail();
    }
    bool write(std::ostream& out, std::int32_t version) const {
        (void)version;
        return !out.fail();
    }

    std::int32_t type = 0;  // 0 plan view, 1 cross-section, 2 perspective
};

// Single-precision comparison with a relative tolerance of 1e-5 after adding 1 to both values.
bool approx_equal(float a, float b);
bool approx_greater_equal(float a, float b);
