// The OBJ reader, and the imported model made of what it reads: its meshes, its lowest floor and
// the zone and workplane samples an evaluation lays over it. The MTL file beside it ("m.mtl") is
// the second half of the input when the input holds the separator line "#mtl".

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "io/imported_floor.h"
#include "io/imported_model.h"
#include "io/obj_mesh.h"
#include "zone_sample_gen.h"

namespace {

// The grids take ten samples a metre (twenty on the workplane): a model larger than this would
// only measure the memory.
constexpr double largest_sampled_extent = 200.0;

bool finite(const vornVector& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = text.find("\n#mtl\n");
    if (cut != std::string_view::npos) {
        fuzz::put(data + cut + 6, size - cut - 6, "m.mtl");
        size = cut + 1;
    }
    const QString path = fuzz::put(data, size, "input.obj");
    {
        obj_mesh mesh;
        mesh.read(path, true);
    }

    imported_model model;
    if (!model.import_obj(path)) return 0;
    // Every triangle the renderer and the samples are handed is made of numbers.
    for (const material_mesh& group : model.meshes()) {
        if (group.triangles.size() % 3 != 0) std::abort();
        for (const vornVector& p : group.triangles)
            if (!finite(p)) std::abort();
    }
    if (!std::isfinite(lowest_floor_height(model))) std::abort();
    for (int a = 0; a < 3; ++a)
        if (!(model.size[a] <= largest_sampled_extent)) return 0;

    namespace zs = sensor_point_evaluation::zone_sample_gen;
    sensor_point_evaluation::EvaluationPoints points;
    zs::zonesFromImport(points, model, 10.0, {});
    zs::workplaneFromImport(points, model, lowest_floor_height(model) + 0.85, nullptr, 10.0, {});
    for (const vornVector& p : points.positions)
        if (!finite(p)) std::abort();
    return 0;
}
