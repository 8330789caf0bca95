#pragma once
// Nodes that make or show texture coordinates rather than colours: "mapping2d" (a full set of
// mapping parameters handed to the textures linked to it, shown as a check pattern),
// "vorn_mapping_warp" (the coordinates of a linked mapping bent by octaves of a random vector
// field on a 2D simplex lattice), "vorn_test_mapping" (rings around the three axes of a texture
// space) and "vorn_warp2d" (a texture-coordinate result displaced by the core's vector noise).

#include <cstdint>

#include "mapping/texture_mapping.h"
#include "mapping/texture_space.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

// The three corners of the 2D simplex lattice cell of a point: their offsets from the point's
// corner-relative position and their lattice indices.
struct SimplexCorner {
    float x, y;
    int32_t i, j;
};
void simplexCell(float x, float y, SimplexCorner corners[3]);
// The corner's random angle for a seed.
float simplexCornerAngle(uint64_t seed, int32_t ci, int32_t cj);
// The corner's weighted random vector, (0, 0) outside its reach (x^2 + y^2 >= 0.5).
void simplexCornerVector(const SimplexCorner& c, uint64_t seed, float& wx, float& wy);
// The corner's weighted gradient value, 0 outside its reach.
float simplexCornerValue(const SimplexCorner& c, uint64_t seed);

class Mapping2d : public vornShader {
public:
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // The check pattern colour of the coordinates (u, v).
    static vornColor checkColor(float u, float v);

    MappingParameters map;
    TextureMapping mapping;
    vornScene* scene = nullptr;
};

class MappingWarp : public vornShader {
public:
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;

    // Bends the coordinates of a filled record.
    void warp(vornTex_area& area) const;

    vornShader* mapping = nullptr;
    float strength = 1.0f;
    float scale = 1.0f;
    int32_t levels = 1;
    float frequency = 1.0f;
    float amplitude = 0.0f;
};

class TestMapping : public vornShader {
public:
    ~TestMapping() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;

    // The ring colour of a point of the texture space.
    vornColor ringColor(float x, float y, float z) const;

    int32_t texture_space = 1;
    vornColor background{0.3f, 0.3f, 0.3f};
    float origin_size = 0.05f;
    float ring_distance = 0.2f;
    float ring_width = 0.5f;
    vornMatrix transform_obj_to_uv;
    ObjectCache* projector = nullptr;
};

class Warp2d : public vornShader {
public:
    int evaluate(vornColor& out, vornRay& ray) override;

    float scale = 1.0f;
    float distortion = 1.0f;
    float time = 0.0f;
    vornShader* uvmap = nullptr;
};

// Octaves above this cannot move a float coordinate any more (amplitude 0.1 x 2^-32).
enum : int32_t { kMappingWarpMaxLevels = 32 };

const vornInstaller* mapping2dInstaller();
const vornInstaller* mappingWarpInstaller();
const vornInstaller* testMappingInstaller();
const vornInstaller* warp2dInstaller();
void registerMapping2d(vornScene* scene);
void registerMappingWarp(vornScene* scene);
void registerTestMapping(vornScene* scene);
void registerWarp2d(vornScene* scene);

}  // namespace vorn::tex
