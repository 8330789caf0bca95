#pragma once
// The core's noise functions for shaders (ranges and octaves: vorn/noise_impl.h). The same values
// on every thread and in every run.

#include <cstdint>

#include "vorn/types.h"
#include "vorn/vector.h"

VORN_API float vorn_noise(const vornVectorf& p);
VORN_API vornVectorf vorn_noise3(const vornVectorf& p);
VORN_API float vorn_turbulence(const vornVectorf& p, float size);
// The smooth step from 0 at `lower` to 1 at `upper`: the cubic Hermite 3t^2 - 2t^3 of the fraction
// t = (x - lower) / (upper - lower) clamped to [0, 1]. With equal edges it is a step: 0 below the
// edge, 1 at and above it (no division).
VORN_API float vorn_smooth_step(float lower, float upper, float x);
// The n nearest feature points (at most 8), nearest first: their distances, the vectors from p to
// them and their ids. Answers how many were written (0 for a point that is not finite).
VORN_API int vorn_cellular(const vornVectorf& p, int n, float* distances, vornVectorf* vectors,
                           uint32_t* ids);
