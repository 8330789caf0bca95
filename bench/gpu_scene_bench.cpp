// Host time of the GPU back end's scene translation: 10,000 objects (each mesh with nine copies)
// over 1,000 meshes of 200 triangles, on one simulated device: the collection, the upload
// bookkeeping of a fresh store, the object records and the instance array with its top-level
// structure.
#include <benchmark/benchmark.h>

#include <string>

#include "gpu_geometry.h"
#include "gpu_instances.h"
#include "gpu_material_table.h"
#include "optix_functions.h"
#include "solmere_cuda/cuda_sim.h"
#include "solmere_test_paths.h"
#include "vorn/hierarchy.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

class Device final : public vornGPU_device_context {
public:
    Device() {
        cudaStreamCreateWithFlags(&stream_, cudaStreamNonBlocking);
        cudaEventCreateWithFlags(&event_, cudaEventDisableTiming);
    }
    int cuda_device() const override { return 0; }
    cudaStream_t stream() const override { return stream_; }
    cudaEvent_t completion_event() const override { return event_; }
    OptixDeviceContext_t* optix_device_context() const override { return optix; }
    OptixDeviceContext_t* optix = nullptr;

private:
    cudaStream_t stream_ = nullptr;
    cudaEvent_t event_ = nullptr;
};

void mesh(vornScene_api& api, const std::string& name) {
    std::vector<vornVectorf> v;
    std::vector<int32_t> t;
    for (int i = 0; i < 200; ++i) {
        const float x = float(i);
        v.push_back({x, 0, 0});
        v.push_back({x + 1, 0, 0});
        v.push_back({x, 1, 0});
        for (int k = 0; k < 3; ++k) t.push_back(3 * i + k);
    }
    api.object_begin(name.c_str(), true);
    api.geometry_begin("triangles");
    const vornPacked_array pv{v.data(), int64_t(v.size())}, pi{t.data(), int64_t(t.size())};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
    api.material_use("plain");
    api.object_end();
}

struct World {
    vorn_test::Session session{{"vornbsdf.so"}};
    vornGPU_status word = 1;
    vornOptix_functions optix{&word};
    vornGPU_geometry store{&word, &optix};
    Device device;
    OptixDeviceContext context = nullptr;
    vornGPU_materials table;
    vornGPU_instances instances{&word, &optix, &store};
    vornGPU_scene params{};

    World() {
        vornScene_api& api = session.api();
        vorn_test::material(api, "plain", "vorn_diffuse", "diffuse", vornColor(0.5f));
        for (int m = 0; m < 1000; ++m) {
            const std::string name = "mesh" + std::to_string(m);
            mesh(api, name);
            for (int c = 0; c < 9; ++c) {
                api.object_begin((name + "_" + std::to_string(c)).c_str(), true);
                api.geometry_begin("instance");
                const char* source = name.c_str();
                api.parameter("source", VORN_TYPE_STRING, &source);
                api.geometry_end();
                api.material_use("plain");
                api.translate(0, 0, c + 1);
                api.object_end();
            }
        }
        api.end_scene();
        vorn_optix_test::setLibrary(
            (std::string(SOLMERE_BIN_DIR) + "/../test_bin/libnvoptix_sim.so").c_str());
        optix.init();
        cudaFree(nullptr);
        optix.deviceContextCreate(nullptr, nullptr, &context);
        device.optix = context;
        store.addContext(&device);
        instances.prepare(session.scene(), context, device.stream());
        instances.collect(session.scene(), &table);
        instances.upload(session.scene(), &table);
        instances.build(session.scene(), &table, params);
    }
};

World& world() {
    static World* w = [] {
        cuda_sim::configure({{"Sim A", size_t(16) << 30}});
        return new World;
    }();
    return *w;
}

void BM_Collect(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        w.instances.collect(w.session.scene(), &w.table);
        benchmark::DoNotOptimize(w.instances.object_count());
    }
    state.counters["objects"] = double(w.instances.object_count());
}

void BM_UploadBookkeeping(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        vornGPU_geometry fresh(&w.word, nullptr);
        fresh.addContext(&w.device);
        for (auto& t : w.store.triangles) {
            auto r = std::make_unique<vornGPU_triangle>();
            r->geometry = t->geometry;
            r->id = t->id;
            fresh.addTriangle(std::move(r));
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh.uploadTriangles(nullptr));
        state.PauseTiming();
        fresh.clear();
        state.ResumeTiming();
    }
}

void BM_BuildRecords(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) w.instances.buildRecords(nullptr, &w.table);
}

void BM_BuildInstances(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) w.instances.buildInstances(&w.table);
    state.counters["instances"] = double(w.instances.instances().size());
}

}  // namespace

BENCHMARK(BM_Collect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadBookkeeping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildInstances)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
