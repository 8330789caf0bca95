#pragma once
// The cell scheme of Worley's cellular texture basis function, as the plug-in's cellular textures
// use it: space is cut into unit cubes, each cube's hash picks its number of feature points from a
// 256-entry count table (by the hash's top 8 bits) and seeds a linear congruential generator that
// places the points. All integer arithmetic wraps at 32 bits. Host and device code share it.

#include <stdint.h>

#include "patterns/host_device.h"

namespace vorn::tex {

// The hash of the cube (x, y, z).
VORN_HD uint32_t worleyCellHash(int32_t x, int32_t y, int32_t z) {
    return 702395077u * static_cast<uint32_t>(x) + 915488749u * static_cast<uint32_t>(y) +
           2120969693u * static_cast<uint32_t>(z);
}

// One step of the point generator.
VORN_HD uint32_t worleyNext(uint32_t s) {
    return 1402024253u * s + 586950981u;
}

// A generator state as a number in (0, 1): the state rounded to single precision, times 2^-32,
// plus 2^-33.
VORN_HD float worleyUnit(uint32_t s) {
    return static_cast<float>(s) * 2.3283064e-10f + 1.1641532e-10f;
}

struct WorleyNeighbour {
    int8_t x, y, z;
};

enum { kWorleyNeighbours = 26 };

// The 26 neighbours of a cube in search order: the six face neighbours, the twelve edge
// neighbours, then the eight corners.
VORN_HD WorleyNeighbour worleyNeighbour(int k) {
    constexpr int8_t offsets[kWorleyNeighbours][3] = {
        {-1, 0, 0},  {0, -1, 0},  {0, 0, -1}, {1, 0, 0},  {0, 1, 0},    {0, 0, 1},   {-1, -1, 0},
        {-1, 0, -1}, {0, -1, -1}, {1, 1, 0},  {1, 0, 1},  {0, 1, 1},    {-1, 1, 0},  {-1, 0, 1},
        {0, -1, 1},  {1, -1, 0},  {1, 0, -1}, {0, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1},
        {-1, 1, 1},  {1, -1, -1}, {1, -1, 1}, {1, 1, -1}, {1, 1, 1}};
    WorleyNeighbour n;
    n.x = offsets[k][0], n.y = offsets[k][1], n.z = offsets[k][2];
    return n;
}

// The published Poisson count table of the cellular texture basis function: the number of feature
// points (0 to 5) of a cube, indexed by the top 8 bits of the cube's hash.
VORN_HD int32_t worleyPoissonCount(uint32_t index) {
    constexpr int8_t counts[256] = {
        4, 3, 1, 1, 1, 2, 4, 2, 2, 2, 5, 1, 0, 2, 1, 2, 2, 0, 4, 3, 2, 1, 2, 1, 3, 2, 2, 4, 2, 2, 5, 1,
        2, 3, 2, 2, 2, 2, 2, 3, 2, 4, 2, 5, 3, 2, 2, 2, 5, 3, 3, 5, 2, 1, 3, 3, 4, 4, 2, 3, 0, 4, 2, 2,
        2, 1, 3, 2, 2, 2, 3, 3, 3, 1, 2, 0, 2, 1, 1, 2, 2, 2, 2, 5, 3, 2, 3, 2, 3, 2, 2, 1, 0, 2, 1, 1,
        2, 1, 2, 2, 1, 3, 4, 2, 2, 2, 5, 4, 2, 4, 2, 2, 5, 4, 3, 2, 2, 5, 4, 3, 3, 3, 5, 2, 2, 2, 2, 2,
        3, 1, 1, 4, 2, 1, 3, 3, 4, 3, 2, 4, 3, 3, 3, 4, 5, 1, 4, 2, 4, 3, 1, 2, 3, 5, 3, 2, 1, 3, 1, 3,
        3, 3, 2, 3, 1, 5, 5, 4, 2, 2, 4, 1, 3, 4, 1, 5, 3, 3, 5, 3, 4, 3, 2, 2, 1, 1, 1, 1, 1, 2, 4, 5,
        4, 5, 4, 2, 1, 5, 1, 1, 2, 3, 3, 3, 2, 5, 2, 3, 3, 2, 0, 2, 1, 1, 4, 2, 1, 3, 2, 1, 2, 2, 3, 2,
        5, 5, 3, 4, 5, 5, 2, 4, 4, 5, 3, 2, 2, 2, 1, 4, 2, 3, 3, 4, 2, 5, 4, 2, 4, 2, 2, 2, 4, 5, 3, 2,
    };
    return counts[index & 255u];
}

}  // namespace vorn::tex
