#pragma once
// Texture coordinates at a hit: the record mapping shaders, image textures and the core's
// texture-coordinate services fill. It is also the result of a shader of result type
// VORN_TYPE_TEXTURE_MAPPING and the surface request record of parametric geometry.

#include <cstddef>
#include <cstdint>

#include "vorn/types.h"
#include "vorn/vector.h"

enum : uint32_t {
    VORN_TEX_AREA_WANT_DERIVATIVES = 0x100,  // du/dx .. dv/dy wanted
    VORN_TEX_AREA_WANT_VECTORS = 0x200,      // T and B wanted
    VORN_TEX_AREA_FAILED = 0x400,            // set by a mapping that could not map the hit
};

struct vornTex_area {
    float u = 0.0f, v = 0.0f;
    uint32_t reserved[2] = {0, 0};  // cleared by every caller before an evaluation
    uint32_t flags = 0;
    // Filter bias of the image samplers: -2 for colour lookups, -10 for those of bump evaluations.
    float bias = -2.0f;
    // Sampler settings every caller sets to 1, 1, 1, 1 (a tiled texture clears the second integer).
    float sampler_scale = 1.0f;
    int32_t sampler_settings[3] = {1, 1, 1};
    float dudx = 0.0f, dudy = 0.0f, dvdx = 0.0f, dvdy = 0.0f;
    double spare = 0.0;  // not read by the mapping layer
    vornVectorf dPdu, dPdv;
    vornVectorf T, B;
};

static_assert(sizeof(vornTex_area) == 112, "vornTex_area is a 112-byte record");
static_assert(offsetof(vornTex_area, flags) == 16 && offsetof(vornTex_area, bias) == 20 &&
                  offsetof(vornTex_area, sampler_scale) == 24 &&
                  offsetof(vornTex_area, sampler_settings) == 28 && offsetof(vornTex_area, dudx) == 40 &&
                  offsetof(vornTex_area, dvdy) == 52 && offsetof(vornTex_area, spare) == 56 &&
                  offsetof(vornTex_area, dPdu) == 64 && offsetof(vornTex_area, dPdv) == 76 &&
                  offsetof(vornTex_area, T) == 88 && offsetof(vornTex_area, B) == 100,
              "vornTex_area layout");
static_assert(vorn_result_size(VORN_TYPE_TEXTURE_MAPPING) == sizeof(vornTex_area),
              "a texture-mapping result is one vornTex_area");
static_assert(sizeof(vornTex_area) <= VORN_SHADER_RESULT_BYTES, "the result buffer holds a texture mapping");

// Texture coordinates of the ray's hit from the hit object's own UV set (interpolated over the
// hit triangle) with their screen-space derivatives (from the ray's position differentials,
// computed here when the ray has none yet) and dP/du, dP/dv. False when the hit object has no
// texture coordinates (or there is no hit object).
VORN_API bool vorn_texture_and_deriv_eval(vornRay& ray, vornTex_area& area);
// dP/du and dP/dv of the hit triangle's UV parameterisation, and the unit tangent T and bitangent
// B along them. False without texture coordinates or for a degenerate parameterisation.
VORN_API bool vorn_texture_vectors_eval(vornRay& ray, vornTex_area& area);

// The record of shader query 5 (VORN_QUERY_SOURCE_UV): a node with a 2D mapping answers the hit's
// coordinates before its 2D transform into u and v (the record's 16th and 17th floats).
enum : int { VORN_QUERY_SOURCE_UV = 5, VORN_QUERY_MAPPING = 8, VORN_QUERY_SIZE_RANGE = 4115 };
struct vornTex_source_query {
    float reserved[15] = {};
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(vornTex_source_query) == 68 && offsetof(vornTex_source_query, u) == 60 &&
                  offsetof(vornTex_source_query, v) == 64,
              "the coordinate query record");
