#pragma once
// "vorn_lattice_circular" and "vorn_lattice_polygon": a regular 2D lattice of circles or
// ellipses, or of triangles, squares, pentagons or hexagons, in `color_2` on `color_1`, with a
// soft inner edge, jittered lattice points and noise distortion, placed by the node's projection.
// A footprint over several cells fades towards the lattice's mean coverage. The two shaders
// differ only in the shape test and in the second row of their tables.

#include <cstdint>

#include "mapping/projection.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"

namespace vorn::tex {

class Lattice : public vornShader {
public:
    ~Lattice() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;

    // Coverage in [0, 1] of the shapes at (u, v) with the distortion amount d.
    float cell(float u, float v, float d) const;
    // The shape value at the rotated offset (x, y): below 0 inside; false when the point does
    // not count (a polygon of an unknown number of sides).
    bool shapeValue(float x, float y, float& s) const;

    float radius;
    union {
        float flatness;  // circular
        int32_t sides;   // polygon
    };
    float shape_rotation;
    vornColor color_1;
    vornColor color_2;
    float bump_height;
    float lattice_angle;
    float spacing_u;
    float spacing_v;
    float jitter;
    float falloff;
    float distort;
    float distort_scale;
    int32_t sync;
    vornMatrix transform_obj_to_uv;
    vornShader* uvmap;
    int32_t uvmap_projection;
    float uvmap_shift_u;
    float uvmap_shift_v;
    float uvmap_scale_u;
    float uvmap_scale_v;
    float uvmap_angle;
    float uvmap_texture_depth;
    int32_t uvmap_two_sided;
    Projection projection{1.0f};
    // Set by init.
    float Ax = 1.0f, Ay = 0.0f, Bx = 0.0f, By = 1.0f;
    float invBy = 1.0f, invAx = 1.0f;
    float cosPhi = 1.0f, sinPhi = 0.0f;
    float tanTheta = 0.0f;
    float meanCoverage = 0.0f;
    float distortFrequency = 1.0f;
    float invMaxSpacing = 1.0f;
    bool polygon = false;

protected:
    explicit Lattice(bool isPolygon);
};

class LatticeCircular : public Lattice {
public:
    LatticeCircular() : Lattice(false) {}
};

class LatticePolygon : public Lattice {
public:
    LatticePolygon() : Lattice(true) {}
};

extern const vornParameter_info kLatticeCircularParameters[];
extern const vornParameter_info kLatticePolygonParameters[];
const vornInstaller* latticeCircularInstaller();
const vornInstaller* latticePolygonInstaller();
// Registers both lattices, the circular one first.
void registerLatticeCircular(vornScene* scene);

}  // namespace vorn::tex
