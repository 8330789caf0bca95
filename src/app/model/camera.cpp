#include "model/camera.h"

#include <algorithm>
#include <cmath>

bool approx_equal(float a, float b) {
    const float a1 = a + 1.0f;
    const float b1 = b + 1.0f;
    return std::min(std::fabs(a1), std::fabs(b1)) >= std::fabs(a1 - b1) * 100000.0f;
}

bool approx_greater_equal(float a, float b) {
    return a > b || approx_equal(a, b);
}
