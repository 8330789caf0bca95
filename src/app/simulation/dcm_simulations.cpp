#include "dcm_simulations.h"

#include <algorithm>
#include <cmath>

#include "geometry_providers.h"
#include "model/geometry/sky_division.h"
#include "render_session.h"
#include "sky_sun.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace render {
namespace {

constexpr double two_pi = 6.283185307179586;
constexpr int dc_scheme = sky_division::patches_145_dc;

vornColor sky_radiance(vornRay& ray, vornShader* sky, const vornVector& direction) {
    ray.direction = direction;
    vornColor c;
    vorn_call_shader(&ray, sky, &c);
    return c;
}

}  // namespace

PatchEmissionTable sky_patch_emission_table(vornScene* scene, vornShader* sky) {
    PatchEmissionTable table{};
    if (!scene || !sky) return table;
    vornRay* ray = vorn_get_primary_ray(scene, 0, VORN_RAY_DIFFUSE);
    if (!ray) return table;
    const vornColor zenith = sky_radiance(*ray, sky, vornVector(0.0, 0.0, 1.0));
    for (int p = 1; p < dcm_patch_slots; ++p)
        table[p] += zenith * static_cast<float>(sky_division::patch_solid_angle(p, dc_scheme));
    const vornColor nadir = sky_radiance(*ray, sky, vornVector(0.0, 0.0, -1.0));
    table[0] += nadir * static_cast<float>(two_pi);
    vorn_release_primary_ray(scene, ray);
    return table;
}

PatchEmissionTable sky_patch_emission_table(const RenderSession& session) {
    return sky_patch_emission_table(session.scene, session.sky ? session.sky->shader() : nullptr);
}

}  // namespace render

namespace sensor_point_simulation {
namespace {

float luminance_weighted(const vornColor& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// A channel whose source emits nothing contributes nothing (rather than 0 / 0).
float ratio(float value, float source) {
    return source < 1e-8f ? 0.0f : value / source;
}

// The visibility ray from the point's sample origin; true with the transmission when it reaches
// the sky.
bool visible_towards(vornRay& child, const vornVector& origin, const vornVector& direction, vornColor& t) {
    child.set_visibility(origin, direction, static_cast<double>(1e-5f), 1e20);
    t = vornColor(1.0f);
    return child.visible(t);
}

}  // namespace

bool DirectSunDcmSimulation::prepare(vornScene&, std::size_t point_count) {
    matrix_.resize(point_count);
    for (std::vector<float>& entry : matrix_) entry.assign(directions_.size(), 0.0f);
    return true;
}

void DirectSunDcmSimulation::compute(int, int, vornRay& ray, const std::vector<vornVector>& positions,
                                     const std::vector<std::size_t>& normal_indices,
                                     const std::vector<vornVector>& normals, std::size_t block_count,
                                     std::size_t block_size, std::atomic<std::size_t>& counter,
                                     const ProgressFunction& progress) {
    const BlockRange range{positions.size(), block_count, block_size, &counter};
    for (BlockRange::Cursor block(range); !block.exhausted(); block.next()) {
        for (std::size_t i = block.begin(); i < block.end(); ++i) {
            // A block of points takes seconds at many directions: a stop is seen between points.
            if (vorn_stop_requested(ray.scene)) return;
            const render::SensorPointSample s =
                render::sensor_point_sample(positions, normal_indices, normals, i);
            std::vector<float>& out = matrix_[i];
            vornRay* child = ray.new_ray(VORN_RAY_VISIBILITY);
            if (child) {
                for (std::size_t k = 0; k < directions_.size(); ++k) {
                    // A sun behind the point's surface gives it no light.
                    const float cosine = static_cast<float>(s.normal.dot(directions_[k]));
                    if (cosine <= 0.0f) continue;
                    vornColor t;
                    if (!visible_towards(*child, s.origin, directions_[k], t)) continue;
                    out[k] += luminance_weighted(t) * cosine;
                }
            }
            ray.release_scratch();
            if (progress)
                progress(static_cast<double>(i - block.begin()) /
                         static_cast<double>(block.end() - block.begin()));
        }
    }
}

template <int Scheme>
DirectSkyDcmSimulation<Scheme>::DirectSkyDcmSimulation(render::DcmRecordMatrix& matrix,
                                                       const render::PatchEmissionTable& table)
    : matrix_(matrix), table_(table) {
    // The ground: the lower hemisphere in cells of equal solid angle (equal steps of the cosine).
    const int side = ground_samples_per_side;
    samples_[0].reserve(static_cast<std::size_t>(side) * side);
    for (int i = 0; i < side; ++i) {
        const double z = -(i + 0.5) / side;
        const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
        for (int j = 0; j < side; ++j) {
            const double phi = 2.0 * M_PI * (j + 0.5) / side;
            samples_[0].emplace_back(r * std::cos(phi), r * std::sin(phi), z);
        }
    }
    // Counted per unit emission whatever the sky shows below the horizon.
    radiance_[0] = vornColor(static_cast<float>(1.0 / (2.0 * M_PI)));
    weight_[0] = static_cast<float>(2.0 * M_PI) / static_cast<float>(samples_[0].size());
    for (int p = 1; p < render::dcm_patch_slots; ++p) {
        samples_[p] = sky_division::patch_sample_directions(p, samples_per_side, samples_per_side, Scheme);
        const float omega = static_cast<float>(sky_division::patch_solid_angle(p, Scheme));
        radiance_[p] = table[p] / omega;
        weight_[p] = samples_[p].empty() ? 0.0f : omega / static_cast<float>(samples_[p].size());
    }
}

template <int Scheme>
bool DirectSkyDcmSimulation<Scheme>::prepare(vornScene&, std::size_t point_count) {
    matrix_.resize(point_count, render::DcmRecord{});
    return true;
}

template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::compute(int, int, vornRay& ray, const std::vector<vornVector>& positions,
                                             const std::vector<std::size_t>& normal_indices,
                                             const std::vector<vornVector>& normals, std::size_t block_count,
                                             std::size_t block_size, std::atomic<std::size_t>& counter,
                                             const ProgressFunction& progress) {
    const BlockRange range{positions.size(), block_count, block_size, &counter};
    for (BlockRange::Cursor block(range); !block.exhausted(); block.next()) {
        for (std::size_t i = block.begin(); i < block.end(); ++i) {
            // About 134,000 directions a point: a stop is seen between points.
            if (vorn_stop_requested(ray.scene)) return;
            const render::SensorPointSample s =
                render::sensor_point_sample(positions, normal_indices, normals, i);
            std::array<vornColor, render::dcm_patch_slots> acc{};
            vornRay* child = ray.new_ray(VORN_RAY_VISIBILITY);
            if (child) {
                for (int p = 0; p < render::dcm_patch_slots; ++p) {
                    for (const vornVector& d : samples_[p]) {
                        // Directions behind the point's surface give it no light.
                        const float cosine = static_cast<float>(s.normal.dot(d));
                        if (cosine <= 0.0f) continue;
                        vornColor t;
                        if (!visible_towards(*child, s.origin, d, t)) continue;
                        acc[p] += t * radiance_[p] * cosine;
                    }
                }
            }
            render::DcmRecord& record = matrix_[i];
            for (int p = 0; p < render::dcm_patch_slots; ++p) {
                const vornColor e = p == 0 ? vornColor(1.0f) : table_[p];
                record[p] = weight_[p] * (0.299f * ratio(acc[p].r, e.r) + 0.587f * ratio(acc[p].g, e.g) +
                                          0.114f * ratio(acc[p].b, e.b));
            }
            ray.release_scratch();
            if (progress)
                progress(static_cast<double>(i - block.begin()) /
                         static_cast<double>(block.end() - block.begin()));
        }
    }
}

template class DirectSkyDcmSimulation<3>;

}  // namespace sensor_point_simulation
