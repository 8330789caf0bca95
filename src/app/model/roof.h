#pragma once
// The roof of the house: flat, one slope raised from a chosen outer wall, or two slopes meeting at
// a ridge drawn over the plan. Building the roof gives the outer walls their heights and top
// points (and a two-slope roof its faces); the roof then answers which face lies over a plan
// point and that face's plane. It owns the roof products (roof windows, flat-roof systems, light
// shafts).

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "geometry/polygon.h"
#include "vorn/vector.h"

class opening;
class scene;
class wall;

class roof {
public:
    using segment = std::array<vornVector, 2>;
    // One record of the outlines that files before version 27 kept; read and dropped.
    struct legacy_outline_record {
        unsigned char bytes[20] = {};
    };

    roof() { reset(); }
    ~roof();
    roof(const roof&) = delete;
    roof& operator=(const roof&) = delete;

    void reset();
    void clear_openings();

    // Rebuilds the roof of the scene's house for the current type and gives the outer walls their
    // heights and top points. False for a two-slope roof without a (usable) ridge and for no type.
    bool build(scene& s, bool keep_ridge);
    // Flat and one-slope roofs: heights of all outer walls from base height and pitch.
    void build_planar(wall* raise, float base_height, float pitch_degrees, wall* first);
    // Origin, frame and slopes of a flat or one-slope roof from the walls' heights.
    void compute_slope_frame(const wall* first);
    // The signed slope of a one-slope roof along x or y; the other slope is left as it is.
    bool one_slope_direction(const wall* walls, float& slope_x_out, float& slope_y_out) const;

    // Index of the two-slope face over a plan point; -1 when none or the roof has not two slopes.
    std::int32_t face_at(double x, double y) const;
    // The direction in which a two-slope face rises: its low origin and its run and rise.
    bool face_orientation(std::int32_t index, vornVector& origin, double& run_x, double& run_y,
                          double& rise) const;
    // The plane of a two-slope face, or of the whole roof for the other types.
    bool face_plane(std::int32_t index, vornVector& origin_out, vornVector& u, vornVector& v, vornVector& n,
                    float& sx, float& sy) const;

    // Candidate ridges halfway between neighbouring parallel outer walls, horizontal ones first.
    std::vector<segment> median_line_candidates(const wall* walls) const;
    // Drops the middle points of straight axis-parallel runs of the ridge.
    void simplify_ridge();

    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;
    static bool read_legacy_outline(std::istream& in, std::vector<legacy_outline_record>& list);

    float pitch;
    float rise = 2.0f;
    float thickness;
    float ceiling_height = 2.5f;
    float ridge_height;
    std::int32_t type;  // 0 flat, 1 one slope, 2 two slopes, 3 none chosen
    std::int32_t flat_ceiling;
    wall* raise_wall = nullptr;  // an outer wall of the house, not owned
    std::vector<vornVector> ridge;
    std::vector<segment> ridge_candidates;
    opening* openings = nullptr;  // roof products, owned
    std::vector<polygon> faces;
    vornVector origin;
    vornVector axis_u, axis_v, normal;
    float slope_x = 0.0f, slope_y = 0.0f;

private:
    void set_frame_from_slopes(float sx, float sy, vornVector& u, vornVector& v, vornVector& n) const;
};
