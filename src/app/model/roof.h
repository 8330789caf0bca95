#pragma once
// The roof of the house.
// Placeholder: the values and the ridge of the stored record; roof products, building the roof
// and its queries come with the roof work. A record that holds roof products is refused.

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "vorn/vector.h"

class roof {
public:
    roof() { reset(); }
    void reset();

    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    float pitch;
    float rise = 2.0f;
    float thickness;
    float ceiling_height = 2.5f;
    float ridge_height;
    std::int32_t type;  // 0 flat, 1 one slope, 2 two slopes, 3 none chosen
    std::int32_t flat_ceiling;
    std::vector<vornVector> ridge;
};
