#pragma once
// Payloads of the camera, environment and render-setting requests, carried in the bytes of a
// request record.

#include <cstdint>

namespace rt_payloads {

struct matrix_flag {
    double matrix[16];
    int32_t flag;  // absolute (environment transforms)
};
struct two_values {
    int32_t first, second;
};
struct two_floats {
    float first, second;
};
struct region {
    int32_t sx, ex, sy, ey;
    uint8_t enable;
};
// RT_camera_set_custom_lens: the lens parameter block is copied into the record when posted.
struct custom_lens {
    uint32_t id;
    uint8_t has_block;
    char* name;  // standard heap, or null
    unsigned char block[32];
};
struct pointer {
    void* value;
};

}  // namespace rt_payloads
