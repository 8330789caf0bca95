#pragma once
// Material files: a three-line text header ("//--vorn:mat:N--", the shader version, the writing
// application) followed by materials with their shaders as scene statements.

#include <cstddef>
#include <cstdint>
#include <cstdio>

class vornScene_api;
struct vornScene;
struct vornMaterial;
class vornShader;

namespace material_file {

constexpr unsigned not_a_material_file = 0;
constexpr unsigned unsupported_version = 0xFFFFFFFFu;

// The version the first bytes of a file announce: not_a_material_file for fewer than 16 bytes or
// a start other than "//--vorn:mat:", unsupported_version for a marker no reader version knows.
// Both "//--vorn:mat:001--" and "//--vorn:mat:11--" (as files of version 11 are written) read
// as 11.
unsigned version_of(const char* bytes, size_t length);

// The version number written into the first header line: 11 for a requested version of 0 or less.
int written_version(int requested);

// The shader version of the header: the largest of 1280 and the versions of every material's
// surface, second and geometry shader.
int shader_version(vornMaterial* const* materials, int count);

// Writes the three header lines.
bool write_header(FILE* file, int version, int shader_version, const char* application);

// Defines the materials through api, each under its name (names[i], or its own name when names or
// the entry is null): every shader they use (sub-shaders and shader parameters first, each once
// even when materials share it, under a fresh id), then each material with its shader slots.
void write_materials(vornScene_api& api, vornScene* scene, vornMaterial* const* materials,
                     const char* const* names, int count);

}  // namespace material_file
