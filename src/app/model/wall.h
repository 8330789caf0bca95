#pragma once
// One straight wall of the house, a node of a singly linked list. Its reference line (start to
// end) is its inner face; the wall body lies between it and the outer face. A wall owns the
// openings set into it and its holes.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "vorn/vector.h"
#include "wall_hole.h"

struct house_shell;
class opening;

class wall {
public:
    wall(float x, float y, float height);
    // Copies geometry only: no openings, no holes, no list link.
    wall(const wall& other);
    wall& operator=(const wall&) = delete;
    ~wall();

    // Puts the opening at the front of the list; when it is already there, returns it unchanged.
    opening* add_opening(opening* o);
    void remove_opening(opening* o);
    void remove_hole(wall_hole* hole);
    wall_hole* add_hole(const wall_hole& hole);
    int opening_count() const;

    float length() const;
    float distance_to_point(float x, float y) const;
    bool same_position(const wall& other) const;
    void straighten();
    bool near_handle(const vornVector& point, float tolerance) const;
    void update_normal();
    double max_height() const;
    double min_height() const;
    bool runs_along_x() const;
    bool runs_along_y() const;
    // The wall's face seen from the front: u along the wall from its start, z the height.
    std::vector<vornVector> face_outline() const;
    // Height of the top edge of the first wall of the list (from this one) that passes within
    // 0.001 m of the point; -1 when none does or the point lies beyond its ends.
    float height_at(float x, float y) const;

    // How the roof meets this wall: whether it slopes straight across it (across), the angle at
    // which it rises from the wall into the building (positive for an eave wall) and the angle
    // signed by the side on which the building lies.
    bool roof_slope_direction(const house_shell& h, bool& across, float& rise_angle, float& side_angle) const;
    // The positions along the wall's axis of the side edges of the wall's fitting openings that the
    // horizontal line at the height crosses, sorted along the wall's direction.
    void opening_edges_at_height(std::vector<float>& edges, float height, const house_shell& h) const;

    // Chain checks of a wall list (from its first wall).
    static bool chain_is_closed(const wall* first);
    static bool chain_contains_point(const wall* first, float x, float y);
    // Every wall of the list runs along x or y and no two cross or overlap on one line. A slanted
    // wall is reported through the renderer core's error messages. Model check.
    static bool check_chain(const wall* first);
    // Model checks, suspended while model_checks_enabled is 0. A product in this wall fits the
    // wall's face, the ceiling and the wall's other products; an opening exactly as wide as the
    // wall is made 0.1 mm narrower.
    bool opening_fits(opening& o, const house_shell& h) const;
    // The roof part of a wall-mounted roof-window combination fits under the roof.
    bool roof_part_fits(const opening& o, const house_shell& h) const;
    // The plan rectangle that the roof part of a wall-mounted combination covers.
    plan_rect roof_part_rect(const opening& o) const;

    bool write(std::ostream& out, std::int32_t version) const;
    bool read(std::istream& in, std::int32_t version);

    std::vector<vornVector> top_points;
    float start_x, start_y, start_height;
    float end_x, end_y, end_height;
    float thickness = 0.0f;
    vornVector outer_face[2];
    float overhang = 0.2f;
    vornVector eave_line[2];
    wall* next = nullptr;
    opening* openings = nullptr;
    std::vector<std::unique_ptr<wall_hole>> holes;
    vornVector handle;
    vornVector normal;

private:
    // The top edge from start to end in the wall's frame (u along the wall, z the height).
    std::vector<vornVector> to_wall_frame(std::vector<vornVector> points) const;
};

// The wall of the list with the smallest plan distance to the point (the first of equals); null
// for an empty list.
wall* find_nearest_wall(wall* head, float x, float y);
float distance_2d(float x0, float y0, float x1, float y1);
