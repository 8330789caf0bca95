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
// Writes both files (each beside its target first, renamed when complete). False when the OBJ
// file could not be written; a material file that cannot be opened is reported and left out.
bool obj_export(vornScene* scene, vornRay* ray, const char* path);
// The "v", "vn", "vt" and "f" lines of one mesh placed by m. Texture indices past the mesh's
// coordinates are never read: such faces go without texture indices (one warning names the object).
void write_mesh_lines(FILE* obj, const vornTrimesh& mesh, const vornMatrix& m, const char* name);

}  // namespace rt_obj
