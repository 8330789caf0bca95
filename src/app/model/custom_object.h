#pragma once
// A box-shaped object drawn in the floor-plan mode: seven floats, kept as they are stored.

#include <cstdint>
#include <istream>
#include <ostream>

struct custom_object {
    float x = 0.0f;  // plan position of the centre, m
    float y = 0.0f;
    float z = 0.0f;       // height above ground, m
    float length = 0.0f;  // along the object's own x axis
    float height = 1.0f;
    float thickness = 0.0f;  // along the object's own y axis
    float rotation = 0.0f;   // degrees, counter-clockwise

    bool load(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;
};
static_assert(sizeof(custom_object) == 28, "a custom object is stored as its seven raw floats");
