#pragma once
// A product set into a wall (facade window, door, wall-mounted roof-window combination) or into
// the roof (roof window, flat-roof system, light shaft), with its catalogue model.

#include <QString>
#include <cstdint>
#include <istream>
#include <ostream>

#include "geometry/polygon.h"
#include "product_model.h"
#include "vorn/vector.h"

struct house_shell;
class scene;
class wall;

class opening {
public:
    opening() = default;
    // Copies the record; the copy is in no list and on no wall.
    opening(const opening& other);

    // The plan footprint (x, y, width, depth); the plain rectangle until the model mesh has
    // computed the footprint along the roof slope.
    bool footprint_rect(const house_shell& h, plan_rect& r) const;
    bool footprint(const house_shell& h, float& x, float& y, float& width, float& depth) const;
    float glass_area() const;
    // For a light shaft: the outer walls nearest to its ceiling rectangle, below it and to its left.
    void nearest_walls(const house_shell& h, wall*& bottom, float& bottom_distance, wall*& side,
                       float& side_distance) const;
    bool distance_to_horizontal_wall(const house_shell& h, float& distance) const;
    bool distance_to_vertical_wall(const house_shell& h, float& distance) const;
    bool set_distance_to_horizontal_wall(const house_shell& h, float distance);
    // visible_width is the scene's visible plan width: the product must stay left of it.
    bool set_distance_to_vertical_wall(const house_shell& h, float distance, float visible_width);
    void wall_heights_at_edges(const wall& w, float& left, float& right) const;
    // The height of a roof product's lower edge above the floor; moving it along the slope so that
    // the height becomes the given one. False outside the outline or without a roof plane there.
    bool height_above_floor(const house_shell& h, float& height_out) const;
    bool set_height_above_floor(const house_shell& h, float height_in);
    // For a light shaft that follows its roof window: the ceiling rectangle from the roof.
    void update_shaft_rect(const house_shell& h);
    // Moves a roof product whose footprint edge comes near an outer wall line to just inside it
    // (a light shaft's ceiling rectangle too). The snap distance is a fifth of the editor's grid
    // step, or 1 mm without an editor.
    void snap_to_walls(const house_shell& h, const scene* editor);
    // Model check for a roof product: it lies inside the outline, on one roof face within its
    // pitch range, fits its ceiling (a light shaft: the floor) and overlaps no other product.
    bool placement_valid(const house_shell& h) const;
    bool footprint_inside(const house_shell& h, const std::vector<vornVector>& poly) const;
    bool footprint_contains(const house_shell& h, float x, float y) const;

    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    float x = 0.0f;
    float y = 0.0f;
    float height = 0.0f;
    float width = 0.0f;
    float setback = 0.0f;
    float lining_depth = 0.2f;
    float frame_height = 0.0f;
    float frame_width = 0.0f;
    float height_inset = 0.0f;
    float width_inset = 0.0f;
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    float extra_height = 0.0f;
    QString name;
    std::int32_t option = 0;
    std::uint32_t kind = 0;
    float rotation = 0.0f;
    product_model model;
    opening* next = nullptr;
    float shaft_x = -1.0f, shaft_y = -1.0f, shaft_width = -1.0f, shaft_depth = -1.0f;
    std::uint8_t auto_shaft = 1;
    float footprint_width = 0.0f, footprint_length = 0.0f, footprint_offset = 0.0f;
    float mount_pitch = 0.0f, roof_drop = 0.0f, lining_shift = 0.0f, mount_depth = 0.0f;
    std::int32_t footprint_state = 0;
    float min_pitch = 0.0f, max_pitch = 0.0f;
    vornVector roof_hole[4];
    float pitch = 0.0f;
    std::uint8_t along_y = 1;
    wall* mount_wall = nullptr;

private:
    opening& operator=(const opening&) = default;
    // The outer wall whose line the footprint's corner looks at, as the distance queries use it.
    const wall* horizontal_wall(const house_shell& h, float fx, float fy) const;
    const wall* vertical_wall(const house_shell& h, float fx, float fy) const;
};
