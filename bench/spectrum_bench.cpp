// Milliseconds to build one 256 x 256 saturation-value picture, with display gamma correction
// on and off.
#include <NGammaPolicy.h>
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "nspectrum.h"

namespace {

// Each iteration builds a whole picture for a new hue under the gamma setting fixed before the
// loop.
void saturationValuePicture(benchmark::State& state) {
    NGammaPolicy* policy = NGammaPolicy::get();
    policy->setGamma(2.2f);
    policy->setEnableGammaCorrection(state.range(0) != 0);
    float hue = 0.0f;
    for (auto _ : state) {
        QImage image = makeSaturationValueImage(hue);
        benchmark::DoNotOptimize(image.constBits());
        // Hue steps 0, 1, ... 359 and then back to 0, so neighbouring iterations never ask for the
        // same picture.
        hue = hue >= 359.0f ? 0.0f : hue + 1.0f;
    }
    state.SetLabel(state.range(0) ? "gamma correction on" : "gamma correction off");
}

BENCHMARK(saturationValuePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable while the application object is built, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
