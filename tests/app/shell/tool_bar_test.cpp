/*
 * Drives the tool bar, the toolbox panel, its buttons and a few helper widgets directly, without a
 * main window, and checks the state and signals they show to callers. The tests share no objects:
 * each builds its own widgets on the stack or hands them to an owner. Signals are recorded by a
 * QSignalSpy created after the setup calls, so only the steps under test are counted. No test
 * turns the event loop, so the expected effects must happen within the call itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "main_tool_bar.h"
#include "p_tab_bar.h"
#include "small_widgets.h"
#include "toolbox_widget.h"

namespace {

using Tab = MainToolBar::Tab;

TEST(MainToolBar, EmitsOnEveryChangeAndOnRequest) {
    MainToolBar bar(false);
    bar.enable_all_tabs(true);
    EXPECT_FALSE(bar.tab_bar()->isTabEnabled(2));  // the divider stays off
    QSignalSpy selected(&bar, &MainToolBar::tabSelected);

    bar.tab_bar()->setCurrentIndex(3);  // a change by the user
    ASSERT_EQ(selected.count(), 1);
    // takeFirst also empties the spy, so the next count starts from zero again.
    EXPECT_EQ(selected.takeFirst().at(0).value<Tab>(), Tab::WindowsDoors);

    // With false the change is silent, yet the current and previous tabs must still move on.
    bar.select_tab(Tab::Camera, false);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(bar.current_tab(), Tab::Camera);
    EXPECT_EQ(bar.previous_tab(), Tab::WindowsDoors);

    bar.select_tab(Tab::Camera, true);  // unchanged but asked for
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.takeFirst().at(0).value<Tab>(), Tab::Camera);

    bar.select_tab(Tab::ScaleUnits, true);  // not in a drawn house's set
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(bar.current_tab(), Tab::Camera);
}

TEST(MainToolBar, DisablingTheCurrentTabIsNoSelection) {
    MainToolBar bar(false);
    bar.enable_all_tabs(true);
    bar.select_tab(Tab::Render, false);
    QSignalSpy selected(&bar, &MainToolBar::tabSelected);
    // QTabBar moves to another tab by itself when its current one is disabled; that move must not
    // reach listeners as a selection.
    bar.set_tab_enabled(Tab::Render, false);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_FALSE(bar.is_tab_enabled(Tab::Render));
}

TEST(ToolboxWidget, ReplacesItsContent) {
    toolbox_widget box;
    box.set_title("Walls");
    EXPECT_EQ(box.title(), "Walls");
    // A QPointer turns null when its label is destroyed, which lets the test see deletions it does
    // not perform itself.
    QPointer<QLabel> first = new QLabel("first");
    box.set_content(first);
    EXPECT_EQ(box.content(), first.data());
    QPointer<QLabel> second = new QLabel("second");
    box.set_content(second);
    // Checked straight after the call, so a deferred deletion such as deleteLater would fail here.
    EXPECT_TRUE(first.isNull());  // deleted
    ASSERT_FALSE(second.isNull());
    auto* layout = qobject_cast<QVBoxLayout*>(second->parentWidget()->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(layout->count(), 1);
    box.set_content(nullptr);
    EXPECT_TRUE(second.isNull());
}

TEST(ToolBoxButton, TextAndKindFollowTheType) {
    // Indexed by the button type's number, so a new or moved type needs its text at the same
    // position. Texts may repeat while the kind differs: "Roof Product" is type 6, a plain button,
    // and type 12, a checkable one.
    const char* texts[] = {"Outer Walls",        "Inner Walls",    "Custom Objects", "Flat",
                           "One Slope",          "Two Slope",      "Roof Product",   "Facade Product",
                           "Inner Wall Opening", "Floor",          "Ceiling",        "Wall",
                           "Roof Product",       "Facade Product", "Custom Object",  "Furniture",
                           "Plan View",          "Cross Section",  "Perspective"};
    // Declared before the buttons so that it is destroyed after them; a parent that went first
    // would delete children living on the stack.
    QWidget parent;
    for (int type = 0; type < ToolBoxButton::TypeCount; ++type) {
        ToolBoxButton button(type, &parent);
        EXPECT_EQ(button.text(), texts[type]) << type;
        const bool plain = type >= 6 && type <= 8;
        EXPECT_EQ(button.isCheckable(), !plain) << type;
        EXPECT_EQ(button.autoExclusive(), !plain) << type;
    }
    // Siblings exclude each other.
    ToolBoxButton a(ToolBoxButton::PlanView, &parent), b(ToolBoxButton::CrossSection, &parent);
    a.click();
    b.click();
    EXPECT_FALSE(a.isChecked());
    EXPECT_TRUE(b.isChecked());
}

TEST(SmallWidgets, SeparatorsSpinBoxTabButtonAndUnits) {
    std::unique_ptr<QFrame> h(make_separator_line(true)), v(make_separator_line(false));
    EXPECT_EQ(h->frameShape(), QFrame::HLine);
    EXPECT_EQ(h->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(h->maximumHeight(), 5);
    EXPECT_EQ(v->frameShape(), QFrame::VLine);
    EXPECT_EQ(v->maximumWidth(), 5);

    SpinBox spin;
    EXPECT_EQ(spin.minimumWidth(), 120);
    EXPECT_EQ(spin.maximumWidth(), 120);
    TabStyleButton tab("Plan");
    EXPECT_EQ(tab.objectName(), "TabStyleButton");
    EXPECT_EQ(tab.text(), "Plan");

    const char* symbols[] = {"m", "cm", "mm", "in", "ft"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(unit_symbol(i), symbols[i]);
    // Numbers outside 0 to 4 fall back to "u" on either side.
    EXPECT_EQ(unit_symbol(5), "u");
    EXPECT_EQ(unit_symbol(-1), "u");
}

TEST(SmallWidgets, VisibilityObserverReportsShowAndHide) {
    QWidget widget;
    utils::qt::VisibilityObserver observer;
    widget.installEventFilter(&observer);
    QSignalSpy changes(&observer, &utils::qt::VisibilityObserver::visibilityChanged);
    widget.show();
    widget.hide();
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[0].at(0).value<QObject*>(), &widget);
    EXPECT_TRUE(changes[0].at(1).toBool());
    EXPECT_FALSE(changes[1].at(1).toBool());
}

TEST(SmallWidgets, CenterOnScreenShrinksAndCentres) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QWidget big;
    big.resize(area.width() + 400, area.height() + 300);
    center_on_screen(&big, screen);
    EXPECT_LE(big.frameGeometry().width(), area.width());
    EXPECT_LE(big.frameGeometry().height(), area.height());
    // One pixel of slack is for integer rounding: a 200 pixel window in an 801 pixel area leaves
    // 601 spare, which cannot be halved.
    EXPECT_LE(std::abs(big.frameGeometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(big.frameGeometry().center().y() - area.center().y()), 1);

    QWidget small;
    small.resize(200, 100);
    center_on_screen(&small, screen);
    EXPECT_EQ(small.size(), QSize(200, 100));
    EXPECT_LE(std::abs(small.frameGeometry().center().x() - area.center().x()), 1);
}

}  // namespace
