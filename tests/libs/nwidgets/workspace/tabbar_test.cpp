#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QIconEngine>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

#include "nfontmetrics.h"
#include "nstyleicon.h"
#include "ntaborder.h"
#include "ntexticontabwidget.h"
#include "workspace_support.h"

namespace {

// QTabBar's own tab sizes, for comparison.
struct PlainBar : QTabBar {
    using QTabBar::tabSizeHint;
};

// A tab widget in dock mode with four pages inside a dock of a shown main window.
struct TabsWindow {
    TabsWindow() {
        main.resize(900, 600);
        dock = new QDockWidget(QStringLiteral("Library"), &main);
        dock->setObjectName(QStringLiteral("LibraryDock"));
        tabs = new NTextIconTabWidget;
        tabs->setObjectName(QStringLiteral("LibraryTabs"));
        for (const char* name : {"Objects", "Materials2", "Sky", "Cameras"})
            tabs->addTab(makePage(QString::fromLatin1(name)), NStyleIcon(QStringLiteral(":ui/icons/sun")),
                         chopTrailingDigits(QString::fromLatin1(name)));
        dock->setWidget(tabs);
        main.addDockWidget(Qt::LeftDockWidgetArea, dock);
        main.resizeDocks({dock}, {400}, Qt::Horizontal);
        tabs->setDockMode(true);
    }
    QMainWindow main;
    QDockWidget* dock = nullptr;
    NTextIconTabWidget* tabs = nullptr;
};

// A page whose layout needs the given width.
QWidget* pageOfMinimumWidth(int width) {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    content->setMinimumWidth(width);
    layout->addWidget(content);
    return page;
}

}  // namespace

TEST(TextIconTabBar, TabsShareTheWidthEqually) {
    NTextIconTabWidget tabs;
    tabs.setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) tabs.addTab(new QWidget, QStringLiteral("T%1").arg(i));
    tabs.resize(406, 200);
    ASSERT_TRUE(showAndWait(&tabs));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs.textIconTabBar()->tabSizeHint(i).width(), 134);
        EXPECT_EQ(tabs.tabBar()->tabRect(i).width(), 134);
    }
    // A width below 2 gives empty tabs, never negative ones.
    tabs.textIconTabBar()->setTabWidgetWidth(1);
    EXPECT_EQ(tabs.textIconTabBar()->tabSizeHint(0).width(), 0);
}

TEST(TextIconTabBar, HeaderStylesAndHeights) {
    NTextIconTabBar bar;
    bar.addTab(NStyleIcon(QStringLiteral(":ui/icons/sun")), QStringLiteral("Sky"));
    const int fontHeight = NFontMetrics(&bar).height();
    PlainBar plain;
    plain.addTab(NStyleIcon(QStringLiteral(":ui/icons/sun")), QStringLiteral("Sky"));
    const int own = plain.tabSizeHint(0).height();
    bar.setTabHeaderStyle(NTextIconTabBar::Text);
    EXPECT_EQ(bar.tabSizeHint(0).height(), qMax(fontHeight + 10, own));
    bar.setTabHeaderStyle(NTextIconTabBar::Icon);
    EXPECT_EQ(bar.tabSizeHint(0).height(), qMax(26, own));
    bar.setTabHeaderStyle(NTextIconTabBar::Text | NTextIconTabBar::Icon);
    EXPECT_EQ(bar.tabSizeHint(0).height(), qMax(fontHeight + bar.iconSize().height() + 10, own));
    bar.setTabHeaderStyle(0);
    EXPECT_EQ(bar.tabHeaderStyle(), int(NTextIconTabBar::Text));
    EXPECT_EQ(bar.minimumWidth(), bar.iconSize().width() + 8);
}

TEST(TextIconTabBar, TheMenuSwitchesTextAndIconsAndAnnouncesIt) {
    TabsWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    NTextIconTabBar* bar = w.tabs->textIconTabBar();
    QSignalSpy styles(bar, &NTextIconTabBar::tabHeaderStyleUpdated);
    withMenu(bar, [](QMenu* m) { choose(m, entry(m, "Icon")); });
    EXPECT_EQ(bar->tabHeaderStyle(), int(NTextIconTabBar::Text));
    withMenu(bar, [](QMenu* m) {
        EXPECT_FALSE(entry(m, "Icon")->isChecked());
        choose(m, entry(m, "Text"));
    });
    EXPECT_EQ(bar->tabHeaderStyle(), int(NTextIconTabBar::Text));  // text stays on without icons
    withMenu(bar, [](QMenu* m) { choose(m, entry(m, "Icon")); });
    withMenu(bar, [](QMenu* m) { choose(m, entry(m, "Text")); });
    EXPECT_EQ(bar->tabHeaderStyle(), int(NTextIconTabBar::Icon));
    ASSERT_EQ(styles.count(), 4);
    EXPECT_EQ(styles[0][0].toInt(), 1);
    EXPECT_EQ(styles[1][0].toInt(), 1);
    EXPECT_EQ(styles[2][0].toInt(), 3);
    EXPECT_EQ(styles[3][0].toInt(), 2);
}

TEST(TextIconTabBar, TheMenuHidesAndBringsBackPages) {
    TabsWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    NTextIconTabBar* bar = w.tabs->textIconTabBar();
    withMenu(bar, [](QMenu* m) {
        EXPECT_EQ(entries(m), QStringList({"Text+", "Icon+", "Objects+", "Materials+", "Sky+", "Cameras+"}));
        choose(m, entry(m, "Materials"));
        EXPECT_FALSE(entry(m, "Materials")->isChecked());
    });
    EXPECT_EQ(pageNames(w.tabs), QStringList({"Objects", "Sky", "Cameras"}));
    ASSERT_EQ(w.tabs->getHiddenChildren().size(), 1);
    EXPECT_EQ(w.tabs->actualCount(), 4);
    withMenu(bar, [](QMenu* m) {
        EXPECT_EQ(entries(m), QStringList({"Text+", "Icon+", "Restore Tabs", "Objects+", "Sky+", "Cameras+",
                                           "Materials"}));
        choose(m, entry(m, "Materials"));
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(pageNames(w.tabs), QStringList({"Objects", "Materials2", "Sky", "Cameras"}));
    EXPECT_TRUE(w.tabs->getChildren().isEmpty());
    EXPECT_EQ(w.tabs->currentIndex(), 0);

    // A reordered bar offers its original order back.
    renumberTabOrderForMove(w.tabs, 0, 3);
    bar->moveTab(0, 3);
    withMenu(bar, [](QMenu* m) { choose(m, entry(m, "Restore Tab Order")); });
    EXPECT_EQ(pageNames(w.tabs), QStringList({"Objects", "Materials2", "Sky", "Cameras"}));
}

TEST(TextIconTabBar, TheOnlyPageCannotBeHidden) {
    TabsWindow w;
    while (w.tabs->count() > 1) delete w.tabs->widget(1);
    ASSERT_TRUE(showAndWait(&w.main));
    withMenu(w.tabs->tabBar(), [](QMenu* m) {
        choose(m, entry(m, "Objects"));
        EXPECT_TRUE(entry(m, "Objects")->isChecked());
    });
    EXPECT_EQ(w.tabs->count(), 1);
    EXPECT_TRUE(w.tabs->getChildren().isEmpty());
}

TEST(TextIconTabBar, TheWheelNeverChangesTheTab) {
    TabsWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    QTabBar* bar = w.tabs->tabBar();
    for (int delta : {120, -120, -360}) {
        QWheelEvent wheel(QPointF(10, 10), bar->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &wheel);
        EXPECT_FALSE(wheel.isAccepted());
        EXPECT_EQ(bar->currentIndex(), 0);
    }
}

TEST(TextIconTabBar, MinimumWidthIsRecomputedOnFontChangesOnly) {
    TabsWindow w;
    auto* wide = pageOfMinimumWidth(700);
    wide->setObjectName(QStringLiteral("ProjectEnvironmentPage"));
    w.tabs->addTab(wide, QStringLiteral("Environment"));
    const int before = w.tabs->minimumSizeHint().width();
    EXPECT_LT(before, 700);  // the environment page counts only while it is current
    auto* wider = pageOfMinimumWidth(800);
    w.tabs->addTab(wider, QStringLiteral("Wide"));
    EXPECT_EQ(w.tabs->minimumSizeHint().width(), before);  // adding a page keeps the cache
    QFont font = w.tabs->font();
    font.setPointSize(font.pointSize() + 3);
    w.tabs->setFont(font);
    EXPECT_EQ(w.tabs->minimumSizeHint().width(), 800);
    w.tabs->setCurrentWidget(wide);
    w.tabs->setStyleSheet(QStringLiteral("QTabWidget { }"));  // a style change
    EXPECT_EQ(w.tabs->minimumSizeHint().width(), 800);
    delete wider;
    w.tabs->setFont(QFont(font.family(), font.pointSize() + 1));
    EXPECT_EQ(w.tabs->minimumSizeHint().width(), 700);
}

TEST(EqualSizeTabBar, AllTabsAreAsWideAsTheWidestTextPlusTheExtra) {
    NEqualSizeTabBar bar;
    bar.addTab(QStringLiteral("A"));
    bar.addTab(QStringLiteral("A long tab text"));
    bar.setTabWidgetWidth(0);
    const int widest = QFontMetrics(bar.font(), &bar).boundingRect(QStringLiteral("A long tab text")).width();
    EXPECT_EQ(bar.tabSizeHint(0).width(), widest + 30);
    EXPECT_EQ(bar.tabSizeHint(1).width(), widest + 30);
    EXPECT_EQ(bar.minimumWidth(), 2 * (widest + 8));
    NEqualSizeTabBar narrow(4);
    narrow.addTab(QStringLiteral("A"));
    narrow.setTabWidgetWidth(0);
    EXPECT_EQ(narrow.tabSizeHint(0).width(),
              QFontMetrics(narrow.font(), &narrow).boundingRect("A").width() + 4);
}

TEST(SimpleTabBar, OnlyTheCurrentTabTakesSpace) {
    NSimpleTabBar bar;
    bar.addTab(QStringLiteral("One"));
    bar.addTab(QStringLiteral("Two"));
    bar.setCurrentIndex(1);
    EXPECT_EQ(bar.tabSizeHint(0), QSize(0, 0));
    PlainBar plain;
    plain.addTab(QStringLiteral("One"));
    plain.addTab(QStringLiteral("Two"));
    plain.setCurrentIndex(1);
    EXPECT_EQ(bar.tabSizeHint(1), plain.tabSizeHint(1));
    EXPECT_GT(bar.tabSizeHint(1).width(), 0);
}

namespace {

// An icon that paints itself red and notes the mode it was asked for.
class RecordingIconEngine : public QIconEngine {
public:
    explicit RecordingIconEngine(QList<QIcon::Mode>* modes) : m_modes(modes) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        m_modes->append(mode);
        painter->fillRect(rect, Qt::red);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new RecordingIconEngine(m_modes); }

private:
    QList<QIcon::Mode>* m_modes;
};

// The columns and top row of the red pixels inside a rectangle of the picture.
QRect redArea(const QImage& image, const QRect& within) {
    QRect found;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (image.pixelColor(x, y) == QColor(Qt::red)) found |= QRect(x, y, 1, 1);
    return found;
}

}  // namespace

TEST(TextIconTabBar, IconsArePaintedCentredAboveTheTextInTheTabsMode) {
    QList<QIcon::Mode> modes[3];
    NTextIconTabBar bar;
    for (int i = 0; i < 3; ++i)
        bar.addTab(QIcon(new RecordingIconEngine(&modes[i])), QStringLiteral("Tab %1").arg(i));
    bar.setTabEnabled(1, false);
    bar.setCurrentIndex(0);
    bar.resize(330, bar.tabSizeHint(0).height());
    bar.setTabWidgetWidth(330);
    ASSERT_TRUE(showAndWait(&bar));
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(modes[0].last(), QIcon::Selected);
    EXPECT_EQ(modes[1].last(), QIcon::Disabled);
    EXPECT_EQ(modes[2].last(), QIcon::Normal);
    for (int i = 0; i < 3; ++i) {
        const QRect tab = bar.tabRect(i);
        const QRect red = redArea(image, tab);
        ASSERT_FALSE(red.isNull()) << i;
        EXPECT_EQ(red.top(), tab.top() + 2);
        EXPECT_EQ(red.left(), tab.left() + (tab.width() - bar.iconSize().width()) / 2) << i;
        EXPECT_EQ(red.width(), bar.iconSize().width());
    }
    // Under the mouse a tab's icon is painted active.
    const QPointF over = bar.tabRect(2).center();
    QHoverEvent enter(QEvent::HoverEnter, over, bar.mapToGlobal(over), QPointF(-1, -1));
    QCoreApplication::sendEvent(&bar, &enter);
    QHoverEvent hover(QEvent::HoverMove, over, bar.mapToGlobal(over), QPointF(-1, -1));
    QCoreApplication::sendEvent(&bar, &hover);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        bar.repaint();
        return !modes[2].isEmpty() && modes[2].last() == QIcon::Active;
    }));
    // Without the icon bit no icon is painted.
    bar.setTabHeaderStyle(NTextIconTabBar::Text);
    EXPECT_TRUE(redArea(bar.grab().toImage(), bar.rect()).isNull());
}
