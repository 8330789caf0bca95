#pragma once
// The drawn building: the outer wall chain (kept clockwise, ordered and free of redundant walls)
// and the inner walls with their openings and holes, the roof with its products, furniture,
// custom box objects and the surface materials, and the triangle lists built from all of them.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "custom_object.h"
#include "furniture_item.h"
#include "house_shell.h"
#include "roof.h"
#include "surface_material.h"
#include "vorn/vector.h"
#include "wall_hole.h"

class model_mesh;
class opening;
class wall;

struct found_zones;

class house {
public:
    // The position of one outer wall saved before an interactive edit.
    struct wall_backup_entry {
        float start_x, start_y, end_x, end_y;
        std::vector<float> opening_x;
        std::vector<vornVector> top_points;
    };

    house();
    ~house();
    house(const house&) = delete;
    house& operator=(const house&) = delete;

    void clear();
    // Deletes the roof products, the outer walls' openings and the furniture.
    void remove_products();
    void delete_walls();

    void remove_outer_wall(wall* w);
    void remove_inner_wall(wall* w);
    // Deletes a roof product; nothing when the roof does not hold it.
    void remove_opening(opening* o);
    bool is_outer_wall(const wall* w) const;
    bool has_openings() const;
    void last_wall_end(float& x, float& y) const;
    // The outer walls' start points with their start heights, in list order.
    std::vector<vornVector> outline_points() const;
    void append_outer_wall(wall* w);
    void append_inner_wall(wall* w);

    void chain_outer_walls();
    void orient_outline();
    void merge_outer_walls();
    // Normals, face lines, handles and eave lines of the outer walls.
    void update_wall_faces();
    void update_wall_offsets();
    bool inner_walls_inside() const;
    // Model check: the hole lies inside the wall's face (under a flat ceiling) and overlaps no
    // other hole of the wall.
    bool hole_fits_wall(const wall_hole& hole, const wall& w) const;

    // Moving outer walls while the outline stays closed and rectilinear. A refused move returns
    // false and may leave walls changed; callers restore the saved walls.
    bool move_wall_start(wall* w, float x, float y);
    bool move_wall_end(wall* w, float x, float y);
    bool propagate_wall_move(const wall& old, const wall& moved);
    bool move_outer_wall(wall* w, float x, float y);
    bool set_wall_length(wall* w, float length);
    bool snap_to_wall_start(const wall* w, float x, float y, float& snapped_x, float& snapped_y,
                            float& distance) const;
    void save_outer_walls();
    void restore_outer_walls();
    void center_on_grid(float width, float height, float grid_step);

    // Recomputes centre and size; returns the height.
    float update_bounds();
    // The rooms and free-standing inner-wall groups of the floor plan (the zone finder); safe to
    // call from several threads at once, it changes nothing.
    found_zones find_zones() const;
    // The same box without storing it.
    void bounds(float centre_out[3], float size_out[3]) const;
    float floor_area() const;

    // The nearest outer wall along x at or below the point that spans its x (horizontal true),
    // or along y at or left of the point that spans its y; null when none qualifies.
    wall* nearest_outer_wall(float x, float y, bool horizontal) const;

    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    // What the walls, openings and roof see of the house.
    operator house_shell() const;

    // The triangle lists built from the house.
    model_mesh& mesh() { return *mesh_; }
    const model_mesh& mesh() const { return *mesh_; }

    wall* outer_walls = nullptr;
    wall* inner_walls = nullptr;
    std::vector<std::unique_ptr<furniture_item>> furniture;
    std::vector<custom_object> custom_objects;
    roof the_roof;
    surface_material_set surface_materials;
    float wall_height;
    float wall_thickness;
    float overhang_height;
    float overhang;
    std::int32_t has_overhang;
    float centre[3] = {0, 0, 0};
    float size[3] = {0, 0, 0};
    std::vector<wall_backup_entry> wall_backup;

private:
    // The mesh's type is known only where the house makes, empties and reads it (house_mesh.cpp).
    void clear_mesh();
    const std::vector<vornVector>& floor_triangles() const;

    std::unique_ptr<model_mesh> mesh_;
};
