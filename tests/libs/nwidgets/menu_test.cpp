#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "nmenu.h"
#include "theme_support.h"

namespace {

class ShownMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ticks = menu.addNotHideAction(QStringLiteral("Tick"));
        ticks->setCheckable(true);
        plain = menu.addAction(QStringLiteral("Plain"));
        menu.popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    }
    void click(QAction* action) {
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(action).center());
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    void move(const QPoint& p) {
        QMouseEvent event(QEvent::MouseMove, QPointF(p), QPointF(menu.mapToGlobal(p)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&menu, &event);
    }

    NMenu menu;
    QAction* ticks = nullptr;
    QAction* plain = nullptr;
};

TEST_F(ShownMenu, NonHidingActionTogglesAndStaysOpenOrdinaryCloses) {
    click(ticks);
    EXPECT_TRUE(ticks->isChecked());
    EXPECT_TRUE(menu.isVisible());
    saveShot(menu, "menu_ticked.png");
    click(ticks);
    EXPECT_FALSE(ticks->isChecked());
    EXPECT_TRUE(menu.isVisible());
    QSignalSpy triggered(plain, &QAction::triggered);
    click(plain);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(ShownMenu, NonHidingMark) {
    EXPECT_TRUE(menu.isActionNonHideMenuItem(ticks));
    EXPECT_FALSE(menu.isActionNonHideMenuItem(plain));
    menu.setNotHideAction(plain);
    EXPECT_TRUE(menu.isActionNonHideMenuItem(plain));
}

TEST_F(ShownMenu, TooltipSignalsFollowTheMouse) {
    QSignalSpy show(&menu, &NMenu::showTooltip);
    QSignalSpy hide(&menu, &NMenu::hideTooltip);
    const QRect r = menu.actionGeometry(plain);
    move(r.center());
    move(r.center() + QPoint(3, 0));
    ASSERT_EQ(show.count(), 1);
    EXPECT_EQ(show.first().first().value<QAction*>(), plain);
    move(menu.actionGeometry(ticks).center());
    EXPECT_EQ(show.count(), 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&menu, &leave);
    EXPECT_GE(hide.count(), 1);
}

TEST(MenuButton, FirstActionIsCurrentAndNoTextUntilAsked) {
    NMenuButton button;
    button.addAction(QStringLiteral("One"));
    button.addAction(QStringLiteral("Two"));
    button.addAction(QStringLiteral("Three"));
    EXPECT_EQ(button.getCurrentAction(), button.getActionByIndex(0));
    EXPECT_EQ(button.getCurrentIndex(), 0);
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_TRUE(button.property("NMenuButton").toBool());
    button.setHeader(QStringLiteral("Workspaces"));
    EXPECT_TRUE(button.text().isEmpty());
    button.showSelection();
    EXPECT_EQ(button.text(), QStringLiteral("One"));
    button.showHeader();
    EXPECT_EQ(button.text(), QStringLiteral("Workspaces"));
}

TEST(MenuButton, EmptyButtonAndOutOfRangeIndexes) {
    NMenuButton button;
    EXPECT_EQ(button.getCurrentData(), QVariant(-1));
    EXPECT_EQ(button.getCurrentData().typeId(), QMetaType::Int);
    EXPECT_EQ(button.getCurrentIndex(), -1);
    EXPECT_TRUE(button.getCurrentText().isEmpty());
    button.addAction(QStringLiteral("One"), 11);
    button.addAction(QStringLiteral("Two"), 22);
    EXPECT_FALSE(button.setCurrentIndex(button.count()));
    EXPECT_FALSE(button.setCurrentIndex(-1));
    EXPECT_EQ(button.getCurrentIndex(), 0);
    EXPECT_TRUE(button.setCurrentIndex(1));
    EXPECT_EQ(button.getCurrentData(), QVariant(22));
    EXPECT_EQ(button.getIndexByText(QStringLiteral("Two")), 1);
    EXPECT_EQ(button.getIndexByText(QStringLiteral("two")), -1);
    EXPECT_EQ(button.getIndexByData(11), 0);
    EXPECT_EQ(button.getActionByData(33), nullptr);
    button.addSeparator();
    EXPECT_EQ(button.count(), 3);
    button.clear();
    EXPECT_EQ(button.count(), 0);
    EXPECT_EQ(button.getCurrentIndex(), -1);
}

TEST(MenuButton, ChoiceShowsSelectionAndSignalsInOrder) {
    QWidget parent;
    auto* button = new NMenuButton(&parent);
    button->addAction(QStringLiteral("One"));
    button->addAction(QStringLiteral("Two"));
    button->setHeader(QStringLiteral("Header"));
    button->showSelection();
    QStringList order;
    QObject::connect(button, &NMenuButton::activated,
                     [&](int i) { order << QStringLiteral("activated %1").arg(i); });
    QObject::connect(button, &NMenuButton::triggered, [&](QAction* a) { order << "triggered " + a->text(); });
    QObject::connect(button, &NMenuButton::textActivated, [&](const QString& t) { order << "text " + t; });
    button->getActionByIndex(1)->trigger();
    EXPECT_EQ(order, (QStringList{"activated 1", "triggered Two", "text Two"}));
    EXPECT_EQ(button->text(), QStringLiteral("Two"));

    button->showHeader();
    button->getActionByIndex(0)->trigger();
    EXPECT_EQ(button->text(), QStringLiteral("Header"));
    EXPECT_EQ(button->getCurrentIndex(), 0);
}

}  // namespace
