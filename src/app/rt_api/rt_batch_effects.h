#pragma once
// What the requests of one batch touched; applied once at the batch's end. Shared by the files
// that hold the render thread's request handlers.

#include <cstdint>

#include "vorn/rt_api.h"

struct rt_batch_effects {
    bool changed = false;
    bool full = false;
    bool env = false;
    bool camera = false;
    bool sampler = false;
    bool threads = false;
    bool refresh = false;
    bool reset64 = false;
    bool reset128 = false;
    bool pause = false;
    bool geometry = false;
    bool anim = false;
    uint32_t animation_mask = 0;
    // The material named by the batch's geometry-shader requests; all when two differ.
    int geometry_material = -1;
    bool geometry_all = false;
    bool no_reset_open = false;
    bool no_reset_value = false;
    vornCamera* camera_object = nullptr;
    vornShader* environment = nullptr;
    // Pending environment gamma, position-dependent refresh, bounding boxes, geometry dirty set.
    bool gamma = false;
    float pending_gamma = 0.0f;
    bool posdep = false;
    bool bbox = false;
    bool dirty = false;
};
