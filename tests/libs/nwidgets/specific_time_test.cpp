#include <gtest/gtest.h>

#include <QSignalSpy>

#include "editor_support.h"
#include "ndoubleedit.h"
#include "ndoubleslideredit.h"
#include "nintegeredit.h"
#include "nspecificslideredit.h"
#include "ntimeedit.h"
#include "test_support.h"

namespace {

struct SnapCase {
    int value;
    int snapped;
    int index;
};

class SpecificSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SpecificSnap, NearestAllowedValueEarlierOnTies) {
    const SnapCase c = GetParam();
    int value = 10;
    NSpecificIntegerSliderEdit edit(QStringLiteral("Quality"), {10, 20, 50}, 0, &value);
    value = c.value;
    QSignalSpy updated(&edit, &NSpecificIntegerSliderEdit::valueUpdated);
    edit.updateValue();
    EXPECT_EQ(value, c.snapped);
    EXPECT_EQ(edit.slider()->value(), c.index);
    EXPECT_EQ(edit.field()->value(), c.snapped);
    EXPECT_EQ(updated.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecificSnap,
                         ::testing::Values(SnapCase{34, 20, 1}, SnapCase{35, 20, 1}, SnapCase{36, 50, 2},
                                           SnapCase{-100, 10, 0}, SnapCase{15, 10, 0},
                                           SnapCase{1000, 50, 2}));

struct ShownSpecific {
    ShownSpecific() {
        edit = new NSpecificIntegerSliderEdit(QStringLiteral("Quality"), {10, 20, 50}, 0, &value);
        edit->setParent(&window);
        edit->setGeometry(0, 0, 300, 60);
        window.resize(300, 60);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    int value = 10;
    QWidget window;
    NSpecificIntegerSliderEdit* edit;
};

TEST(SpecificIntegerSliderEdit, TypedValueSnaps) {
    ShownSpecific s;
    QStringList order;
    QObject::connect(s.edit, &NSpecificIntegerSliderEdit::valueUpdated, [&] { order << "value"; });
    QObject::connect(s.edit, &NSpecificIntegerSliderEdit::editUpdated, [&] { order << "edit"; });
    QSignalSpy returned(s.edit, &NSpecificIntegerSliderEdit::returnPressed);
    // The field takes numbers up to the last allowed value; one between two snaps to the nearer.
    typeInto(s.edit->field(), QStringLiteral("45"));
    EXPECT_EQ(s.value, 50);
    EXPECT_EQ(s.edit->field()->value(), 50);
    EXPECT_EQ(s.edit->slider()->value(), 2);
    EXPECT_EQ(order, QStringList({"value", "edit"}));
    EXPECT_GE(returned.count(), 1);
}

TEST(SpecificIntegerSliderEdit, SliderStepsThroughTheList) {
    ShownSpecific s;
    QSignalSpy updated(s.edit, &NSpecificIntegerSliderEdit::valueUpdated);
    QSignalSpy edited(s.edit, &NSpecificIntegerSliderEdit::editUpdated);
    s.edit->slider()->setValue(2);
    EXPECT_EQ(s.value, 50);
    EXPECT_EQ(s.edit->field()->value(), 50);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(edited.count(), 0);
}

TEST(SpecificIntegerSliderEdit, VisibilityChangesOnce) {
    ShownSpecific s;
    QSignalSpy changed(s.edit, &NSpecificIntegerSliderEdit::visibleStateChanged);
    s.edit->setVisible(true);
    EXPECT_EQ(changed.count(), 0);
    s.edit->hide();
    EXPECT_EQ(changed.count(), 1);
}

TEST(SpecificIntegerSliderEdit, EmptyListHoldsThePresentValue) {
    int value = 7;
    MessageCapture log;
    NSpecificIntegerSliderEdit edit(QStringLiteral("Quality"), {}, 3, &value);
    EXPECT_EQ(log.count(QtWarningMsg), 1);
    value = 12;
    edit.updateValue();
    EXPECT_EQ(value, 7);
    EXPECT_EQ(edit.slider()->maximum(), 0);
}

TEST(SliderReleaseMemento, OneTruePerRelease) {
    NSliderReleaseMemento memento;
    float f = 0.5f;
    NDoubleSliderEdit doubleEdit(QStringLiteral("Gain"), 0, 1, &f, 0, 1);
    int i = 5;
    NIntegerSliderEdit intEdit(QStringLiteral("Count"), 0, 100, &i, 0, 100);
    memento.addSlider(&doubleEdit);
    memento.addSlider(&intEdit);

    QList<bool> doubleAnswers;
    QObject::connect(&doubleEdit, &NDoubleSliderEdit::valueUpdated, [&] {
        doubleAnswers << memento.retrieveReleaseState();
        doubleAnswers << memento.retrieveReleaseState();
    });
    doubleEdit.slider()->setSliderDown(true);
    doubleEdit.slider()->setSliderPosition(300);
    doubleEdit.slider()->setSliderDown(false);
    EXPECT_EQ(doubleAnswers, QList<bool>({false, false, true, false}));

    QList<bool> intAnswers;
    QObject::connect(&intEdit, &NIntegerSliderEdit::valueUpdated,
                     [&] { intAnswers << memento.retrieveReleaseState(); });
    intEdit.sliderWdg()->setSliderDown(true);
    intEdit.sliderWdg()->setSliderPosition(30);
    intEdit.sliderWdg()->setSliderDown(false);
    EXPECT_EQ(intAnswers, QList<bool>({false, true}));
    EXPECT_FALSE(memento.retrieveReleaseState());
}

TEST(TimeEdit, ShowsMinutesSecondsAndMilliseconds) {
    NTimeEdit edit;
    edit.setTime(NTime(90.5), false);
    EXPECT_EQ(edit.text(), QStringLiteral("01.30.500"));
    EXPECT_FLOAT_EQ(float(edit.getTime().seconds()), 90.5f);
    EXPECT_EQ(NTimeEdit::toQTime(NTime(86400.0 + 1.0)), QTime(0, 0, 1));
    EXPECT_EQ(NTimeEdit::toQTime(NTime(0.0005)), QTime(0, 0, 0, 1));
}

TEST(TimeEdit, NotifiesOnlyWhenAsked) {
    NTimeEdit edit;
    QSignalSpy changed(&edit, &NTimeEdit::timeChanged);
    edit.setTime(NTime(12.0), false);
    EXPECT_EQ(changed.count(), 0);
    edit.setTime(NTime(13.0), true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(float(changed.at(0).at(0).value<NTime>().seconds()), 13.0f);
    edit.setTime(NTime(13.0), true);
    EXPECT_EQ(changed.count(), 1);
}

TEST(TimeEdit, WheelNeedsCtrlAlone) {
    QWidget parent;
    auto* edit = new NTimeEdit(NTime(90.5));
    edit->setParent(&parent);
    parent.show();
    EXPECT_FALSE(sendWheel(edit, Qt::NoModifier));
    EXPECT_FALSE(sendWheel(edit, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FLOAT_EQ(float(edit->getTime().seconds()), 90.5f);
    EXPECT_TRUE(sendWheel(edit, Qt::ControlModifier));
    const double seconds = edit->getTime().seconds();
    EXPECT_GT(seconds, 90.5);
    // The seconds section moved, the milliseconds stayed.
    EXPECT_NEAR(seconds - std::floor(seconds), 0.5, 1e-4);
}

TEST(TimeSliderEdit, HoursAndTimesAreSetSilently) {
    NTimeSliderEdit edit(QStringLiteral("Time of day"));
    EXPECT_EQ(edit.seconds(), 43200.0f);
    QSignalSpy updated(&edit, &NTimeSliderEdit::valueUpdated);
    edit.setHour(13.5f);
    EXPECT_EQ(edit.seconds(), 48600.0f);
    EXPECT_EQ(edit.hours(), 13.5f);
    EXPECT_EQ(edit.edit()->time(), QTime(13, 30));
    EXPECT_EQ(edit.slider()->value(), int(48600.0 * 1000 / 86399));
    edit.setTime(QTime(6, 15));
    EXPECT_FLOAT_EQ(edit.seconds(), 22500.0f);
    edit.setTime(QTime(13, 30));
    EXPECT_FLOAT_EQ(edit.seconds(), 48600.0f);
    edit.updateValue(100000.0f);
    EXPECT_EQ(edit.seconds(), 86399.0f);
    EXPECT_EQ(edit.slider()->value(), 1000);
    EXPECT_EQ(updated.count(), 0);
}

TEST(TimeSliderEdit, ReceiverRefreshCausesNoSecondSignal) {
    NTimeSliderEdit edit(QStringLiteral("Time of day"));
    int count = 0;
    QObject::connect(&edit, &NTimeSliderEdit::valueUpdated, [&] {
        ++count;
        edit.updateValue();
        edit.updateValue(100.0f);
    });
    edit.slider()->setValue(250);
    EXPECT_EQ(count, 1);
    EXPECT_NEAR(edit.seconds(), 86399.0f / 4, 1);
    EXPECT_EQ(edit.edit()->time().hour(), 5);
    edit.edit()->setTime(NTime(3600.0), true);
    EXPECT_EQ(count, 2);
    EXPECT_FLOAT_EQ(edit.seconds(), 3600.0f);
    EXPECT_EQ(edit.slider()->value(), int(3600.0 * 1000 / 86399));
}

TEST(TimeSliderEdit, ReleaseIsAnnouncedOnce) {
    NTimeSliderEdit edit(QStringLiteral("Time of day"));
    QSignalSpy released(&edit, &NTimeSliderEdit::sliderReleased);
    edit.slider()->setSliderDown(true);
    edit.slider()->setSliderPosition(400);
    edit.slider()->setSliderDown(false);
    EXPECT_EQ(released.count(), 1);
    edit.resetValue();
    EXPECT_EQ(edit.seconds(), 43200.0f);
    EXPECT_EQ(edit.edit()->time(), QTime(12, 0));
}

}  // namespace
