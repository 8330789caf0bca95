// The colour editors' paints: one full repaint of the colour triangle at 200 x 200 and 400 x 400
// with the hue ring rebuilt and with the ring kept, one drag step in the triangle (pointer move
// and repaint) at 400 x 400, the 24 decoration icons of the swatch model, one colour change of a
// shown colour dialog and the strip rebuild of each colour-space panel.
#include <NGammaPolicy.h>
#include <NSettings.h>
#include <NSettingsIO.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <memory>

#include "ncolordialog.h"
#include "ncolorsliders.h"
#include "ncolorswatches.h"
#include "ncolortriangle.h"
#include "ncombobox.h"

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

// The views' common entry, open for the benchmark.
class ShownDialog : public NColorDialog {
public:
    ShownDialog()
        : NColorDialog(QPoint(40, 40), nsg::Color(NColor::fromRgb(0.3f, 0.5f, 0.7f)), QString(), nullptr) {}
    using NColorDialog::setColor;
};

// One colour change of a shown dialog: both spectrum pages, the visible panel's rows and their
// strips, the hexadecimal field and the viewer, with the repaints the change asks for.
void dialogColourChange(benchmark::State& state) {
    NGammaPolicy::get()->setEnableGammaCorrection(true);
    NGammaPolicy::get()->setGamma(2.2f);
    ShownDialog dialog;
    dialog.setColorInputIndex(int(state.range(0)));
    dialog.show();
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        const float t = float(step++ % 200) / 200.0f;
        dialog.setColor(NColor::fromRgb(t, 1.0f - t, 0.5f * t + 0.2f));
        QApplication::processEvents();
    }
    state.SetLabel(dialog.colorSpaceCombo()->itemText(int(state.range(0))).toStdString());
}

BENCHMARK(dialogColourChange)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Rebuilding the strips of every row of one panel for a new colour (what each shown panel does
// on a change).
void panelStrips(benchmark::State& state) {
    NGammaPolicy::get()->setEnableGammaCorrection(true);
    const NColor start = NColor::fromRgb(0.3f, 0.5f, 0.7f);
    std::unique_ptr<NColorInput> panel;
    switch (state.range(0)) {
        case 0:
            panel = std::make_unique<NRGBColorInput>(start, true);
            break;
        case 1:
            panel = std::make_unique<NCMYKColorInput>(start, true);
            break;
        case 2:
            panel = std::make_unique<NHSVColorInput>(start, true);
            break;
        case 3:
            panel = std::make_unique<NGrayColorInput>(start, true);
            break;
        case 4:
            panel = std::make_unique<NCIELABColorInput>(start, true);
            break;
        default:
            panel = std::make_unique<NTemperatureColorInput>(start, true);
            break;
    }
    int step = 0;
    for (auto _ : state) {
        const float t = float(step++ % 200) / 200.0f;
        const NColor c = NColor::fromRgb(t, 0.4f, 1.0f - t);
        for (NColorSliderEdit* row : panel->rows()) row->setColor(c, true);
    }
    static const char* names[] = {"RGB", "CMYK", "HSV", "Grayscale", "CIE-L*ab", "Kelvin"};
    state.SetLabel(names[state.range(0)]);
}

BENCHMARK(panelStrips)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The dialog reads and writes its options: in memory here.
    NSettings::backend() = std::make_shared<NSettingsIO>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
