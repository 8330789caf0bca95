// The project file reader, and the model mesh and the zone and workplane samples of every
// project it accepts, of its imported model where it holds one (a damaged outline once crashed
// the tessellator behind the mesh).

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
    namespace zs = sensor_point_evaluation::zone_sample_gen;
    sensor_point_evaluation::EvaluationPoints points;
    if (s.imported_flag) {
        // An imported model stands in for the house: its zone materials and its workplane, where
        // its triangles (not the size the file states) lie within the extent sampled.
        double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
        bool first = true;
        for (const material_mesh& group : s.imported.meshes())
            for (const vornVector& p : group.triangles) {
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
                for (int a = 0; a < 3; ++a) {
                    low[a] = first ? p[a] : std::min(low[a], p[a]);
                    high[a] = first ? p[a] : std::max(high[a], p[a]);
                }
                first = false;
            }
        for (int a = 0; a < 3; ++a)
            if (high[a] - low[a] > largest_sampled_extent) return 0;
        zs::zonesFromImport(points, s.imported, 10.0, {});
        zs::workplaneFromImport(points, s.imported, 0.85, nullptr, 10.0, {});
        return 0;
    }
    if (!small_enough(s.building.mesh())) return 0;
    zs::zonesFromHouse(points, s, 0.85, 0.0, {});
    zs::workplaneFromHouse(points, s, 0.85, nullptr, 0.0, {});
    return 0;
}
