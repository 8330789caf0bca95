#pragma once
// The interface a geometry shader (a shader whose generate_geometry() makes geometry for the
// object that carries it) is handed when the core runs it before building its acceleration
// structures. One interface object describes one object: its scene, its ray (object, material
// and the object-to-world and world-to-object matrices) and its geometry for probe rays. A
// shader hands over a triangle mesh (add_mesh) or a geometry of a registered type built by its
// parameters (begin_geometry ... end_geometry); the result becomes a generated object
// (VORN_OBJECT_GENERATED) shaded by the shader set with set_shader, and the base object is hidden
// unless keep_base_geometry(true) was called.

#include <cstdint>

#include "vorn/types.h"
#include "vorn/vector.h"

struct vornTrimesh;

class vornGeometry_shader_api {
public:
    virtual ~vornGeometry_shader_api() = default;

    virtual vornScene* scene() = 0;
    virtual vornObject* source_object() = 0;
    virtual vornShader* shader() = 0;  // the geometry shader being run
    // A ray of the object (object, material, matrices) the shader may change while it works.
    virtual vornRay* ray() = 0;
    // Whether the base geometry can take probe rays now.
    virtual bool intersectable() = 0;
    // The number of crossings of the base object's surface by the ray from origin along
    // direction (object space) within [tmin, tmax], every crossing counted; -1 when the object
    // has no usable acceleration structure.
    virtual int count_crossings(const vornVector& origin, const vornVector& direction, float tmin,
                                float tmax) = 0;

    // A geometry of a registered type: true only for a type the core or a plug-in registered.
    virtual bool begin_geometry(const char* type) = 0;
    // An array parameter of the geometry begun: its values one by one (of the array's type).
    virtual bool begin_array(const char* name, int32_t type) = 0;
    virtual bool add_value(const void* value) = 0;
    virtual bool end_array() = 0;
    virtual bool set_parameter_int(const char* name, int32_t value) = 0;
    virtual bool set_parameter_float(const char* name, float value) = 0;
    virtual bool end_geometry() = 0;

    // The shader of the generated geometry (null: the base object's material).
    virtual void set_shader(vornShader* shader) = 0;
    virtual void keep_base_geometry(bool keep) = 0;
    // Takes the mesh's arrays (vorn_malloc blocks): the core owns them from here.
    virtual bool add_mesh(vornTrimesh& mesh) = 0;
};
