#pragma once
// Rays of the renderer core.

#include "vorn/color.h"
#include "vorn/types.h"
#include "vorn/vector.h"

class VORN_API vornRay {
public:
    vornScene* scene = nullptr;
    int thread_id = 0;  // thread-data slot of the ray's thread
    char* thread_data = nullptr;
    vornVector origin;
    vornVector direction{0.0, 0.0, 1.0};
    int32_t type = 1;
    uint32_t flags = 0;
};
