/*
 * Turns a surface point into a blend of two colours, or into a bump vector, from how deeply it
 * lies in the shapes of a skewed 2D lattice. init derives the lattice basis, the rotation and the
 * reciprocals from the parameters, then samples cell for the mean coverage, so it has to run
 * before shading. At shading time the projection supplies (u, v) with derivatives; evaluate
 * averages cell over the footprint and bump takes its differences. cell finds the lattice cell and
 * keeps the deepest result of shapeValue, the one step where circle and polygon part.
 */
#include "patterns/lattice.h"

#include <cmath>

#include "mapping/installer.h"
#include "mapping/shared.h"
#include "patterns/host_device.h"
#include "vorn/noise.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

// Both tables place these rows after two of their own, so a row has the same index in either
// table. The order is that of the class members from shape_rotation to uvmap_two_sided, and the
// VORN_TYPE_NONE row comes last.
#define VORN_LATTICE_ROWS_AFTER_SHAPE                                                                        \
    {VORN_TYPE_FLOAT, "shape_rotation", "-spin,0,360,1--limits,0,360--section,Shape-:"},                     \
        {VORN_TYPE_COLOR, "color_1", "-color--varying--showsocket--nobump-:"},                               \
        {VORN_TYPE_COLOR, "color_2", "-varying--showsocket--nobump-:"},                                      \
        {VORN_TYPE_FLOAT, "bump_height", "-spin,-0.5,0.5,0.01--bump-:height multiplier"},                    \
        {VORN_TYPE_FLOAT, "lattice_angle", "-limits,0,90--spin,0,90,1--section,Lattice-:"},                  \
        {VORN_TYPE_FLOAT, "spacing_u", "-spin,0,10,0.1--section,Lattice-:"},                                 \
        {VORN_TYPE_FLOAT, "spacing_v", "-spin,0,10,0.1--section,Lattice-:"},                                 \
        {VORN_TYPE_FLOAT, "jitter", "-spin,0,1,0.1--section,Noise-:"},                                       \
        {VORN_TYPE_FLOAT, "falloff", "-limits,0,1--spin,0.0,1.0,0.01--section,Shape-:"},                     \
        {VORN_TYPE_FLOAT, "distort", "-limits,0,inf--varying--spin,0.0,1.0,0.01--section,Noise-:"},          \
        {VORN_TYPE_FLOAT, "distort_scale", "-limits,0,inf--spin,0.0,1.0,0.01--section,Noise-:"},             \
        {VORN_TYPE_BOOL, "sync", ""}, {VORN_TYPE_MATRIX, "transform_obj_to_uv", "-hide-"},                   \
        {VORN_TYPE_SHADER_REF | VORN_TYPE_TEXTURE_MAPPING, "uvmap", "-hide-"},                               \
        {VORN_TYPE_INT, "uvmap_projection", "-hide-"}, {VORN_TYPE_FLOAT, "uvmap_shift_u", "-hide-"},         \
        {VORN_TYPE_FLOAT, "uvmap_shift_v", "-hide-"}, {VORN_TYPE_FLOAT, "uvmap_scale_u", "-hide-"},          \
        {VORN_TYPE_FLOAT, "uvmap_scale_v", "-hide-"}, {VORN_TYPE_FLOAT, "uvmap_angle", "-hide-"},            \
        {VORN_TYPE_FLOAT, "uvmap_texture_depth", "-hide-"}, {VORN_TYPE_BOOL, "uvmap_two_sided", "-hide-"}, { \
        VORN_TYPE_NONE, "", ""                                                                               \
    }

extern constexpr vornParameter_info kLatticeCircularParameters[] = {
    {VORN_TYPE_FLOAT, "radius", "-limits,0,inf--spin,0,1,0.1--section,Shape-:"},
    {VORN_TYPE_FLOAT, "flatness", "-spin,0,1,0.1--limits,0,1--section,Shape-:"},
    VORN_LATTICE_ROWS_AFTER_SHAPE,
};
extern constexpr vornParameter_info kLatticePolygonParameters[] = {
    {VORN_TYPE_FLOAT, "radius", "-limits,0,inf--spin,0,1,0.1--section,Shape-:"},
    {VORN_TYPE_INT, "sides", "-spin,3,6,1--limits,3,6--section,Shape-:"},
    VORN_LATTICE_ROWS_AFTER_SHAPE,
};
#undef VORN_LATTICE_ROWS_AFTER_SHAPE
VORN_STATIC_ASSERT_PARAMETER(kLatticeCircularParameters, 0, Lattice, radius)
VORN_STATIC_ASSERT_PARAMETER(kLatticeCircularParameters, 1, Lattice, flatness)
VORN_STATIC_ASSERT_PARAMETER(kLatticePolygonParameters, 1, Lattice, sides)
VORN_STATIC_ASSERT_PARAMETER(kLatticeCircularParameters, 3, Lattice, color_1)
VORN_STATIC_ASSERT_PARAMETER(kLatticeCircularParameters, 13, Lattice, sync)
VORN_STATIC_ASSERT_PARAMETER(kLatticeCircularParameters, 14, Lattice, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kLatticeCircularParameters, 15, Lattice, uvmap)
VORN_STATIC_ASSERT_PARAMETER(kLatticePolygonParameters, 23, Lattice, uvmap_two_sided)

namespace {

// Row numbers in both parameter tables, passed to varying: the two shape rows are 0 and 1 and
// shape_rotation is 2, so color_1 is 3. A row inserted before distort shifts them.
enum { kColor1Index = 3, kColor2Index = 4, kDistortIndex = 11 };

// Unit polygons, counter-clockwise, circumradius 1, first vertex at (1, 0).
constexpr float kTriangle[][2] = {{1.0f, 0.0f}, {-0.5f, 0.8660254f}, {-0.5f, -0.8660254f}};
constexpr float kPentagon[][2] = {{1.0f, 0.0f},
                                  {0.309017f, 0.9510565f},
                                  {-0.809017f, 0.5877852f},
                                  {-0.809017f, -0.5877852f},
                                  {0.309017f, -0.9510565f}};
constexpr float kHexagon[][2] = {{1.0f, 0.0f},  {0.5f, 0.8660254f},   {-0.5f, 0.8660254f},
                                 {-1.0f, 0.0f}, {-0.5f, -0.8660254f}, {0.5f, -0.8660254f}};

// The largest edge function over the n sides: negative inside, 0 on the outline, positive outside,
// given counter-clockwise vertices. The edge normals are not normalised, so the value is a
// distance times the edge length; at the centre of the triangle it is -0.866, not -1 as for the
// circle.
float polygonValue(const float (*V)[2], int n, float e, float f) {
    float s = -1e20f;
    for (int k = 0; k < n; ++k) {
        const float* a = V[k];
        const float* b = V[(k + 1) % n];
        const float d = (b[1] - a[1]) * (e - a[0]) + (a[0] - b[0]) * (f - a[1]);
        if (d > s) s = d;
    }
    return s;
}

vornTex_area request(uint32_t flags) {
    vornTex_area area;
    area.flags = flags;
    area.bias = 0.0f;
    area.sampler_scale = 1.0f;
    area.sampler_settings[1] = 1;
    return area;
}

}  // namespace

Lattice::Lattice(bool isPolygon)
    : radius(0.25f),
      shape_rotation(0.0f),
      color_1{1.0f, 1.0f, 1.0f},
      color_2{0.0f, 0.0f, 0.0f},
      bump_height(0.1f),
      lattice_angle(0.0f),
      spacing_u(1.0f),
      spacing_v(1.0f),
      jitter(0.0f),
      falloff(0.1f),
      distort(0.0f),
      distort_scale(1.0f),
      sync(0),
      polygon(isPolygon) {
    // flatness and sides share storage, so just the member that belongs to the shader may be set.
    // The defaults give squares and true circles.
    if (isPolygon)
        sides = 4;
    else
        flatness = 0.0f;
    setDefaultProjectionParameters(*this);
}

Lattice::~Lattice() = default;  // the projection releases its frame cache

int Lattice::init(vornRay& ray) {
    projection.baseScale = 25.0f;
    projection.init(ray.scene, projectionParametersOf(*this));
    float theta = lattice_angle * 3.14159265f / 180.0f;
    // The limit is 0.001 short of a right angle, which keeps the cosine above zero and thus the
    // tangent finite and By nonzero for a nonzero spacing.
    theta = hd::clampTo(theta, 0.0f, 1.5697963f);
    Ax = spacing_u, Ay = 0.0f;
    // The second basis vector leans from the v axis towards u by theta. With both spacings 1 and
    // an angle of 30 degrees it is (0.5, 0.866), which gives a triangular lattice.
    Bx = spacing_v * std::sin(theta), By = spacing_v * std::cos(theta);
    invBy = 1.0f / By, invAx = 1.0f / Ax;
    tanTheta = std::tan(theta);
    const float phi = shape_rotation * 3.14159265f / 180.0f;
    cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    distortFrequency = distort_scale > 0.0f ? 1.0f / distort_scale : 1.0f;
    invMaxSpacing = 1.0f / std::fmax(spacing_u, spacing_v);
    // Estimates the mean coverage from 64 random points in the parallelogram spanned by A and B.
    // This must stay after the assignments above, since cell reads them. It uses the constant
    // distort, not a value that varies over the surface.
    float total = 0.0f;
    for (int i = 0; i < 64; ++i) {
        const float r1 = ray.uniform();
        const float r2 = ray.uniform();
        total += cell(r1 * Ax + r2 * Bx, r1 * Ay + r2 * By, distort);
    }
    meanCoverage = total / 64.0f;
    return 1;
}

void Lattice::exit(vornRay*) {
    projection.exit();
}

bool Lattice::shapeValue(float x, float y, float& s) const {
    if (!polygon) {
        // The value runs from -1 at the centre to 0 on the outline. The half height is radius *
        // sqrt(1 - flatness), so a flatness of 0.75 halves it.
        s = (std::sqrt(x * x + y * y / (1.0f - flatness)) - radius) / radius;
        return true;
    }
    switch (sides) {
        // For squares the radius is half the side, whereas the other polygons have their vertices
        // at that distance.
        case 4:
            s = (std::fmax(std::fabs(x), std::fabs(y)) - radius) / radius;
            return true;
        case 3:
            s = polygonValue(kTriangle, 3, x / radius, y / radius);
            return true;
        case 5:
            s = polygonValue(kPentagon, 5, x / radius, y / radius);
            return true;
        case 6:
            s = polygonValue(kHexagon, 6, x / radius, y / radius);
            return true;
        default:
            // With no corner counted, cell keeps its huge start value and returns a coverage of 0.
            return false;
    }
}

float Lattice::cell(float u, float v, float d) const {
    // The lookup point is moved, not the lattice, so the outlines themselves bend. The fixed third
    // coordinate takes a plane slice of the noise.
    if (d > 0.0f) {
        const vornVectorf n = vorn_noise3({u * distortFrequency, v * distortFrequency, 0.64323f});
        u += d * n.x, v += d * n.y;
    }
    // Cell indices clamped before conversion: a spacing of 0 makes them infinite.
    const int32_t i = hd::cellFloor((u - v * tanTheta) * invAx);
    // Together with the line for i this inverts the basis. For spacings of 1 and 30 degrees, (0.8,
    // 0.6) gives i = floor(0.45) = 0 and j = floor(0.69) = 0.
    const int32_t j = hd::cellFloor(v * invBy);
    const float Ox = static_cast<float>(i) * Ax + static_cast<float>(j) * Bx;
    const float Oy = static_cast<float>(i) * Ay + static_cast<float>(j) * By;
    // The corners of the point's own cell are the sole candidates, so a shape shows just in the
    // cells that meet at its lattice point.
    const float Q[4][2] = {{Ox, Oy}, {Ox + Ax, Oy + Ay}, {Ox + Bx, Oy + By}, {Ox + Ax + Bx, Oy + Ay + By}};
    float m = 1e20f;
    for (const auto& q : Q) {
        // The offset runs from the point to the corner, so shapes appear mirrored through their
        // centre: at no rotation a triangle points towards -u.
        float Dx = q[0] - u, Dy = q[1] - v;
        if (jitter > 0.0f) {
            // The shift depends on the corner's position alone, so neighbouring cells move a
            // shared corner alike and its shape stays whole across their borders.
            const vornVectorf n = vorn_noise3({1.4142135f * q[0], 1.4142135f * q[1], 0.0f});
            Dx += jitter * n.x, Dy += jitter * n.y;
        }
        const float x = cosPhi * Dx + sinPhi * Dy, y = cosPhi * Dy - sinPhi * Dx;
        float s;
        // The smallest value wins, so overlapping shapes merge into their union.
        if (shapeValue(x, y, s) && s < m) m = s;
    }
    if (m > 0.0f) return 0.0f;
    // A falloff of 0 means a hard edge and must return before the division.
    if (falloff == 0.0f) return 1.0f;
    const float t = m / falloff;
    if (t > 0.0f) return 0.0f;
    if (t < -1.0f) return 1.0f;
    // Smoothstep from the outline inwards. With falloff 0.1, a value of -0.05 gives x = 0.5 and
    // coverage 0.5; from -0.1 down it is full.
    const float x = -t;
    return (3.0f - 2.0f * x) * x * x;
}

int Lattice::evaluate(vornColor& out, vornRay& ray) {
    const vornColor c1 = varying(this, kColor1Index, color_1, ray);
    vornTex_area area = request(VORN_TEX_AREA_WANT_DERIVATIVES);
    if (!projection.evaluate(ray, area, true)) {
        out = c1;
        return 1;
    }
    const vornColor c2 = varying(this, kColor2Index, color_2, ray);
    const float d = varying(this, kDistortIndex, distort, ray);
    const float u = area.u, v = area.v;
    // Square root of the footprint's area in (u, v), a mean width; at 0 a single sample is taken.
    const float w = std::sqrt(std::fabs(area.dudx * area.dvdy - area.dudy * area.dvdx));
    float k;
    if (w > 0.0f) {
        // Starts at one corner of the footprint parallelogram centred on (u, v); the four samples
        // are its corners.
        const float uc = u - (area.dudx + area.dudy) * 0.5f, vc = v - (area.dvdx + area.dvdy) * 0.5f;
        k = (cell(uc, vc, d) + cell(uc + area.dudx, vc + area.dvdx, d) +
             cell(uc + area.dudy, vc + area.dvdy, d) +
             cell(uc + area.dudx + area.dudy, vc + area.dvdx + area.dvdy, d)) *
            0.25f;
        const float w1 = w * invMaxSpacing;
        if (w1 > 1.0f) {
            // The factors multiply to about 1, so a footprint wider than the larger spacing gets
            // the mean coverage.
            k += 0.99f * 1.010101f * (meanCoverage - k);
        } else {
            // The fade follows a smoothstep and starts at r = 0.01. A width of half the larger
            // spacing gives r = 0.5 and moves k by 0.495 of the way to the mean.
            const float r = (3.0f - 2.0f * w1) * w1 * w1;
            if (r > 1.0f)
                k = meanCoverage;
            else if (r >= 0.01f)
                k += (r - 0.01f) * 1.010101f * (meanCoverage - k);
        }
    } else {
        k = cell(u, v, d);
    }
    out = lerp3(k, c1, c2);
    return 1;
}

int Lattice::bump(vornVectorf& out, vornRay& ray) {
    vornTex_area area = request(VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS);
    if (!projection.evaluate(ray, area, true)) {
        out = vornVectorf{0.0f, 0.0f, 0.0f};
        return 1;
    }
    const float d = varying(this, kDistortIndex, distort, ray);
    // Half the footprint's extent is the difference step: derivatives of 0.06 and 0.02 give 0.04.
    // The lower bound keeps the division below finite where the derivatives vanish.
    const float du = hd::clampTo((std::fabs(area.dudx) + std::fabs(area.dudy)) * 0.5f, 0.01f, 0.1f);
    const float dv = hd::clampTo((std::fabs(area.dvdx) + std::fabs(area.dvdy)) * 0.5f, 0.01f, 0.1f);
    const float k = bump_height * 0.01f, u = area.u, v = area.v;
    // Central difference over 2 du, hence the factor 0.5 / du. Unlike evaluate, this has no fade
    // towards the mean.
    const float gu = (cell(u + du, v, d) - cell(u - du, v, d)) * (0.5f / du) * k;
    const float gv = (cell(u, v + dv, d) - cell(u, v - dv, d)) * (0.5f / dv) * k;
    out = {gu * area.T.x + gv * area.B.x, gu * area.T.y + gv * area.B.y, gu * area.T.z + gv * area.B.z};
    return 1;
}

bool Lattice::info(vornRay* ray, int query, void* answer) {
    // The pointers are checked here because ray is dereferenced in the call below.
    if (query != VORN_QUERY_SOURCE_UV || !ray || !answer) return false;
    return projection.answerSourceUv(*ray, request(0), true, answer);
}

const vornInstaller* latticeCircularInstaller() {
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid and the caller does not own it.
    static const TextureInstaller<LatticeCircular> installer(kLatticeCircularParameters, VORN_TYPE_COLOR,
                                                             kTextureFlags, 0x501);
    return &installer;
}

const vornInstaller* latticePolygonInstaller() {
    static const TextureInstaller<LatticePolygon> installer(kLatticePolygonParameters, VORN_TYPE_COLOR,
                                                            kTextureFlags, 0x501);
    return &installer;
}

void registerLatticeCircular(vornScene* scene) {
    vorn_register_shader(scene, "vorn_lattice_circular", latticeCircularInstaller());
    vorn_register_shader(scene, "vorn_lattice_polygon", latticePolygonInstaller());
}

}  // namespace vorn::tex
