// Operations on a vornTrimesh that callers build themselves: midpoint subdivision and release.

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "vorn/hierarchy.h"
#include "vorn/memory.h"

namespace {

// std::fmax ignores a NaN operand, so an edge with a NaN coordinate does not affect the result.
double longestEdge(const float* v, const uint32_t* t, uint32_t triangles) {
    double longest = 0.0;
    for (uint32_t i = 0; i < triangles; ++i)
        for (int e = 0; e < 3; ++e) {
            const float* a = v + 3 * size_t(t[3 * i + e]);
            const float* b = v + 3 * size_t(t[3 * i + (e + 1) % 3]);
            const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
            longest = std::fmax(longest, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    return longest;
}

}  // namespace

// The edge argument is a fraction of the mesh's longest edge, not a length. Each pass halves all
// edges: with a longest edge of 4 and edge = 0.25 the goal is 1, reached after two passes. Returns
// false, with the mesh unchanged, if the new arrays cannot be allocated.
bool vornTrimesh::split(vornScene*, double edge, int max_triangles) {
    if (!vertices || !triangles || triangle_count == 0) return true;
    std::vector<float> v(vertices, vertices + 3 * size_t(vertex_count));
    std::vector<uint32_t> t(triangles, triangles + 3 * size_t(triangle_count));
    const double first = longestEdge(v.data(), t.data(), triangle_count);
    const double goal = edge * first;
    // Tests the size after the next pass, so the limit is never exceeded: 100 triangles with a
    // maximum of 1000 grow to 400 and stop, since 1600 would be too many. A maximum of 0 or less
    // allows no pass.
    while (t.size() / 3 * 4 <= size_t(max_triangles > 0 ? max_triangles : 0) &&
           longestEdge(v.data(), t.data(), uint32_t(t.size() / 3)) > goal && v.size() / 3 < 0x7fffffffu) {
        std::unordered_map<uint64_t, uint32_t> midpoints;
        auto midpoint = [&](uint32_t a, uint32_t b) {
            // The smaller index goes first, so edges (7, 2) and (2, 7) share a key. Neighbouring
            // triangles then share one midpoint vertex and the surface stays connected.
            const uint64_t key = a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
            const auto found = midpoints.find(key);
            if (found != midpoints.end()) return found->second;
            const uint32_t index = uint32_t(v.size() / 3);
            for (int c = 0; c < 3; ++c) v.push_back(0.5f * (v[3 * size_t(a) + c] + v[3 * size_t(b) + c]));
            midpoints.emplace(key, index);
            return index;
        };
        std::vector<uint32_t> next;
        next.reserve(t.size() * 4);
        for (size_t i = 0; i < t.size(); i += 3) {
            const uint32_t a = t[i], b = t[i + 1], c = t[i + 2];
            const uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            // Three corner triangles and the middle one, each wound the same way as the parent.
            for (uint32_t x : {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca}) next.push_back(x);
        }
        t.swap(next);
    }
    auto* nv = static_cast<float*>(vorn_malloc(v.size() * sizeof(float)));
    auto* nt = static_cast<uint32_t*>(vorn_malloc(t.size() * sizeof(uint32_t)));
    if (!nv || !nt) {
        vorn_free(nv);
        vorn_free(nt);
        return false;
    }
    std::memcpy(nv, v.data(), v.size() * sizeof(float));
    std::memcpy(nt, t.data(), t.size() * sizeof(uint32_t));
    // Drops the normals, UVs, colours and their index arrays too, and zeroes every field, so the
    // new arrays and counts can only be set afterwards.
    free_all();
    vertices = nv, vertex_count = uint32_t(v.size() / 3);
    triangles = nt, triangle_count = uint32_t(t.size() / 3);
    return true;
}

void vornTrimesh::free_all() {
    vorn_free(vertices);
    vorn_free(triangles);
    vorn_free(normals);
    vorn_free(uvs);
    vorn_free(colors);
    vorn_free(normal_triangles);
    vorn_free(uv_triangles);
    vorn_free(uv_tangents);
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

// Writes three floats for each UV float. With uv_stride 2, UV entry 5 has its unit dP/du at floats
// 30 to 32 and its dP/dv at 33 to 35; any further components of a wider stride get zeros.
bool vornTrimesh::compute_uv_tangent_vectors() {
    if (!vertices || !triangles || !uvs || uv_count == 0 || uv_stride < 2 || vertex_count == 0) return false;
    // Without separate UV indices, the UVs are indexed like the vertices.
    const uint32_t* uvIndex = uv_triangles ? uv_triangles : triangles;
    const size_t entries = size_t(uv_count) * uv_stride;
    auto* out = static_cast<float*>(vorn_malloc(entries * 3 * sizeof(float)));
    if (!out) return false;
    std::vector<double> sum(entries * 3, 0.0);
    for (uint32_t t = 0; t < triangle_count; ++t) {
        const uint32_t* v = triangles + 3 * size_t(t);
        const uint32_t* w = uvIndex + 3 * size_t(t);
        if (v[0] >= vertex_count || v[1] >= vertex_count || v[2] >= vertex_count || w[0] >= uv_count ||
            w[1] >= uv_count || w[2] >= uv_count)
            continue;
        double p[3][3], uv[3][2];
        for (int k = 0; k < 3; ++k) {
            for (int c = 0; c < 3; ++c) p[k][c] = vertices[3 * size_t(v[k]) + c];
            for (int c = 0; c < 2; ++c) uv[k][c] = uvs[size_t(uv_stride) * w[k] + c];
        }
        const double du1 = uv[1][0] - uv[0][0], dv1 = uv[1][1] - uv[0][1];
        const double du2 = uv[2][0] - uv[0][0], dv2 = uv[2][1] - uv[0][1];
        const double det = du1 * dv2 - du2 * dv1;
        // A triangle with no area in UV space has no defined derivatives and adds nothing.
        if (std::fabs(det) < 1e-20) continue;
        const double r = 1.0 / det;
        for (int c = 0; c < 3; ++c) {
            const double e1 = p[1][c] - p[0][c], e2 = p[2][c] - p[0][c];
            // Solves e1 = du1 * dP/du + dv1 * dP/dv and the same for e2. With e1 = (2, 0, 0), UV
            // steps (0.5, 0) and (0, 1), det is 0.5 and dP/du is (4, 0, 0).
            const double du = (e1 * dv2 - e2 * dv1) * r, dv = (e2 * du1 - e1 * du2) * r;
            for (int k = 0; k < 3; ++k) {
                sum[3 * (size_t(uv_stride) * w[k]) + c] += du;
                sum[3 * (size_t(uv_stride) * w[k] + 1) + c] += dv;
            }
        }
    }
    for (size_t e = 0; e < entries; ++e) {
        const double* s = &sum[3 * e];
        // Normalised only after summing, so triangles with longer derivatives weigh more. A zero
        // sum stays a zero vector instead of dividing by zero.
        const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (int c = 0; c < 3; ++c) out[3 * e + c] = len > 0.0 ? static_cast<float>(s[c] / len) : 0.0f;
    }
    uv_tangents = out;
    return true;
}
