#pragma once
// The shading state the textures' GPU programs read at a hit. This record is the GPU back end's
// contract: the back end fills it for every direct-callable call, and the device programs of
// every texture read it. Host and device share this header.

#include <stdint.h>

struct vornGPU_state {
    float hit_point[3];         // world space
    float normal[3];            // shading normal, world space
    float direction[3];         // ray direction
    float world_to_object[16];  // row-vector matrix, translation in 12..14
    float object_to_world[16];
    int32_t object_id;  // -1: none
    uint32_t material;
    int32_t depth;  // bounce depth
    uint32_t random_state;
    // For the textures that cast rays: where the ray started and how far it went to the hit, its
    // importance, and a pixel's width at the hit (direct) and along the whole path (approximate).
    float origin[3];
    float hit_distance;
    float importance;
    float direct_pixel_size;
    float approximate_pixel_size;
    // The hit object's flags (0x20: curve geometry) and, on curves, the curve's tag, the arc
    // length from its start to the hit and its length.
    uint32_t object_flags;
    int32_t curve_tag;
    float curve_arc_length;
    float curve_length;
};
