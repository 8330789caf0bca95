// The plan-view daylight-factor picture of the example house at quality 0 (the default), 5 and 10
// and the default size (1280 x 800), rendered twice through the program's render task on other random
// streams: the relative spread of a single run per pixel, |a - b| / (sqrt(2) (a + b) / 2), over
// the pixels whose daylight factor exceeds 1 %, and the CPU time of one rendering.
// Counters: spread_rms (%), spread_median (%), over_10 (share of those pixels whose spread exceeds
// 10 %, in %), pixels (how many exceed 1 %), mean_df_a and _b (%) of each run over those pixels,
// mean_df_picture (%) over the whole picture and both runs, cpu_s and wall_s of one run.
// BM_PlanViewIlluminanceNoise: the same for the illuminance picture under a clear sky at noon on
// 21 June (sun patches through the windows), over the pixels above 100 lux; its "df" counters are
// in lux.
// BM_WorkplaneFilter: the filter alone on a picture of that size, narrow only and with the wider
// windows.
// With SOLMERE_PLAN_NOISE_REFERENCE=<folder> the first run's values are kept there (as
// "plan_df.f32" or "plan_illuminance.f32") when none are, and otherwise read and compared: ref_rms
// is the root mean square of |a - ref| / (sqrt(2) (a + ref) / 2) over the pixels above the
// threshold in both (as spread_rms, so that two pictures differing by noise alone give about the
// spread), ref_mean the ratio of their means over those pixels.
// With SOLMERE_PLAN_NOISE_PICTURE=<folder> the first run's picture is written there as
// "plan_df.png" (grey, 0 to 10 % daylight factor from black to white) or "plan_illuminance.png"
// (0 to 2000 lux).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "project_file.h"
#include "render_output.h"
#include "render_task.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "vorn/plugin.h"
#include "workplane_filter.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<float> df;  // percent, -1 where no block arrived
    double cpu_seconds = 0.0, wall_seconds = 0.0;
};

Picture render_plan(scene& document, uint32_t seed) {
    Picture p;
    p.width = document.render.width;
    p.height = document.render.height;
    p.df.assign(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), -1.0f);
    auto emitter = std::make_shared<RenderJobOutputEmitter>();
    std::mutex mutex;
    QObject::connect(
        emitter->outputEmitter().get(), &RenderOutputEmitter::putBlock, emitter.get(),
        [&](RenderOutputImageBlock b, float) {
            std::lock_guard<std::mutex> lock(mutex);
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) {
                    const RenderJobOutput::Pixel& px = b.pixels[static_cast<size_t>(y * b.width + x)];
                    p.df[static_cast<size_t>((b.y + y) * p.width + b.x + x)] =
                        100.0f * (0.299f * px.r + 0.587f * px.g + 0.114f * px.b);
                }
        },
        Qt::DirectConnection);
    RenderTaskImage task("plan_noise_bench", &document, emitter);
    task.setRandomSeed(seed);
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    task.run();
    p.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    p.cpu_seconds = double(std::clock() - c0) / CLOCKS_PER_SEC;
    return p;
}

void write_picture(const Picture& p, const QString& path, float white) {
    QImage image(p.width, p.height, QImage::Format_RGB888);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float v = p.df[static_cast<size_t>(y * p.width + x)];
            const int g = v < 0.0f ? 0 : std::clamp(static_cast<int>(v / white * 255.0f + 0.5f), 0, 255);
            image.setPixel(x, y, qRgb(g, g, g));
        }
    image.save(path);
}

// The picture's values against those kept in `path` (kept there when the file does not exist).
void compare_with_reference(benchmark::State& state, const Picture& p, double threshold,
                            const QString& path) {
    QFile file(path);
    const qint64 bytes = static_cast<qint64>(p.df.size() * sizeof(float));
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(p.df.data()), bytes) != bytes)
            state.SkipWithError("the reference picture could not be written");
        return;
    }
    std::vector<float> ref(p.df.size());
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes ||
        file.read(reinterpret_cast<char*>(ref.data()), bytes) != bytes) {
        state.SkipWithError("the reference picture does not match this picture's size");
        return;
    }
    double squares = 0.0, sum = 0.0, sum_ref = 0.0;
    size_t n = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        if (!(p.df[i] > threshold) || !(ref[i] > threshold)) continue;
        const double m = 0.5 * (p.df[i] + ref[i]);
        const double s = std::fabs(p.df[i] - ref[i]) / (std::sqrt(2.0) * m);
        squares += s * s;
        sum += p.df[i];
        sum_ref += ref[i];
        ++n;
    }
    state.counters["ref_rms"] = n ? 100.0 * std::sqrt(squares / double(n)) : 0.0;
    state.counters["ref_mean"] = sum_ref > 0.0 ? sum / sum_ref : 0.0;
    state.counters["ref_pixels"] = static_cast<double>(n);
}

// The example house's plan view rendered twice; the spread read over the pixels above `threshold`
// (in the picture's units: percent of daylight factor, or lux).
void plan_view_noise(benchmark::State& state, int result_type, double threshold, const char* picture) {
    scene document;
    const QString path = QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo");
    QString error;
    if (!project_file::read(path, &document, &error)) {
        state.SkipWithError(("cannot read the example house: " + error).toStdString().c_str());
        return;
    }
    document.render.result_type = result_type;
    if (result_type == 1) {  // illuminance under a clear sky at noon on 21 June: sun patches
        document.location.sky_type = 12;
        document.location.month = 6;
        document.location.day = 21;
        document.location.hour = 12;
        document.location.minute = 0;
    }
    document.render.quality = static_cast<float>(state.range(0));
    document.render.width = 1280;
    document.render.height = 800;
    document.current_camera.type = 0;  // plan view of the whole house
    document.current_camera.plan_area.set = 0;
    Picture a, b;
    for (auto _ : state) {
        a = render_plan(document, 1);
        b = render_plan(document, 2);
    }
    double squares = 0.0, sum_a = 0.0, sum_b = 0.0, whole = 0.0;
    std::vector<double> spreads;
    for (size_t i = 0; i < a.df.size(); ++i) whole += std::max(0.0f, a.df[i]) + std::max(0.0f, b.df[i]);
    for (size_t i = 0; i < a.df.size(); ++i) {
        const double m = 0.5 * (a.df[i] + b.df[i]);
        if (a.df[i] < 0.0f || b.df[i] < 0.0f || m <= threshold) continue;
        const double s = std::fabs(a.df[i] - b.df[i]) / (std::sqrt(2.0) * m);
        spreads.push_back(s);
        squares += s * s;
        sum_a += a.df[i];
        sum_b += b.df[i];
    }
    const double n = std::max<double>(1.0, static_cast<double>(spreads.size()));
    size_t over = 0;
    for (double s : spreads) over += s > 0.1 ? 1 : 0;
    std::sort(spreads.begin(), spreads.end());
    state.counters["spread_rms"] = 100.0 * std::sqrt(squares / n);
    state.counters["spread_median"] = spreads.empty() ? 0.0 : 100.0 * spreads[spreads.size() / 2];
    state.counters["over_10"] = 100.0 * static_cast<double>(over) / n;
    state.counters["pixels"] = static_cast<double>(spreads.size());
    state.counters["mean_df_a"] = sum_a / n;
    state.counters["mean_df_b"] = sum_b / n;
    state.counters["mean_df_picture"] = whole / (2.0 * static_cast<double>(a.df.size()));
    state.counters["cpu_s"] = a.cpu_seconds;
    state.counters["wall_s"] = a.wall_seconds;
    if (const char* folder = std::getenv("SOLMERE_PLAN_NOISE_REFERENCE"))
        compare_with_reference(state, a, threshold,
                               QDir(QString::fromLocal8Bit(folder))
                                   .filePath(QString::fromLatin1(picture).replace(".png", ".f32")));
    if (const char* folder = std::getenv("SOLMERE_PLAN_NOISE_PICTURE"))
        write_picture(a, QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(picture)),
                      result_type == 1 ? 2000.0f : 10.0f);
}
void BM_PlanViewDaylightFactorNoise(benchmark::State& state) {
    plan_view_noise(state, 2, 1.0, "plan_df.png");
}
BENCHMARK(BM_PlanViewDaylightFactorNoise)->Arg(0)->Arg(5)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PlanViewIlluminanceNoise(benchmark::State& state) {
    plan_view_noise(state, 1, 100.0, "plan_illuminance.png");
}
BENCHMARK(BM_PlanViewIlluminanceNoise)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

// The filter alone on a 1280 x 800 picture of noisy light (7 floats a pixel): the narrow window of
// 8 pixels alone (wide 0) and with the wider windows of 24, as on the example house.
void BM_WorkplaneFilter(benchmark::State& state) {
    constexpr int W = 1280, H = 800, S = 7;
    std::vector<float> picture(static_cast<size_t>(W * H * S));
    uint32_t x = 1;
    for (size_t i = 0; i < picture.size(); i += S) {
        x = x * 1664525u + 1013904223u;
        picture[i] = picture[i + 1] = picture[i + 2] = static_cast<float>(x >> 8) / 16777216.0f;
        picture[i + 3] = 1.0f;
    }
    std::vector<float> work;
    for (auto _ : state) {
        work = picture;
        render::filter_workplane_picture(work.data(), W, H, S, 8, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_WorkplaneFilter)->Arg(0)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the renderer threads report into an event loop
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
