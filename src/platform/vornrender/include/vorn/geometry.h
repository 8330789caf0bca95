#pragma once
// Geometry types that plug-ins add to a scene. A plug-in registers an installer under a type name
// ("nurbs"); a geometry of that type is made in three steps:
//  1. vorn_geometry_construct: instance_size() bytes of zeroed core memory (vorn_malloc, 16-byte
//     aligned), then construct(scene, memory).
//  2. The parameters are stored into the instance by the installer's table, in table order from
//     parameter_offset() with natural alignment (vorn_parameter_storage_offset with base 0);
//     arrays are core-owned vornArray_storage copies (vorn_geometry_set_parameter).
//  3. vorn_geometry_build: build(scene, instance) answers the object, or null when the build
//     refused the parameters (it printed why and released the instance itself). When build
//     answers another object than the instance, the core frees the instance block.

#include <cstdint>

#include "vorn/installer.h"
#include "vorn/types.h"

// The tables of a curve geometry as it hands them out (object information query 122,
// VORN_OBJECT_QUERY_CURVE_MESH): the vertex, segment, curve and uv tables with their counts
// (the geometry's own record layouts) and a flag byte. Pointers stay the object's.
struct vornCurveMesh {
    const void* vertices = nullptr;
    int64_t vertex_count = 0;
    const void* segments = nullptr;
    int64_t segment_count = 0;
    const void* curves = nullptr;
    int64_t curve_count = 0;
    const void* uvs = nullptr;  // (u, v) float pairs, one per vertex; left alone without uvs
    int64_t uv_count = 0;
    uint8_t flags = 0;
};
enum : int { VORN_OBJECT_QUERY_CURVE_MESH = 122 };

// Registers a geometry installer under a type name; a later registration of the name replaces
// the earlier one. False for a null scene, name or installer.
VORN_API bool vorn_register_geometry(vornScene* scene, const char* name, const vornInstaller* installer);
// The installer registered under the type name, or null.
VORN_API const vornInstaller* vorn_find_geometry_installer(vornScene* scene, const char* name);
// Step 1: the constructed instance of a new geometry of the type, or null (unknown type, out of
// memory: an error is printed). *installer (when given) receives the type's installer.
VORN_API void* vorn_geometry_construct(vornScene* scene, const char* type, const vornInstaller** installer);
// Step 2: stores one parameter value by name. count is the number of elements for arrays (data
// points to them; the core copies them) and ignored for scalars (data points to one value).
// A name the table lacks, or a type other than the table's, is refused with a warning naming
// the parameter, and false.
VORN_API bool vorn_geometry_set_parameter(const vornInstaller* installer, void* instance, const char* name,
                                          int32_t type, const void* data, int64_t count);
// Step 3: the built object, or null.
VORN_API void* vorn_geometry_build(vornScene* scene, const vornInstaller* installer, void* instance);

// Object information query answering the address of a geometry object's parameter block (the
// values of its installer's table laid out from offset 0).
enum : int { VORN_OBJECT_QUERY_PARAMETER_BLOCK = 118 };

class vornObject;
class vornScene_api;
// Writes a plug-in geometry object of the type as a geometry block to writer: through the
// object's own save (slot 31) when it writes itself, otherwise from its parameter block (query
// 118) by the installer's table; values the text cannot hold (pointers, nodes) and empty arrays
// are left out. False when neither way writes anything.
VORN_API bool vorn_geometry_save(vornScene_api* writer, const char* type, vornObject* object,
                                 const vornInstaller* installer);
