#pragma once
// The window room: a drawn house whose outer walls (2.6 m high, 0.3 m thick) run round the
// rectangle (0, 0)-(6, 4) under a flat roof, with one facade window 2.0 m x 1.4 m, sill at 0.9 m,
// in the middle of the south wall (y = 0), its product model one glass pane. The project is saved
// to a file and loaded again, so tests see it as the program does after opening it.

#include <QString>
#include <memory>
#include <vector>

class product_model;
class scene;

namespace front_end_test {

// Builds the room, writes it to project_path and reads it back into target. False when the
// project could not be written or read.
bool load_window_room(const QString& project_path, scene& target);

// The window room divided by an inner wall (0.15 m thick) 2 m from the window wall, from the west
// to the east wall, with a 1 m wide, 2.1 m high door hole in its middle: two zones.
bool load_divided_window_room(const QString& project_path, scene& target);

// An axis-aligned box in a product model's own frame, metres.
struct box_extent {
    double x0, x1, y0, y1, z0, z1;
};
// A product model of boxes, twelve triangles each, in one group of one material, read as the
// catalogue's models are.
std::shared_ptr<product_model> box_model(const std::vector<box_extent>& boxes);
// An office desk as the catalogue has it: a 1.6 m x 0.8 m top 3 cm thick at 0.72 m on four legs,
// lower than the work plane.
std::shared_ptr<product_model> office_desk();

}  // namespace front_end_test
