// The curve editor in a real top-level window: a four-key animation curve over a resizing grid
// with labels and a time marker, driven by the mouse and keys; a picture of it is saved.

#include <NTimeMarkerDecorator.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include "curve_support.h"

TEST(CurveEditorWindow, EditAnimationCurveWithTheMouse) {
    NCurveView2Style style = testStyle();
    ShownEditor shown(smoothCurve({{0, 0}, {1, 0.8}, {2.5, 0.3}, {4, 1}}), QSize(400, 300), style);
    NCurveView2* editor = shown.editor.get();
    editor->setWindowTitle(QStringLiteral("Curve editor"));
    auto* grid = new NGridDecorator2;
    grid->setPen(QPen(QColor(60, 60, 60), 1.0));
    grid->setPositioning(std::make_unique<NGridResizingPositioning>());
    editor->addDecoratorToBackground(grid);
    auto* labels = new NGridLabelDecorator;
    labels->setPositioning(std::make_unique<NGridResizingPositioning>());
    labels->setLabelColor(QColor(200, 200, 200));
    editor->addDecoratorToForeground(labels);
    auto* marker = new NTimeMarkerDecorator(NTimeMarkerDecorator::Bottom);
    marker->setPen(QPen(QColor(255, 80, 80), 1.0));
    marker->setHoverPen(QPen(QColor(255, 200, 200), 1.0));
    marker->setZOrderTop(5);
    marker->setZOrderBottom(5);
    editor->addDecoratorToForeground(marker);
    marker->setPosition(3.2);
    ASSERT_TRUE(shown.show());
    QTest::qWait(50);
    QWidget* viewport = shown.viewport();

    // Drag the second key 40 pixels to the right.
    QSignalSpy started(editor, &NCurveView2::dragStarted), ended(editor, &NCurveView2::dragEnded);
    const double m11 = shown.view()->transform().m11();
    const QPoint key = shown.pixel(QPointF(1, 0.8));
    QTest::mousePress(viewport, Qt::LeftButton, {}, key);
    for (int dx = 10; dx <= 40; dx += 10) QTest::mouseMove(viewport, key + QPoint(dx, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, key + QPoint(40, 0));
    EXPECT_NEAR(shown.model.curve().keyAt(1).position.x, 1.0 + 40.0 / m11, 1.0 / m11);
    EXPECT_NEAR(shown.model.curve().keyAt(1).position.y, 0.8,
                1.0 / std::fabs(shown.view()->transform().m22()));
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(ended.size(), 1);

    // A double click adds a key at its x, in order.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, shown.pixel(QPointF(3.0, 0.2)));
    ASSERT_EQ(shown.model.vertexCount(), 5);
    EXPECT_NEAR(shown.model.curve().keyAt(3).position.x, 3.0, 1.0 / m11);

    // Delete removes the selected key.
    const QPoint third = shown.pixel(QPointF(2.5, 0.3));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, third);
    QTest::keyClick(shown.view(), Qt::Key_Delete);
    ASSERT_EQ(shown.model.vertexCount(), 4);
    EXPECT_NE(shown.model.curve().keyAt(2).position.x, 2.5f);

    // The time marker follows the pointer, one signal per move.
    QSignalSpy markerMoved(marker, &NTimeMarkerDecorator::markerPositionChanged);
    const QPoint grip(shown.pixel(QPointF(3.2, 0)).x(), viewport->height() - 4);
    QTest::mousePress(viewport, Qt::LeftButton, {}, grip);
    QTest::mouseMove(viewport, grip + QPoint(-20, 0));
    QTest::mouseMove(viewport, grip + QPoint(-40, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, grip + QPoint(-40, 0));
    ASSERT_EQ(markerMoved.size(), 2);
    EXPECT_NEAR(marker->position(), 3.2 - 40.0 / m11, 1.5 / m11);
    // Removed items go on the next turn of the event loop.
    QTest::qWait(50);
    EXPECT_EQ(shown.curve()->vertexItemCount(), 4);

    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("curve_editor_window.png"));
    ASSERT_TRUE(editor->grab().save(path));
    std::printf("picture: %s\n", qPrintable(path));
}
