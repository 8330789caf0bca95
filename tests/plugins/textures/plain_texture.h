#pragma once
// A solid texture in its own texture space for the pattern tests: no object, the hit point given
// in texture space, the normal +z; the texture is set up (init) at construction and released
// (exit) at the end.

#include <cstdint>
#include <vector>

#include "vorn/color.h"
#include "vorn/ray.h"
#include "vorn/vector.h"

namespace texture_test {

template <class Texture>
struct PlainTexture {
    Texture t;
    vornRay ray;
    // `defaults` runs before `set`: the test file's own starting values, then the case's.
    PlainTexture(float scale, void (*defaults)(Texture&), void (*set)(Texture&)) {
        t.scale = scale;
        if (defaults) defaults(t);
        if (set) set(t);
        t.init(ray);
        ray.normal = {0, 0, 1};
    }
    ~PlainTexture() { t.exit(nullptr); }
    PlainTexture(const PlainTexture&) = delete;
    PlainTexture& operator=(const PlainTexture&) = delete;

    vornColor color(const vornVectorf& p) {
        ray.hit_point = {p.x, p.y, p.z};
        vornColor c;
        t.evaluate(c, ray);
        return c;
    }
    vornVectorf bump(const vornVectorf& p) {
        ray.hit_point = {p.x, p.y, p.z};
        vornVectorf b;
        t.bump(b, ray);
        return b;
    }
};

// n points spread evenly over a cube of side `range` about the origin, repeatable by seed.
inline std::vector<vornVectorf> randomPoints(int n, uint32_t seed, float range = 20.0f) {
    std::vector<vornVectorf> v;
    for (int i = 0; i < n; ++i) {
        vornVectorf p;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1664525u + 1013904223u;
            p[k] = (seed >> 8) * (range / 16777216.0f) - range / 2;
        }
        v.push_back(p);
    }
    return v;
}

inline bool same(const vornColor& a, const vornColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
inline bool same(const vornVectorf& a, const vornVectorf& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace texture_test
