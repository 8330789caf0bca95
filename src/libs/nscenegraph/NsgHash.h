#pragma once
// Stable 64-bit hashes of parameter values: the same value hashes alike in every process.
// Floats drop their lowest 12 mantissa bits (doubles 16) so that values differing only in
// rounding noise hash alike.

#include <cstdint>

#include "NsgGlobal.h"
#include "vorn/vector.h"

namespace nsg {

NSG_EXPORT uint64_t hash_fnv(const void* bytes, size_t count);
NSG_EXPORT uint64_t hash_combine(uint64_t seed, uint64_t h);
NSG_EXPORT uint64_t hash_float(float x);
NSG_EXPORT uint64_t hash_double(double x);
NSG_EXPORT uint64_t hash_int(int n);
NSG_EXPORT uint64_t hash_floats(const float* values, int count);
NSG_EXPORT uint64_t hash_limits(bool enabled, float first, float second);
NSG_EXPORT uint64_t hash_vornVector2f(const vornVector2f& v);
NSG_EXPORT uint64_t hash_vornVectorf(const vornVectorf& v);
NSG_EXPORT uint64_t hash_vornVector(const vornVector& v);

}  // namespace nsg
