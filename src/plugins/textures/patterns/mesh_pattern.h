#pragma once
// "vorn_mesh": a lattice of identical shapes (circles, ellipses, triangles, squares, pentagons,
// hexagons or lines) over a UV mapping, for perforated plates, dot grids and speaker meshes.
// Points inside a shape take its colour (or an outline colour near its rim) and an alpha that
// stencils holes or patches; the rest is background. The rims bump the surface, and a node
// mapped through the mesh gets each shape's own coordinates.

#include "mapping/texture_mapping.h"
#include "patterns/mesh_base.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

class MeshPattern : public vornShader {
public:
    MeshPattern();
    ~MeshPattern() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // The lattice search at mapped (u, v); false outside every shape (or before init).
    bool search(float u, float v, ShapeHit& hit) const;

    MappingParameters map;
    MeshFields m;
    MeshShape* shape = nullptr;
    TextureMapping mapping;
    vornScene* scene = nullptr;
};

extern const vornParameter_info kMeshParameters[];
const vornInstaller* meshInstaller();
void registerMesh(vornScene* scene);

}  // namespace vorn::tex
