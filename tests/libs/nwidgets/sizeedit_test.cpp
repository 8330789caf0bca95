#include <NUnitManager.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>

#include "editor_support.h"
#include "ndoubleedit.h"
#include "ndoubleslideredit.h"
#include "nsizeedit.h"
#include "ntoolbutton.h"
#include "test_support.h"

namespace {

struct ShownSizeEdit {
    ShownSizeEdit() {
        edit = new NSizeEdit(&window);
        window.resize(320, 160);
        edit->resize(320, 160);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    TestResources icons{"icons.rcc"};
    QWidget window;
    NSizeEdit* edit;
};

TEST(SizeEdit, StartsAtOneByOneLocked) {
    ShownSizeEdit s;
    EXPECT_FALSE(s.edit->lockButton()->icon().isNull());
    EXPECT_FALSE(s.edit->resetButton()->icon().isNull());
    EXPECT_EQ(s.edit->width(), 1.0f);
    EXPECT_EQ(s.edit->height(), 1.0f);
    EXPECT_EQ(s.edit->widthField()->edit()->text(), QStringLiteral("1"));
    EXPECT_EQ(s.edit->heightField()->edit()->text(), QStringLiteral("1"));
    EXPECT_TRUE(s.edit->lockButton()->isChecked());
    EXPECT_FALSE(s.edit->resetButton()->isEnabled());
    EXPECT_TRUE(s.edit->isAspectLocked());
    EXPECT_FALSE(s.edit->sizeField()->isVisible());
}

TEST(SizeEdit, LockedWidthMovesTheHeight) {
    ShownSizeEdit s;
    s.edit->setAspect(0.5);
    QSignalSpy changed(s.edit, &NSizeEdit::sizeChanged);
    typeInto(s.edit->widthField()->edit(), QStringLiteral("4"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toFloat(), 4.0f);
    EXPECT_EQ(changed.at(0).at(1).toFloat(), 2.0f);
    EXPECT_EQ(s.edit->height(), 2.0f);
    EXPECT_EQ(s.edit->heightField()->edit()->text(), QStringLiteral("2"));
    typeInto(s.edit->heightField()->edit(), QStringLiteral("3"));
    EXPECT_EQ(s.edit->width(), 6.0f);
}

TEST(SizeEdit, UnlockedChangeSetsTheAspect) {
    ShownSizeEdit s;
    s.edit->setAspectLocked(false);
    QSignalSpy changed(s.edit, &NSizeEdit::sizeChanged);
    typeInto(s.edit->heightField()->edit(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(s.edit->aspect(), 3.0);
    EXPECT_TRUE(s.edit->resetButton()->isEnabled());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toFloat(), 1.0f);
    EXPECT_EQ(changed.at(0).at(1).toFloat(), 3.0f);
}

TEST(SizeEdit, ZeroWidthKeepsTheAspectFinite) {
    ShownSizeEdit s;
    s.edit->setAspectLocked(false);
    s.edit->setSize(2, 1);
    typeInto(s.edit->widthField()->edit(), QStringLiteral("0"));
    EXPECT_EQ(s.edit->width(), 0.0f);
    EXPECT_DOUBLE_EQ(s.edit->aspect(), 0.5);
    s.edit->setAspectLocked(true);
    QSignalSpy changed(s.edit, &NSizeEdit::sizeChanged);
    typeInto(s.edit->widthField()->edit(), QStringLiteral("8"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(1).toFloat(), 4.0f);
    EXPECT_TRUE(std::isfinite(s.edit->height()));
}

TEST(SizeEdit, OwnerSizeIsSilent) {
    ShownSizeEdit s;
    QSignalSpy changed(s.edit, &NSizeEdit::sizeChanged);
    s.edit->setSize(2, 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_DOUBLE_EQ(s.edit->aspect(), 0.5);
    EXPECT_TRUE(s.edit->resetButton()->isEnabled());
    EXPECT_EQ(s.edit->widthField()->edit()->text(), QStringLiteral("2"));
    EXPECT_EQ(s.edit->heightField()->edit()->text(), QStringLiteral("1"));
    EXPECT_EQ(s.edit->widthField()->sliderMaximum(), s.edit->heightField()->sliderMaximum());
    s.edit->resetButton()->setEnabled(false);
    s.edit->setSize(2, 1);
    EXPECT_FALSE(s.edit->resetButton()->isEnabled());
    EXPECT_EQ(changed.count(), 0);
}

TEST(SizeEdit, LockStateWithoutClicks) {
    ShownSizeEdit s;
    QSignalSpy lock(s.edit, &NSizeEdit::aspectLockChanged);
    QSignalSpy clicked(s.edit->lockButton(), &QToolButton::clicked);
    s.edit->setAspectLocked(false);
    ASSERT_EQ(lock.count(), 1);
    EXPECT_FALSE(lock.at(0).at(0).toBool());
    EXPECT_FALSE(s.edit->lockButton()->isChecked());
    EXPECT_EQ(clicked.count(), 0);
    s.edit->setAspectLocked(false);
    EXPECT_EQ(lock.count(), 1);
    // A click on the button toggles the lock.
    s.edit->lockButton()->click();
    EXPECT_TRUE(s.edit->isAspectLocked());
    EXPECT_EQ(lock.count(), 2);
}

TEST(SizeEdit, ResetAspectRestoresTheDefault) {
    ShownSizeEdit s;
    s.edit->setSize(2, 1);
    s.edit->setAspectLocked(false);
    QSignalSpy changed(s.edit, &NSizeEdit::sizeChanged);
    s.edit->resetButton()->click();
    EXPECT_EQ(s.edit->height(), 2.0f);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toFloat(), 2.0f);
    EXPECT_EQ(changed.at(0).at(1).toFloat(), 2.0f);
    EXPECT_TRUE(s.edit->isAspectLocked());
    EXPECT_EQ(s.edit->heightField()->edit()->text(), QStringLiteral("2"));
}

TEST(SizeEdit, SizeOnlyModeUsesTheAspect) {
    ShownSizeEdit s;
    s.edit->setAspect(0.5);
    s.edit->setShowSizeOnly(true);
    EXPECT_TRUE(s.edit->sizeField()->isVisible());
    EXPECT_FALSE(s.edit->widthField()->isVisible());
    QSignalSpy changed(s.edit, &NSizeEdit::sizeChanged);
    typeInto(s.edit->sizeField()->edit(), QStringLiteral("3"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toFloat(), 3.0f);
    EXPECT_EQ(changed.at(0).at(1).toFloat(), 1.5f);
    s.edit->setShowSizeOnly(false);
    EXPECT_EQ(s.edit->widthField()->edit()->text(), QStringLiteral("3"));
    EXPECT_EQ(s.edit->heightField()->edit()->text(), QStringLiteral("1.5"));
}

TEST(SizeEdit, FuzzilyEqualAspectIsNothing) {
    ShownSizeEdit s;
    s.edit->setAspect(0.5);
    QSignalSpy changed(s.edit, &NSizeEdit::sizeChanged);
    s.edit->setAspect(0.5 * (1 + 1e-13));
    EXPECT_EQ(changed.count(), 0);
    s.edit->setAspect(0.5 * (1 + 1e-9));
    EXPECT_EQ(changed.count(), 1);
}

TEST(SizeEdit, FieldsShowTheDisplayUnit) {
    NUnitManager units;
    units.setCurrentUnit(NUnitManager::Meter);
    units.setDisplayUnit(NUnitManager::Millimeter);
    ShownSizeEdit s;
    s.edit->setSize(1.5f, 0.75f);
    s.edit->setUnit(&units);
    EXPECT_EQ(s.edit->widthField()->edit()->text(), QStringLiteral("1500 mm"));
    EXPECT_EQ(s.edit->heightField()->edit()->text(), QStringLiteral("750 mm"));
    QSignalSpy changed(s.edit, &NSizeEdit::sizeChanged);
    typeInto(s.edit->widthField()->edit(), QStringLiteral("3000"));
    EXPECT_FLOAT_EQ(s.edit->width(), 3.0f);
    EXPECT_FLOAT_EQ(s.edit->height(), 1.5f);
    EXPECT_EQ(s.edit->heightField()->edit()->text(), QStringLiteral("1500 mm"));
}

}  // namespace
