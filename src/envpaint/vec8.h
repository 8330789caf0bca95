#pragma once
// The painter's 8-lane vectors: thin wrappers over the AVX2 intrinsics for 8 floats and 8 32-bit
// integers, and the fast logarithm and exponential the colour kernel uses, each with a scalar
// form that computes the same thing lane by lane (the tests compare the two).

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorn::hdri {

struct alignas(32) F8 {
    __m256 v;
    F8() : v(_mm256_setzero_ps()) {}
    F8(__m256 x) : v(x) {}
    explicit F8(float x) : v(_mm256_set1_ps(x)) {}
    static F8 load(const float* p) { return _mm256_load_ps(p); }
    static F8 loadu(const float* p) { return _mm256_loadu_ps(p); }
    void store(float* p) const { _mm256_store_ps(p, v); }
    void storeu(float* p) const { _mm256_storeu_ps(p, v); }
    float lane(int i) const {
        alignas(32) float t[8];
        _mm256_store_ps(t, v);
        return t[i];
    }
};

inline F8 operator+(F8 a, F8 b) {
    return _mm256_add_ps(a.v, b.v);
}
inline F8 operator-(F8 a, F8 b) {
    return _mm256_sub_ps(a.v, b.v);
}
inline F8 operator*(F8 a, F8 b) {
    return _mm256_mul_ps(a.v, b.v);
}
inline F8 operator/(F8 a, F8 b) {
    return _mm256_div_ps(a.v, b.v);
}
inline F8 fmadd(F8 a, F8 b, F8 c) {
    return _mm256_fmadd_ps(a.v, b.v, c.v);
}
inline F8 vmin(F8 a, F8 b) {
    return _mm256_min_ps(a.v, b.v);
}
// max(a, b) with a NaN in a giving b (the operand order of the instruction).
inline F8 vmax(F8 a, F8 b) {
    return _mm256_max_ps(a.v, b.v);
}
inline F8 vabs(F8 a) {
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v);
}
inline F8 vclamp(F8 x, float lo, float hi) {
    return vmin(vmax(x, F8(lo)), F8(hi));
}
inline F8 vless(F8 a, F8 b) {
    return _mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ);
}
inline F8 vgreater(F8 a, F8 b) {
    return _mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ);
}
// mask ? a : b, the mask a lane of all bits set or clear.
inline F8 vselect(F8 mask, F8 a, F8 b) {
    return _mm256_blendv_ps(b.v, a.v, mask.v);
}
inline F8 vand(F8 a, F8 b) {
    return _mm256_and_ps(a.v, b.v);
}
inline F8 vfloor(F8 a) {
    return _mm256_floor_ps(a.v);
}
inline float hmax(F8 a) {
    alignas(32) float t[8];
    a.store(t);
    float m = t[0];
    for (int i = 1; i < 8; ++i) m = t[i] > m ? t[i] : m;
    return m;
}

// ---- fast ln and exp ----

constexpr float kLnPoly[10] = {1.7491014f,  -2.489927f, 1.984423f,   -0.5996323f, 0.34244195f,
                               0.17541765f, 0.251919f,  0.33326042f, 0.50000095f, 1.0f};

// ln x from the exponent field and the mantissa scaled into [0.5, 1); the sign is ignored and 0
// gives a large negative value instead of minus infinity.
inline float fastLog(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const int e = int((bits >> 23) & 0xFF);
    const uint32_t mb = (bits & 0x007FFFFFu) | 0x3F000000u;
    float m;
    std::memcpy(&m, &mb, 4);
    const float b = 1.0f - m;
    float p = kLnPoly[0];
    for (int i = 1; i < 10; ++i) p = p * b + kLnPoly[i];
    return -b * p + float(e - 126) * 0.6931472f;
}

inline float fastExp(float y) {
    const float k = std::floor(y * 1.442695f + 0.5f);
    const float r = y - k * 0.6933594f + k * 0.00021219444f;
    const float er =
        1.0f + r +
        r * r *
            (0.5f + r * (0.16666666f +
                         r * (0.041665796f + r * (0.008333452f + r * (0.0013981999f + r * 0.00019875691f)))));
    if (k <= -127.0f) return 0.0f;
    if (k >= 128.0f) return __builtin_inff();
    const uint32_t bits = uint32_t(int(k) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, 4);
    return er * scale;
}

inline F8 fastLog(F8 x) {
    const __m256i bits = _mm256_castps_si256(x.v);
    const __m256i e = _mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(0xFF));
    const __m256i mb =
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)), _mm256_set1_epi32(0x3F000000));
    const F8 b = F8(1.0f) - F8(_mm256_castsi256_ps(mb));
    F8 p(kLnPoly[0]);
    for (int i = 1; i < 10; ++i) p = p * b + F8(kLnPoly[i]);
    const F8 ef = _mm256_cvtepi32_ps(_mm256_sub_epi32(e, _mm256_set1_epi32(126)));
    return F8(0.0f) - b * p + ef * F8(0.6931472f);
}

inline F8 fastExp(F8 y) {
    const F8 k = vfloor(y * F8(1.442695f) + F8(0.5f));
    const F8 r = y - k * F8(0.6933594f) + k * F8(0.00021219444f);
    const F8 poly =
        F8(0.5f) + r * (F8(0.16666666f) +
                        r * (F8(0.041665796f) +
                             r * (F8(0.008333452f) + r * (F8(0.0013981999f) + r * F8(0.00019875691f)))));
    const F8 er = F8(1.0f) + r + r * r * poly;
    const F8 kc = vclamp(k, -127.0f, 128.0f);
    const __m256i bits =
        _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(kc.v), _mm256_set1_epi32(127)), 23);
    F8 res = er * F8(_mm256_castsi256_ps(bits));
    res = vselect(vgreater(k, F8(-127.0f)), res, F8(0.0f));
    res = vselect(vless(k, F8(128.0f)), res, F8(__builtin_inff()));
    return res;
}

}  // namespace vorn::hdri
