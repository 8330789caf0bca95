#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ntaborder.h"
#include "ntabwidgetdragdrophelper.h"
#include "ntexticontabwidget.h"
#include "workspace_support.h"

namespace {

QList<int> orders(QTabWidget* tabs) {
    QList<int> list;
    for (int i = 0; i < tabs->count(); ++i) list << tabs->widget(i)->property("TabOrder").toInt();
    return list;
}

// Four pages "P0".."P3" with orders 0..3 in a tab widget inside a dock of a main window.
struct FourPages {
    FourPages() {
        dock = new QDockWidget(QStringLiteral("Dock"), &main);
        tabs = new NTextIconTabWidget;
        for (int i = 0; i < 4; ++i) {
            tabs->addTab(makePage(QStringLiteral("P%1").arg(i)), QStringLiteral("P%1").arg(i));
            setTabOrderProperty(tabs->widget(i), i);
        }
        dock->setWidget(tabs);
        main.addDockWidget(Qt::LeftDockWidgetArea, dock);
        tabs->setDockMode(true);
    }
    QMainWindow main;
    QDockWidget* dock = nullptr;
    NTextIconTabWidget* tabs = nullptr;
};

}  // namespace

TEST(TabOrder, SortTakesOnePassThatSwapsAndOneThatEndsIt) {
    QTabWidget tabs;
    for (int order : {2, 0, 1}) {
        QWidget* page = makePage(QStringLiteral("O%1").arg(order));
        setTabOrderProperty(page, order);
        tabs.addTab(page, page->objectName());
    }
    QSignalSpy moves(tabs.tabBar(), &QTabBar::tabMoved);
    sortTabsByTabOrder(&tabs);
    EXPECT_EQ(pageNames(&tabs), QStringList({"O0", "O1", "O2"}));
    // Two neighbour swaps of the first pass, none in the second.
    EXPECT_EQ(moves.count(), 2);
    moves.clear();
    sortTabsByTabOrder(&tabs);
    EXPECT_EQ(moves.count(), 0);
}

TEST(TabOrder, RenumberingForAMoveFollowsTheNewPositions) {
    struct Case {
        int from, to;
        QList<int> expected;
    };
    for (const Case& c : {Case{0, 2, {2, 0, 1, 3}}, Case{3, 1, {0, 2, 3, 1}}, Case{1, 1, {0, 1, 2, 3}}}) {
        FourPages f;
        renumberTabOrderForMove(f.tabs, c.from, c.to);
        EXPECT_EQ(orders(f.tabs), c.expected) << c.from << "->" << c.to;
        f.tabs->tabBar()->moveTab(c.from, c.to);
        EXPECT_EQ(orders(f.tabs), QList<int>({0, 1, 2, 3}));
    }
}

TEST(TabOrder, ATornOutPageInsideTheMovedRangeIsRenumberedWithThePages) {
    FourPages f;
    // P1 (order 1) lives in a floating dock; the pages left are P0, P2, P3.
    QDockWidget* torn = f.tabs->changeTab2Window(1);
    ASSERT_NE(torn, nullptr);
    auto* fromTab = qobject_cast<NDockWidgetFromTab*>(torn);
    ASSERT_NE(fromTab, nullptr);
    // Moving P3 (order 3) to the front shifts P0, P1 and P2 up by one.
    renumberTabOrderForMove(f.tabs, 2, 0);
    EXPECT_EQ(fromTab->contentsWidget()->property("TabOrder").toInt(), 2);
    EXPECT_EQ(orders(f.tabs), QList<int>({1, 3, 0}));
    f.tabs->tabBar()->moveTab(2, 0);
    EXPECT_EQ(collectTabOrderNames(f.tabs), QStringList({"P", "P", "P", "P"}));
    delete torn;
}

TEST(TabOrder, NamesListPagesAndTornOutPagesTogetherWithoutTrailingDigits) {
    FourPages f;
    f.tabs->widget(2)->setObjectName(QStringLiteral("Materials2"));
    QDockWidget* torn = f.tabs->changeTab2Window(2);
    ASSERT_NE(torn, nullptr);
    EXPECT_EQ(collectTabOrderNames(f.tabs), QStringList({"P", "P", "Materials", "P"}));
    f.tabs->widget(0)->setObjectName(QStringLiteral("Objects"));
    EXPECT_EQ(collectTabOrderNames(f.tabs).first(), QStringLiteral("Objects"));
    delete torn;
}

TEST(TabOrder, ResetAndChangeDetection) {
    QTabWidget tabs;
    tabs.addTab(makePage("A"), "A");
    tabs.addTab(makePage("B"), "B");
    storeOriginalTabOrder(&tabs);
    EXPECT_EQ(tabs.widget(1)->property("OrgTabOrder").toInt(), 1);
    EXPECT_TRUE(isTabOrderChanged(&tabs));  // B's missing "TabOrder" reads as 0
    setTabOrderProperty(tabs.widget(0), 0);
    setTabOrderProperty(tabs.widget(1), 1);
    EXPECT_FALSE(isTabOrderChanged(&tabs));
    setTabOrderProperty(tabs.widget(1), 5);
    EXPECT_TRUE(isTabOrderChanged(&tabs));
    resetTabOrder(tabs.widget(1));
    EXPECT_EQ(tabs.widget(1)->property("TabOrder").toInt(), 1);
    EXPECT_FALSE(isTabOrderChanged(&tabs));

    QObject plain;
    setTabOrderProperty(&plain, 3);
    resetTabOrder(&plain);
    EXPECT_FALSE(plain.property("TabOrder").isValid());
    EXPECT_FALSE(plain.dynamicPropertyNames().contains("TabOrder"));
}

TEST(TabOrder, ChopTrailingDigits) {
    const QList<QPair<QString, QString>> cases = {
        {"Materials2", "Materials"},
        {"123", ""},
        {"A1B22", "A1B"},
        {"", ""},
        {"Plain", "Plain"},
        {QString::fromUtf8("Page\u0663"), "Page"}};  // an Arabic-Indic digit is a digit too
    for (const auto& c : cases) EXPECT_EQ(chopTrailingDigits(c.first), c.second) << c.first.toStdString();
}

TEST(TabOrder, WindowLookupsStopWhereTheyShould) {
    QMainWindow main;
    auto* dock = new QDockWidget(&main);
    auto* holder = new QWidget;
    auto* inner = new QWidget(holder);
    dock->setWidget(holder);
    EXPECT_EQ(findMainWindow(inner), &main);
    EXPECT_EQ(findMainWindow(&main), &main);
    EXPECT_EQ(findMainWindow(nullptr), nullptr);
    EXPECT_EQ(findParentDockWidget(inner), dock);
    EXPECT_EQ(findParentDockWidget(dock), dock);
    EXPECT_EQ(findParentDockWidget(&main), nullptr);

    const QSet<QWidget*> up = ancestorsUpToMainWindow(inner);
    EXPECT_TRUE(up.contains(inner));
    EXPECT_TRUE(up.contains(holder));
    EXPECT_TRUE(up.contains(dock));
    EXPECT_FALSE(up.contains(&main));
    EXPECT_TRUE(ancestorsUpToMainWindow(&main).isEmpty());

    QWidget top;
    auto* child = new QWidget(&top);
    EXPECT_EQ(ancestorsUpToMainWindow(child), QSet<QWidget*>({child}));
    EXPECT_TRUE(ancestorsUpToMainWindow(&top).isEmpty());
    EXPECT_EQ(findMainWindow(child), nullptr);
}

TEST(TabOrder, DocksOfAGoneTabWidgetAreSkipped) {
    FourPages f;
    auto* otherDock = new QDockWidget(QStringLiteral("Other"), &f.main);
    auto* other = new NTextIconTabWidget;
    otherDock->setWidget(other);
    QDockWidget* torn = f.tabs->changeTab2Window(0);
    ASSERT_NE(torn, nullptr);
    EXPECT_EQ(dockWidgetsFromTabWidget(f.tabs).size(), 1);
    EXPECT_TRUE(dockWidgetsFromTabWidget(other).isEmpty());
    QTabWidget outside;
    EXPECT_TRUE(dockWidgetsFromTabWidget(&outside).isEmpty());  // no main window

    delete f.tabs;  // the torn-out dock stays, its tab widget is gone
    EXPECT_EQ(f.main.findChildren<NDockWidgetFromTab*>().size(), 1);
    EXPECT_TRUE(dockWidgetsFromTabWidget(other).isEmpty());
    delete torn;
}
