// Reading hostile OBJ files: one face of very many corners, and very many materials.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <string>

#include "io/obj_mesh.h"

namespace {

QString write_file(const QTemporaryDir& dir, const char* name, const std::string& text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// One face whose corners run round a circle (shape 0), jump about at random so that its edges
// cross each other many times (1), or make a star, simple but not convex (2).
void BM_ObjOneFaceOfManyCorners(benchmark::State& state) {
    const int corners = static_cast<int>(state.range(0));
    const int shape = static_cast<int>(state.range(1));
    std::string text;
    unsigned seed = 24;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24);
    };
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * M_PI * i / corners;
        const double r = shape == 2 && i % 2 ? 0.5 : 1.0;
        const double x = shape == 1 ? next() : r * std::cos(a), y = shape == 1 ? next() : r * std::sin(a);
        text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    }
    text += "f";
    for (int i = 1; i <= corners; ++i) text += " " + std::to_string(i);
    text += "\n";
    QTemporaryDir dir;
    const QString path = write_file(dir, "face.obj", text);
    for (auto _ : state) {
        obj_mesh mesh;
        benchmark::DoNotOptimize(mesh.read(path, false));
    }
}
BENCHMARK(BM_ObjOneFaceOfManyCorners)
    ->ArgsProduct({{1000, 20000, 200000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// Every triangle with a material of its own, each defined in the MTL file.
void BM_ObjManyMaterials(benchmark::State& state) {
    const int materials = static_cast<int>(state.range(0));
    std::string obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    std::string mtl;
    for (int i = 0; i < materials; ++i) {
        const std::string name = "material" + std::to_string(i);
        obj += "usemtl " + name + "\nf 1 2 3\n";
        mtl += "newmtl " + name + "\nKd 0.5 0.5 0.5\n";
    }
    QTemporaryDir dir;
    write_file(dir, "m.mtl", mtl);
    const QString path = write_file(dir, "many.obj", obj);
    for (auto _ : state) {
        obj_mesh mesh;
        benchmark::DoNotOptimize(mesh.read(path, false));
    }
}
BENCHMARK(BM_ObjManyMaterials)->Arg(1000)->Arg(65000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
