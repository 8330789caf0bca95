/*
 * Runs the colour editors together in shown windows and follows a colour from the input to the
 * pixels that display it. The first test connects the triangle to a swatch and a viewer and reads
 * the outcome from a grab of the whole window. The second needs X11: it opens the swatch's dialog,
 * types a colour, picks one from another window with the eye dropper, and reopens the dialog to
 * check its size. Its steps depend on each other, since signal counts and the hex text carry over,
 * so a step added in between can shift later expectations.
 */
#include <NMimeTypes.h>
#include <NSettings.h>
#include <gtest/gtest.h>

#include <QCursor>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "colour_support.h"
#include "ncolordialog.h"
#include "ncolorswatches.h"
#include "ncolortriangle.h"
#include "ncolorwidget.h"
#include "neyedropper.h"
#include "ntoolbutton.h"
#include "theme_support.h"

namespace {

// Grabs the whole window, children included, and translates the child's local point into it. This
// shows what is visible in place, and it assumes a device pixel ratio of 1.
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
    // Adding a widget to the window's layout makes the window its parent, so the widgets created
    // with new are deleted along with the local window.
    layout->addWidget(swatch);
    layout->addWidget(triangle);
    layout->addWidget(viewer);
    layout->addWidget(list);
    // The connections run one way, from the triangle outwards; a colour dropped on the swatch
    // later does not travel back.
    QObject::connect(triangle, &NColorTriangle::colorChanged, swatch, &NColorWidget::setActiveColor);
    QObject::connect(triangle, &NColorTriangle::colorChanged, viewer, &NColorViewer::setColor);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Turn the hue on the ring, then drag inside the triangle.
    QSignalSpy changed(triangle, &NColorTriangle::colorChanged);
    // The press at the right sets hue 90 and the move to the bottom takes it to 180. It has to be
    // released before the next press can start a drag inside the triangle.
    QTest::mousePress(triangle, Qt::LeftButton, Qt::NoModifier, QPoint(190, 100));
    QTest::mouseMove(triangle, QPoint(100, 190));
    QTest::mouseRelease(triangle, Qt::LeftButton, Qt::NoModifier, QPoint(100, 190));
    EXPECT_EQ(triangle->hue(), 180);
    QTest::mousePress(triangle, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
    QTest::mouseMove(triangle, QPoint(110, 80));
    QTest::mouseRelease(triangle, Qt::LeftButton, Qt::NoModifier, QPoint(110, 80));
    // The ring press, the ring move and the press inside account for three signals. The ASSERT
    // also protects last() below from an empty list.
    ASSERT_GE(changed.count(), 3);
    const QColor picked = triangle->currentColor().toRgb();
    EXPECT_TRUE(near(toQColor(changed.last()[0].value<NColor>()), picked, 1));
    EXPECT_TRUE(near(at(window, swatch, QPoint(20, 12)), picked, 1));
    EXPECT_TRUE(near(at(window, viewer->newSwatch(), QPoint(20, 12)), picked, 1));
    // The old swatch keeps the colour the viewer was constructed with, 0.5 * 255 rounded to 128,
    // while the new one follows the triangle.
    EXPECT_TRUE(near(at(window, viewer->oldSwatch(), QPoint(20, 12)), QColor(128, 128, 128), 1));

    // The first swatch: a click and a double click.
    QSignalSpy swatchChanged(list, &NColorSwatchListView::colorChanged);
    QSignalSpy swatchDoubled(list, &NColorSwatchListView::doubleClick);
    // visualRect gives viewport coordinates, so both the pixel lookups and the clicks must address
    // list->viewport() and not the list.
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
    // The name travels in the record and becomes the tooltip.
    EXPECT_EQ(swatch->toolTip(), QStringLiteral("dropped"));
    EXPECT_TRUE(near(at(window, swatch, QPoint(20, 12)), toQColor(NColor::fromRgb(0.1f, 0.8f, 0.3f)), 1));

    saveShot(window, "colour_editors_window.png");
}

// The colour swatch, its dialog and the eye dropper on a real screen: the dropper reads the
// colour of another window from the screen's grab.
TEST(ColourDialogOnScreen, SwatchDialogHexFieldAndEyeDropper) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    GammaScope gamma(true, 1.0f);
    NGammaPolicy::get()->setGammaCorrectValues(true);
    // The size stored under inchSize is applied to a new dialog, as the end of this test checks,
    // so a value from an earlier run must not leak in.
    NSettings().removeKey(QStringLiteral("ColorDialog.inchSize"));
    NSettings().removeKey(QStringLiteral("ColorDialog.spectrum"));

    QWidget target(nullptr, Qt::FramelessWindowHint);
    target.setAutoFillBackground(true);
    QPalette palette = target.palette();
    // (200, 30, 60) is C81E3C in hexadecimal, the text the eye dropper is expected to put into the
    // hex field.
    palette.setColor(QPalette::Window, QColor(200, 30, 60));
    target.setPalette(palette);
    // Placed well away from the swatch window at (100, 80), so that the point to be picked is not
    // covered by it.
    target.setGeometry(900, 600, 200, 200);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Colour swatch"));
    auto* layout = new QHBoxLayout(&window);
    auto* swatch = new NColorWidget(nsg::Color(NColor::fromRgb(1.0f, 0.0f, 0.0f)), QSize(64, 24), true);
    layout->addWidget(swatch);
    layout->addStretch();
    window.setGeometry(100, 80, 300, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QSignalSpy updated(swatch, &NColorWidget::colorUpdated);
    QSignalSpy finished(swatch, &NColorWidget::editingFinished);
    QTest::mouseClick(swatch, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    NColorDialog* dialog = swatch->colorDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QPoint corner = swatch->mapToGlobal(QPoint(0, swatch->height()));
    // The dialog opens with its top left corner at the bottom left corner of the swatch.
    EXPECT_EQ(dialog->pos(), corner);
    QSignalSpy changed(dialog, &NColorDialog::colorChanged);

    // Typed hexadecimal colour, Return: the swatch repaints, the dialog stays.
    dialog->activateWindow();
    // Lets the window activation be processed before the field takes the focus and the keys.
    QTest::qWait(50);
    dialog->hexEdit()->setFocus();
    dialog->hexEdit()->selectAll();
    QTest::keyClicks(dialog->hexEdit(), QStringLiteral("3366cc"));
    QTest::keyClick(dialog->hexEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_GE(updated.count(), 1);
    // The swatch repaints from the typed value: 33, 66 and CC are 51, 102 and 204.
    QTest::qWait(20);
    EXPECT_TRUE(near(swatch->grab().toImage().pixelColor(32, 12), QColor(51, 102, 204), 1));
    EXPECT_EQ(changed.count(), 1);
    // The hue field redraws its square 50 ms after a hue change.
    QTest::qWait(150);
    saveShot(*dialog, "colour_dialog_hue_field.png");
    dialog->triadicWheelAction()->trigger();
    EXPECT_EQ(dialog->spectrumStack()->currentIndex(), 1);
    QTest::qWait(50);
    saveShot(*dialog, "colour_dialog_triadic_wheel.png");

    // The eye dropper over the other window: a preview without a signal, then a click.
    const QPoint over = target.mapToGlobal(QPoint(100, 100));
    QString previewed;
    // Starts at a count that cannot occur, so the check fails if the callback never gets as far as
    // recording one.
    int changesDuringPreview = -1;
    auto runDropper = [&](bool click) {
        // Queued before the button is clicked, because click() does not return until the dropper
        // is finished; the callback runs in the event loop inside that call. An ASSERT in here
        // leaves just the callback, not the test.
        QTimer::singleShot(0, [&, click] {
            auto* dropper = dialog->findChildren<NEyeDropper*>().value(0);
            ASSERT_NE(dropper, nullptr);
            // The loop below ends as soon as the expected text appears and gives up after 40 * 50
            // ms, that is 2 seconds.
            QCursor::setPos(over);
            // A few ticks of the dropper's 50 ms cursor polling.
            for (int i = 0; i < 40 && dialog->hexEdit()->text() != QLatin1String("C81E3C"); ++i)
                QTest::qWait(50);
            previewed = dialog->hexEdit()->text();
            // Recorded while the dropper is still open, since the closing click adds a signal of
            // its own.
            changesDuringPreview = int(changed.count());
            if (click) {
                saveShot(*dropper, "colour_dialog_magnifier.png");
                QTest::mouseClick(dropper, Qt::LeftButton, Qt::NoModifier, dropper->mapFromGlobal(over));
            } else {
                QTest::keyClick(dropper, Qt::Key_Escape);
            }
        });
        dialog->pickButton()->click();
        // Carries out pending deleteLater calls now, so that the lookup of the first NEyeDropper
        // child in the next run cannot find a finished one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    runDropper(false);
    EXPECT_EQ(previewed, QStringLiteral("C81E3C"));
    EXPECT_EQ(changesDuringPreview, 1);
    EXPECT_EQ(changed.count(), 1);
    // Escape restores the text from before the preview. The second run relies on this too: its
    // polling loop would end at once if C81E3C were still there.
    EXPECT_EQ(dialog->hexEdit()->text(), QStringLiteral("3366CC"));

    // The closed magnifier must be off the screen before the next grab.
    QCursor::setPos(QPoint(20, 700));
    QTest::qWait(300);
    // Emptied so that the text from the first run cannot satisfy the check after the second.
    previewed.clear();
    runDropper(true);
    EXPECT_EQ(previewed, QStringLiteral("C81E3C"));
    EXPECT_EQ(changesDuringPreview, 1);
    // The click commits the previewed colour and adds exactly one signal to the one from the typed
    // colour.
    EXPECT_EQ(changed.count(), 2);
    QTest::qWait(20);
    EXPECT_TRUE(near(swatch->grab().toImage().pixelColor(32, 12), QColor(200, 30, 60), 1));

    // OK, and the size kept in inches for the next dialog.
    const QSize size = dialog->size();
    QScreen* screen = dialog->screen();
    // Invoked by name through the meta-object, so accept has to remain a slot or an invokable
    // method.
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
    const QSizeF inches = NSettings().value(QStringLiteral("ColorDialog.inchSize")).toSizeF();
    // Pixels are divided by the physical dots per inch of each axis: at 96 dots per inch, a width
    // of 480 would be kept as 5 inches.
    EXPECT_NEAR(inches.width(), size.width() / screen->physicalDotsPerInchX(), 1e-9);
    EXPECT_NEAR(inches.height(), size.height() / screen->physicalDotsPerInchY(), 1e-9);
    // QPointer turns null when its object is destroyed, which shows that the second click replaces
    // the first dialog. The plain dialog pointer dangles from then on and must not be used.
    QPointer<NColorDialog> old(dialog);
    QTest::mouseClick(swatch, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(swatch->colorDialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(swatch->colorDialog()));
    // Converting to inches and back may round, so one pixel of difference is allowed.
    EXPECT_NEAR(swatch->colorDialog()->width(), size.width(), 1);
    EXPECT_NEAR(swatch->colorDialog()->height(), size.height(), 1);
    swatch->colorDialog()->reject();
    NSettings().removeKey(QStringLiteral("ColorDialog.spectrum"));
}

}  // namespace
