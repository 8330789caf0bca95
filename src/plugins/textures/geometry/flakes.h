#pragma once
// "vorn_flakes" and "vorn_bubbles": geometry shaders that fill the closed volume of the object
// carrying them with small square flakes or spheres. Candidates are scattered at random in the
// object's box, optionally thinned by a density texture, and kept where the whole particle lies
// inside the object (odd crossing counts of six probe rays); the kept ones become one triangle
// mesh handed to the core, with an optional surface shader. One node class serves both names,
// which differ only in their tables and defaults.

#include <cstdint>
#include <vector>

#include "mapping/xorshift.h"
#include "vorn/hierarchy.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/memory.h"
#include "vorn/shader.h"
#include "vorn/vector.h"

class vornGeometry_shader_api;
class vornProgress_class;

namespace vorn::tex {

struct Flake {
    vornVectorf P;  // object space
    float size;     // object space
    vornVectorf N, T, B;
    uint64_t random;
};

// Progress of one generation: fractions of the scene's progress scaled by `scale`. The scene's
// progress class, when it has one, is begun for the reporter's life and ended with it.
class SceneProgressReporter {
public:
    SceneProgressReporter(vornScene* scene, float scale);
    ~SceneProgressReporter();
    SceneProgressReporter(const SceneProgressReporter&) = delete;
    SceneProgressReporter& operator=(const SceneProgressReporter&) = delete;
    void setScale(float s) { scale_ = s; }
    float scale() const { return scale_; }
    void set(float x);
    void set(int n) { set(static_cast<float>(n)); }
    void add(int n);
    bool cancelled() const;

private:
    vornScene* scene_;
    vornProgress_class* class_;
    float scale_;
};

// Transformed copies of a template mesh in growable core-memory arrays.
class MeshBuilder {
public:
    MeshBuilder() = default;
    ~MeshBuilder() { release(); }
    MeshBuilder(const MeshBuilder&) = delete;
    MeshBuilder& operator=(const MeshBuilder&) = delete;

    // Room for `vertices`, `normals` and `triangles` more elements.
    bool reserve(uint64_t vertices, uint64_t normals, uint64_t triangles);
    // Appends the template transformed by M (normals by M's inverse transposed, normalised; the
    // indices offset by the vertices already held). A mesh that would pass 4,294,967,295
    // vertices appends nothing after "Too large mesh".
    bool append(const vornTrimesh& templ, const vornMatrix& M);
    // New arrays of exactly the builder's sizes in mesh (no normals array without normals).
    bool toTrimesh(vornTrimesh& mesh) const;
    void release();

    uint64_t vertexCount() const { return positions_.count / 3; }
    uint64_t triangleCount() const { return triangles_.count / 3; }
    uint64_t normalCount() const { return normals_.count / 3; }

private:
    template <class T>
    struct Array {
        T* data = nullptr;
        uint64_t count = 0, capacity = 0;
        bool reserve(uint64_t n);
        void free();
    };
    Array<float> positions_, normals_;
    Array<uint32_t> triangles_;
};

// The unit icosahedron: 12 vertices (their own normals) and 20 triangles into an empty mesh.
bool makeIcosahedron(vornTrimesh& mesh);
// The identity with its first three columns replaced by T, B and N: v maps to
// v.x T + v.y B + v.z N.
vornMatrix frameMatrix(const vornVectorf& T, const vornVectorf& B, const vornVectorf& N);

class FlakesNode : public vornShader {
public:
    FlakesNode(int shapeDefault, float sizeDefault, float variationDefault, float densityDefault,
               int32_t onlyDefault);
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int generate_geometry(vornGeometry_shader_api* api) override;

    // The candidates and the kept particles of one object; false for parameters out of range or
    // an object that cannot be probed (after the message).
    bool scatter(vornGeometry_shader_api& api, std::vector<Flake>& kept, SceneProgressReporter& progress);
    bool buildSquares(const std::vector<Flake>& flakes, vornTrimesh& mesh, vornScene* scene,
                      SceneProgressReporter& progress) const;
    bool buildSpheres(vornScene* scene, const std::vector<Flake>& flakes, MeshBuilder& builder,
                      SceneProgressReporter& progress) const;

    int32_t shape;
    float size;
    float size_variation;
    float density;
    float flake_limit;
    int32_t seed;
    vornShader* density_texture;
    int32_t vertex_colors;
    int32_t flake_uv;
    int32_t flakes_only;
    vornShader* surface;
};

// Candidates the limit allows: ceil(min(max(limit, 0), 100) 1e6), in single precision.
uint64_t candidateLimit(float flakeLimit);
// The spread of the log-normal size: sqrt(ln(sqrt(v^2 / 9 + 1 / 4) + 1 / 2)), 0 for v <= 0.
float sizeSpread(float variation);

extern const vornParameter_info kFlakesParameters[];
extern const vornParameter_info kBubblesParameters[];
void registerFlakes(vornScene* scene);

}  // namespace vorn::tex
