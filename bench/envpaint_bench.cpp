// The environment painter at the descriptions' default size, 4000 x 2000, from an image
// background of that size with blur 0.5 and a tilt of 10 degrees: the row pass of the
// preparation (8-lane kernel against the scalar reference), the blur, the tilt and the paint pass.

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "adjustment.h"
#include "background.h"
#include "blocked_image.h"
#include "blur.h"
#include "painter.h"
#include "pins.h"
#include "tilt.h"
#include "vorn/messages.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::hdri;
// Every image here has this size: 8,000,000 pixels, or 24,000,000 floats (96 MB) at three per
// pixel.
constexpr int kW = 4000, kH = 2000;

// A smooth environment with a bright sun, written once.
const std::string& environmentFile() {
    // The lambda runs on the first call only; later calls return the same path, so the benchmarks
    // share one file. The process id in its name keeps simultaneous runs apart, and main deletes
    // it at the end.
    static const std::string file = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("envpaint_bench_" + std::to_string(::getpid()) + ".exr");
        std::vector<float> rgb(size_t(kW) * kH * 3);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                float* p = &rgb[3 * (size_t(y) * kW + x)];
                // Strict comparisons make the sun 39 x 39 pixels: x 981 to 1019, y 481 to 519. Its
                // 5000 is added to all three channels.
                const float sun = (std::abs(x - 1000) < 20 && std::abs(y - 500) < 20) ? 5000.0f : 0.0f;
                p[0] = 0.2f + 0.5f * float(y) / kH + sun, p[1] = 0.4f + sun,
                p[2] = 0.9f - 0.3f * float(x) / kW + sun;
            }
        Imf::Header header(kW, kH);
        header.compression() = Imf::NO_COMPRESSION;
        for (const char* c : {"R", "G", "B"}) header.channels().insert(c, Imf::Channel(Imf::FLOAT));
        Imf::FrameBuffer fb;
        const char* names[3] = {"R", "G", "B"};
        // The three slices read one interleaved buffer: each starts c floats in, steps 12 bytes
        // (three floats) per pixel and 48,000 bytes per row. Another element type or channel count
        // in rgb would need new strides.
        for (int c = 0; c < 3; ++c)
            fb.insert(names[c],
                      Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(rgb.data() + c), 12, 12 * size_t(kW)));
        Imf::OutputFile out(path.c_str(), header);
        // The frame buffer only points into rgb, so rgb has to live until writePixels returns. The
        // file is closed when out goes out of scope, before any caller gets the path.
        out.setFrameBuffer(fb);
        out.writePixels(kH);
        return path.string();
    }();
    return file;
}

// Shared by the kernel and row pass benchmarks, so that both time the same adjustment.
ColorAdjustment busyAdjustment() {
    ColorAdjustment a;
    a.intensity = 1.5f;
    a.gamma = 1.2f;
    a.hueShift = 0.1f;
    a.saturation = 0.2f;
    return a;
}

// The colour kernel over a whole environment: 8 lanes at a time, or one pixel at a time with the
// scalar reference.
void kernel(benchmark::State& state, bool vector) {
    BlockedImage im(kW, kH);
    for (int64_t i = 0; i < im.floats(); ++i) im.data()[i] = float(i % 977) / 977.0f;
    const AdjustmentKernel k(busyAdjustment());
    for (auto _ : state) {
        if (vector) {
            // A block is 24 floats for 8 pixels: 8 values of the first channel, then 8 of the
            // second and 8 of the third.
            for (int64_t b = 0; b < im.floats(); b += 24) k.apply(im.data() + b);
        } else {
            for (int64_t b = 0; b < im.floats(); b += 24)
                for (int l = 0; l < 8; ++l) {
                    // Gathers one pixel from its block: pixel 3 of the first block is floats 3, 11
                    // and 19. The results go back to the same places, so the layout stays the one
                    // the vector kernel uses.
                    float rgb[3] = {im.data()[b + l], im.data()[b + 8 + l], im.data()[b + 16 + l]};
                    k.applyScalar(rgb);
                    im.data()[b + l] = rgb[0], im.data()[b + 8 + l] = rgb[1], im.data()[b + 16 + l] = rgb[2];
                }
        }
        benchmark::DoNotOptimize(im.data()[0]);
    }
    // One item is one pixel. The cast comes first so that the whole product is computed in 64
    // bits.
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
void BM_KernelVector(benchmark::State& state) {
    kernel(state, true);
}
void BM_KernelScalar(benchmark::State& state) {
    kernel(state, false);
}
BENCHMARK(BM_KernelVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelScalar)->Unit(benchmark::kMillisecond);

// The row pass of an image preparation: read, clamp, adjust, block, peak (on all threads).
void BM_RowPass(benchmark::State& state) {
    vorn_set_verbosity(VORN_MSG_ERROR);
    vorn_test::Session s;
    Painter p(kPainterAVX2);
    p.setScene(s.scene());
    vornImage* img = p.loadImage(environmentFile());
    if (!img) return state.SkipWithError("no image");
    const AdjustmentKernel k(busyAdjustment());
    BlockedImage dst(kW, kH);
    RowSource src;
    src.image = img;
    float peak = 0.0f;
    // Only the row pass is timed; loading the file, building the kernel and allocating the target
    // happen once, before the loop.
    for (auto _ : state) adjustRows(src, k, dst, peak);
    p.freeImage(img);
    state.counters["peak"] = peak;
}
// Wall time is what counts here, since the rows are shared among threads and the main thread's CPU
// time would miss the others' work.
BENCHMARK(BM_RowPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Blur(benchmark::State& state) {
    BlockedImage src(kW, kH);
    for (int64_t i = 0; i < src.floats(); ++i) src.data()[i] = float(i % 311) / 311.0f;
    for (auto _ : state) {
        state.PauseTiming();
        // The blur changes its image in place, so each iteration needs an unblurred copy; the
        // pause keeps the copying out of the time.
        BlockedImage im = src.clone();
        BlurSettings b(0.5f);
        state.ResumeTiming();
        blurImage(b, im, 5000.0f, nullptr);
        state.counters["radius"] = b.radius;
    }
}
BENCHMARK(BM_Blur)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tilt(benchmark::State& state) {
    BlockedImage src(kW, kH);
    for (int64_t i = 0; i < src.floats(); ++i) src.data()[i] = float(i % 311) / 311.0f;
    BlockedImage dst;
    for (auto _ : state) {
        // The angle is in radians here, 10 degrees being about 0.1745, while the brush's
        // tiltAngle_ in paint() is set to 10 directly.
        TiltSettings t(0.3f, 10.0f * 3.14159265f / 180.0f);
        tiltImage(t, dst, src);
    }
}
BENCHMARK(BM_Tilt)->Unit(benchmark::kMillisecond)->UseRealTime();

// The paint pass alone (the background prepared once and cached), then a whole paint.
void paint(benchmark::State& state, bool cached) {
    vorn_set_verbosity(VORN_MSG_ERROR);
    vorn_test::Session s;
    Painter p(kPainterAVX2);
    p.setScene(s.scene());
    p.setResolution(kW, kH);
    PaintOptions o;
    o.cacheBackground = cached;
    p.setOptions(o);
    auto d = std::make_shared<EnvImageBrush>();
    d->name = environmentFile();
    d->isBackground = true;
    d->blur_ = 0.5f;
    d->tiltAngle_ = 10.0f;
    p.setBackground(d);
    // This untimed paint fills the cache when cached is true, leaving only the paint pass in the
    // loop. When it is false, every timed paint prepares the background again.
    p.paint();
    for (auto _ : state) benchmark::DoNotOptimize(p.paint());
}
void BM_PaintPass(benchmark::State& state) {
    paint(state, true);
}
void BM_WholePaint(benchmark::State& state) {
    paint(state, false);
}
BENCHMARK(BM_PaintPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholePaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 50 circle and rectangle pins with smooth edges and falloffs, filled with colours, gradients and
// the environment file, over the cached background of the paint pass above.
void BM_PaintPins(benchmark::State& state) {
    vorn_set_verbosity(VORN_MSG_ERROR);
    vorn_test::Session s;
    Painter p(kPainterAVX2);
    p.setScene(s.scene());
    p.setResolution(kW, kH);
    PaintOptions o;
    o.cacheBackground = true;
    o.smoothEdges = true;
    p.setOptions(o);
    auto d = std::make_shared<EnvImageBrush>();
    d->name = environmentFile();
    d->isBackground = true;
    p.setBackground(d);
    auto colour = std::make_shared<EnvColorBrush>(0.8f, 0.4f, 0.1f);
    colour->blendMode_ = 2;
    auto gradient = std::make_shared<EnvGradientBrush>();
    gradient->colorKeys = {{0, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 0, 1}};
    gradient->blendMode_ = 3;
    auto image = std::make_shared<EnvImageBrush>();
    image->name = environmentFile();
    image->blendMode_ = 1;
    const std::shared_ptr<EnvBrush> brushes[3] = {colour, gradient, image};
    // Indexed by i % 3 together with brushes, so the three arrays must keep the same order: entry
    // 0 goes with the colour, 1 with the gradient, 2 with the image.
    const int circleKinds[3] = {19, 16, 512}, rectangleKinds[3] = {35, 33, 512};
    for (int i = 0; i < 50; ++i) {
        // The pins run along a diagonal, from longitude -3.0 and latitude -1.0 to 2.88 and 0.96.
        const float lon = -3.0f + 0.12f * float(i), lat = -1.0f + 0.04f * float(i);
        // Even pins are circles and odd ones rectangles, 25 of each. As the brush changes with i %
        // 3, the pattern repeats every six pins and both shapes meet all three brushes.
        if (i % 2 == 0) {
            CirclePinGeometry g;
            // The radius grows from 0.15 at pin 0 to 0.342 at pin 48.
            g.longitude = lon, g.latitude = lat, g.radius = 0.15f + 0.004f * float(i);
            g.falloffKind = circleKinds[i % 3], g.falloffValue = 0.3f;
            p.addCirclePin(g, brushes[i % 3]);
        } else {
            RectanglePinGeometry g;
            g.longitude = lon, g.latitude = lat, g.halfWidth = 0.2f, g.halfHeight = 0.1f,
            g.rotation = 0.1f * float(i);
            g.falloffKind = rectangleKinds[i % 3], g.falloffValue = 0.2f;
            p.addRectanglePin(g, brushes[i % 3]);
        }
    }
    // Prepares and caches the background before timing starts.
    p.paint();
    for (auto _ : state) benchmark::DoNotOptimize(p.paint());
}
BENCHMARK(BM_PaintPins)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// A main of its own, since the temporary file has to be removed after the last benchmark.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If the selected benchmarks never asked for the file, as with the kernel ones alone, this
    // call writes it first and then deletes it.
    std::filesystem::remove(environmentFile());
    return 0;
}
