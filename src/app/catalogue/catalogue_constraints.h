#pragma once
// What an edit mode tells the product dialog about the building, so that the dialog offers only
// the product families asked for and greys out products that do not fit.

#include <cstdint>

struct catalogue_constraints {
    float lowest_pitch = 1e10f;    // degrees; 0 for a flat roof, 1e10 when no roof type is chosen
    float highest_pitch = -1e10f;  // -1e10 when no roof type is chosen
    float highest_wall_top = -1e10f;
    float lowest_wall_top = 1e10f;
    float longest_wall = -1e10f;
    float wall_thickness = 0.0f;
    bool flat_ceiling = false;
    float shaft_length = 0.0f;    // slope distance from the wall top to a flat ceiling; 0 otherwise
    std::int32_t roof_type = 3;   // 0 flat, 1 one slope, 2 two slopes, 3 none
    std::int32_t kinds = 0;       // product-kind bits offered (0x7000: the furniture families)
    std::int32_t generation = 0;  // catalogue model generation of the project
};
