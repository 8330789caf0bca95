#include <NMimeTypes.h>
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "colour_support.h"
#include "ncolorswatches.h"
#include "ncolortriangle.h"
#include "ncolorwidget.h"
#include "theme_support.h"

namespace {

QColor at(QWidget& window, QWidget* child, QPoint local) {
    return window.grab().toImage().pixelColor(child->mapTo(&window, local));
}

// One window with the four colour editors wired as a colour dialog wires them, driven by mouse
// and drop events.
TEST(ColourEditorsWindow, TriangleSwatchesViewerAndDropsWorkTogether) {
    GammaScope gamma(false, 1.0f);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Colour editors"));
    auto* layout = new QHBoxLayout(&window);
    auto* swatch = new NColorWidget(nsg::Color(NColor::fromRgb(0.5f, 0.5f, 0.5f)), QSize(64, 24), true);
    auto* triangle = new NColorTriangle(NColor::fromRgb(1, 0, 0));
    triangle->setFixedSize(201, 201);
    auto* viewer = new NColorViewer(NColor::fromRgb(0.5f, 0.5f, 0.5f));
    auto* list = new NColorSwatchListView;
    list->setFixedSize(300, 201);
    layout->addWidget(swatch);
    layout->addWidget(triangle);
    layout->addWidget(viewer);
    layout->addWidget(list);
    QObject::connect(triangle, &NColorTriangle::colorChanged, swatch, &NColorWidget::setActiveColor);
    QObject::connect(triangle, &NColorTriangle::colorChanged, viewer, &NColorViewer::setColor);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Turn the hue on the ring, then drag inside the triangle.
    QSignalSpy changed(triangle, &NColorTriangle::colorChanged);
    QTest::mousePress(triangle, Qt::LeftButton, Qt::NoModifier, QPoint(190, 100));
    QTest::mouseMove(triangle, QPoint(100, 190));
    QTest::mouseRelease(triangle, Qt::LeftButton, Qt::NoModifier, QPoint(100, 190));
    EXPECT_EQ(triangle->hue(), 180);
    QTest::mousePress(triangle, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
    QTest::mouseMove(triangle, QPoint(110, 80));
    QTest::mouseRelease(triangle, Qt::LeftButton, Qt::NoModifier, QPoint(110, 80));
    ASSERT_GE(changed.count(), 3);
    const QColor picked = triangle->currentColor().toRgb();
    EXPECT_TRUE(near(toQColor(changed.last()[0].value<NColor>()), picked, 1));
    EXPECT_TRUE(near(at(window, swatch, QPoint(20, 12)), picked, 1));
    EXPECT_TRUE(near(at(window, viewer->newSwatch(), QPoint(20, 12)), picked, 1));
    EXPECT_TRUE(near(at(window, viewer->oldSwatch(), QPoint(20, 12)), QColor(128, 128, 128), 1));

    // The first swatch: a click and a double click.
    QSignalSpy swatchChanged(list, &NColorSwatchListView::colorChanged);
    QSignalSpy swatchDoubled(list, &NColorSwatchListView::doubleClick);
    const QPoint first = list->visualRect(list->model()->index(0, 0)).center();
    // The swatch icons are drawn (before a click selects one and tints it).
    EXPECT_TRUE(near(at(window, list->viewport(), first), QColor(0x73, 0x52, 0x44), 1));
    const QPoint last = list->visualRect(list->model()->index(23, 0)).center();
    EXPECT_TRUE(near(at(window, list->viewport(), last), QColor(0x34, 0x34, 0x34), 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    ASSERT_EQ(swatchChanged.count(), 1);
    EXPECT_EQ(swatchChanged.last()[0].value<NColor>().name(), "Dark skin");
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    ASSERT_EQ(swatchDoubled.count(), 1);
    EXPECT_EQ(swatchDoubled.last()[0].value<NColor>().name(), "Dark skin");

    // A dropped record written by the stream operator.
    QMimeData data;
    data.setData(NMimeTypes::COLOR, colorRecord(named(NColor::fromRgb(0.1f, 0.8f, 0.3f), "dropped")));
    QSignalSpy updated(swatch, &NColorWidget::colorUpdated);
    EXPECT_TRUE(dropOn(swatch, data, QPoint(10, 10)));
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(swatch->toolTip(), QStringLiteral("dropped"));
    EXPECT_TRUE(near(at(window, swatch, QPoint(20, 12)), toQColor(NColor::fromRgb(0.1f, 0.8f, 0.3f)), 1));

    saveShot(window, "colour_editors_window.png");
}

}  // namespace
