#pragma once
// The drawn building: the outer wall chain and the inner walls with their openings and holes,
// and the roof with its products.
// Placeholder for the rest: furniture, custom objects and surface materials come with the house
// work, as do ordering, merging and the face lines of the outer chain. Until then a record that
// holds furniture or custom objects is refused, and the surface-material part of the record is
// not written.

#include <cstdint>
#include <istream>
#include <ostream>

#include "model/roof.h"

class wall;

class house {
public:
    house() { clear(); }
    ~house();
    house(const house&) = delete;
    house& operator=(const house&) = delete;

    void clear();
    void remove_products();
    void delete_walls();

    // Recomputes centre and size; returns the height.
    float update_bounds();
    // The same box without storing it.
    void bounds(float centre_out[3], float size_out[3]) const;

    // The nearest outer wall along x at or below the point that spans its x (horizontal true),
    // or along y at or left of the point that spans its y; null when none qualifies.
    wall* nearest_outer_wall(float x, float y, bool horizontal) const;
    // Appends a wall at the end of the outer (or inner) list.
    void append_outer_wall(wall* w);
    void append_inner_wall(wall* w);

    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    wall* outer_walls = nullptr;
    wall* inner_walls = nullptr;
    roof the_roof;
    float wall_height;
    float wall_thickness;
    float overhang_height;
    float overhang;
    std::int32_t has_overhang;
    float centre[3] = {0, 0, 0};
    float size[3] = {0, 0, 0};
};
