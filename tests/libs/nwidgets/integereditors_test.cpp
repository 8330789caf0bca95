/*
 * Checks the integer editors, each of which is given the address of a caller's variable that it
 * shows and writes back to. The combined editor joins a text field with a slider whose range may
 * be narrower than the field's and grows when the user reaches its end. Signals tell the caller
 * about user input, while updateValue() takes over an outside change silently. Since the editors
 * keep the address, the variable has to outlive them.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <memory>

#include "editor_support.h"
#include "nintegeredit.h"
#include "ntoolbutton.h"
#include "test_support.h"

namespace {

struct StartCase {
    int value;
    int editMaximum;
    int sliderMaximum;
};

class IntegerSliderEditStart : public ::testing::TestWithParam<StartCase> {};

// A start value at or beyond the slider's end moves the end a tenth past it: 500 gives 550 and 100
// gives 110. The field's maximum caps this, so 500 with a limit of 520 gives 520. Smaller values
// leave the slider at 100.
TEST_P(IntegerSliderEditStart, SliderReachesTowardsTheValue) {
    const StartCase c = GetParam();
    int value = c.value;
    NIntegerSliderEdit edit(QStringLiteral("Samples"), 0, 100, &value, 0, c.editMaximum);
    EXPECT_EQ(edit.sliderWdg()->maximum(), c.sliderMaximum);
    EXPECT_EQ(edit.edit()->maximum(), c.editMaximum);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegerSliderEditStart,
                         ::testing::Values(StartCase{500, 1000, 550}, StartCase{50, 1000, 100},
                                           StartCase{500, 520, 520}, StartCase{100, 1000, 110},
                                           StartCase{0, 1000, 100}));

TEST(IntegerEditors, BuildingLeavesTheVariableAlone) {
    int value = 1234;
    // Each widget shows 10, the nearest value in its range, but does not write it back; the
    // variable changes only once something is edited.
    NIntegerEdit edit(nullptr, 0, 10, &value);
    NIntegerSlider slider(nullptr, 0, 10, &value);
    NIntSliderWithIcons icons(nullptr, 0, 10, &value);
    auto* fixed = NIntegerSliderEdit::createFixed(QStringLiteral("Fixed"), 0, 100, &value);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(edit.value(), 10);
    EXPECT_EQ(slider.value(), 10);
    // A fixed editor keeps its slider range even for a start value far beyond it.
    EXPECT_EQ(fixed->sliderWdg()->maximum(), 100);
    // It has no parent to delete it, so the test does.
    delete fixed;
}

struct ShownIntEdit {
    // The value member comes before the window, so it is set before its address is passed on and
    // is still alive when the window deletes the editor.
    ShownIntEdit(int start, int sliderMaximum, int editMaximum) : value(start) {
        edit = new NIntegerSliderEdit(QStringLiteral("Bounces"), 0, sliderMaximum, &value, 0, editMaximum);
        edit->setParent(&window);
        edit->setGeometry(0, 0, 300, 60);
        window.resize(300, 60);
        window.show();
        // ASSERT_TRUE returns from the function and cannot be used in a constructor, so a failure
        // here is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Drags the handle through the positions and lets it go.
    void drag(std::initializer_list<int> positions) {
        QSlider* slider = edit->sliderWdg();
        // While the slider is down, setSliderPosition() acts like a moving mouse: with tracking
        // each step changes the value, without it the value waits for the release.
        slider->setSliderDown(true);
        for (int p : positions) slider->setSliderPosition(p);
        slider->setSliderDown(false);
    }
    int value;
    QWidget window;
    NIntegerSliderEdit* edit;
};

TEST(IntegerSliderEdit, FixedRangeNeverGrows) {
    int value = 10;
    std::unique_ptr<NIntegerSliderEdit> edit(
        NIntegerSliderEdit::createFixed(QStringLiteral("Fixed"), 0, 100, &value));
    // The field gets the slider's maximum as its own, so there is nothing to grow into.
    EXPECT_EQ(edit->edit()->maximum(), 100);
    edit->sliderWdg()->setSliderDown(true);
    edit->sliderWdg()->setSliderPosition(100);
    edit->sliderWdg()->setSliderDown(false);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(edit->sliderWdg()->maximum(), 100);
}

TEST(IntegerSliderEdit, TypedValueBeyondTheSlider) {
    ShownIntEdit e(10, 100, 1000);
    QStringList order;
    QObject::connect(e.edit, &NIntegerSliderEdit::valueUpdated, [&] { order << "value"; });
    QObject::connect(e.edit, &NIntegerSliderEdit::editUpdated, [&] { order << "edit"; });
    QSignalSpy returned(e.edit, &NIntegerSliderEdit::returnPressed);
    typeInto(e.edit->edit(), QStringLiteral("700"));
    EXPECT_EQ(order, QStringList({"value", "edit"}));
    // The slider stops at its end while the variable and the field hold 700, so the slider's value
    // must not be taken as the editor's.
    EXPECT_EQ(e.edit->sliderWdg()->value(), 100);
    EXPECT_EQ(e.value, 700);
    EXPECT_GE(returned.count(), 1);
}

TEST(IntegerSliderEdit, UntrackedDragIsAnnouncedOnRelease) {
    ShownIntEdit e(10, 100, 1000);
    e.edit->setSliderTracking(false);
    QStringList order;
    QObject::connect(e.edit, &NIntegerSliderEdit::valueUpdated, [&] { order << "value"; });
    QObject::connect(e.edit, &NIntegerSliderEdit::sliderReleased, [&] { order << "released"; });
    e.drag({20, 30, 40});
    // Three moves give a single value signal, and it comes before the release, so a listener on
    // sliderReleased already finds the new value.
    EXPECT_EQ(order, QStringList({"value", "released"}));
    EXPECT_EQ(e.value, 40);
    EXPECT_EQ(e.edit->edit()->value(), 40);

    e.edit->setSliderTracking(true);
    order.clear();
    e.drag({50, 60});
    // With tracking on, both positions are announced as they are reached, and the release adds no
    // further value signal.
    EXPECT_EQ(order, QStringList({"value", "value", "released"}));
}

TEST(IntegerSliderEdit, ReleaseAtTheEndGrowsTheSlider) {
    ShownIntEdit e(10, 100, 1000);
    e.drag({50, 100});
    // Releasing at the end adds a tenth: 100 becomes 110 and later 121. The value itself stays at
    // 100, so the handle is no longer at the end.
    EXPECT_EQ(e.edit->sliderWdg()->maximum(), 110);
    EXPECT_EQ(e.edit->sliderWdg()->value(), 100);
    e.drag({110});
    EXPECT_EQ(e.edit->sliderWdg()->maximum(), 121);
    // Not at the end: nothing.
    e.drag({60});
    EXPECT_EQ(e.edit->sliderWdg()->maximum(), 121);

    ShownIntEdit capped(10, 100, 115);
    capped.drag({100});
    // A tenth more than 110 would be 121, but the field's maximum limits the slider to 115.
    capped.drag({110});
    EXPECT_EQ(capped.edit->sliderWdg()->maximum(), 115);

    ShownIntEdit small(2, 8, 1000);
    small.drag({8});
    // A tenth of 8 rounds down to 0, so such a short slider does not grow.
    EXPECT_EQ(small.edit->sliderWdg()->maximum(), 8);
}

TEST(IntegerSliderEdit, WheelKeptAtTheEndGrowsTheSlider) {
    ShownIntEdit e(50, 100, 1000);
    e.edit->sliderWdg()->setValue(95);
    sendWheel(e.edit->sliderWdg(), Qt::ControlModifier);
    EXPECT_EQ(e.value, 100);
    // Right after the wheel the range is unchanged; growth comes after a delay, which is why the
    // next check polls.
    EXPECT_EQ(e.edit->sliderWdg()->maximum(), 100);
    QTRY_COMPARE(e.edit->sliderWdg()->maximum(), 110);
    EXPECT_EQ(e.edit->sliderWdg()->value(), 100);
}

TEST(IntegerSliderEdit, FocusLossGrowsTheSliderLater) {
    ShownIntEdit e(50, 100, 1000);
    e.edit->sliderWdg()->setValue(100);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e.edit->sliderWdg(), &out);
    // Neither setValue() nor the focus loss grows the slider at once.
    EXPECT_EQ(e.edit->sliderWdg()->maximum(), 100);
    QTRY_COMPARE(e.edit->sliderWdg()->maximum(), 110);
}

TEST(IntegerSliderEdit, RefreshAnnouncesNothing) {
    ShownIntEdit e(10, 100, 1000);
    QSignalSpy updated(e.edit, &NIntegerSliderEdit::valueUpdated);
    e.value = 33;
    e.edit->updateValue();
    EXPECT_EQ(e.edit->sliderWdg()->value(), 33);
    EXPECT_EQ(e.edit->edit()->value(), 33);
    EXPECT_EQ(updated.count(), 0);
    // Goes back to 10, the value the variable had when the editor was built.
    e.edit->resetValue();
    EXPECT_EQ(e.value, 10);
}

TEST(IntegerSliderEdit, VisibilityChangesAreAnnounced) {
    ShownIntEdit e(10, 100, 1000);
    QSignalSpy changed(e.edit, &NIntegerSliderEdit::visibleStateChanged);
    // The editor is visible already, so this call changes nothing and is not announced.
    e.edit->setVisible(true);
    EXPECT_EQ(changed.count(), 0);
    e.edit->setVisible(false);
    EXPECT_EQ(changed.count(), 1);
    e.edit->setVisible(false);
    EXPECT_EQ(changed.count(), 1);
}

TEST(IntegerEdit, OnlyCtrlWheelSteps) {
    int value = 5;
    QWidget window;
    auto* edit = new NIntegerEdit(&window, 0, 10, &value);
    window.show();
    QSignalSpy updated(edit, &NIntegerEdit::valueUpdated);
    // The modifier has to be Ctrl alone: a plain wheel and Ctrl with Shift are both turned down
    // and leave the value as it is.
    EXPECT_FALSE(sendWheel(edit, Qt::NoModifier));
    EXPECT_FALSE(sendWheel(edit, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(value, 5);
    sendWheel(edit, Qt::ControlModifier);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(updated.count(), 1);
    value = 2;
    edit->updateValue();
    EXPECT_EQ(edit->value(), 2);
    EXPECT_EQ(updated.count(), 1);
}

TEST(IntegerSlider, PressOnTheGrooveSetsThatPoint) {
    int value = 0;
    QWidget window;
    auto* slider = new NIntegerSlider(&window, 0, 100, &value);
    slider->setGeometry(0, 0, 200, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy updated(slider, &NIntegerSlider::valueUpdated);
    // x = 150 on a slider 200 pixels wide is three quarters of 0 to 100, so the press jumps
    // straight to 75.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    EXPECT_EQ(value, 75);
    EXPECT_EQ(slider->value(), 75);
    EXPECT_GE(updated.count(), 1);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
}

TEST(IntegerSlider, ScrolledToMaxOnlyWhenItStaysThere) {
    int value = 95;
    QWidget window;
    auto* slider = new NIntegerSlider(&window, 0, 100, &value);
    slider->setGeometry(0, 0, 200, 20);
    window.show();
    QSignalSpy atMax(slider, &NIntegerSlider::scrolledToMax);
    EXPECT_FALSE(sendWheel(slider, Qt::NoModifier));
    EXPECT_FALSE(sendWheel(slider, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(value, 95);
    sendWheel(slider, Qt::ControlModifier);
    // A wheel step is worth 10 here: 95 is cut off at 100, and the step back gives 90.
    EXPECT_EQ(value, 100);
    sendWheel(slider, Qt::ControlModifier, -120);
    EXPECT_EQ(value, 90);
    // The slider left its maximum before the delay ran out, so waiting longer brings no signal.
    QTest::qWait(700);
    EXPECT_EQ(atMax.count(), 0);

    QElapsedTimer clock;
    // Started before the wheel events, so the time measured covers the whole delay. The second
    // step at the maximum does not cause a second signal.
    clock.start();
    sendWheel(slider, Qt::ControlModifier);
    sendWheel(slider, Qt::ControlModifier);
    EXPECT_EQ(value, 100);
    QTRY_COMPARE(atMax.count(), 1);
    EXPECT_GE(clock.elapsed(), 490);
    QTest::qWait(600);
    EXPECT_EQ(atMax.count(), 1);
}

QImage integerGroove(bool enabled) {
    static int value;
    // Half of the range puts the handle in the middle, so x = 10 shows the fill and x = 190 the
    // background. The four colours differ, so a mix-up of enabled and disabled shows at once.
    value = 50;
    QWidget window;
    auto* slider = new NIntegerSlider(&window, 0, 100, &value);
    slider->setStyleSheet(QStringLiteral(
        "NIntegerSlider { qproperty-grooveColorBackground: #0000ff; qproperty-grooveColorFill: #ff0000;"
        " qproperty-grooveColorBackgroundDisabled: #00ff00; qproperty-grooveColorFillDisabled: #ffff00; }"));
    slider->setGeometry(0, 0, 200, 20);
    slider->setEnabled(enabled);
    window.show();
    return slider->grab().toImage();
}

TEST(IntegerSlider, GrooveColoursFollowTheEnabledState) {
    const QImage enabled = integerGroove(true);
    EXPECT_EQ(enabled.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(enabled.pixelColor(190, 10), QColor(Qt::blue));
    const QImage disabled = integerGroove(false);
    EXPECT_EQ(disabled.pixelColor(10, 10), QColor(Qt::yellow));
    EXPECT_EQ(disabled.pixelColor(190, 10), QColor(Qt::green));
}

TEST(IntegerSlider, EmptyRangePaintsAtTheStart) {
    int value = 3;
    // Minimum and maximum are equal, so the handle's place cannot be worked out by dividing by the
    // range.
    NIntegerSlider slider(nullptr, 3, 3, &value);
    slider.resize(100, 20);
    EXPECT_FALSE(slider.grab().isNull());
}

TEST(IntSliderWithIcons, PercentagesAndZoomButtons) {
    // Has to exist before the widget is built, since the buttons get their icons during
    // construction.
    TestResources bundle{"icons.rcc"};
    int value = 0;
    QWidget window;
    auto* icons = new NIntSliderWithIcons(&window, 0, 9, &value);
    icons->resize(300, 30);
    window.show();
    EXPECT_FALSE(icons->zoomInButton()->icon().isNull());
    EXPECT_EQ(icons->zoomInButton()->iconScalePercentage(), 75);
    icons->setValuePercentage(0.5f);
    // Half of 9 is 4.5, which becomes 4, so the percentage reads back as 4 / 9 and not as 0.5.
    EXPECT_EQ(icons->value(), 4);
    EXPECT_EQ(value, 4);
    EXPECT_NEAR(icons->valuePercentage(), 4.0f / 9.0f, 1e-6);
    QSignalSpy updated(icons, &NIntSliderWithIcons::valueUpdated);
    // Each click moves by one, 4 to 5 and then back to 3, and each is announced.
    icons->zoomInButton()->click();
    EXPECT_EQ(value, 5);
    icons->zoomOutButton()->click();
    icons->zoomOutButton()->click();
    EXPECT_EQ(value, 3);
    EXPECT_EQ(updated.count(), 3);
    icons->setValue(9);
    // At the maximum a further click leaves the value at 9.
    icons->zoomInButton()->click();
    EXPECT_EQ(value, 9);
    icons->setRange(5, 5);
    // An empty range answers 0 instead of dividing 0 by 0.
    EXPECT_EQ(icons->valuePercentage(), 0.0f);
}

}  // namespace
