// The IFC converter: one conversion of a file of 2,000 walls by the ifcconvert program (wall
// time and the program's peak memory), and the collector's addTriangle for entities drawn in
// order (time per triangle, which must not grow with the entity count).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry_collector.h"
#include "ifc_sdk/ifc_sdk.h"

extern char** environ;

namespace {

std::string b64(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size())).toBase64().toStdString();
}

struct WallFile {
    std::filesystem::path folder;
    std::string input, output;
    WallFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ifc_bench.XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        input = (folder / "walls.ifc").string();
        output = (folder / "walls.obj").string();
        ifc_sdk::ModelWriter writer;
        for (int i = 0; i < 2000; ++i) {
            const double x = (i % 50) * 5000.0, y = (i / 50) * 5000.0;
            writer.addWall({"Wall " + std::to_string(i), x, y, 4000, 200, 3000});
        }
        std::ofstream(input, std::ios::binary) << writer.text();
    }
    ~WallFile() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void BM_ConvertWalls(benchmark::State& state) {
    static const WallFile file;
    // The converter lies beside the benchmark in the program folder.
    const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ifcconvert").string();
    std::vector<std::string> args = {program, b64("0 3"), b64("1 1"), b64("11 " + file.input),
                                     b64("12 " + file.output)};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    long peak_kib = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("ifcconvert did not start");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ifcconvert failed");
            break;
        }
        peak_kib = std::max(peak_kib, usage.ru_maxrss);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
    state.counters["obj_MiB"] = static_cast<double>(std::filesystem::file_size(file.output)) / (1 << 20);
}
BENCHMARK(BM_ConvertWalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Entities drawn in order, twelve triangles each: the cost per triangle.
void BM_AddTriangle(benchmark::State& state) {
    const int entities = static_cast<int>(state.range(0));
    ifc_sdk::File file;
    ifc_convert::IfcGeometryCollector collector;
    const ifc_sdk::Point3d p{1, 2, 3}, q{4, 5, 6}, r{7, 8, 9};
    const ifc_sdk::Vector3d n{0, 0, 1};
    for (auto _ : state) {
        collector.clear();
        for (int e = 1; e <= entities; ++e) {
            collector.beginEntity(file.id(e));
            for (int t = 0; t < 12; ++t) collector.addTriangle(p, q, r, n);
            collector.endEntity();
        }
        benchmark::DoNotOptimize(collector.records().data());
    }
    state.SetItemsProcessed(state.iterations() * entities * 12);
}
BENCHMARK(BM_AddTriangle)->Arg(100)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
