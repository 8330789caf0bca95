/*
 * Drives the gradient display and the view around it with mouse, drop and editor signals, then
 * checks the gradient they work on. The display turns pixels into stop locations and slopes. The
 * view adds editors that follow the selected stop and write back to it. The gradient is the shared
 * state: tests change it directly or through the widgets and expect the other side to agree.
 */
#include <NGammaPolicy.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "ncolordialog.h"
#include "ncolorwidget.h"
#include "ndoubleslideredit.h"
#include "ngradientview.h"
#include "ntoolbutton.h"

namespace {

// Sends a drag step directly: no button caused the event, but the left one is held. The point may
// lie outside the widget, which the clamping checks use.
void move(QWidget* w, QPoint p) {
    QMouseEvent event(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Plays a whole drop and returns true only if the widget accepts both the enter and the drop. Both
// events start out ignored, so acceptance has to come from the widget, and a refused enter ends
// the attempt as it would in a real drag.
bool drop(QWidget* w, const QMimeData& data, QPoint p) {
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(w, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent event(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(w, &event);
    return event.isAccepted();
}

class GradientDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        NGammaPolicy::get()->setGamma(1.0f);
        red = gradient.addColorStop(0.0f, NColor::fromRgb(1, 0, 0));
        blue = gradient.addColorStop(1.0f, NColor::fromRgb(0, 0, 1));
        clear = gradient.addAlphaStop(0.0f, 0.0f);
        opaque = gradient.addAlphaStop(1.0f, 1.0f);
        display.setGradient(&gradient);
        display.resize(416, 120);
        display.show();
        // Positions and grabs below depend on the final size, so the test goes on only once the
        // window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
    }
    QPoint marker(const NGradientStop& s) const { return display.stopHitRect(s).center(); }

    // Declared before the display, so it is destroyed after the widget that was given its address.
    NGradient gradient{NGradient::Alpha};
    NGradientStop red, blue, clear, opaque;
    NGradientDisplay display;
};

TEST_F(GradientDisplayTest, BarMarkersAndCheckerboard) {
    // The corners are inclusive, and the bar spans 400 pixels from x = 8, so location t lies at 8
    // + 400 * t.
    EXPECT_EQ(display.gradientRect(), QRect(QPoint(8, 25), QPoint(408, 95)));
    // Markers centred 18 pixels below and above the bar.
    EXPECT_EQ(display.stopHitRect(red).top() + 6, 95 + 18);
    EXPECT_EQ(display.stopHitRect(clear).top() + 6, 25 - 18);
    const QImage shot = display.grab().toImage();
    // Transparent at the left: the checkerboard's greys; opaque at the right: the colour.
    const QColor left = shot.pixelColor(12, 60);
    // Pixel 12 is location 0.01, almost fully transparent. Either grey is accepted, so the test
    // does not depend on which square lies there.
    const int grey = left.green();
    EXPECT_TRUE(std::abs(grey - QColor(Qt::lightGray).green()) < 6 ||
                std::abs(grey - QColor(Qt::darkGray).green()) < 6)
        << left.name().toStdString();
    EXPECT_LT(std::abs(left.red() - left.green()), 8);
    const QColor right = shot.pixelColor(404, 60);
    EXPECT_LT(right.red(), 30);
    EXPECT_GT(right.blue(), 220);
}

TEST_F(GradientDisplayTest, PressSelectsDragsClampsAndResorts) {
    NGradientStop middle = gradient.addColorStop(0.5f, NColor::fromRgb(0, 1, 0));
    QSignalSpy changed(&display, &NGradientDisplay::gradientChanged);
    QTest::mousePress(&display, Qt::LeftButton, Qt::NoModifier, marker(middle));
    EXPECT_EQ(gradient.selected(), middle);
    // 100 pixels into the bar is 100 / 400 = 0.25; the tolerance is just over one pixel, which is
    // worth 0.0025.
    move(&display, QPoint(8 + 100, 110));
    EXPECT_NEAR(middle.location(), 0.25f, 0.003f);
    // The next two moves end beyond the bar's right and left ends, and the location stops at 1 and
    // 0.
    move(&display, QPoint(500, 110));
    EXPECT_FLOAT_EQ(middle.location(), 1.0f);
    move(&display, QPoint(-40, 110));
    EXPECT_FLOAT_EQ(middle.location(), 0.0f);
    EXPECT_GE(changed.count(), 3);
    QTest::mouseRelease(&display, Qt::LeftButton, Qt::NoModifier, QPoint(-40, 110));
    // Dragged past a neighbour: the stops are sorted again.
    middle.setLocation(0.5f);
    // Repainted before the marker is read, so the press aims at the layout after the change just
    // made.
    display.repaint();
    QTest::mousePress(&display, Qt::LeftButton, Qt::NoModifier, marker(red));
    // Red travels from 0 to 0.75 and so passes the middle stop at 0.5, which then becomes index 0.
    // The handle keeps pointing at red although its index changed.
    move(&display, QPoint(display.stopLocationToPixel(0.75f), 110));
    QTest::mouseRelease(&display, Qt::LeftButton, Qt::NoModifier,
                        QPoint(display.stopLocationToPixel(0.75f), 110));
    EXPECT_EQ(gradient.colorStop(0), middle);
    EXPECT_EQ(gradient.colorStop(1), red);
    // A press on the bar itself, away from the markers, clears the selection.
    QTest::mousePress(&display, Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
    EXPECT_TRUE(gradient.selected().isNull());
}

TEST_F(GradientDisplayTest, HandlesGiveSlopesZeroToFour) {
    gradient.setSelected(blue);
    display.repaint();
    // Blue has red on its left, so the handle on that side controls the slope with which the curve
    // enters blue.
    const QRect handle = display.previousHandleRect();
    ASSERT_FALSE(handle.isEmpty());
    QTest::mousePress(&display, Qt::LeftButton, Qt::NoModifier, handle.center());
    move(&display, QPoint(10, 100));  // toward the neighbour (red, at the left)
    EXPECT_FLOAT_EQ(blue.slopeIn(), 0.0f);
    move(&display, QPoint(405, 100));  // toward the selected stop
    EXPECT_FLOAT_EQ(blue.slopeIn(), 4.0f);
    QTest::mouseRelease(&display, Qt::LeftButton, Qt::NoModifier, QPoint(405, 100));

    // Stepped: no handles are drawn.
    NGradient stepped;
    stepped.addColorStop(0.0f, NColor::fromRgb(1, 0, 0));
    NGradientStop second = stepped.addColorStop(1.0f, NColor::fromRgb(0, 0, 1));
    stepped.setBlend(false);
    stepped.setSelected(second);
    NGradientDisplay plain;
    plain.setGradient(&stepped);
    plain.resize(300, 100);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    plain.repaint();
    EXPECT_TRUE(plain.previousHandleRect().isNull());
}

TEST_F(GradientDisplayTest, DoubleClicksAndDrops) {
    // A double-click inside the bar adds a stop with the colour already shown there, here half red
    // and half blue, so the gradient looks the same at that point.
    const int x = display.stopLocationToPixel(0.5f);
    QTest::mouseDClick(&display, Qt::LeftButton, Qt::NoModifier, QPoint(x, 60));
    ASSERT_EQ(gradient.colorStops(), 3);
    NGradientStop added = gradient.colorStop(1);
    EXPECT_NEAR(added.location(), 0.5f, 0.003f);
    EXPECT_NEAR(added.color().rgb()[0], 0.5f, 0.01f);
    EXPECT_NEAR(added.color().rgb()[2], 0.5f, 0.01f);

    QMimeData green;
    green.setColorData(QColor(0, 255, 0));
    // A colour dropped on a marker recolours that stop instead of adding one.
    EXPECT_TRUE(drop(&display, green, marker(red)));
    EXPECT_TRUE(red.color().isSameColor(NColor::fromRgb(0, 1, 0)));
    // x = 600 is right of the widget, so the location is clamped to 1.0. The new stop goes after
    // blue at the same location, hence index 3, and it does not become the selection.
    EXPECT_TRUE(drop(&display, green, QPoint(600, 60)));
    ASSERT_EQ(gradient.colorStops(), 4);
    EXPECT_FLOAT_EQ(gradient.colorStop(3).location(), 1.0f);
    EXPECT_NE(gradient.selected(), gradient.colorStop(3));
    // Text that names a colour is no colour data, so the enter event is already refused.
    QMimeData text;
    text.setText(QStringLiteral("green"));
    EXPECT_FALSE(drop(&display, text, QPoint(100, 60)));
    EXPECT_EQ(gradient.colorStops(), 4);
}

TEST(GradientView, ControlsFollowTheSelection) {
    NGradient gradient(NGradient::Alpha);
    NGradientStop colour = gradient.addColorStop(0.3f, NColor::fromRgb(1, 0.5f, 0));
    NGradientStop a0 = gradient.addAlphaStop(0.0f, 0.2f);
    auto* extra = new QLabel(QStringLiteral("extra"));
    NGradientView view(extra);
    view.setGradient(&gradient);
    view.resize(420, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The widget passed to the constructor ends up as the last item of the layout.
    EXPECT_EQ(view.layout()->itemAt(view.layout()->count() - 1)->widget(), extra);
    // The test selects nothing itself, yet the colour stop is selected once the view has the
    // gradient.
    EXPECT_EQ(gradient.selected(), colour);
    EXPECT_FALSE(view.deleteButton()->isEnabled());  // two stops in all
    EXPECT_TRUE(view.opacityEdit()->isVisible());
    // The gradient's flags decide which editors are visible, and the kind of the selected stop
    // decides which are enabled. This gradient has no HDR flag, so brightness stays hidden.
    EXPECT_FALSE(view.brightnessEdit()->isVisible());
    EXPECT_TRUE(view.colorWidget()->isEnabled());
    EXPECT_FALSE(view.opacityEdit()->isEnabled());
    EXPECT_TRUE(view.colorWidget()->getNColor().isSameColor(colour.color()));

    QSignalSpy changed(&view, &NGradientView::gradientChanged);
    gradient.addAlphaStop(1.0f, 1.0f);
    EXPECT_TRUE(view.deleteButton()->isEnabled());
    gradient.setSelected(a0);
    EXPECT_FALSE(view.colorWidget()->isEnabled());
    EXPECT_TRUE(view.opacityEdit()->isEnabled());
    *view.opacityValue() = 0.6f;
    // Writing the value and then emitting the signal stands in for a user's edit; the view takes
    // the value over into the selected stop.
    emit view.opacityEdit()->valueUpdated(true);
    EXPECT_FLOAT_EQ(a0.alpha(), 0.6f);
    // The spy was set up before addAlphaStop() and setSelected(), so a count of 1 also shows that
    // the view did not announce those direct calls.
    EXPECT_EQ(changed.count(), 1);
    gradient.setSelected(colour);
    *view.brightnessValue() = -1.0f;
    emit view.brightnessEdit()->valueUpdated(true);
    // The gradient refuses a negative gain, so the stop keeps 1.0.
    EXPECT_FLOAT_EQ(colour.gain(), 1.0f);
    gradient.clearSelection();
    EXPECT_FALSE(extra->isEnabled());
    // The last colour stop may go: the strip turns white.
    gradient.setSelected(colour);
    // Two opacity stops remain beside this one, three in all, so the button is enabled even for
    // the last colour stop.
    view.deleteButton()->click();
    EXPECT_EQ(gradient.colorStops(), 0);
    EXPECT_TRUE(gradient.computeColor(0.5f).isSameColor(NColor()));
}

TEST(GradientView, DoubleClickOnTheSelectedColourStopOpensTheDialog) {
    NGradient gradient(NGradient::Alpha | NGradient::HdrColors);
    NGradientStop colour = gradient.addColorStop(0.5f, NColor::fromRgb(0, 0, 1));
    gradient.addColorStop(1.0f, NColor::fromRgb(1, 1, 1));
    NGradientStop alpha = gradient.addAlphaStop(0.5f, 1.0f);
    NGradientView view;
    view.setGradient(&gradient);
    view.resize(420, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(view.brightnessEdit()->isVisible());
    NGradientDisplay* display = view.display();
    gradient.setSelected(alpha);
    QTest::mouseDClick(display, Qt::LeftButton, Qt::NoModifier, display->stopHitRect(alpha).center());
    // Opacity stops have no colour to edit, so no dialog is created for them.
    EXPECT_EQ(view.colorWidget()->colorDialog(), nullptr);
    gradient.setSelected(colour);
    QTest::mouseDClick(display, Qt::LeftButton, Qt::NoModifier, display->stopHitRect(colour).center());
    NColorDialog* dialog = view.colorWidget()->colorDialog();
    ASSERT_NE(dialog, nullptr);
    QSignalSpy changed(&view, &NGradientView::gradientChanged);
    // Gives the dialog a different colour silently, so the change seen below comes from the hex
    // field.
    dialog->setActiveColorNoSignal(NColor::fromRgb(0.2f, 0.2f, 0.2f));
    dialog->hexEdit()->setText(QStringLiteral("ff8000"));
    // QLineEdit::setText() does not emit editingFinished, so the signal is sent by hand.
    emit dialog->hexEdit()->editingFinished();
    EXPECT_TRUE(colour.color().isSameColor(NColor::fromRgb(1.0f, 128 / 255.0f, 0.0f)));
    EXPECT_GE(changed.count(), 1);
    QPointer<NColorDialog> watch(dialog);
    // Selecting an opacity stop closes the dialog, which would otherwise stay open with no colour
    // stop selected.
    gradient.setSelected(alpha);
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
