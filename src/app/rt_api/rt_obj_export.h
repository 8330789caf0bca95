#pragma once
// The session's scene geometry as a Wavefront OBJ file with its MTL material file.

#include <string>

struct vornScene;
class vornRay;

namespace rt_obj {

// "scene.obj" -> "scene.mtl"; any other name gets ".mtl" appended.
std::string material_file_name(const std::string& path);
// Writes both files (each beside its target first, renamed when complete). False when the OBJ
// file could not be written; a material file that cannot be opened is reported and left out.
bool obj_export(vornScene* scene, vornRay* ray, const char* path);

}  // namespace rt_obj
