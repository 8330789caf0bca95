// The project file reader, and the model mesh and the zone and workplane samples of every
// project it accepts (a damaged outline once crashed the tessellator behind the mesh).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "fuzz_support.h"
#include "mesh/model_mesh.h"
#include "project_file.h"
#include "scene.h"
#include "zone_sample_gen.h"

namespace {

// The grids take ten samples a metre: a house larger than this would only measure the memory.
constexpr double largest_sampled_extent = 200.0;

bool small_enough(const model_mesh& mesh) {
    if (mesh.floor.empty()) return false;
    double low[2] = {mesh.floor[0].x, mesh.floor[0].y}, high[2] = {low[0], low[1]};
    for (const vornVector& p : mesh.floor) {
        low[0] = std::min(low[0], p.x);
        low[1] = std::min(low[1], p.y);
        high[0] = std::max(high[0], p.x);
        high[1] = std::max(high[1], p.y);
    }
    return high[0] - low[0] <= largest_sampled_extent && high[1] - low[1] <= largest_sampled_extent;
}

// Every point the mesh hands the renderer is a number: a NaN or an infinity from the geometry of
// an accepted project stops the run as a finding.
void expect_finite(const model_mesh& m) {
    const model_mesh::triangle_list* lists[] = {&m.floor,
                                                &m.ceiling,
                                                &m.outer_walls,
                                                &m.inner_walls,
                                                &m.roof,
                                                &m.overhang,
                                                &m.roof_window_frames,
                                                &m.roof_window_linings,
                                                &m.roof_windows_glass,
                                                &m.roof_windows_flashing,
                                                &m.roof_windows_handle,
                                                &m.roof_windows_metal,
                                                &m.outer_wall_windows,
                                                &m.outer_wall_window_frames,
                                                &m.facade_window_linings,
                                                &m.facade_windows_flashing,
                                                &m.facade_windows_handle,
                                                &m.facade_windows_metal,
                                                &m.outer_wall_door,
                                                &m.door_frames,
                                                &m.door_linings,
                                                &m.door_flashing,
                                                &m.door_handle,
                                                &m.door_metal};
    for (const model_mesh::triangle_list* list : lists) {
        if (list->size() % 3 != 0) std::abort();
        for (const vornVector& p : *list)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
    }
    for (const auto& object : m.custom_objects)
        for (const vornVector& p : object.triangles)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::put(data, size, "input.vuo");
    scene s;
    if (!project_file::read(path, &s, nullptr, project_file::weather_file::keep_path)) return 0;
    const std::lock_guard<std::recursive_mutex> lock(house_geometry_mutex());
    s.building.mesh().build(s.building);
    expect_finite(s.building.mesh());
    if (!small_enough(s.building.mesh())) return 0;
    namespace zs = sensor_point_evaluation::zone_sample_gen;
    sensor_point_evaluation::EvaluationPoints points;
    zs::zonesFromHouse(points, s, 0.85, 0.0, {});
    zs::workplaneFromHouse(points, s, 0.85, nullptr, 0.0, {});
    return 0;
}
