#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "editor_support.h"
#include "ndoubleedit.h"
#include "ndoubleslideredit.h"
#include "nframe.h"
#include "test_support.h"

namespace {

struct RangeCase {
    double min;
    double max;
    double x;
    bool changes;
    double lo;
    double hi;
};

class AdjustedRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(AdjustedRange, RoundedRangeFollowsTheValue) {
    const RangeCase c = GetParam();
    NDoubleSliderEdit edit(QStringLiteral("Range"), c.min, c.max, nullptr, -1e6f, 1e6f);
    double lo = -123;
    double hi = -123;
    ASSERT_EQ(edit.computeAdjustedRange(c.x, lo, hi), c.changes) << c.x;
    if (c.changes) {
        EXPECT_NEAR(lo, c.lo, 1e-9);
        EXPECT_NEAR(hi, c.hi, 1e-9);
    }
}

const double nan = std::numeric_limits<double>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustedRange,
    ::testing::Values(RangeCase{0, 1, 3.7, true, 0, 8}, RangeCase{0, 1, -3, true, -6, 6},
                      RangeCase{-1, 1, 0.95, true, -1.1, 1.1}, RangeCase{0, 100, 5, true, 0, 10},
                      RangeCase{0, 1, 0.5, false, 0, 0}, RangeCase{0, 1, 37, true, 0, 80},
                      RangeCase{0, 80, 0.5, true, 0, 1}, RangeCase{0, 1, nan, false, 0, 0},
                      RangeCase{0, 1, std::numeric_limits<double>::infinity(), false, 0, 0},
                      RangeCase{0, 1, 0.0, false, 0, 0}, RangeCase{-1, 1, -0.95, true, -1.1, 1.1}));

struct ShownSliderEdit {
    ShownSliderEdit(double sliderMin, double sliderMax, float start, float lower, float upper)
        : value(start),
          edit(new NDoubleSliderEdit(QStringLiteral("Reflectance"), sliderMin, sliderMax, &value, lower,
                                     upper)) {
        edit->setParent(&window);
        edit->setGeometry(0, 0, 300, 60);
        window.resize(300, 60);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    float value;
    QWidget window;
    NDoubleSliderEdit* edit;
};

TEST(DoubleSliderEdit, TypedValuesMoveTheAutomaticRange) {
    ShownSliderEdit s(0, 1, 0.2f, 0, 100);
    s.edit->setAutoScaleRange(true, true);
    EXPECT_EQ(s.edit->sliderMaximum(), 1.0);
    QSignalSpy updated(s.edit, &NDoubleSliderEdit::valueUpdated);
    typeInto(s.edit->edit(), QStringLiteral("37"));
    EXPECT_EQ(s.value, 37.0f);
    EXPECT_EQ(s.edit->sliderMinimum(), 0.0);
    EXPECT_EQ(s.edit->sliderMaximum(), 80.0);
    EXPECT_NEAR(s.edit->slider()->value(), 462, 1);
    ASSERT_EQ(updated.count(), 1);
    EXPECT_TRUE(updated.at(0).at(0).toBool());
    typeInto(s.edit->edit(), QStringLiteral("0.5"));
    EXPECT_EQ(s.edit->sliderMaximum(), 1.0);
    EXPECT_EQ(s.edit->slider()->value(), 500);
}

TEST(DoubleSliderEdit, ValueCentredRangeAndLimits) {
    ShownSliderEdit s(0, 1, 0.2f, -10, 10);
    s.edit->setAutoScaleRange(true, false);
    s.edit->updateValue(0.0004f);
    EXPECT_NEAR(s.edit->sliderMinimum(), -0.9996, 1e-6);
    EXPECT_NEAR(s.edit->sliderMaximum(), 1.0004, 1e-6);

    ShownSliderEdit clamped(0, 1, 0.2f, 0, 10);
    clamped.edit->setAutoScaleRange(true, true);
    MessageCapture log;
    clamped.edit->updateValue(37.0f);
    EXPECT_TRUE(log.contains(QStringLiteral("Slider got value out of range. Check your limits.")));
    EXPECT_EQ(clamped.value, 37.0f);
    EXPECT_EQ(clamped.edit->sliderMinimum(), 0.0);
    EXPECT_EQ(clamped.edit->sliderMaximum(), 10.0);
}

TEST(DoubleSliderEdit, OutOfLimitsValueIsTakenAndLogged) {
    ShownSliderEdit s(0, 100, 20.0f, 0, 100);
    MessageCapture log;
    QSignalSpy updated(s.edit, &NDoubleSliderEdit::valueUpdated);
    s.edit->updateValue(150.0f);
    EXPECT_TRUE(log.contains(QStringLiteral("Slider got value out of range. Check your limits.")));
    EXPECT_EQ(s.edit->value(), 150.0f);
    EXPECT_EQ(s.edit->slider()->value(), 1000);
    EXPECT_EQ(updated.count(), 0);
    // The same value again is nothing.
    MessageCapture again;
    s.edit->updateValue(150.0f);
    EXPECT_TRUE(again.all().isEmpty());
}

TEST(DoubleSliderEdit, SyncRangeTakesTheUnion) {
    NDoubleSliderEdit a(QStringLiteral("A"), 0, 1, nullptr, -10, 10);
    NDoubleSliderEdit b(QStringLiteral("B"), -2, 0.5, nullptr, -10, 10);
    a.syncRange(b);
    EXPECT_EQ(a.sliderMinimum(), -2.0);
    EXPECT_EQ(a.sliderMaximum(), 1.0);
    EXPECT_EQ(b.sliderMinimum(), -2.0);
    EXPECT_EQ(b.sliderMaximum(), 1.0);
    EXPECT_TRUE(a.slider()->fillFromCentre());
}

TEST(DoubleSliderEdit, DragAnnouncesEachPositionAndEditsOnce) {
    ShownSliderEdit s(0, 1, 0.0f, 0, 1);
    QSignalSpy updated(s.edit, &NDoubleSliderEdit::valueUpdated);
    QSignalSpy released(s.edit, &NDoubleSliderEdit::sliderReleased);
    NDoubleSlider* slider = s.edit->slider();
    slider->setSliderDown(true);
    for (int position : {100, 200, 300}) slider->setSliderPosition(position);
    slider->setSliderDown(false);
    ASSERT_EQ(updated.count(), 3);
    for (const auto& args : updated) EXPECT_FALSE(args.at(0).toBool());
    EXPECT_FLOAT_EQ(s.value, 0.3f);
    EXPECT_EQ(s.edit->edit()->text(), QStringLiteral("0.3"));
    EXPECT_EQ(released.count(), 1);
    typeInto(s.edit->edit(), QStringLiteral("0.7"));
    ASSERT_EQ(updated.count(), 4);
    EXPECT_TRUE(updated.at(3).at(0).toBool());
    EXPECT_NEAR(slider->value(), 700, 1);
}

TEST(DoubleSliderEdit, OwnerRefreshDuringTheSignalChangesNothing) {
    ShownSliderEdit s(0, 1, 0.0f, 0, 1);
    s.edit->setAutoScaleRange(true, true);
    int calls = 0;
    QObject::connect(s.edit, &NDoubleSliderEdit::valueUpdated, [&] {
        ++calls;
        s.edit->updateValue();
        s.edit->updateValue(0.1f);
    });
    s.edit->slider()->setValue(950);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.edit->slider()->value(), 950);
    EXPECT_FLOAT_EQ(s.value, 0.95f);
    EXPECT_EQ(s.edit->sliderMaximum(), 1.0);
}

TEST(DoubleSliderEdit, WheelAtTheEndAdjustsOnceLater) {
    ShownSliderEdit s(0, 1, 0.5f, 0, 100);
    s.edit->setAutoScaleRange(true, true);
    s.edit->slider()->setValue(990);
    EXPECT_EQ(s.edit->sliderMaximum(), 1.0);
    QSignalSpy adjusting(s.edit, &NDoubleSliderEdit::beforeAdjustRange);
    for (int i = 0; i < 4; ++i) sendWheel(s.edit->slider(), Qt::ControlModifier);
    EXPECT_EQ(s.edit->slider()->value(), 1000);
    EXPECT_EQ(adjusting.count(), 0);
    EXPECT_EQ(s.edit->sliderMaximum(), 1.0);
    QTRY_COMPARE(adjusting.count(), 1);
    EXPECT_NEAR(s.edit->sliderMaximum(), 1.1, 1e-9);
    QTest::qWait(300);
    EXPECT_EQ(adjusting.count(), 1);
}

TEST(DoubleSliderEdit, SwitchingTheAutomaticRangeOnWidensAtOnce) {
    float value = 5.0f;
    NDoubleSliderEdit edit(QStringLiteral("Gain"), 0, 1, &value, 0, 100);
    EXPECT_EQ(edit.sliderMaximum(), 1.0);
    edit.setAutoScaleRange(true, true);
    EXPECT_EQ(edit.sliderMaximum(), 10.0);
}

TEST(DoubleSliderEdit, NewLimitsReachTheFieldAndTheRange) {
    float value = 0.5f;
    NDoubleSliderEdit edit(QStringLiteral("Gain"), 0, 1, &value, 0, 1);
    QSignalSpy adjusting(&edit, &NDoubleSliderEdit::beforeAdjustRange);
    edit.setLimits(0, 1);
    EXPECT_EQ(adjusting.count(), 0);
    edit.setAutoScaleRange(true, true);
    const int afterSwitch = adjusting.count();
    EXPECT_EQ(afterSwitch, 1);
    value = 40.0f;
    edit.setLimits(0, 50);
    EXPECT_EQ(edit.edit()->maximum(), 50.0);
    EXPECT_EQ(edit.edit()->text(), QStringLiteral("40"));
    EXPECT_EQ(edit.sliderMaximum(), 50.0);
    EXPECT_EQ(adjusting.count(), afterSwitch + 1);

    edit.setDecimalsIsAbsolute(false);
    value = 0.0012345f;
    edit.updateValue();
    EXPECT_EQ(edit.edit()->text(), QStringLiteral("0.00123"));
    edit.setSliderEditEnabled(false);
    EXPECT_FALSE(edit.slider()->isEnabled());
    EXPECT_FALSE(edit.edit()->isEnabled());
}

TEST(DoubleSliderEdit, OneRowWithExtraWidgets) {
    float value = 0.25f;
    auto* trailing = new QWidget;
    auto* leading = new QWidget;
    NDoubleSliderEdit edit(QStringLiteral("Gain"), 0, 1, &value, 0, 1, trailing, leading, true);
    edit.resize(400, 30);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // Label, slider, leading widget, field, trailing widget from left to right on one row.
    EXPECT_LT(edit.slider()->x(), leading->x());
    EXPECT_LT(leading->x(), edit.edit()->x());
    EXPECT_LT(edit.edit()->x(), trailing->x());
    EXPECT_EQ(edit.slider()->value(), 250);
    edit.setText(QStringLiteral("Strength"));
    edit.slider()->setValue(600);
    EXPECT_FLOAT_EQ(value, 0.6f);
    edit.resetValue();
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(edit.edit()->text(), QStringLiteral("0.25"));
}

TEST(DropDownDoubleSliderEdit, HeaderClickShowsTheContent) {
    float value = 0.5f;
    QWidget window;
    auto* edit = new NDropDownDoubleSliderEdit(QStringLiteral("Bloom"), 0, 1, &value, 0, 1, nullptr, true);
    edit->setParent(&window);
    auto* extra = new QWidget;
    edit->addWidget(extra);
    window.resize(300, 200);
    edit->resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(edit->header(), nullptr);
    EXPECT_FALSE(edit->content()->isVisible());
    EXPECT_FALSE(edit->header()->isOpen());
    QSignalSpy visible(edit, &NDropDownDoubleSliderEdit::widgetVisible);
    QTest::mouseClick(edit->header(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, edit->header()->height() / 2));
    EXPECT_TRUE(edit->content()->isVisible());
    EXPECT_TRUE(extra->isVisible());
    EXPECT_TRUE(edit->header()->isOpen());
    ASSERT_EQ(visible.count(), 1);
    EXPECT_TRUE(visible.at(0).at(0).toBool());

    NDropDownDoubleSliderEdit plain(QStringLiteral("Bloom"), 0, 1, &value, 0, 1);
    EXPECT_EQ(plain.header(), nullptr);
    EXPECT_EQ(plain.content(), nullptr);
}

struct ShownDropDown {
    explicit ShownDropDown(bool dropDown, QWidget* extra = nullptr, float start = 0.2f, float upper = 100)
        : value(start),
          edit(new NDropDownDoubleSliderEdit(QStringLiteral("Bloom"), 0, 1, &value, 0, upper, extra,
                                             dropDown)) {
        edit->setParent(&window);
        window.resize(300, 200);
        edit->resize(300, 200);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    float value;
    QWidget window;
    NDropDownDoubleSliderEdit* edit;
};

TEST(DropDownDoubleSliderEdit, LabelExtraAndFieldOverTheSliderThenTheContent) {
    auto* extra = new QWidget;
    extra->setFixedSize(20, 10);
    ShownDropDown s(false, extra);
    const QLabel* label = s.edit->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Bloom"));
    EXPECT_EQ(label->x(), 0);
    EXPECT_EQ(extra->x(), label->x() + label->width() + 5);
    EXPECT_EQ(s.edit->edit()->geometry().right(), s.edit->width() - 1);
    EXPECT_GE(s.edit->slider()->y(), s.edit->edit()->geometry().bottom());
    EXPECT_EQ(s.edit->slider()->width(), s.edit->width());

    ShownDropDown d(true);
    d.edit->addWidget(new QWidget);
    d.edit->dropDownToggle();
    EXPECT_EQ(d.edit->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
    EXPECT_EQ(d.edit->header()->x(), 0);
    EXPECT_GE(d.edit->slider()->y(), d.edit->header()->geometry().bottom());
    EXPECT_GT(d.edit->content()->y(), d.edit->slider()->geometry().bottom());
    d.edit->dropDownToggle();
    EXPECT_FALSE(d.edit->content()->isVisible());
    EXPECT_FALSE(d.edit->header()->isOpen());
}

TEST(DropDownDoubleSliderEdit, EditsAndDragsAnnounceTheirSource) {
    ShownDropDown s(false);
    s.edit->setAutoScaleRange(true, true);
    QSignalSpy updated(s.edit, &NDropDownDoubleSliderEdit::valueUpdated);
    QSignalSpy pressed(s.edit, &NDropDownDoubleSliderEdit::sliderPressed);
    QSignalSpy released(s.edit, &NDropDownDoubleSliderEdit::sliderReleased);
    typeInto(s.edit->edit(), QStringLiteral("37"));
    EXPECT_EQ(s.value, 37.0f);
    EXPECT_EQ(s.edit->sliderMaximum(), 80.0);
    ASSERT_EQ(updated.count(), 1);
    EXPECT_TRUE(updated.at(0).at(0).toBool());
    NDoubleSlider* slider = s.edit->slider();
    slider->setSliderDown(true);
    slider->setSliderPosition(250);
    slider->setSliderDown(false);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    ASSERT_EQ(updated.count(), 2);
    EXPECT_FALSE(updated.at(1).at(0).toBool());
    EXPECT_FLOAT_EQ(s.value, 20.0f);
    EXPECT_EQ(s.edit->edit()->text(), QStringLiteral("20"));
    s.edit->setLimits(0, 10);
    EXPECT_EQ(s.edit->edit()->maximum(), 10.0);
}

// The plain one, laid out in a column, only waits for its own slider; the drop-down one waits
// for any held left button, but not when the automatic range is switched on.
TEST(DropDownDoubleSliderEdit, AHeldButtonHoldsTheRangeButNotTheSwitch) {
    ShownDropDown s(false, nullptr, 5.0f);
    ShownSliderEdit plain(0, 1, 5.0f, 0, 100);
    QTest::mousePress(s.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 190));
    ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    QSignalSpy adjusting(s.edit, &NDropDownDoubleSliderEdit::beforeAdjustRange);
    QSignalSpy plainAdjusting(plain.edit, &NDoubleSliderEdit::beforeAdjustRange);
    s.edit->adjustSliderRange();
    plain.edit->adjustSliderRange();
    EXPECT_EQ(adjusting.count(), 0);
    EXPECT_EQ(plainAdjusting.count(), 1);
    s.edit->setAutoScaleRange(true, true);
    EXPECT_EQ(adjusting.count(), 1);
    EXPECT_EQ(s.edit->sliderMaximum(), 10.0);
    s.edit->setLimits(0, 50);
    EXPECT_EQ(adjusting.count(), 1);
    QTest::mouseRelease(s.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 190));
    s.edit->setLimits(0, 8);
    EXPECT_EQ(adjusting.count(), 2);
}

}  // namespace
