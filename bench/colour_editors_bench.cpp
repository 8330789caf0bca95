// The colour editors' paints: one full repaint of the colour triangle at 200 x 200 and 400 x 400
// with the hue ring rebuilt and with the ring kept, one drag step in the triangle (pointer move
// and repaint) at 400 x 400, and the 24 decoration icons of the swatch model.
#include <NGammaPolicy.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "ncolorswatches.h"
#include "ncolortriangle.h"

namespace {

void triangleRepaint(benchmark::State& state) {
    const int side = int(state.range(0));
    const bool rebuildRing = state.range(1) != 0;
    NGammaPolicy::get()->setEnableGammaCorrection(true);
    NGammaPolicy::get()->setGamma(2.2f);
    NColorTriangle triangle(NColor::fromHsv(200.0f, 0.6f, 0.8f));
    triangle.resize(side, side);
    triangle.show();
    QApplication::processEvents();
    QImage target(side, side, QImage::Format_RGB32);
    triangle.render(&target);
    for (auto _ : state) {
        if (rebuildRing) {
            QEvent change(QEvent::PaletteChange);
            QApplication::sendEvent(&triangle, &change);
        }
        triangle.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(rebuildRing ? "ring rebuilt" : "ring kept");
}

BENCHMARK(triangleRepaint)
    ->Args({200, 1})
    ->Args({200, 0})
    ->Args({400, 1})
    ->Args({400, 0})
    ->Unit(benchmark::kMillisecond);

// What one step of a drag inside the triangle costs: the pointer move and the repaint it asks for.
void triangleDragStep(benchmark::State& state) {
    const int side = 400;
    NGammaPolicy::get()->setEnableGammaCorrection(true);
    NColorTriangle triangle(NColor::fromHsv(200.0f, 0.6f, 0.8f));
    triangle.resize(side, side);
    triangle.show();
    QApplication::processEvents();
    QImage target(side, side, QImage::Format_RGB32);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 200), QPointF(200, 200), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&triangle, &press);
    int step = 0;
    for (auto _ : state) {
        const QPointF p(150 + step % 100, 180 + (step / 100) % 60);
        QMouseEvent move(QEvent::MouseMove, p, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&triangle, &move);
        triangle.render(&target);
        benchmark::DoNotOptimize(target.constBits());
        ++step;
    }
}

BENCHMARK(triangleDragStep)->Unit(benchmark::kMillisecond);

void swatchIcons(benchmark::State& state) {
    ColorSwatchModel model;
    for (auto _ : state) {
        for (int row = 0; row < model.rowCount(); ++row) {
            QVariant icon = model.data(model.index(row), Qt::DecorationRole);
            benchmark::DoNotOptimize(icon);
        }
    }
    state.SetItemsProcessed(state.iterations() * model.rowCount());
}

BENCHMARK(swatchIcons)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
