#pragma once
// The per-cell random numbers of the Gabor noise, the mesh pattern and the curve colours: the
// shared random step seeded from an integer cell, with its uniform draws. Host and device.

#include <stdint.h>

#include "patterns/host_device.h"

namespace vorn::tex {

// The seed of the cell (cx, cy), in wrapping 64-bit arithmetic.
VORN_HD uint64_t cellSeed(int32_t cx, int32_t cy) {
    return static_cast<uint64_t>(static_cast<int64_t>(cy)) * 915488749ull +
           static_cast<uint64_t>(static_cast<int64_t>(cx)) * 702395077ull + 2120969693ull;
}

// Strictly inside (0, 1): the upper half with half a step added.
VORN_HD float cellUniform(uint64_t& s) {
    return static_cast<float>(randomStep(s) >> 32) * 2.3283064e-10f + 1.1641532e-10f;
}

}  // namespace vorn::tex
