// Zone sampling at the finest quality: one imported zone of 10,000 triangles, and the workplane
// of a 20 m x 20 m house.
#include <benchmark/benchmark.h>

#include "scene.h"
#include "wall.h"
#include "zone_sample_gen.h"

using namespace sensor_point_evaluation;

namespace {

// A 10 m x 10 m zone layer of 50 x 100 strips, two triangles each.
imported_model zoneModel() {
    imported_model model;
    model.materials().resize(1);
    model.materials()[0].name = "w_zone";
    model.materials()[0].zone = 1;
    model.meshes().resize(1);
    auto& v = model.meshes()[0].triangles;
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 100; ++j) {
            const double x0 = i * 0.2, x1 = x0 + 0.2, y0 = j * 0.1, y1 = y0 + 0.1;
            v.insert(v.end(), {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
        }
    return model;
}

void zonesFromImport(benchmark::State& state) {
    const imported_model model = zoneModel();
    for (auto _ : state) {
        EvaluationPoints points;
        const auto set = zone_sample_gen::zonesFromImport(points, model, 10, {});
        benchmark::DoNotOptimize(set.offsets.back());
    }
}
BENCHMARK(zonesFromImport)->Unit(benchmark::kMillisecond);

void workplaneFromHouse(benchmark::State& state) {
    scene document;
    house& h = document.building;
    const float c[5][2] = {{0, 0}, {0, 20}, {20, 20}, {20, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* w = new wall(c[i][0], c[i][1], 2.6f);
        w->end_x = c[i + 1][0];
        w->end_y = c[i + 1][1];
        w->thickness = 0.3f;
        w->update_normal();
        h.append_outer_wall(w);
    }
    h.orient_outline();
    h.update_wall_faces();
    for (auto _ : state) {
        EvaluationPoints points;
        const auto set = zone_sample_gen::workplaneFromHouse(points, document, 0.85, nullptr, 10, {});
        benchmark::DoNotOptimize(set.offsets.back());
    }
}
BENCHMARK(workplaneFromHouse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
