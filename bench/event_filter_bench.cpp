// The cost per event of the application event filter outside the style-change mode. The filter
// sees every event the program delivers, so this is paid on each mouse move, paint and key.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointingDevice>
#include <QWidget>

#include "globaleventfilter.h"

namespace {

// A mix of one mouse move, one paint and one key press (with its release) to a plain widget,
// handed to the filter the way the application does.
void filterMix(benchmark::State& state) {
    QWidget widget;
    widget.resize(200, 100);
    QObject* filter = GlobalEventFilter::instance();
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 30), QPointF(120, 130), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QPaintEvent paint(QRect(0, 0, 200, 100));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter->eventFilter(&widget, &move));
        benchmark::DoNotOptimize(filter->eventFilter(&widget, &paint));
        benchmark::DoNotOptimize(filter->eventFilter(&widget, &press));
        benchmark::DoNotOptimize(filter->eventFilter(&widget, &release));
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

// The same mix without key events: what pointer motion and painting alone cost.
void filterMovesAndPaints(benchmark::State& state) {
    QWidget widget;
    QObject* filter = GlobalEventFilter::instance();
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 30), QPointF(120, 130), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QPaintEvent paint(QRect(0, 0, 200, 100));
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter->eventFilter(&widget, &move));
        benchmark::DoNotOptimize(filter->eventFilter(&widget, &paint));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

BENCHMARK(filterMix);
BENCHMARK(filterMovesAndPaints);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
