#include "raycast/contour.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/instance_space.h"
#include "mapping/scene_units.h"
#include "mapping/shared.h"
#include "mapping/vector_math.h"
#include "raycast/texture_rays.h"
#include "vorn/gpu.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

extern constexpr vornParameter_info kContourParameters[] = {
    {VORN_TYPE_COLOR, "background", "-showsocket--varying-:color", {{1.0, 1.0, 1.0, 0.0}}},
    {VORN_TYPE_COLOR, "color", "-showsocket--varying-:color"},
    {VORN_TYPE_FLOAT, "contour width", "-spin,0,2,0.01-:", {{5.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_FLOAT, "angle", "-spin,0,90,0.01--unit/angle-:", {{60.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_FLOAT, "outline width multiplier", "-spin,0,2,0.1-", {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_FLOAT, "part width multiplier", "-spin,0,2,0.1-", {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_INT, "contour quality", "-spin,0,5,1--limits,0,100-:", {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "outline contour", "", {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "material contour", "", {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "part contour", ""},
    {VORN_TYPE_BOOL, "interior edge contour", "", {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "use_pixels", ":Use pixels as unit", {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_SHADER_REF | VORN_TYPE_COLOR_ALPHA, "radius_map", "-showsocket-"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kContourParameters, 0, ContourTex, background)
VORN_STATIC_ASSERT_PARAMETER(kContourParameters, 2, ContourTex, contour_width)
VORN_STATIC_ASSERT_PARAMETER(kContourParameters, 6, ContourTex, contour_quality)
VORN_STATIC_ASSERT_PARAMETER(kContourParameters, 12, ContourTex, sync)
VORN_STATIC_ASSERT_PARAMETER(kContourParameters, 13, ContourTex, radius_map)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(ContourTex, partLimit) + 4 - offsetof(ContourTex, background) == 104);
#pragma GCC diagnostic pop

ContourTex::ContourTex()
    : background(1.0f, 1.0f, 1.0f),
      color(0.0f, 0.0f, 0.0f),
      contour_width(5.0f),
      angle(60.0f),
      outline_width_multiplier(1.0f),
      part_width_multiplier(1.0f),
      contour_quality(1),
      outline_contour(1),
      material_contour(1),
      part_contour(0),
      interior_edge_contour(1),
      use_pixels(1),
      sync(0),
      radius_map(nullptr),
      sampleBase(9),
      maxWidth(5.0f),
      cosAngle(0.5f),
      interiorLimit(1.0f),
      outlineLimit(1.0f),
      partLimit(1.0f) {}

int ContourTex::init(vornRay& ray) {
    if (contour_quality < 0) contour_quality = 0;
    float m = std::max({1.0f, outline_width_multiplier, part_width_multiplier});
    if (!std::isfinite(m)) m = 1.0f;  // an infinite multiplier widens nothing
    const double base = (5.0 * contour_quality + 4.0) * std::floor(static_cast<double>(m));
    if (base > kContourProbeLimit) {
        vorn_warning("%s %d: %.0f probes per hit lowered to %d\n", vorn_shader_name(this),
                     vorn_shader_id(this), base, kContourProbeLimit);
        sampleBase = kContourProbeLimit;
    } else {
        sampleBase = static_cast<int32_t>(base);
    }
    maxWidth = (use_pixels ? contour_width : sceneUnitScale(contour_width, ray)) * m;
    cosAngle = std::cos(angle * 3.14159265358979f / 180.0f);
    interiorLimit = 1.0f / m;
    outlineLimit = outline_width_multiplier / m;
    partLimit = part_width_multiplier / m;
    if (radius_map) vorn_call_init_shader(ray, radius_map);
    return 1;
}

void ContourTex::exit(vornRay* ray) {
    if (radius_map) vorn_call_exit_shader(ray ? ray->scene : nullptr, radius_map);
}

int ContourTex::probeCount(const vornRay& ray) const {
    const double n =
        std::floor(std::sqrt(static_cast<double>(usableImportance(ray.importance))) * sampleBase);
    if (!(n >= 3.0)) return 3;
    return n < kContourProbeLimit ? static_cast<int>(n) : kContourProbeLimit;
}

int ContourTex::evaluate(vornColor& out, vornRay& ray) {
    out = varying(this, 0, background, ray);
    if (ray.depth != 0) return 1;
    SavedRay saved;
    enterInstanceSpace(saved, ray);
    const vornVector O = ray.origin, D = ray.direction, P = ray.hit_point, N = ray.normal;
    const double tHit = ray.hit ? ray.hit_distance : ray.max_distance;
    bool contour = false;
    {
        ChildRay child(ray, VORN_RAY_SPECULAR);
        vornVectorf Df = vec::toFloat(D), T1, T2;
        tangentFrame(Df, T1, T2, -0.9999999f);
        const double w = std::fabs(N.x * D.x + N.y * D.y + N.z * D.z);
        const int count = probeCount(ray);
        float r = maxWidth;
        if (use_pixels) r *= ray.compute_direct_pixel_size();
        if (radius_map) {
            float map[VORN_SHADER_RESULT_BYTES / sizeof(float)] = {1.0f, 1.0f, 1.0f};
            vorn_call_shader_result(map, VORN_TYPE_COLOR, ray, radius_map);
            r *= map[0] * 0.33333334f + map[1] * 0.33333334f + map[2] * 0.33333334f;
        }
        // No probes for an empty width, nor for one no ray could reach.
        if (child && r > 0.0f && std::isfinite(r)) {
            const float q1 = ray.uniform(), q2 = ray.uniform();
            const double depthStep = 2.0 * r;
            const double t0 = tHit - (2.0 * r * 1.1) / (w + 0.1);
            for (int i = 0; i < count && !contour; ++i) {
                float a1, a2;
                if (i < 256) {
                    a1 = wrap01(q1 + vorn::sequential_poisson_square_dist[i][0]);
                    a2 = wrap01(q2 + vorn::sequential_poisson_square_dist[i][1]);
                } else {
                    a1 = ray.uniform(), a2 = ray.uniform();
                }
                const float K = (static_cast<float>(i) + a1) / static_cast<float>(count);
                const float psi = kTwoPi * a2;
                const vornVectorf offset = vec::combine(std::cos(psi), T1, std::sin(psi), T2);
                const double reach = static_cast<double>(r) * K;
                const vornVector target = P + vornVector(offset.x, offset.y, offset.z) * reach;
                vornRay& c = *child.get();
                c.reset();
                vornVector dir = target - O;
                dir.normalize();
                c.direction = dir;
                c.origin = O;
                c.max_distance = 1e20;
                double shift = 0.0;
                if (t0 >= 0.0) {
                    c.min_distance = t0;
                } else {
                    c.origin = O - dir * (-t0);
                    c.min_distance = 0.0;
                    shift = t0;
                }
                if (!c.intersect()) {
                    contour = outline_contour && K < outlineLimit;
                    continue;
                }
                const double d = c.hit_distance + shift;
                const bool step = depthStep < (d - tHit) * w;
                if (c.hit_object != ray.hit_object) {
                    const bool otherShader = c.hit_shader != ray.hit_shader;
                    if ((part_contour && K < partLimit) ||
                        (outline_contour && K < outlineLimit && step && otherShader) ||
                        (material_contour && c.hit_object && ray.hit_object && otherShader &&
                         K < outlineLimit)) {
                        contour = true;
                        continue;
                    }
                }
                if (interior_edge_contour && K < interiorLimit) {
                    const double crease = N.x * c.normal.x + N.y * c.normal.y + N.z * c.normal.z;
                    contour = step || crease <= cosAngle;
                }
            }
        }
    }
    restoreRay(saved, ray);
    if (contour) out = varying(this, 1, color, ray);
    return 1;
}

bool ContourTex::info(vornRay*, int query, void* answer) {
    if (query == VORN_QUERY_CASTS_RAYS) return true;
    if (query == VORN_QUERY_SIZE_RANGE) {
        if (!use_pixels && answer) {
            auto* range = static_cast<float*>(answer);
            if (contour_width < range[0]) range[0] = contour_width;
            if (contour_width > range[1]) range[1] = contour_width;
        }
        return true;
    }
    return false;
}

int ContourTex::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    const GpuProgram program = gpuProgram(GpuTexture::contour);
    out->program = program.data;
    out->program_length = program.inflated_length;
    out->parameters = &background;
    out->parameters_size = 104;
    out->kind = VORN_GPU_BLOCK_INSTANCE;
    return 1;
}

const vornInstaller* contourInstaller() {
    static const TextureInstaller<ContourTex> installer(kContourParameters, VORN_TYPE_COLOR, kTextureFlags,
                                                        0x900);
    return &installer;
}

void registerContourTex(vornScene* scene) {
    vorn_register_shader(scene, "vorn_contour_tex", contourInstaller());
}

}  // namespace vorn::tex
