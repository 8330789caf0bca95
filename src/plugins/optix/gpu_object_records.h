#pragma once
// The 496-byte record of one scene object that the GPU programs find by the instance id of a hit.
// The programs read it at fixed offsets.

#include <cstddef>
#include <cstdint>

struct vornGPU_object {
    uint64_t material = 0;  // device pointer of the material's main record
    float pivot[3] = {};    // world-space pivot
    uint32_t flags = 0;     // bit 0 translucent (material bit 1 or "vorn_translucent2"), bit 2 query 123
    // triangles
    uint64_t vertices = 0, vertexVectors = 0, normals = 0, uvs = 0, indices = 0, normalIndices = 0,
             uvIndices = 0;
    // curves
    uint64_t points = 0, segments = 0, vectors = 0, extras = 0;
    float projector1[16] = {};
    float projector2[16] = {};
    float world[16] = {};
    float local[16] = {};   // the first matrix of the object's transform record
    float parent[16] = {};  // the world matrix of the object's parent node
    float pivot2[3] = {};
    float light = 0.0f;
    float info123 = 0.0f;
    int32_t renderLayer = -1;
    int32_t objectId = 0;
    uint32_t kind = 0;  // 1 triangles, 2 curves
    uint32_t segmentCount = 0, pointCount = 0, vectorCount = 0;
    float opacity = 0.0f;
    float edgeRadius = 0.0f;
    float edgeCosine = 0.0f;
    uint64_t tangents = 0;
};
static_assert(sizeof(vornGPU_object) == 496, "object records are 496 bytes");
static_assert(offsetof(vornGPU_object, pivot) == 8 && offsetof(vornGPU_object, flags) == 20);
static_assert(offsetof(vornGPU_object, vertices) == 24 && offsetof(vornGPU_object, vertexVectors) == 32);
static_assert(offsetof(vornGPU_object, normals) == 40 && offsetof(vornGPU_object, uvs) == 48);
static_assert(offsetof(vornGPU_object, indices) == 56 && offsetof(vornGPU_object, normalIndices) == 64);
static_assert(offsetof(vornGPU_object, uvIndices) == 72 && offsetof(vornGPU_object, points) == 80);
static_assert(offsetof(vornGPU_object, segments) == 88 && offsetof(vornGPU_object, vectors) == 96);
static_assert(offsetof(vornGPU_object, extras) == 104 && offsetof(vornGPU_object, projector1) == 112);
static_assert(offsetof(vornGPU_object, projector2) == 176 && offsetof(vornGPU_object, world) == 240);
static_assert(offsetof(vornGPU_object, local) == 304 && offsetof(vornGPU_object, parent) == 368);
static_assert(offsetof(vornGPU_object, pivot2) == 432 && offsetof(vornGPU_object, light) == 444);
static_assert(offsetof(vornGPU_object, info123) == 448 && offsetof(vornGPU_object, renderLayer) == 452);
static_assert(offsetof(vornGPU_object, objectId) == 456 && offsetof(vornGPU_object, kind) == 460);
static_assert(offsetof(vornGPU_object, segmentCount) == 464 && offsetof(vornGPU_object, pointCount) == 468);
static_assert(offsetof(vornGPU_object, vectorCount) == 472 && offsetof(vornGPU_object, opacity) == 476);
static_assert(offsetof(vornGPU_object, edgeRadius) == 480 && offsetof(vornGPU_object, edgeCosine) == 484);
static_assert(offsetof(vornGPU_object, tangents) == 488);
