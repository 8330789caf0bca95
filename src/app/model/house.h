#pragma once
// The drawn building.
// Placeholder: the house's own values and the stored record of a house without walls, furniture
// or custom objects; the wall lists, furniture, custom objects and surface materials come with
// the house work. Until then a record that holds any of them is refused, and the surface-material
// part of the record is not written.

#include <cstdint>
#include <istream>
#include <ostream>

#include "model/roof.h"

class house {
public:
    house() { clear(); }
    void clear();
    void remove_products() {}
    // Recomputes centre and size; returns the height.
    float update_bounds();

    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    roof the_roof;
    float wall_height;
    float wall_thickness;
    float overhang_height;
    float overhang;
    std::int32_t has_overhang;
    float centre[3] = {0, 0, 0};
    float size[3] = {0, 0, 0};
};
