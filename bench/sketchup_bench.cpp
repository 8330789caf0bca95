// The SketchUp converter's hot paths over our SketchUp layer: ear clipping of one large face, and
// a whole conversion of a model of many small faces placed through components.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sketchup_convert.h"
#include "triangulate.h"

namespace {

namespace fs = std::filesystem;

// The triangulation benchmarks build a flat loop and its normal once, then time only
// triangulate_loop. The circle is convex and runs counter-clockwise, while the comb runs
// clockwise, so the normal has to be taken from each loop. The conversion benchmark writes a model
// into a fresh folder, converts it in each iteration over the same output file, and removes the
// folder at the end.
std::vector<SUPoint3D> circle(int n) {
    std::vector<SUPoint3D> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        out.push_back({100.0 * std::cos(a), 100.0 * std::sin(a), 0.0});
    }
    return out;
}

// A comb: every other corner reflex, the hard case for finding ears.
std::vector<SUPoint3D> comb(int teeth) {
    std::vector<SUPoint3D> out;
    for (int i = 0; i < teeth; ++i) {
        // Tooth i adds a floor from x = 2i to 2i + 1 at height 0 and a top from 2i + 1 to 2i + 2
        // at height 10. The two points at y = -5 close the body below, so the loop has 4 x teeth +
        // 2 corners.
        out.push_back({2.0 * i, 0.0, 0.0});
        out.push_back({2.0 * i + 1.0, 0.0, 0.0});
        out.push_back({2.0 * i + 1.0, 10.0, 0.0});
        out.push_back({2.0 * i + 2.0, 10.0, 0.0});
    }
    out.push_back({2.0 * teeth, -5.0, 0.0});
    out.push_back({0.0, -5.0, 0.0});
    return out;
}

void BM_TriangulateCircle(benchmark::State& state) {
    const auto loop = circle(static_cast<int>(state.range(0)));
    const SUVector3D n = sketchup_sdk::loop_normal(loop);
    for (auto _ : state) benchmark::DoNotOptimize(sketchup_sdk::triangulate_loop(loop, n));
}
BENCHMARK(BM_TriangulateCircle)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_TriangulateComb(benchmark::State& state) {
    const auto loop = comb(static_cast<int>(state.range(0)));
    const SUVector3D n = sketchup_sdk::loop_normal(loop);
    for (auto _ : state) benchmark::DoNotOptimize(sketchup_sdk::triangulate_loop(loop, n));
}
// 1023 teeth give 4094 corners, close to the larger circle's 4096, so the two times can be
// compared.
BENCHMARK(BM_TriangulateComb)->Arg(1023)->Unit(benchmark::kMillisecond);

// 100 placements of a component of 1,000 quads: 100,000 faces, 400,000 vertices.
void BM_ConvertModel(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "sketchup_bench-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the path is read from it only afterwards.
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path folder = pattern;
    {
        // The inner scope closes the stream, which flushes the model to disk before the first
        // conversion reads it.
        std::ofstream out(folder / "model.skp");
        out << R"({"format": "sketchup-layer-model", "version": 1, "materials": [{"name": "Tile", "color": [9, 99, 199]}],)"
            << R"("definitions": [{"name": "Row", "entities": {"faces": [)";
        for (int i = 0; i < 1000; ++i)
            out << (i ? "," : "") << "{\"outer_loop\": [[" << i << ",0,0],[" << i + 1 << ",0,0],[" << i + 1
                << ",1,0],[" << i << ",1,0]], \"front_material\": \"Tile\"}";
        out << "]}}], \"entities\": {\"instances\": [";
        // The last four numbers of the transform move row i to y = i, so the unit quads tile a
        // 1000 x 100 field without overlap.
        for (int i = 0; i < 100; ++i)
            out << (i ? "," : "") << R"({"definition": "Row", "transform": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,)"
                << i << ",0,1]}";
        out << "]}}";
    }
    for (auto _ : state) {
        std::string failure;
        if (!sketchup_convert::convert_model((folder / "model.skp").string(), (folder / "model.obj").string(),
                                             failure))
            state.SkipWithError(failure.c_str());
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_ConvertModel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
