#pragma once
// The triangle lists of the drawn house, one per kind of surface; every three consecutive points
// form one triangle (metres, z up). The house owns one and rebuilds it before its geometry is used.
// Placeholder: the lists and their clearing; the builders come with the mesh work.

#include <vector>

#include "vorn/vector.h"

struct custom_object_mesh {
    std::vector<vornVector> triangles;
    float angle = 0.0f;
    float x = 0.0f, y = 0.0f;
    float centre[3] = {0, 0, 0};
    float size[3] = {0, 0, 0};
};

class model_mesh {
public:
    using triangle_list = std::vector<vornVector>;

    void clear() { *this = model_mesh(); }

    triangle_list floor;
    triangle_list ceiling;
    triangle_list outer_walls;
    triangle_list inner_walls;
    triangle_list roof;
    triangle_list overhang;
    std::vector<custom_object_mesh> custom_objects;
    std::vector<vornVector> ceiling_outline;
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
    std::vector<vornVector> floor_corners;
};
