// The binary scene reader in mode 0 over a generated 50 MB scene: plain records, records in zlib
// blocks and records in protected blocks. Reported: records per second and MB/s of record data
// (the plain record stream; the file is smaller when compressed).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "NMzbIO.h"
#include "NMzbReader.h"
#include "mzb_writer.h"

using namespace mzb_test;

namespace {

constexpr qsizetype kSceneBytes = 50 * 1000 * 1000;
constexpr qsizetype kBlockBytes = 256 * 1024;
constexpr uint32_t kSalt = 0x1234ABCD;

class CountingHandler : public vornMZB_handler {
public:
    uint64_t statements = 0;
    bool beginModule(const char*) override { return ++statements, true; }
    void endModule() override { ++statements; }
    bool parameter(const char*, uint32_t, const void*) override { return ++statements, true; }
    void onRecord40(const char*) override { ++statements; }
    void blob(const uint8_t*, uint64_t) override { ++statements; }
};

// A chunk of records like a scene's: modules, integer and vector parameters, texts, point arrays
// and small blobs.
Records sceneRecords(qsizetype bytes, uint32_t& seed, uint64_t& records) {
    Records r;
    QByteArray points(32 * 12, '\0');
    QByteArray blob(200, '\0');
    while (r.size() < bytes) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t pick = seed >> 24;
        const QByteArray name = "param_" + QByteArray::number(seed % 997);
        if (pick < 100) {
            r.intParameter(name, int32_t(seed));
        } else if (pick < 150) {
            r.typed(19, u32(seed) + u32(seed >> 3) + u32(seed >> 5), name);
        } else if (pick < 180) {
            r.textParameter(name, "material_" + QByteArray::number(seed % 131));
        } else if (pick < 205) {
            for (int i = 0; i < points.size(); ++i) points[i] = char(seed >> (i % 24));
            r.array(58, name, points);
        } else if (pick < 230) {
            r.text(40, "object " + QByteArray::number(seed));
        } else if (pick < 243) {
            for (int i = 0; i < blob.size(); ++i) blob[i] = char(seed >> (i % 24));
            r.record(27, blob);
        } else {
            r.text(53, "module.so");
            r.record(54);
            ++records;
        }
        ++records;
    }
    return r;
}

struct Scene {
    QString path;
    uint64_t records = 0;
    int64_t recordBytes = 0;
    int64_t fileBytes = 0;
};

// 0 plain, 1 zlib blocks, 2 protected blocks.
const Scene& scene(int kind) {
    static QTemporaryDir dir;
    static Scene scenes[3];
    Scene& s = scenes[kind];
    if (!s.path.isEmpty()) return s;
    s.path = dir.filePath(QStringLiteral("scene%1.mzb").arg(kind));
    uint32_t seed = 7;
    QByteArray file = header(2, 0, kSalt);
    while (s.recordBytes < kSceneBytes) {
        Records chunk = sceneRecords(kBlockBytes, seed, s.records);
        s.recordBytes += chunk.size();
        if (kind == 0) {
            file += chunk.bytes();
        } else {
            chunk.end();
            Records block;
            block.block(chunk, {kind == 1, kind == 2, 0}, kSalt);
            file += block.bytes();
        }
    }
    file += Records().end().bytes();
    s.fileBytes = file.size();
    writeFile(s.path, file);
    return s;
}

void BM_ReadScene(benchmark::State& state) {
    const Scene& s = scene(int(state.range(0)));
    uint64_t statements = 0;
    for (auto _ : state) {
        FILE* f = std::fopen(QFile::encodeName(s.path).constData(), "rb");
        StdioMzbIO io(f, true);
        MzbReader reader(io);
        CountingHandler handler;
        if (!reader.readHeader() || !reader.parse(handler, 0)) state.SkipWithError("the scene did not read");
        statements = handler.statements;
    }
    // Shown as rates: records per second and MB of record data per second.
    state.counters["records"] =
        benchmark::Counter(double(s.records), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] =
        benchmark::Counter(double(s.recordBytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["record_count"] = double(s.records);
    state.counters["file_MB"] = double(s.fileBytes) / 1e6;
    state.counters["statements"] = double(statements);
}

}  // namespace

BENCHMARK(BM_ReadScene)->Arg(0)->ArgName("plain")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadScene)->Arg(1)->ArgName("zlib_blocks")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadScene)->Arg(2)->ArgName("protected_blocks")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
