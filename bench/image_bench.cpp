// Image thumbnails: the scaler on a 4096 × 4096 RGB float picture, the exported buffer scaling of
// a 2048 × 2048 picture to half size, and thumbnails per second through the image cache for 200
// image files (pixels read on the loader threads, scaled on the thread pool, announced on the
// main thread).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

#include "NImageCache.h"
#include "NImageScaler.h"
#include "qt_image_loader.h"

namespace {

// Fills width × height × 3 floats with a repeatable pattern in thousandths from 0 to 0.999: index
// 0 gives 0, index 1 gives 761 / 1000 = 0.761.
std::vector<float> rgbPicture(int w, int h) {
    // The cast comes first so that the whole product is computed in size_t, not int.
    std::vector<float> p(size_t(w) * h * 3);
    for (size_t i = 0; i < p.size(); ++i) p[i] = float((i * 2654435761u) % 1000) / 1000.0f;
    return p;
}

void BM_ScalerThumbnail4096(benchmark::State& state) {
    const auto picture = rgbPicture(4096, 4096);
    const NImageScaler scaler;
    for (auto _ : state) {
        QImage image = scaler.scale_rgbf(picture.data(), QSize(4096, 4096), QSize(256, 128));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ScalerThumbnail4096)->Unit(benchmark::kMillisecond);

void BM_ScaleImage2048ToHalf(benchmark::State& state) {
    const auto picture = rgbPicture(2048, 2048);
    // Holds the 1024 × 1024 result at three floats a pixel; allocated once, outside the timed
    // loop.
    std::vector<float> out(size_t(1024) * 1024 * 3);
    for (auto _ : state) {
        vorn_scale_image(picture.data(), out.data(), 2048, 2048, 1024, 1024);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScaleImage2048ToHalf)->Unit(benchmark::kMillisecond);

// 200 JPEG and PNG files of 800 × 600, made once.
const QStringList& libraryFiles() {
    // Static, because the library may call the benchmark function several times while it settles
    // the iteration count; the folder is deleted at program exit.
    static QTemporaryDir dir;
    static QStringList files;
    if (files.isEmpty()) {
        for (int i = 0; i < 200; ++i) {
            // Every fourth file is a PNG: 50 PNG and 150 JPEG.
            const QString path = dir.filePath(QString("image%1.%2").arg(i).arg(i % 4 ? "jpg" : "png"));
            writeTestImage(path, 800, 600,
                           [i](int x, int y) { return QColor((x + i) % 256, y % 256, (x ^ y) % 256); });
            files << path;
        }
    }
    return files;
}

void BM_CacheThumbnails200Files(benchmark::State& state) {
    const QStringList& files = libraryFiles();
    for (auto _ : state) {
        // A new cache for each iteration, so thumbnails held by the previous object cannot answer
        // the requests.
        NImageCache cache;
        QtImageLoader loader;
        QtImageLoader library;
        cache.setLoader(&loader);
        cache.setLibraryLoader(&library);
        int done = 0;
        QObject::connect(&cache, &NImageCache::thumbnailDone, [&] { ++done; });
        for (int i = 0; i < files.size(); ++i)
            cache.load(files[i], i % 2 ? NImageCache::Library : NImageCache::Default);
        // No event loop is running here, so events are delivered by hand until the count reaches
        // the number of files; this relies on one thumbnailDone per file.
        while (done < files.size()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
    }
    state.SetItemsProcessed(state.iterations() * files.size());
}
// Wall time, since the work happens on other threads while this one mostly sleeps.
BENCHMARK(BM_CacheThumbnails200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object is built, which is when Qt picks its platform
    // plug-in.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Also takes Qt's own options out of argv before the benchmark library parses the rest.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
