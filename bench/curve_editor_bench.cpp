// The curve editor's work per model change and per drag step: one change of a curve of 1,000 and
// of 10,000 vertices (path rebuilt, every vertex item updated, gap connectors rebuilt), and one
// drag step on the 1,000-vertex curve (the point written through the model with the view's
// transform, the scene updated from the model's change). A drag step should fit a 60 Hz frame
// (16 ms).
#include <NCurveView2.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <vector>

#include "animation_curve_model.h"

namespace {

nsg::AnimationCurve wave(int keys) {
    std::vector<QPointF> points;
    for (int i = 0; i < keys; ++i) points.emplace_back(i * 0.01, 0.5 + 0.4 * std::sin(i * 0.05));
    return smoothCurve(points);
}

NCurveView2Style benchStyle() {
    NCurveView2Style s;
    s.defaultCurveColor = Qt::white;
    s.defaultCurveWidth = 1;
    s.vertexFillColor = Qt::green;
    s.tangentFillColor = Qt::cyan;
    s.navigationEnabled = true;
    return s;
}

void modelChange(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    AnimationCurveModel model(wave(keys));
    NCurveView2 editor;
    const NCurveView2Style style = benchStyle();
    editor.setStyle(&style);
    editor.addCurve(&model);
    editor.resize(800, 400);
    editor.show();
    QApplication::processEvents();
    for (auto _ : state) emit model.changed();
    state.SetItemsProcessed(state.iterations() * keys);
}

BENCHMARK(modelChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void dragStep(benchmark::State& state) {
    AnimationCurveModel model(wave(1000));
    NCurveView2 editor;
    const NCurveView2Style style = benchStyle();
    editor.setStyle(&style);
    editor.addCurve(&model);
    editor.resize(800, 400);
    editor.show();
    QApplication::processEvents();
    // The middle key, about 10 seconds into the curve; the view shows a second around it.
    editor.setVisibleArea(QRectF(4.5, 0.0, 1.0, 1.0));
    QApplication::processEvents();
    const vorn::AnimationKey key = model.curve().keyAt(500);
    QWidget* viewport = editor.view()->viewport();
    const QPoint start = editor.view()->mapFromScene(QPointF(key.position.x, key.position.y));
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    int dy = 0;
    for (auto _ : state) {
        dy = (dy + 1) % 20;
        QTest::mouseMove(viewport, start + QPoint(0, dy));
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start);
    state.counters["writes"] = model.setVertexDataCalls();
}

BENCHMARK(dragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
