// Result pictures: a full-HD picture through the false-colour chain and through the ISO-contour
// chain, and the plan picture of one large zone.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <cmath>

#include "color_mapper.h"
#include "result_image.h"
#include "zone_image_generator.h"

using namespace render_output;

namespace {

// Times three ways of turning results into pictures: false colours, ISO contours and a zone's
// sample grid. The two mapper benchmarks take a synthetic picture from resultPixels, stored row by
// row, and build their chain anew in each iteration, so its construction is part of the time.
// Pixels and mask are handed over by address and therefore live outside the loop. The zone
// benchmark is driven by signals: it starts the generator and then sits in an event loop until the
// end is reported, which is why main creates an application object first.
std::vector<Rgb> resultPixels(int w, int h) {
    std::vector<Rgb> p(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The product of sine and cosine lies in -1 to 1, so v lies in 0 to 2. At x = 0 the
            // sine is 0 and v is 1, giving the pixel {1, 0.9, 0.8}.
            const float v = 2.0f * (0.5f + 0.5f * std::sin(x * 0.01f) * std::cos(y * 0.013f));
            p[std::size_t(x) + std::size_t(y) * std::size_t(w)] = {v, v * 0.9f, v * 0.8f};
        }
    return p;
}

void BM_FalseColourPicture(benchmark::State& state) {
    const int w = 1920, h = 1200;
    const auto pixels = resultPixels(w, h);
    const std::vector<bool> mask(std::size_t(w) * h, true);
    for (auto _ : state) {
        std::unique_ptr<ColorMapper> chain(
            new FalseColorMapper(findFalseColorMap("Obrant"), 0.0f, 200.0f, &mask, w, h));
        DisplayImage d = renderDisplayImage(pixels, w, h, *chain, {});
        benchmark::DoNotOptimize(d.image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_FalseColourPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IsoContourPicture(benchmark::State& state) {
    const int w = 1920, h = 1200;
    const auto pixels = resultPixels(w, h);
    const std::vector<bool> mask(std::size_t(w) * h, true);
    for (auto _ : state) {
        ColorMapper* chain = new AverageColorMapper(&mask, w, h);
        // Each composition replaces the head of the chain, so the order of the calls is averaging,
        // gamma, contours. Only the final head gets an owner.
        chain = composeColorMappers(chain, new GammaCorrectionColorMapper(0.5f, 2.2f, &mask, w, h));
        // The contour mapper also receives the unmapped pixels, besides what the chain passes
        // along.
        chain = composeColorMappers(chain, new IsoContourColorMapper(findFalseColorMap("Obrant"), 0.0f,
                                                                     200.0f, 1, &pixels, &mask, w, h));
        std::unique_ptr<ColorMapper> owned(chain);
        DisplayImage d = renderDisplayImage(pixels, w, h, *owned, {});
        benchmark::DoNotOptimize(d.image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_IsoContourPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZonePicture(benchmark::State& state) {
    // 100 × 100 samples over a 20 m × 12 m zone, painted into 1280 × 800 pixels; the zone's outline
    // in two triangles, or in 10,082 (71 x 71 cells of two each, as an imported floor may come).
    const int W = 1280, H = 800, n = 100;
    Zone<float> z;
    const int strips = static_cast<int>(state.range(0));
    for (int i = 0; i < strips; ++i)
        for (int j = 0; j < strips; ++j) {
            // Both edges come from the cell index and not from a running sum, so the right edge of
            // cell i equals the left edge of cell i + 1 and no gaps open. With one strip the cell
            // spans 0 to 20.
            const double x0 = 20.0 * i / strips, x1 = 20.0 * (i + 1) / strips;
            const double y0 = 12.0 * j / strips, y1 = 12.0 * (j + 1) / strips;
            // The cell is split along the diagonal from (x0, y0) to (x1, y1); both triangles run
            // counter-clockwise seen from above.
            z.triangles.push_back({vornVector(x0, y0, 0), vornVector(x1, y0, 0), vornVector(x1, y1, 0)});
            z.triangles.push_back({vornVector(x0, y0, 0), vornVector(x1, y1, 0), vornVector(x0, y1, 0)});
        }
    z.gridOrigin = vornVector(0, 0, 0.8);
    z.gridWidth = 20;
    z.gridDepth = 12;
    z.gridColumns = n;
    z.gridRows = n;
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
            ZoneMeasurementSample<float> s;
            // A diagonal ramp from 0 in the first corner to 198 in the opposite one.
            s.value = float(c + r);
            s.column = c;
            s.row = r;
            s.inside = true;
            z.samples.push_back(s);
        }
    const std::vector<Zone<float>> zones = {z};
    ZoneMeasurementImageGenerator gen;
    for (auto _ : state) {
        std::vector<std::vector<Rgb>> images(1, std::vector<Rgb>(std::size_t(W) * H));
        std::vector<std::vector<bool>> masks(1, std::vector<bool>(std::size_t(W) * H, false));
        QEventLoop loop;
        // The loop is the context object of the connection, so the connection ends with it. The
        // generator outlives the iteration and would otherwise call a lambda that refers to a
        // destroyed loop.
        QObject::connect(&gen, &ZoneMeasurementImageGenerator::progress, &loop, [&loop](double, bool done) {
            if (done) loop.quit();
        });
        gen.generate(zones, 1.0, W, H, ZoneImageFraming::fit(0.9), images, masks);
        // The images and masks must stay alive until this returns. The final report has to arrive
        // while the loop runs, as a quit before exec has no effect.
        loop.exec();
        benchmark::DoNotOptimize(images[0].data());
    }
}
// Includes the generator's 100 ms progress poll, which ends every generation.
BENCHMARK(BM_ZonePicture)->ArgName("strips")->Arg(1)->Arg(71)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin when the application is constructed, so the variable has to
    // be set before that; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
