#pragma once
// The export of the drawn building for an outside EIC viewer: the inner shell as polygons (floor,
// outer wall faces, roof faces) with the windows in each, the area of the inner walls, the
// ceiling height and the roof overhang, as plain text.

#include <QString>
#include <string>
#include <vector>

#include "vorn/vector.h"

class opening;
class scene;

struct eic_window {
    const opening* product = nullptr;
    float values[4] = {0, 0, 0, 0};  // meaning depends on the face: see eic_export.cpp
};

struct eic_face {
    std::vector<vornVector> points;
    std::vector<eic_window> windows;
};

// A face's frame: the eave runs from origin to eave_end along the first axis, the second axis
// rises along the slope.
struct eic_face_frame {
    double min_x = 1e16, max_x = -1e16, min_y = 1e16, max_y = -1e16;
    vornVector origin, eave_end, first_axis, second_axis, normal;
    bool eave_along_x = true;
};

namespace eic_export {

// The inner shell's faces in file order: floor, one per outer wall, the roof faces.
std::vector<eic_face> build_faces(const scene& s);
eic_face_frame face_extent(const eic_face& face);
// The whole text of the file; `stamp` is the date line's text (without its line feed).
std::string text(const scene& s, const std::string& stamp);
// Writes the file atomically; false when it cannot be written (the old file is kept then, and
// error, when given, gets why).
bool write_file(const char* path_utf8, const scene& s, QString* error = nullptr);

}  // namespace eic_export

namespace eic_wall_face {
// The four values of every window of a roof face, from the opening's plan position and footprint.
void compute_opening_offsets(eic_face& face, const scene& s);
}  // namespace eic_wall_face
