// Daylight coefficients of sensor points in a room, on all cores, with the delivered plug-ins:
// direct sun and direct sky traced, ground and the 145 sky patches through photon mapping.
// The room is 6 x 4 x 3 m with a glazed opening in its south wall; the points lie on a grid
// at work-plane height.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>
#include <cmath>
#include <string>
#include <vector>

#include "export_model.h"
#include "model/geometry/sky_division.h"
#include "model/scene.h"
#include "render_session.h"
#include "sensor_point_dcm.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/scene_api.h"
#include "vorn/types.h"

namespace {

using render::TriangleList;

// A vertical quad from (x0, y0) to (x1, y1) between two heights.
void wall(TriangleList& out, double x0, double y0, double x1, double y1, double z0, double z1) {
    const TriangleList t{{x0, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y0, z0}, {x1, y1, z1}, {x0, y0, z1}};
    out.insert(out.end(), t.begin(), t.end());
}

void horizontal(TriangleList& out, double x0, double y0, double x1, double y1, double z) {
    const TriangleList t{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y0, z}, {x1, y1, z}, {x0, y1, z}};
    out.insert(out.end(), t.begin(), t.end());
}

class Room : public render::ModelGeometrySource {
public:
    static constexpr double W = 6, D = 4, H = 3;

    Room() {
        horizontal(floor_, 0, 0, W, D, 0);
        horizontal(ceiling_, 0, 0, W, D, H);
        wall(walls_, W, 0, W, D, 0, H);
        wall(walls_, W, D, 0, D, 0, H);
        wall(walls_, 0, D, 0, 0, 0, H);
        // South wall with an opening from x 1 to 5 and z 0.9 to 2.2.
        wall(walls_, 0, 0, 1, 0, 0, H);
        wall(walls_, 5, 0, W, 0, 0, H);
        wall(walls_, 1, 0, 5, 0, 0, 0.9);
        wall(walls_, 1, 0, 5, 0, 2.2, H);
        wall(glass_, 1, 0, 5, 0, 0.9, 2.2);
    }

    void build_house_mesh() override {}
    render::HouseMeshView house_mesh() const override {
        render::HouseMeshView v;
        v.floor = &floor_;
        v.ceiling = &ceiling_;
        v.outer_walls = &walls_;
        v.outer_wall_windows = &glass_;
        return v;
    }
    int define_surface_material(vornScene_api& api, render::HouseSurface surface) override {
        const float grey = surface == render::HouseSurface::floor     ? 0.3f
                           : surface == render::HouseSurface::ceiling ? 0.8f
                                                                      : 0.6f;
        const float c[3] = {grey, grey, grey};
        const int id = api.shader_new("vorn_plastic");
        api.parameter("diffuse", VORN_TYPE_COLOR, c);
        api.shader_end();
        return id;
    }
    int define_glass(vornScene_api& api, render::HouseGlass) override {
        const float c[3] = {0.8f, 0.8f, 0.8f};
        const int id = api.shader_new("vorn_thin_glass");
        api.parameter("transmittance", VORN_TYPE_COLOR, c);
        api.shader_end();
        return id;
    }
    std::size_t furniture_count() const override { return 0; }
    render::FurnitureView furniture(std::size_t) override { return {}; }
    int imported_length_unit() const override { return 0; }
    std::size_t imported_material_count() const override { return 0; }
    std::string imported_material_name(std::size_t) const override { return {}; }
    bool imported_material_is_zone(std::size_t) const override { return false; }
    const TriangleList& imported_triangles(std::size_t) const override { return none_; }
    int define_imported_material(vornScene_api&, std::size_t) override { return 0; }
    void exterior_ground_colour(float out[3]) const override { out[0] = out[1] = out[2] = 0.2f; }

private:
    TriangleList floor_, ceiling_, walls_, glass_, none_;
};

std::vector<vornVector> patch_centres() {
    std::vector<vornVector> centres;
    const int dc = sky_division::patches_145_dc;
    for (int p = 1; p <= sky_division::patch_count(dc); ++p) {
        const sky_division::angles a = sky_division::patch_centre(p, dc);
        centres.push_back(sky_division::direction(a.theta, a.phi));
    }
    return centres;
}

// n x n points over the floor at 0.8 m, facing up.
void grid(int n, std::vector<vornVector>& positions, std::vector<std::size_t>& indices) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            positions.emplace_back(0.3 + (Room::W - 0.6) * (i + 0.5) / n,
                                   0.2 + (Room::D - 0.4) * (j + 0.5) / n, 0.8);
            indices.push_back(0);
        }
}

// The room's project at a render quality, with a grid of about the given number of points.
struct Study {
    scene document;
    Room room;
    render::ExportModel model{document, room};
    std::vector<vornVector> positions;
    std::vector<std::size_t> indices;
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
    const std::vector<vornVector> centres = patch_centres();

    Study(int64_t points, int64_t quality) {
        document.render.quality = static_cast<float>(quality);
        document.render.new_rendering_method = 1;
        grid(static_cast<int>(std::lround(std::sqrt(static_cast<double>(points)))), positions, indices);
    }
    render::EvaluationPointLists points() const { return {positions, indices, normals}; }
};

// The traced parts: direct sun towards the 145 patch centres and direct sky (about 130,500 rays
// per point), in an open session.
void BM_VisibilityDcm(benchmark::State& state) {
    Study study(state.range(0), 0);
    const render::EvaluationPointLists points = study.points();
    for (auto _ : state) {
        state.PauseTiming();
        render::DcmSession session(study.model, sky_division::patches_145_dc, points);
        if (!session.usable()) {
            state.SkipWithError("no daylight-coefficient session");
            break;
        }
        QObject context;
        render::DirectionCoefficientMatrix direct_sun;
        render::DcmRecordMatrix direct_sky;
        const render::PatchEmissionTable table = render::sky_patch_emission_table(session.session());
        state.ResumeTiming();
        const bool ok =
            render::compute_direct_sun_dcm(session.session(), points, study.centres, direct_sun, &context,
                                           {}) &&
            render::compute_direct_sky_dcm(session.session(), table, points, direct_sky, &context, {});
        state.PauseTiming();
        if (!ok) state.SkipWithError("the direct coefficients could not be computed");
        benchmark::DoNotOptimize(direct_sky.data());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VisibilityDcm)
    ->Arg(100)
    ->ArgName("points")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// One photon-mapping run of the indirect sun (a session of its own included): the whole
// computation makes 145 of them.
void BM_IndirectSunDcm(benchmark::State& state) {
    Study study(state.range(0), state.range(2));
    std::vector<vornVector> centres = study.centres;
    centres.resize(static_cast<std::size_t>(state.range(1)));

    for (auto _ : state) {
        render::DirectionCoefficientMatrix indirect_sun;
        QObject context;
        const bool ok = render::compute_sensor_point_indirect_sun_dcm(study.model, study.positions,
                                                                      study.indices, study.normals, centres,
                                                                      indirect_sun, &context, {}, {});
        if (!ok) {
            state.SkipWithError("the daylight coefficients could not be computed");
            break;
        }
        benchmark::DoNotOptimize(indirect_sun.data());
    }
}
BENCHMARK(BM_IndirectSunDcm)
    ->Args({100, 1, 0})
    ->ArgNames({"points", "directions", "quality"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The whole computation: the traced parts, the ground patch and one photon-mapping run per sky
// patch centre (145, each of 64 passes at quality 0). This takes minutes.
void BM_SensorPointDcm(benchmark::State& state) {
    Study study(state.range(0), state.range(1));

    for (auto _ : state) {
        render::DirectionCoefficientMatrix direct_sun, indirect_sun;
        render::DcmRecordMatrix direct_sky, indirect;
        QObject context;
        const bool ok = render::compute_sensor_point_dcm(
            study.model, study.positions, study.indices, study.normals, study.centres, study.centres,
            direct_sun, indirect_sun, direct_sky, indirect, &context, {}, {});
        if (!ok) {
            state.SkipWithError("the daylight coefficients could not be computed");
            break;
        }
        benchmark::DoNotOptimize(indirect.data());
    }
    state.counters["points"] = static_cast<double>(study.positions.size());
}
// Points, render quality (0 to 10).
BENCHMARK(BM_SensorPointDcm)
    ->Args({100, 0})
    ->ArgNames({"points", "quality"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the renderer threads report into an event loop
    render::set_verbosity_level(VORN_MSG_ERROR);
    vorn_set_verbosity(VORN_MSG_ERROR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
