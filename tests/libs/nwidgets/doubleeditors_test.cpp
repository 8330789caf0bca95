/*
 * Checks the number editors that are bound to a variable of the caller: a line edit with units and
 * two ways of counting decimals, a spin box that can exclude zero, and a slider that maps 1000
 * positions onto a range. An editor keeps the address of a float, writes to it on commit, step or
 * drag, and announces the write with valueUpdated; updateValue() goes the other way and reads the
 * float back. The variable must therefore outlive its editor, and the tests declare it first.
 * Wheel events step only with Ctrl and otherwise pass to the surrounding scroll area.
 */
#include <NUnitManager.h>
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "editor_support.h"
#include "ndoubleedit.h"
#include "test_support.h"

namespace {

// With `absolute` the precision counts places after the point, otherwise significant digits: at
// three, 0.0012345 shows as 0.001 or as 0.00123. `strip` drops zeros at the end, but only after
// the point, so 100 stays 100. A value that rounds to zero loses its sign, as -0.0001 does.
struct TextCase {
    double value;
    bool absolute;
    bool strip;
    const char* text;
};

class DoubleEditText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DoubleEditText, ShowsTheDecimalsThatMatter) {
    const TextCase c = GetParam();
    NDoubleEdit edit;
    edit.setDecimalsIsAbsolute(c.absolute);
    edit.setStripTailingZeros(c.strip);
    // The value is added to a failure message, since the parameter is a plain struct without a
    // readable printout.
    EXPECT_EQ(edit.textFromValue(c.value), QString::fromUtf8(c.text)) << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleEditText,
    ::testing::Values(TextCase{2.5, true, true, "2.5"}, TextCase{2.0, true, true, "2"},
                      TextCase{-0.0001, true, true, "0"}, TextCase{2.0, true, false, "2.000"},
                      TextCase{100.0, true, true, "100"}, TextCase{0.0012345, false, true, "0.00123"},
                      TextCase{0.05, false, true, "0.05"}, TextCase{0.5, false, true, "0.5"},
                      TextCase{0.0012345, true, true, "0.001"}, TextCase{-0.05, false, false, "-0.0500"},
                      TextCase{0.0, false, true, "0"}));

// Binds the edit to its own `value` by address. Members are destroyed in reverse order, so the
// window and the edit in it go before the float they point to; keep `value` declared first.
struct ShownEdit {
    explicit ShownEdit(float start, double lo = -1e9, double hi = 1e9) : value(start) {
        edit = new NDoubleEdit(&window, lo, hi, &value);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    float value;
    QWidget window;
    NDoubleEdit* edit;
};

TEST(DoubleEdit, TypedDecimalsStayShown) {
    ShownEdit e(0.0f);
    QSignalSpy updated(e.edit, &NDoubleEdit::valueUpdated);
    // Without a third argument the text is also committed; passing false leaves it typed but not
    // taken over.
    typeInto(e.edit, QStringLiteral("1.23456"));
    EXPECT_FLOAT_EQ(e.value, 1.23456f);
    // Typing five decimals widens the display to five, so the committed text is not shortened to
    // 1.235.
    EXPECT_EQ(e.edit->displayDecimals(), 5);
    EXPECT_EQ(e.edit->text(), QStringLiteral("1.23456"));
    EXPECT_EQ(updated.count(), 1);
    typeInto(e.edit, QStringLiteral("7"));
    EXPECT_EQ(e.value, 7.0f);
    // The five decimals stay in force for the next value, but 7.00000 is shown without its
    // trailing zeros.
    EXPECT_EQ(e.edit->text(), QStringLiteral("7"));
    EXPECT_EQ(e.edit->ownerDecimals(), 5);
    EXPECT_EQ(e.edit->displayDecimals(), 5);
}

TEST(DoubleEdit, AnnouncesOnCommitAndStepsNeverWhileTyping) {
    ShownEdit e(1.0f);
    QSignalSpy updated(e.edit, &NDoubleEdit::valueUpdated);
    typeInto(e.edit, QStringLiteral("42"), false);
    // Typing alone changes neither the variable nor the signal count; Return does both, once.
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(e.value, 1.0f);
    QTest::keyClick(e.edit, Qt::Key_Return);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(e.value, 42.0f);
    // A step needs no commit: Up writes 43 and announces it at once.
    QTest::keyClick(e.edit, Qt::Key_Up);
    EXPECT_EQ(updated.count(), 2);
    EXPECT_EQ(e.value, 43.0f);
    // Focus loss commits a typed text.
    QWidget other(&e.window);
    other.setFocusPolicy(Qt::StrongFocus);
    e.edit->setFocus();
    typeInto(e.edit, QStringLiteral("5"), false);
    EXPECT_EQ(updated.count(), 2);
    // The focus event is sent directly, so the test does not depend on the platform activating a
    // window.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e.edit, &out);
    EXPECT_EQ(updated.count(), 3);
    EXPECT_EQ(e.value, 5.0f);
    // Refreshing shows the variable and announces nothing.
    e.value = 8.0f;
    e.edit->updateValue();
    EXPECT_EQ(e.edit->text(), QStringLiteral("8"));
    EXPECT_EQ(updated.count(), 3);
}

TEST(DoubleEdit, ShowsAndReadsDisplayUnits) {
    // Declared before the edit, so the manager is still there when the edit is destroyed.
    NUnitManager units;
    units.setCurrentUnit(NUnitManager::Meter);
    units.setDisplayUnit(NUnitManager::Millimeter);
    ShownEdit e(1.5f);
    e.edit->setUnit(&units);
    EXPECT_EQ(e.edit->quantity(), Quantity::Length);
    // The variable stays in the current unit and only the text is converted: 1.5 m reads as 1500
    // mm, and a typed 20 is taken as millimetres and stored as 0.02.
    EXPECT_EQ(e.edit->text(), QStringLiteral("1500 mm"));
    typeInto(e.edit, QStringLiteral("20"));
    EXPECT_FLOAT_EQ(e.value, 0.02f);
    EXPECT_EQ(e.edit->text(), QStringLiteral("20 mm"));
    // A text the shared locale cannot read answers the value shown, not the bound one.
    EXPECT_DOUBLE_EQ(e.edit->valueFromText(QStringLiteral("??")),
                     units.convertToDisplay(Quantity::Length, e.value));
    // The display unit follows the manager.
    units.setDisplayUnit(NUnitManager::Centimeter);
    // 0.02 m is 2 cm. No updateValue() is needed, as the edit reacts to the manager's change
    // itself.
    EXPECT_EQ(e.edit->text(), QStringLiteral("2 cm"));
}

TEST(DoubleEdit, UnitRemovedOrNeverSet) {
    NUnitManager units;
    units.setCurrentUnit(NUnitManager::Meter);
    units.setDisplayUnit(NUnitManager::Millimeter);
    ShownEdit with(1.5f);
    with.edit->setUnit(&units);
    // Taking the manager away keeps the quantity but ends the conversion and drops the suffix, so
    // the raw 1.5 appears.
    with.edit->setUnit(nullptr);
    EXPECT_EQ(with.edit->quantity(), Quantity::Length);
    EXPECT_EQ(with.edit->suffix(), QString());
    EXPECT_EQ(with.edit->text(), QStringLiteral("1.5"));

    ShownEdit without(1.5f);
    without.edit->setQuantity(Quantity::Percent);
    without.edit->setUnit(nullptr);
    EXPECT_EQ(without.edit->quantity(), Quantity::Percent);
    // The percent sign belongs to the quantity and not to a manager, so it remains without one.
    EXPECT_EQ(without.edit->suffix(), QStringLiteral(" %"));

    // A manager that goes away simply stops converting.
    auto* gone = new NUnitManager;
    gone->setCurrentUnit(NUnitManager::Meter);
    gone->setDisplayUnit(NUnitManager::Millimeter);
    ShownEdit dead(2.0f);
    dead.edit->setUnit(gone);
    EXPECT_EQ(dead.edit->text(), QStringLiteral("2000 mm"));
    delete gone;
    dead.edit->updateValue();
    // The unconverted 2 must show in place of 2000; what may follow the number is left open.
    EXPECT_TRUE(dead.edit->text().startsWith(QStringLiteral("2")));
    EXPECT_FALSE(dead.edit->text().startsWith(QStringLiteral("2000")));
}

TEST(DoubleEdit, CtrlWheelStepsPlainWheelDoesNot) {
    ShownEdit e(5.0f);
    QSignalSpy updated(e.edit, &NDoubleEdit::valueUpdated);
    // A plain wheel is not taken by the edit, and the value stays as it was.
    EXPECT_FALSE(sendWheel(e.edit, Qt::NoModifier));
    EXPECT_EQ(e.value, 5.0f);
    sendWheel(e.edit, Qt::ControlModifier);
    EXPECT_EQ(e.value, 6.0f);
    sendWheel(e.edit, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl with Shift moves by ten steps: 6 + 10 = 16.
    EXPECT_EQ(e.value, 16.0f);
    EXPECT_EQ(updated.count(), 2);
}

TEST(DoubleSpinBox, ZeroIsJumpedOver) {
    NDoubleSpinBox box;
    box.setRange(-10, 10);
    box.setCanBeZero(false);
    box.setSingleStep(0.1);
    box.setValue(0.1);
    // 0.1 - 0.1 would land on the excluded zero, so the box goes one step further to -0.1; the way
    // back skips zero likewise.
    box.stepBy(-1);
    EXPECT_NEAR(box.value(), -0.1, 1e-12);
    box.stepBy(1);
    EXPECT_NEAR(box.value(), 0.1, 1e-12);
    // A typed zero becomes the smallest allowed value, 1e-6. The sign is not kept, so "-0" gives
    // the positive value too.
    EXPECT_DOUBLE_EQ(box.valueFromText(QStringLiteral("0")), 1e-6);
    EXPECT_DOUBLE_EQ(box.valueFromText(QStringLiteral("-0")), 1e-6);
    box.setCanBeZero(true);
    EXPECT_DOUBLE_EQ(box.valueFromText(QStringLiteral("0")), 0.0);
}

TEST(DoubleSpinBox, TypedZeroStoresTheSmallestValue) {
    QWidget window;
    auto* box = new NDoubleSpinBox(&window);
    box->setRange(-10, 10);
    box->setCanBeZero(false);
    box->setValue(0.1);
    window.show();
    typeInto(box, QStringLiteral("0"));
    // This needs a box with at least six decimals; the two of a plain QDoubleSpinBox would round
    // 1e-6 to the forbidden zero.
    EXPECT_DOUBLE_EQ(box->value(), 1e-6);
}

TEST(DoubleSpinBox, TooSmallStepIsRefused) {
    NDoubleSpinBox box;
    // Decimals come first, because QDoubleSpinBox rounds range and value to the decimals in force
    // when they are set.
    box.setDecimals(8);
    box.setRange(-10, 10);
    box.setCanBeZero(false);
    box.setSingleStep(1e-6);
    box.setValue(1e-6);
    MessageCapture log;
    // 1e-6 - 1e-6 would be zero, and a step this small is not used to jump over it: the box warns
    // once and keeps its value.
    box.stepBy(-1);
    EXPECT_TRUE(log.contains(QStringLiteral("Single step was set unexpectedly low")));
    EXPECT_EQ(log.count(QtWarningMsg), 1);
    EXPECT_DOUBLE_EQ(box.value(), 1e-6);
}

TEST(DoubleSpinBox, TextWithoutDecimalsKeepsZeros) {
    NDoubleSpinBox box;
    box.setDecimals(0);
    // Zeros may be stripped only behind a decimal point; otherwise 100 without decimals would turn
    // into 1.
    EXPECT_EQ(box.textFromValue(100), QStringLiteral("100"));
    box.setDecimals(4);
    EXPECT_EQ(box.textFromValue(100), QStringLiteral("100"));
    EXPECT_EQ(box.textFromValue(2.5), QStringLiteral("2.5"));
}

TEST(DoubleSlider, NonFiniteStartBecomesZero) {
    for (float start : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        float value = start;
        MessageCapture log;
        NDoubleSlider slider(nullptr, 0, 1, &value);
        EXPECT_TRUE(log.contains(QStringLiteral("Slider initial value was not finite - setting to zero")));
        // The caller's variable is overwritten as well, not only the handle's position.
        EXPECT_EQ(value, 0.0f);
        EXPECT_EQ(slider.value(), 0);
    }
}

TEST(DoubleSlider, LaterNonFiniteValueKeepsTheHandle) {
    float value = 0.25f;
    NDoubleSlider slider(nullptr, 0, 1, &value);
    EXPECT_EQ(slider.value(), 250);
    value = std::numeric_limits<float>::quiet_NaN();
    // After construction a non-finite value is handled differently: the handle stays at 250 and
    // the variable keeps its NaN.
    slider.updateValue();
    EXPECT_EQ(slider.value(), 250);
    EXPECT_TRUE(std::isnan(value));
}

TEST(DoubleSlider, PositionsMapOntoTheRange) {
    float value = 1.0f;
    NDoubleSlider slider(nullptr, -1, 3, &value);
    // (1 - -1) / (3 - -1) = 0.5, which is position 500 of 1000. Backwards, position 1000 gives -1
    // + 4 = 3.
    EXPECT_EQ(slider.value(), 500);
    QSignalSpy updated(&slider, &NDoubleSlider::valueUpdated);
    slider.setValue(1000);
    EXPECT_FLOAT_EQ(value, 3.0f);
    EXPECT_EQ(updated.count(), 1);
    // Setting a value from code neither writes to the variable nor announces anything, so 7 does
    // not reach it even in clamped form.
    slider.setFloatValue(7.0f);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(updated.count(), 1);
    // A range of no width still gives a position.
    slider.setRange(2, 2);
    EXPECT_EQ(slider.value(), 1000);
}

TEST(DoubleSlider, PressOnTheGrooveJumps) {
    float value = 0.0f;
    QWidget window;
    auto* slider = new NDoubleSlider(&window, 0, 4, &value);
    slider->setGeometry(0, 0, 200, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy updated(slider, &NDoubleSlider::valueUpdated);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    // The press at 150 of 200 pixels is three quarters of the range from 0 to 4, hence 3. One
    // position is worth 0.004, so the tolerance allows about seven.
    EXPECT_NEAR(value, 3.0, 0.03);
    EXPECT_GE(updated.count(), 1);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
}

QImage grooveOf(float v, bool enabled = true) {
    static float value;
    // Set before the slider is built, because the constructor reads the variable to place the
    // handle.
    value = v;
    QWidget window;
    auto* slider = new NDoubleSlider(&window, -1, 1, &value);
    // Four pure colours, so that one pixel tells both the part of the groove and whether the
    // slider is enabled.
    slider->setStyleSheet(QStringLiteral(
        "NDoubleSlider { qproperty-grooveColorBackground: #0000ff; qproperty-grooveColorFill: #ff0000;"
        " qproperty-grooveColorBackgroundDisabled: #00ff00; qproperty-grooveColorFillDisabled: #ffff00; }"));
    slider->setGeometry(0, 0, 200, 20);
    slider->setEnabled(enabled);
    window.show();
    return slider->grab().toImage();
}

TEST(DoubleSlider, CentreFillRunsToTheHandle) {
    const QImage zero = grooveOf(0.0f);
    // At 0 the handle sits in the middle of the range from -1 to 1, so the fill has no length and
    // no red may show.
    for (int x = 0; x < zero.width(); ++x) EXPECT_NE(zero.pixelColor(x, 10), QColor(Qt::red)) << x;
    EXPECT_EQ(zero.pixelColor(50, 10), QColor(Qt::blue));
    EXPECT_EQ(zero.pixelColor(150, 10), QColor(Qt::blue));

    // 0.5 is position 750: the handle starts at 200 * 0.75 - 15 = 135.
    const QImage half = grooveOf(0.5f);
    // The fill runs from the centre at 100 to the handle at 135, so 101 and 132 are red and 136 is
    // not. Left of the centre and right of the handle the background remains.
    EXPECT_EQ(half.pixelColor(101, 10), QColor(Qt::red));
    EXPECT_EQ(half.pixelColor(132, 10), QColor(Qt::red));
    EXPECT_NE(half.pixelColor(136, 10), QColor(Qt::red));
    EXPECT_EQ(half.pixelColor(60, 10), QColor(Qt::blue));
    EXPECT_EQ(half.pixelColor(170, 10), QColor(Qt::blue));

    const QImage disabled = grooveOf(0.5f, false);
    EXPECT_EQ(disabled.pixelColor(120, 10), QColor(Qt::yellow));
    EXPECT_EQ(disabled.pixelColor(60, 10), QColor(Qt::green));
}

TEST(DoubleSlider, CtrlWheelToTheEndReportsIt) {
    float value = 0.99f;
    QWidget window;
    auto* slider = new NDoubleSlider(&window, 0, 1, &value);
    slider->setGeometry(0, 0, 200, 20);
    window.show();
    QSignalSpy ends(slider, &NDoubleSlider::scrolledToMinOrMax);
    QSignalSpy updated(slider, &NDoubleSlider::valueUpdated);
    EXPECT_FALSE(sendWheel(slider, Qt::NoModifier));
    EXPECT_FLOAT_EQ(value, 0.99f);
    sendWheel(slider, Qt::ControlModifier);
    // 0.99 is position 990, and one notch takes the handle to the end at 1000, which is reported
    // once.
    EXPECT_EQ(slider->value(), 1000);
    EXPECT_EQ(ends.count(), 1);
    EXPECT_GE(updated.count(), 1);
    // Ctrl and Shift move by two positions.
    sendWheel(slider, Qt::ControlModifier | Qt::ShiftModifier, -120);
    // 1000 - 2 = 998; leaving the end is not reported, so the count stays at 1.
    EXPECT_EQ(slider->value(), 998);
    EXPECT_EQ(ends.count(), 1);
}

TEST(DoubleEditors, PlainWheelScrollsTheSurroundingArea) {
    // Both floats are declared before the area, so they outlive the editors that point to them.
    float a = 5.0f;
    float b = 0.5f;
    QScrollArea area;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* edit = new NDoubleEdit(page, -100, 100, &a);
    auto* box = new NDoubleSpinBox(page);
    box->setValue(3);
    auto* slider = new NDoubleSlider(page, 0, 1, &b);
    layout->addWidget(edit);
    layout->addWidget(box);
    layout->addWidget(slider);
    layout->addSpacing(2000);
    area.setWidget(page);
    area.resize(300, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100) << page->height();

    for (QWidget* w : std::initializer_list<QWidget*>{edit, box, slider}) {
        const int before = bar->value();
        sendWheel(w, Qt::NoModifier, -120);
        EXPECT_GT(bar->value(), before) << w->metaObject()->className();
        // Back to the top, so the next editor starts with the full way to scroll.
        bar->setValue(0);
    }
    EXPECT_EQ(a, 5.0f);
    EXPECT_EQ(box->value(), 3.0);
    EXPECT_EQ(b, 0.5f);
    // 0.5 of the range from 0 to 1 is position 500, unchanged by the wheel.
    EXPECT_EQ(slider->value(), 500);
}

}  // namespace
