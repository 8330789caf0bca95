#include "io/imported_floor.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "io/imported_model.h"

namespace {

// Heights are grouped in steps of 2 cm: a floor drawn in pieces stays one level.
constexpr double level_step = 0.02;
// A level counts as a floor with at least this share of the largest level's area; stair treads,
// window sills, landings and the steps of foundations hold less.
constexpr double floor_share = 0.6;
// Slabs are thinner than this; storeys are far higher.
constexpr double thickest_slab = 0.6;

}  // namespace

float lowest_floor_height(const imported_model& model) {
    std::map<long long, double> area_at;  // by level: horizontal area
    const auto& materials = model.materials();
    for (std::size_t t = 0; t < model.vertex_indices.size() && t < model.triangle_materials.size(); ++t) {
        const std::size_t m = model.triangle_materials[t];
        if (m < materials.size()) {
            const imported_material& material = materials[m];
            if (material.zone != 0 || material.kind == glass_surface || material.kind == glass_solid)
                continue;
        }
        const auto& vi = model.vertex_indices[t];
        if (std::any_of(vi.begin(), vi.end(), [&](std::int32_t v) {
                return v < 0 || static_cast<std::size_t>(v) >= model.vertices.size();
            }))
            continue;
        const vornVectorf& a = model.vertices[std::size_t(vi[0])];
        const vornVectorf& b = model.vertices[std::size_t(vi[1])];
        const vornVectorf& c = model.vertices[std::size_t(vi[2])];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double area2 = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (!(area2 > 1e-9) || std::fabs(nz) < 0.999 * area2) continue;  // not horizontal
        const double z = (double(a.z) + b.z + c.z) / 3.0;
        if (!std::isfinite(z)) continue;
        area_at[std::llround(z / level_step)] += area2 / 2.0;
    }
    float centre[3], size[3];
    model.get_bounds(centre, size);
    const float bottom = centre[2] - size[2] / 2.0f;
    if (area_at.empty()) return bottom;
    double largest = 0.0;
    for (const auto& [level, area] : area_at) largest = std::max(largest, area);
    const auto floor_like = [&](const auto& entry) { return entry.second >= floor_share * largest; };
    const auto lowest = std::find_if(area_at.begin(), area_at.end(), floor_like);
    double floor = double(lowest->first) * level_step;
    // A slab's underside lies below its walking surface: the level just above is the floor.
    for (auto it = std::next(lowest); it != area_at.end(); ++it) {
        const double z = double(it->first) * level_step;
        if (z - floor >= thickest_slab) break;
        if (floor_like(*it)) {
            floor = z;
            break;
        }
    }
    return float(floor);
}
