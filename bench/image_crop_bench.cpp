// One drag step of the crop selection on a 3840 x 2160 picture: the hit test, the clamping and
// the redraw of the darkened display picture that follows every move.
#include <benchmark/benchmark.h>
#include <nimagecrop.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

namespace {

void send(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(w->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void BM_CropCornerDragStep(benchmark::State& state) {
    QPixmap picture(3840, 2160);
    picture.fill(QColor(180, 170, 150));
    // Not shown, so the picture keeps its full size.
    NImageCropWidget widget(picture, QSize(1600, 900));
    const QPoint corner(1600, 900);
    send(&widget, QEvent::MouseMove, corner, Qt::NoButton);
    send(&widget, QEvent::MouseButtonPress, corner, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        const QPoint to = corner + QPoint((step % 2) ? 40 : -40, (step % 2) ? 20 : -20);
        send(&widget, QEvent::MouseMove, to, Qt::LeftButton);
        ++step;
        benchmark::DoNotOptimize(widget.selector().cropSize());
    }
    send(&widget, QEvent::MouseButtonRelease, corner, Qt::NoButton);
}
BENCHMARK(BM_CropCornerDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
