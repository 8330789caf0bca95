// The results window's hot paths: one refresh of a 1280 x 800 still image while it is shown
// (colour mapping, scaling to the canvas, the 48 grid points and a rectangle painted), and the
// composition of a twelve-image overview.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <cmath>

#include "color_mapping_toolset.h"
#include "false_color_settings.h"
#include "image_overview.h"
#include "location_settings.h"
#include "measurement.h"
#include "render_job.h"
#include "render_output.h"
#include "render_settings.h"
#include "still_image_manager.h"
#include "window.h"

using namespace render_output;

namespace {

// A job that never renders: the bench hands the manager its pixels itself.
class IdleJob : public RenderJob {
public:
    // Hands out the same emitter that the benchmark holds, so what is emitted on it reaches
    // whoever connected to the provider.
    std::shared_ptr<RenderJobOutputProvider> outputProvider() override { return emitter; }
    void start() override {}
    // Without arguments, disconnect cuts every connection from the emitter's signals, so a block
    // emitted after a stop reaches nobody.
    bool stop() override { return emitter->disconnect(); }
    std::shared_ptr<RenderJobOutputEmitter> emitter = std::make_shared<RenderJobOutputEmitter>();
};

std::vector<Rgb> resultPixels(int w, int h, float phase) {
    std::vector<Rgb> p(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // v lies in 0 to 5; at x = y = 0 with phase 0 it is 2.5. The phase shifts the pattern
            // sideways, so frames with different phases differ in content.
            const float v = 5.0f * (0.5f + 0.5f * std::sin(x * 0.01f + phase) * std::cos(y * 0.013f));
            p[std::size_t(x) + std::size_t(y) * std::size_t(w)] = {v, v * 0.9f, v * 0.8f};
        }
    return p;
}

void BM_StillImageRefresh(benchmark::State& state) {
    const int w = 1280, h = 800;
    false_color_settings scale;
    scale.reset_illuminance();
    render_settings settings;
    settings.result_type = 1;
    settings.simulation_kind = 0;
    location_settings location;
    auto job = std::make_unique<IdleJob>();
    // The plain pointer is taken before the job moves into the manager, because the benchmark
    // still needs the emitter to play the renderer's part. The same is done below for the manager
    // before it moves into the window.
    IdleJob* played = job.get();
    auto toolset = std::make_unique<ColorMappingToolset>(scale, settings);
    auto manager = std::make_unique<StillImageManager>(1, std::array<float, 3>{1, 1, 1}, 10000.0f, location,
                                                       w, h, std::move(toolset), std::move(job));
    StillImageManager* still = manager.get();
    auto* window =
        new Window(QStringLiteral("Render"), QStringLiteral("bench"), true, std::move(manager), nullptr);
    window->resize(1600, 1100);
    window->start();
    window->show();
    // Handles the pending resize and show events now, so that they don't fall into the timed loop.
    QCoreApplication::processEvents();

    RenderOutputImageBlock block;
    block.width = w;
    block.height = h;
    // The rows are appended in order, 1,024,000 pixels in one block that covers the whole image.
    for (const Rgb& p : resultPixels(w, h, 0.0f)) block.pixels.push_back({p[0], p[1], p[2]});
    // Pixels first, then the end of the job, the order in which a real job would report.
    emit played->emitter->putBlock(block, 1.0f);
    emit played->emitter->renderJobFinished();
    window->measureWidget()->checkBox()->setChecked(true);
    // Without the 48 points the loop would time a cheaper refresh. The error makes the loop below
    // run no iterations, while control still reaches the deletion of the window.
    if (window->measurements().size() != 48) state.SkipWithError("the measure grid is missing");

    for (auto _ : state) {
        // What the window does on a change of the colour mapping or on its refresh timer.
        emit still->activeImageChanged();
        benchmark::DoNotOptimize(window->canvas().cacheKey());
    }
    state.SetItemsProcessed(state.iterations() * w * h);
    delete window;
}
BENCHMARK(BM_StillImageRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwelveImageOverview(benchmark::State& state) {
    const int w = 640, h = 400;
    std::vector<std::vector<Rgb>> frames;
    // The index serves as the phase, so the twelve frames all differ.
    for (int i = 0; i < 12; ++i) frames.push_back(resultPixels(w, h, float(i)));
    const std::vector<bool> mask(std::size_t(w) * h, true);
    const FalseColorMap* map = findFalseColorMap("Obrant");
    for (auto _ : state) {
        // One mapper for each frame, in the order of the frames. They are rebuilt in each
        // iteration and so count towards the time, while the mask and the colour map are shared.
        std::vector<std::unique_ptr<ColorMapper>> mappers;
        for (int i = 0; i < 12; ++i)
            mappers.push_back(std::make_unique<FalseColorMapper>(map, 0.0f, 500.0f, &mask, w, h));
        ImageOverview o = composeOverview(frames, w, h, 4, mappers, {});
        benchmark::DoNotOptimize(o.image.constBits());
    }
    // 12 x 640 x 400 = 3,072,000 pixels an iteration.
    state.SetItemsProcessed(state.iterations() * 12 * w * h);
}
BENCHMARK(BM_TwelveImageOverview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Has to precede the application object, which picks the platform plugin in its constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installPredefinedFalseColorMapNames();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
