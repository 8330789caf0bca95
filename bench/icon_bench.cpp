// Paints of a colour-themed SVG icon per second, theme mapping included, at two sizes.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "iconcolortheme.h"
#include "nstyleicon.h"

namespace {

// An icon of the usual make-up: a few shapes whose colours are annotated for the theme.
const char* iconText = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
  <rect x="3" y="3" width="18" height="18" rx="2" fill="none" stroke="#AAAAAA" stroke-width="1.5"/>
  <!-- @*#AAAAAA:icon -->
  <path d="M7 12 H17 M12 7 V17" stroke="#BBBBBB" stroke-width="1.5"/>
  <!-- @#BBBBBB:icon_accent -->
  <circle cx="18" cy="6" r="3" fill="#CCCCCC"/>
  <!-- @*#CCCCCC:icon_badge -->
</svg>
)";

void paintIcon(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.nsvg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the icon");
        return;
    }
    file.write(iconText);
    file.close();
    IconColorTheme::instance().buildMap(QStringLiteral(
        R"([{"icon": "#EDEDED", "icon_hover": "#0099FF", "icon_accent": "#FFAA00", "icon_badge": "#33CC33"}])"));

    StyleSvgIconEngine engine(path);
    const int side = int(state.range(0));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (auto _ : state) {
        engine.paint(&painter, QRect(0, 0, side, side), QIcon::Normal, QIcon::Off);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(paintIcon)->Arg(24)->Arg(64);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
