#pragma once
// The session's scene geometry as a Wavefront OBJ file with its MTL material file.

#include <cstdio>
#include <string>

#include "vorn/hierarchy.h"
#include "vorn/matrix.h"

struct vornScene;
class vornRay;

namespace rt_obj {

// "scene.obj" -> "scene.mtl"; any other name gets ".mtl" appended.
std::string material_file_name(const std::string& path);
// Writes both files through the one writer (each beside its target first; a device or a pipe in
// place), both whole before either replaces its older one. False when either could not be
// written, the earlier pair then kept; a material file that cannot be opened is reported and left
// out (the OBJ file then names none).
bool obj_export(vornScene* scene, vornRay* ray, const char* path);
// The "v", "vn", "vt" and "f" lines of one mesh placed by m. Texture indices past the mesh's
// coordinates are never read: such faces go without texture indices (one warning names the object).
void write_mesh_lines(FILE* obj, const vornTrimesh& mesh, const vornMatrix& m, const char* name);

}  // namespace rt_obj
