#pragma once
// The roof of the house.
// Placeholder: the values, the ridge and the roof products of the stored record; building the roof
// over the walls and its face queries come with the roof work.

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "vorn/vector.h"

class opening;
class wall;

class roof {
public:
    roof() { reset(); }
    ~roof();
    roof(const roof&) = delete;
    roof& operator=(const roof&) = delete;

    void reset();
    void clear_openings();

    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    float pitch;
    float rise = 2.0f;
    float thickness;
    float ceiling_height = 2.5f;
    float ridge_height;
    std::int32_t type;  // 0 flat, 1 one slope, 2 two slopes, 3 none chosen
    std::int32_t flat_ceiling;
    wall* raise_wall = nullptr;
    std::vector<vornVector> ridge;
    opening* openings = nullptr;  // roof products, owned
};
