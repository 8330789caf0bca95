#pragma once
// The triangle lists of the drawn house, one per kind of surface; every three consecutive points
// form one triangle (metres, z up, no orientation guarantee). The house owns one; whoever needs the
// 3D geometry calls build() and then reads the lists, which go stale with any change of the house.
// The list names are also the object names of the renderer scene export.
//
// The builders also write working values into the openings (mounting pitch and depth, footprint
// in the roof plane, light-shaft holes, fitted product vertices) and recompute the inner walls'
// heights and normals, so build() runs the builders in a fixed order. It runs on the GUI thread,
// which draws from all of that, and on the task threads that export the house while the window
// keeps drawing: both hold house_geometry_mutex() while they build or read it.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "vorn/vector.h"

class house;
class opening;
class polygon_tessellator;
class wall;

struct custom_object_mesh {
    std::vector<vornVector> triangles;  // 12 triangles of the box
    float angle = 0.0f;                 // degrees
    float x = 0.0f, y = 0.0f;           // plan position
    float centre[3] = {0, 0, 0};        // of the axis-aligned bounding box
    float size[3] = {0, 0, 0};          // its extent along x, y and z
};

// One product's hole in the roof plane, corners P0 to P3.
using hole_quad = std::array<vornVector, 4>;

class model_mesh {
public:
    using triangle_list = std::vector<vornVector>;

    // Rebuilds every list from the house.
    void build(house& h);
    // Empties the triangle lists, the custom objects and the remarks (the ceiling outline and the
    // floor corners stay as they are).
    void clear();

    // What the last build drew otherwise than the house states it, one line each, naming the
    // element: contours that cross (a product's hole reaching over a roof's outline) or a surface
    // that could not be triangulated. Each line is also written once to standard error.
    std::vector<std::string> remarks;
    // Adds the remarks of the polygon the tessellator ended last: `element` names the surface,
    // contour_names its contours in the order given (the outline first).
    void note_tessellation(const polygon_tessellator& t, const std::string& element,
                           const std::vector<std::string>& contour_names);

    // Builders, in the order build() runs them.
    void build_floor(const house& h);
    void build_roof(house& h);
    void build_ceiling(house& h);
    void build_overhang(const house& h);
    void build_outer_walls(house& h);
    void build_outer_wall(house& h, wall& w);
    void build_wall_openings(house& h, wall& w);
    void build_inner_walls(house& h);
    void build_inner_wall(house& h, wall& w);
    // Turns the triangles first .. last - 1 of the list into slabs of the wall's thickness.
    void extrude_inner_wall(const wall& w, triangle_list& list, std::size_t first, std::size_t last);
    void build_custom_objects(const house& h);

    // Fits, places and emits one facade product and the reveals of its wall opening.
    void add_facade_product(opening& o, const wall& w, const vornVector& origin, const vornVector& u,
                            const vornVector& v, const vornVector& depth_axis, const vornVector& size);
    // Places the roof products that lie on one roof face (index f) and appends each one's hole.
    void add_roof_products(house& h, std::vector<vornVector>& face, std::int32_t f,
                           std::vector<hole_quad>& quads, std::vector<const opening*>* owners = nullptr);
    void add_roof_product(house& h, opening& o, const vornVector& origin, const vornVector& u,
                          const vornVector& v, const vornVector& n, const vornVector& size, float pitch,
                          float width, float length);
    // Fits a roof product's model at the pitch and records its footprint in the roof plane.
    void fit_roof_product(opening& o, const vornVector& size, float pitch, vornVector& offset, float width,
                          float length);
    // Moves a light shaft's four lining vertices onto its ceiling rectangle; the pairs are (bottom,
    // top) vertex indexes at the lower-left, upper-left, upper-right and lower-right corners.
    static bool fit_shaft(const vornVector corners[4], opening& o,
                          std::array<std::array<std::int32_t, 2>, 4>& pairs);

    triangle_list floor;
    triangle_list ceiling;
    triangle_list outer_walls;
    triangle_list inner_walls;
    triangle_list roof;
    triangle_list overhang;
    std::vector<custom_object_mesh> custom_objects;
    std::vector<vornVector> ceiling_outline;  // after trimming, at the ceiling height
    triangle_list roof_window_frames;
    triangle_list roof_window_linings;
    triangle_list roof_windows_glass;
    triangle_list roof_windows_flashing;
    triangle_list roof_windows_handle;
    triangle_list roof_windows_metal;
    triangle_list outer_wall_windows;
    triangle_list outer_wall_window_frames;
    triangle_list facade_window_linings;
    triangle_list facade_windows_flashing;
    triangle_list facade_windows_handle;
    triangle_list facade_windows_metal;
    triangle_list outer_wall_door;
    triangle_list door_frames;
    triangle_list door_linings;
    triangle_list door_flashing;
    triangle_list door_handle;
    triangle_list door_metal;
    // Working list of the inner-wall builder: the lower corners of the current wall's doorways.
    std::vector<vornVector> floor_corners;

private:
    void trim_ceiling(const house& h, const std::vector<vornVector>& outline, std::vector<vornVector>& poly);
};

// Held around building the house's triangle lists and around reading them or the builders'
// working values while a task thread may build them: by the window for a whole paint, by a task
// while it builds and copies the lists it exports. Recursive, for paints that nest.
std::recursive_mutex& house_geometry_mutex();

// Appends the triangles (a, b, c) and (c, d, a).
void add_quad(const vornVector& a, const vornVector& b, const vornVector& c, const vornVector& d,
              std::vector<vornVector>& list);

// The height of the roof plane over a plan point (the wall height where there is none).
float roof_height_at(const house& h, double x, double y);
// Recomputes an inner wall's top points under a two-slope roof (emptied for other roofs).
void inner_wall_top_points(const house& h, wall& w);
// The distinct plan edges of the roof faces.
void roof_face_edges(const std::vector<polygon>& faces, std::vector<std::array<vornVector, 2>>& edges);

// The products set into the roof: the valid roof products, then the wall-mounted roof-window
// combinations of the outer walls (their mount_wall set).
std::vector<opening*> roof_products(const house& h);
// Slopes and frame of a planar flat or one-slope roof polygon: u along the eave, v up the slope.
void roof_polygon_axes(const std::vector<vornVector>& poly, std::size_t count, float& slope_x, float& slope_y,
                       vornVector& u, vornVector& v, vornVector& n);
// The plan anchor of a wall-mounted roof-window combination on the roof.
void wall_mount_position(float& x, float& y, const opening& o, const wall& w, float slope_x, float slope_y);
