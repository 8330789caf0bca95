// Zip archives: adding and extracting a 64 MiB file at the default level (-1) and at level 1, in
// MB/s, with the peak memory each run adds beyond what the process held before. The archive works
// in chunks, so the added peak should stay near the chunk size whatever the file's size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <random>
#include <string>

#include "NZipCore.h"

namespace {

constexpr qint64 file_size = 64ll << 20;

long status_kb(const char* key) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return 0;
}

// Lets VmHWM restart from the current resident size (Linux).
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A file of half random and half repeated bytes, so that compression has work of both kinds.
QString make_input(const QTemporaryDir& dir) {
    const QString path = dir.filePath("input.bin");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    std::mt19937 random(7);
    QByteArray block(1 << 20, '\0');
    for (qint64 written = 0; written < file_size; written += block.size()) {
        for (int i = 0; i < block.size(); ++i)
            block[i] = (i < block.size() / 2) ? static_cast<char>(random()) : static_cast<char>(i % 64);
        f.write(block);
    }
    return path;
}

void BM_ZipAdd(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString input = make_input(dir);
    long added_kb = 0;
    for (auto _ : state) {
        QFile::remove(dir.filePath("out.zip"));
        reset_peak();
        const long before = status_kb("VmRSS");
        NZipCore zip(dir.filePath("out.zip"), false, false);
        if (!zip.add(input, QString(), level)) state.SkipWithError("add failed");
        zip.close();
        added_kb = std::max(added_kb, status_kb("VmHWM") - before);
    }
    state.SetBytesProcessed(state.iterations() * file_size);
    state.counters["peak_added_MB"] = static_cast<double>(added_kb) / 1024.0;
}

void BM_ZipExtract(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString input = make_input(dir);
    {
        NZipCore zip(dir.filePath("in.zip"), false, false);
        zip.add(input, QString(), level);
        zip.close();
    }
    long added_kb = 0;
    for (auto _ : state) {
        QDir(dir.filePath("x")).removeRecursively();
        reset_peak();
        const long before = status_kb("VmRSS");
        NZipCore zip(dir.filePath("in.zip"), false, false);
        if (!zip.extract(dir.filePath("x"), true, QString(),
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            state.SkipWithError("extract failed");
        added_kb = std::max(added_kb, status_kb("VmHWM") - before);
    }
    state.SetBytesProcessed(state.iterations() * file_size);
    state.counters["peak_added_MB"] = static_cast<double>(added_kb) / 1024.0;
}

BENCHMARK(BM_ZipAdd)->Arg(-1)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipExtract)->Arg(-1)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
