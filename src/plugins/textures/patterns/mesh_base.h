#pragma once
// The lattice of shapes of "vorn_mesh", shared by the CPU node and its GPU program: the shape
// tests, the lattice search over the four cells around a point and the colour, alpha and bump
// of the best shape. MeshFields is the node's storage from `background` to `rowStep`, as the GPU
// block holds it after the mapping head.

#include <stdint.h>

#include "patterns/cell_random.h"
#include "patterns/host_device.h"

namespace vorn::tex {

enum : int32_t { kMeshLimitU = 0x80, kMeshLimitV = 0x100 };

// The best shape found so far at a point.
struct ShapeHit {
    int32_t column, row;
    float origin[2];
    float local[2];
    float depth;
    float gradient[2];
};

// One shape in normalised shape space (the smaller half size is 1).
struct MeshShape {
    enum Kind : int32_t { Circle, Ellipse, Rectangle, Line, Polygon };
    int32_t kind;
    int32_t edges;
    float w, h;
    float nx[6], ny[6], o[6];

    // shape 0 and unknown values: circles; 6 ellipse; 2 rectangle; 5 line; 1, 3, 4 triangle,
    // pentagon, hexagon with vertices (w cos a, h sin a), a = pi/2 + k 2pi/N.
    template <class Math>
    VORN_HD static MeshShape make(int32_t shape, float w, float h) {
        MeshShape s;
        s.w = w, s.h = h, s.edges = 0;
        switch (shape) {
            case 6:
                s.kind = Ellipse;
                break;
            case 2:
                s.kind = Rectangle;
                break;
            case 5:
                s.kind = Line;
                break;
            case 1:
                s.kind = Polygon, s.edges = 3;
                break;
            case 3:
                s.kind = Polygon, s.edges = 5;
                break;
            case 4:
                s.kind = Polygon, s.edges = 6;
                break;
            default:
                s.kind = Circle;
                break;
        }
        for (int k = 0; k < s.edges; ++k) {
            const float a0 = 1.5707964f + static_cast<float>(k) * 6.2831855f / static_cast<float>(s.edges);
            const float a1 =
                1.5707964f + static_cast<float>(k + 1) * 6.2831855f / static_cast<float>(s.edges);
            const float x0 = w * Math::cos(a0), y0 = h * Math::sin(a0);
            const float x1 = w * Math::cos(a1), y1 = h * Math::sin(a1);
            float nx = y1 - y0, ny = -(x1 - x0);
            const float len = Math::sqrt(nx * nx + ny * ny);
            if (len > 0.0f) nx /= len, ny /= len;
            s.nx[k] = nx, s.ny[k] = ny, s.o[k] = -(nx * x0 + ny * y0);
        }
        return s;
    }

    // True when the point is inside and the hit took it (deeper, or as deep for the round
    // shapes); the hit's depth and gradient are then this shape's.
    template <class Math>
    VORN_HD bool test(float x, float y, ShapeHit& hit) const {
        switch (kind) {
            case Circle:
            case Ellipse: {
                const float ex = kind == Ellipse ? x / w : x, ey = kind == Ellipse ? y / h : y;
                const float r2 = ex * ex + ey * ey;
                if (r2 > 1.0f) return false;
                const float r = Math::sqrt(r2), d = 1.0f - r;
                if (hit.depth > d) return false;
                hit.depth = d;
                if (r <= 1e-5f)
                    hit.gradient[0] = -x, hit.gradient[1] = -y;
                else
                    hit.gradient[0] = -x / r, hit.gradient[1] = -y / r;
                return true;
            }
            case Rectangle: {
                const float dx = hd::absf(x) - w, dy = hd::absf(y) - h;
                if (dx > 0.0f || dy > 0.0f) return false;
                if (dx > dy) {
                    if (!(hit.depth < -dx)) return false;
                    hit.depth = -dx, hit.gradient[0] = x < 0.0f ? 1.0f : -1.0f, hit.gradient[1] = 0.0f;
                } else {
                    if (!(hit.depth < -dy)) return false;
                    hit.depth = -dy, hit.gradient[0] = 0.0f, hit.gradient[1] = y < 0.0f ? 1.0f : -1.0f;
                }
                return true;
            }
            case Line: {
                const float dx = hd::absf(x) - w;
                if (dx > 0.0f) return false;
                if (!(hit.depth < -dx)) return false;
                hit.depth = -dx, hit.gradient[0] = x < 0.0f ? -1.0f : 1.0f, hit.gradient[1] = 0.0f;
                return true;
            }
            default: {
                int best = 0;
                float m = -1e30f;
                for (int k = 0; k < edges; ++k) {
                    const float d = nx[k] * x + ny[k] * y + o[k];
                    if (d > 0.0f) return false;
                    if (d > m) m = d, best = k;
                }
                if (!(hit.depth < -m)) return false;
                hit.depth = -m, hit.gradient[0] = -nx[best], hit.gradient[1] = -ny[best];
                return true;
            }
        }
    }
};

struct MeshFields {
    float background[3];
    float color[3];
    int32_t shape;
    int32_t mesh;
    float shape_width;
    float shape_height;
    float distance_u;
    float distance_v;
    float shift;
    float shape_angle;
    float falloff;
    int32_t show_outline;
    float outline_color[3];
    float outline_size;
    int32_t blend_outline;
    int32_t alpha_mode;
    float jitter;
    float distortion;
    float distortion_scale;
    float bump_height;
    int32_t sync;
    // Set by the node's init.
    float shapeTransform[6];  // rotation by shape_angle, then 1/halfMin
    float inverseShapeTransform[6];
    float backgroundAlpha;
    float halfMin;
    float invHalfMin;
    float halfWidth;
    float halfHeight;
    float distortionFrequency;
    float distortionAmplitude;
    float jitterAmplitude;
    float invFalloff;
    float innerLimitU;
    float innerLimitV;
    float outerLimitU;
    float outerLimitV;
    float columnStep[2];
    float rowStep[2];

    // The lattice search at mapped (u, v) with the mapping's flags: true when the point lies in
    // a shape, the hit then describing the deepest.
    template <class Math>
    VORN_HD bool search(float u, float v, int32_t flags, const MeshShape& s, ShapeHit& hit) const {
        hit.depth = -1e30f;  // minus infinity for every comparison here
        hit.gradient[0] = hit.gradient[1] = 0.0f;
        const bool limitU = (flags & kMeshLimitU) != 0, limitV = (flags & kMeshLimitV) != 0;
        if ((limitU && hd::absf(u) > outerLimitU) || (limitV && hd::absf(v) > outerLimitV)) return false;
        if (distortionAmplitude > 0.0f) {
            const hd::Vec3 n =
                Math::noise3(hd::vec3(u * distortionFrequency, v * distortionFrequency, 0.64323f));
            u += distortionAmplitude * n.x, v += distortionAmplitude * n.y;
        }
        const float b = v / rowStep[1];
        const float a = (u - rowStep[0] * b) / columnStep[0];
        const int32_t column = hd::cellFloor(a), row = hd::cellFloor(b);
        const int32_t cells[4][2] = {
            {column, row}, {column + 1, row}, {column + 1, row + 1}, {column, row + 1}};
        for (const auto& c : cells) {
            const float ox = static_cast<float>(c[0]) * columnStep[0] + static_cast<float>(c[1]) * rowStep[0];
            const float oy = static_cast<float>(c[0]) * columnStep[1] + static_cast<float>(c[1]) * rowStep[1];
            if ((limitU && hd::absf(ox) > innerLimitU) || (limitV && hd::absf(oy) > innerLimitV)) continue;
            float lx = u - ox, ly = v - oy;
            if (jitterAmplitude > 0.0f) {
                uint64_t state = cellSeed(c[0], c[1]);
                const uint64_t s1 = randomStep(state), s2 = randomStep(state);
                lx += (static_cast<float>(s1 >> 32) * 2.3283064e-10f - 0.5f) * jitterAmplitude;
                ly += (static_cast<float>(s2 >> 32) * 2.3283064e-10f - 0.5f) * jitterAmplitude;
            }
            const float* m = shapeTransform;
            const float x = m[0] * lx + m[1] * ly, y = m[3] * lx + m[4] * ly;
            if (s.template test<Math>(x, y, hit)) {
                hit.column = c[0], hit.row = c[1];
                hit.origin[0] = ox, hit.origin[1] = oy;
                hit.local[0] = x, hit.local[1] = y;
                const float* r = inverseShapeTransform;
                const float gx = hit.gradient[0], gy = hit.gradient[1];
                hit.gradient[0] = r[0] * gx + r[1] * gy, hit.gradient[1] = r[3] * gx + r[4] * gy;
            }
        }
        return hit.depth >= 0.0f;
    }

    // out: RGB and alpha of a point in a shape of depth `depth`.
    VORN_HD void shade(float depth, const float* bg, const float* shapeColor, const float* outline,
                       float* out) const {
        float S[3] = {shapeColor[0], shapeColor[1], shapeColor[2]};
        if (show_outline && depth < outline_size) {
            for (int k = 0; k < 3; ++k) S[k] = blend_outline ? shapeColor[k] * outline[k] : outline[k];
        }
        float f = 1.0f;
        if (falloff > 0.0f) {
            const float t = depth * invFalloff;
            f = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : (3.0f - 2.0f * t) * t * t);
        }
        float alpha;
        switch (alpha_mode) {
            case 1:
            case 4:
                alpha = 1.0f;
                break;
            case 0:
                alpha = f >= 1.0f ? 0.0f : 1.0f;
                break;
            case 2:
                alpha = 1.0f - f;
                break;
            default:
                alpha = f;
                break;
        }
        for (int k = 0; k < 3; ++k) out[k] = bg[k] + (S[k] - bg[k]) * f;
        out[3] = alpha;
    }

    // The bump's factor at depth: bump_height (1 - t) t for t = depth / falloff within [0, 1].
    VORN_HD float bumpFactor(float depth) const {
        const float t = depth * invFalloff;
        return t >= 0.0f && t <= 1.0f ? bump_height * (1.0f - t) * t : 0.0f;
    }
};

}  // namespace vorn::tex
