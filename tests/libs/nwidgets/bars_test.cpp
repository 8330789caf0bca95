/*
 * Checks the toolbar, tab bar, search field and separator widgets through their public state and
 * through rendered pixels. The toolbar and tab bar cases build a bare widget, change it and read
 * it back. The search field cases share a fixture that loads a two-colour icon theme and shows a
 * real window before the test body runs, because visibility, geometry and icon colours are then
 * read from the shown field. The separator cases open their own window or menus and process events
 * before measuring.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "nsearchlineedit.h"
#include "ntabwidget.h"
#include "test_support.h"
#include "theme_support.h"

namespace {

struct ModeCase {
    int height;
    int mode;
};

class ToolBarBestMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ToolBarBestMode, OnlyTheHeightCounts) {
    for (int width : {0, 16, 500})
        EXPECT_EQ(NToolBar::getBestIconSizeModeFromSize(QSize(width, GetParam().height)), GetParam().mode);
}

// Heights between two steps take the lower one: 20 gives mode 1 and 28 gives mode 2. Outside the
// steps the ends hold, so 0 gives 1 and 100 gives 3.
INSTANTIATE_TEST_SUITE_P(Heights, ToolBarBestMode,
                         ::testing::Values(ModeCase{16, 1}, ModeCase{24, 2}, ModeCase{32, 3}, ModeCase{20, 1},
                                           ModeCase{28, 2}, ModeCase{100, 3}, ModeCase{0, 1}));

TEST(ToolBar, KnownModesAndIconSizes) {
    EXPECT_FALSE(NToolBar::isKnownMode(NToolBar::IconSizeMode(0)));
    EXPECT_FALSE(NToolBar::isKnownMode(NToolBar::IconSizeMode(4)));
    for (int m : {1, 2, 3}) EXPECT_TRUE(NToolBar::isKnownMode(NToolBar::IconSizeMode(m)));

    NToolBar bar;
    // A new bar reports 0, which isKnownMode() refuses, so 0 means that no mode has been set.
    // Setting 0 keeps that state and the 16 pixel icons.
    EXPECT_EQ(bar.currentIconSizeMode(), 0);
    bar.setIconSizeMode(NToolBar::IconSizeMode(0));
    EXPECT_EQ(bar.currentIconSizeMode(), 0);
    EXPECT_EQ(bar.iconSize(), QSize(16, 16));
    // Height 25 lies between the steps 24 and 32 and gives Medium; the width of 1 plays no part.
    bar.setBestIconSizeModeFromSize(QSize(1, 25));
    EXPECT_EQ(bar.currentIconSizeMode(), NToolBar::Medium);
    EXPECT_EQ(bar.iconSize(), QSize(24, 24));
}

TEST(ToolBar, ModeReachesButtonsAddedAsWidgets) {
    NToolBar bar;
    auto* button = new QToolButton;
    bar.addWidget(button);
    QAction* action = bar.addAction(QStringLiteral("act"));
    bar.setIconSizeMode(NToolBar::Large);
    EXPECT_EQ(bar.currentIconSizeMode(), NToolBar::Large);
    EXPECT_EQ(button->iconSize(), QSize(32, 32));
    // For a plain action the bar creates the tool button itself, so it has to be looked up through
    // widgetForAction().
    EXPECT_EQ(qobject_cast<QToolButton*>(bar.widgetForAction(action))->iconSize(), QSize(32, 32));
}

TEST(ToolBar, BorderModeDecidesTheOwnStyleSheet) {
    EXPECT_EQ(NToolBar().styleSheet(), QStringLiteral("QToolBar { border: 0px; }"));
    EXPECT_TRUE(NToolBar(NToolBar::WithBorder).styleSheet().isEmpty());
}

TEST(ToolBar, StyleNameReachesBarAndToolButtonsOnly) {
    NToolBar bar;
    auto* button = new QToolButton;
    bar.addWidget(button);
    QAction* action = bar.addAction(QStringLiteral("act"));
    // The label is the counterexample: it sits in the bar like the button but must keep its own
    // object name.
    auto* label = new QLabel(QStringLiteral("label"));
    label->setObjectName(QStringLiteral("keep"));
    bar.addWidget(label);
    bar.addSpacer();
    bar.setToolBarStyleName(QStringLiteral("x"));
    EXPECT_EQ(bar.objectName(), QStringLiteral("x"));
    EXPECT_EQ(button->objectName(), QStringLiteral("x"));
    EXPECT_EQ(bar.widgetForAction(action)->objectName(), QStringLiteral("x"));
    EXPECT_EQ(label->objectName(), QStringLiteral("keep"));
}

TEST(ToolBar, SpacerExpands) {
    NToolBar bar;
    bar.addSpacer();
    // addSpacer() appends, so the last action of the bar is the one that carries the spacer
    // widget.
    QAction* spacer = bar.actions().last();
    const QSizePolicy policy = bar.widgetForAction(spacer)->sizePolicy();
    EXPECT_EQ(policy.horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(policy.verticalPolicy(), QSizePolicy::Expanding);
}

class TabBarDividers : public ::testing::TestWithParam<int> {};

// A tab takes its width plus the margin on both sides, 40 + 2 * 5 = 50 pixels. Four tabs therefore
// give lines at x = 50, 100 and 150, with none after the last tab at 200 although the bar is 260
// wide. With zero or one tab there are no neighbours and the list stays empty.
TEST_P(TabBarDividers, OneLineBetweenNeighbours) {
    const int tabs = GetParam();
    NTabBar bar(nullptr);
    EXPECT_TRUE(bar.property("textOnlyTab").toBool());
    EXPECT_FALSE(bar.drawBase());
    EXPECT_FALSE(bar.usesScrollButtons());
    bar.setProperty("dividerColor", QColor(255, 0, 0));
    bar.setProperty("dividerMargin", 3);
    bar.setProperty("tabWidth", 40);
    bar.setProperty("tabMargin", 5);
    // Empty texts keep glyphs out of the pixel row that is scanned below.
    for (int i = 0; i < tabs; ++i) bar.addTab(QString());
    bar.resize(260, 24);
    const QImage image = bar.grab().toImage();
    if (tabs == 4) saveShot(bar, "tabbar_dividers.png");
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, 12) == QColor(255, 0, 0)) columns << x;
    QList<int> expected;
    for (int i = 1; i < tabs; ++i) expected << i * 50;
    EXPECT_EQ(columns, expected);
    if (tabs > 1) {
        // The divider margin of 3 leaves rows 0 to 2 free, so row 3 is the first one in the
        // divider colour.
        EXPECT_EQ(image.pixelColor(50, 3), QColor(255, 0, 0));
        EXPECT_NE(image.pixelColor(50, 2), QColor(255, 0, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, TabBarDividers, ::testing::Values(0, 1, 4));

TEST(TabWidget, UsesAnNTabBar) {
    NTabWidget tabs;
    EXPECT_EQ(tabs.parent(), nullptr);
    EXPECT_NE(qobject_cast<NTabBar*>(tabs.tabBar()), nullptr);
}

// --- search field and separators, in real windows ---

class SearchField : public ::testing::Test {
protected:
    // The theme is loaded before the field is created. A failed ASSERT here keeps the test body
    // from running on a window that was not exposed.
    void SetUp() override {
        loadIconTheme(R"([{"icon": "#111111", "icon_hover": "#222222"}])");
        window.resize(300, 60);
        auto* layout = new QVBoxLayout(&window);
        edit = new NSearchLineEdit;
        layout->addWidget(edit);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Declared before the window, so it is constructed first and destroyed after the window and
    // the field in it.
    TestResources icons{"icons.rcc"};
    QWidget window;
    // Owned by the window: adding it to the window's layout makes it a child, so the fixture does
    // not delete it.
    NSearchLineEdit* edit = nullptr;
};

TEST_F(SearchField, ClearButtonShowsOnlyWithText) {
    EXPECT_FALSE(edit->clearButton()->isVisible());
    QTest::keyClicks(edit, QStringLiteral("a"));
    EXPECT_TRUE(edit->clearButton()->isVisible());
    QTest::mouseClick(edit->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(edit->clearButton()->isVisible());

    // Text set from code must switch the button just as typing does.
    edit->setText(QStringLiteral("term"));
    EXPECT_TRUE(edit->clearButton()->isVisible());
    edit->setText(QString());
    EXPECT_FALSE(edit->clearButton()->isVisible());
}

TEST_F(SearchField, IconsAreTheHostsThemedIcons) {
    EXPECT_EQ(edit->clearButton()->icon().name(), QStringLiteral(":/ui/icons/search_cancel.svg"));
    EXPECT_EQ(edit->searchButton()->icon().name(), QStringLiteral(":ui/icons/search.svg"));
    // The inactive variant: normal colours even when painted active.
    const QImage search =
        edit->searchButton()->icon().pixmap(QSize(16, 16), QIcon::Active, QIcon::Off).toImage();
    EXPECT_EQ(rgbName(search, 8, 8), QStringLiteral("#111111"));
}

TEST_F(SearchField, MenuOpensAtOnceFromTheFullDropDownIcon) {
    QMenu menu;
    menu.addAction(QStringLiteral("Names"));
    edit->setMenu(&menu);
    QToolButton* button = edit->searchButton();
    EXPECT_EQ(button->icon().name(), QStringLiteral(":ui/icons/search_dropdown.svg"));
    const QImage hovered = button->icon().pixmap(QSize(16, 16), QIcon::Active, QIcon::Off).toImage();
    EXPECT_EQ(rgbName(hovered, 8, 8), QStringLiteral("#222222"));
    EXPECT_TRUE(button->autoRaise());
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    edit->setText(QStringLiteral("window"));
    saveShot(window, "search_field.png");

    bool shown = false;
    // The click opens the menu and does not return until the menu closes. The timer is queued
    // beforehand so that it fires inside the menu's own event loop, notes that the menu is visible
    // and closes it; without it the click would block the test.
    QTimer::singleShot(0, &menu, [&] {
        shown = menu.isVisible();
        menu.close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(shown);
    // No drop-down arrow: the button is no wider than its icon and frame need.
    QToolButton plain;
    // The comparison button has the same icon, style sheet and auto-raise setting but no menu, so
    // equal widths mean that no room is kept for an arrow.
    plain.setIcon(button->icon());
    plain.setStyleSheet(button->styleSheet());
    plain.setAutoRaise(true);
    EXPECT_EQ(button->sizeHint().width(), plain.sizeHint().width());
}

TEST_F(SearchField, ButtonsStayInsideAfterResizing) {
    const int f = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    edit->setText(QStringLiteral("x"));
    for (int width : {300, 120, 500}) {
        window.resize(width, 60);
        // The layout passes the new width on to the field through events, so they must run before
        // positions are read.
        QApplication::processEvents();
        const QRect r = edit->rect();
        const QSize s = edit->clearButton()->sizeHint();
        // QRect::right() is left plus width minus one. In a field 280 wide with a frame of 2 and a
        // button 20 wide, the button starts at 279 - 2 - 20 = 257.
        EXPECT_EQ(edit->clearButton()->x(), r.right() - f - s.width());
        EXPECT_EQ(edit->searchButton()->x(), r.left() + f);
        EXPECT_TRUE(r.contains(edit->clearButton()->geometry())) << width;
        EXPECT_TRUE(r.contains(edit->searchButton()->geometry())) << width;
    }
}

TEST(Separator, HorizontalGrowsInWidthOnly) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* separator = new NSeparator(Qt::Horizontal);
    separator->setMinimumHeight(2);
    layout->addWidget(separator);
    // The stretch takes the spare height, so the separator can keep its own when the window grows
    // from 100 to 300.
    layout->addStretch();
    EXPECT_EQ(separator->objectName(), QStringLiteral("HorizontalSeparator"));
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize before = separator->size();
    window.resize(400, 300);
    QApplication::processEvents();
    EXPECT_GT(separator->width(), before.width());
    EXPECT_EQ(separator->height(), before.height());

    NSeparator vertical(Qt::Vertical);
    EXPECT_EQ(vertical.objectName(), QStringLiteral("VerticalSeparator"));
    EXPECT_EQ(vertical.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(vertical.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST(Separator, EachMenuGetsItsOwnLine) {
    // Declared before the menus, so both menus are gone before the action they share is destroyed.
    NSeparatorAction action;
    QMenu first, second;
    first.addAction(&action);
    second.addAction(&action);
    // popup() returns at once, unlike exec(), which lets both menus be opened from the test.
    first.popup(QPoint(10, 10));
    second.popup(QPoint(200, 10));
    QApplication::processEvents();
    // Gives null unless the menu holds exactly one label, so the checks below catch a missing line
    // as well as a doubled one.
    auto line = [](QMenu& menu) -> QLabel* {
        const QList<QLabel*> labels = menu.findChildren<QLabel*>();
        return labels.size() == 1 ? labels.first() : nullptr;
    };
    ASSERT_NE(line(first), nullptr);
    ASSERT_NE(line(second), nullptr);
    EXPECT_NE(line(first), line(second));
    for (QLabel* label : {line(first), line(second)}) {
        EXPECT_EQ(label->height(), 10);
        EXPECT_EQ(label->frameShape(), QFrame::HLine);
        EXPECT_EQ(label->frameShadow(), QFrame::Sunken);
    }
    first.close();
    second.close();
}

}  // namespace
