/*
 * Computes 64-bit hashes of bytes, numbers and vectors with FNV-1a and joins them through
 * hash_combine(). Floats and doubles first lose their lowest mantissa bits, so values differing
 * just there hash alike.
 */
#include "NsgHash.h"

#include <cstring>

namespace nsg {

namespace {
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

uint32_t floatBits(float x) {
    uint32_t u;
    std::memcpy(&u, &x, 4);
    return u;
}

template <typename U>
uint64_t fnvLittleEndian(U v) {
    uint64_t h = kFnvOffset;
    for (size_t i = 0; i < sizeof(U); ++i) {
        // Taking bytes by shifting, lowest first, gives the same hash on machines of either byte
        // order.
        h ^= static_cast<uint8_t>(v >> (8 * i));
        h *= kFnvPrime;
    }
    return h;
}
}  // namespace

uint64_t hash_fnv(const void* bytes, size_t count) {
    uint64_t h = kFnvOffset;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        h ^= p[i];
        h *= kFnvPrime;
    }
    return h;
}

uint64_t hash_combine(uint64_t seed, uint64_t h) {
    // The seed is shifted and mixed in, so the order of the arguments matters.
    return seed ^ (h + 0x9e3779b9ull + (seed << 6) + (seed >> 2));
}

uint64_t hash_float(float x) {
    // Clears 12 of the 23 mantissa bits: 1.0 and 1.0001 hash alike, but neighbours across a step
    // do not. The sign stays, so 0.0 and -0.0 differ.
    return fnvLittleEndian<uint32_t>(floatBits(x) & 0xFFFFF000u);
}

uint64_t hash_double(double x) {
    uint64_t u;
    std::memcpy(&u, &x, 8);
    // Clears the low 16 of the 52 mantissa bits.
    return fnvLittleEndian<uint64_t>(u & 0xFFFFFFFFFFFF0000ull);
}

uint64_t hash_int(int n) {
    return fnvLittleEndian<uint32_t>(static_cast<uint32_t>(n));
}

uint64_t hash_floats(const float* values, int count) {
    // Starting from the count makes the length part of the hash; a count of 0 returns 0 without
    // reading values.
    uint64_t seed = static_cast<uint64_t>(static_cast<int64_t>(count));
    for (int i = 0; i < count; ++i) seed = hash_combine(seed, hash_float(values[i]));
    return seed;
}

uint64_t hash_limits(bool enabled, float first, float second) {
    if (!enabled) return 0;
    // Masking frees the low 12 bits of first, so bit 0 can mark enabled limits: (true, 0, 0) gives
    // 1, never the 0 of disabled ones.
    return (static_cast<uint64_t>(floatBits(second) & 0xFFFFF000u) << 32) |
           static_cast<uint64_t>(floatBits(first) & 0xFFFFF000u) | 1u;
}

uint64_t hash_vornVector2f(const vornVector2f& v) {
    return hash_combine(hash_float(v.x), hash_float(v.y));
}

uint64_t hash_vornVectorf(const vornVectorf& v) {
    return hash_combine(hash_combine(hash_float(v.x), hash_float(v.y)), hash_float(v.z));
}

uint64_t hash_vornVector(const vornVector& v) {
    return hash_combine(hash_combine(hash_double(v.x), hash_double(v.y)), hash_double(v.z));
}

}  // namespace nsg
