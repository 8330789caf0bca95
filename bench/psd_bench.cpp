// The PSD library: a streamed 8000 x 8000 8-bit document of two layers written in 64 x 64
// blocks, and the merged image of a 4000 x 4000 RLE file written by ImageMagick read back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "psd.h"

namespace {

// Measures how fast layered PSD documents are written block by block and how fast a merged image
// is read back, both through files in the temporary directory. The process id in the file name
// keeps two runs at once from sharing a file. Each benchmark removes its file after its loop,
// outside the timing.
std::string scratch(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("psd_bench_" + std::to_string(getpid()) + "_" + name))
        .string();
}

void BM_StreamedDocument(benchmark::State& state) {
    constexpr int kSide = 8000, kBlock = 64;
    // Four bytes a pixel, 16,384 in all. The same block is written everywhere, so making pixels
    // costs nothing inside the loop.
    std::vector<unsigned char> block(kBlock * kBlock * 4, 128);
    const std::string file = scratch("streamed.psd");
    for (auto _ : state) {
        Psd::Document d(kSide, kSide, 8, {{"rgba", 0}, {"normals", 0}}, false);
        if (!d.beginSave(file, Psd::Raw)) {
            state.SkipWithError("cannot write");
            return;
        }
        // 8000 / 64 is exactly 125, so no block reaches over the edge; an iteration makes 125 x
        // 125 x 2 = 31,250 writes.
        for (int layer = 0; layer < 2; ++layer)
            for (int y = 0; y < kSide; y += kBlock)
                for (int x = 0; x < kSide; x += kBlock)
                    d.writeBlock8Bit(block.data(), kBlock, kBlock, x, y, layer);
        d.close();
    }
    std::filesystem::remove(file);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4 * 2);
}
BENCHMARK(BM_StreamedDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_LoadCompositeOfImageMagickFile(benchmark::State& state) {
    const std::string file = scratch("magick.psd");
    const std::string command =
        "/usr/bin/convert -size 4000x4000 gradient:red-blue -depth 8 -compress RLE '" + file + "'";
    // The file is made before the loop, so only its reading is timed; the quotes around the path
    // keep spaces in it from splitting the argument.
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("ImageMagick could not make the file");
        return;
    }
    for (auto _ : state) {
        auto d = Psd::Document::load(file, Psd::LoadComposite);
        benchmark::DoNotOptimize(d);
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadCompositeOfImageMagickFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
