/*
 * Sends hand-made events to widgets and plain objects and checks what the application-wide filter
 * lets through, what it adds to its progress count and when it signals progress. The filter is one
 * shared object, so its mode carries over from test to test unless it is switched off. The later
 * tests follow the count out of the filter and into a progress window, and then check how the bar
 * turns a value into painted columns.
 */
#include "globaleventfilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>

#include "stylesheetchangeprogress.h"

namespace {

// Counts the events of one type that get through to the watched widget.
class Counter : public QObject {
public:
    // Qt runs filters installed on the application object before those on the receiver, so an
    // event swallowed there never reaches this counter.
    Counter(QWidget* w, QEvent::Type type) : m_type(type) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == m_type) ++count;
        // Returning false passes the event on, so counting does not change what the widget
        // receives.
        return false;
    }
    int count = 0;

private:
    QEvent::Type m_type;
};

class StyleChangeMode : public ::testing::Test {
protected:
    void SetUp() override { filter = GlobalEventFilter::instance(); }
    // Switching the mode off here keeps one test from dropping or counting the events of the next.
    void TearDown() override { filter->setStyleChangeMode(false, false); }
    GlobalEventFilter* filter = nullptr;
};

TEST(GlobalEventFilterInstance, IsOneChildOfTheApplication) {
    GlobalEventFilter* a = GlobalEventFilter::instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, GlobalEventFilter::instance());
    EXPECT_EQ(a->parent(), QCoreApplication::instance());
    EXPECT_EQ(a->estiamteOnThemeChangeProgressObjects(), 1500);
}

TEST_F(StyleChangeMode, EachThemeEventReachesAPlainWidgetOnce) {
    QWidget plain;
    QWidget styled;
    styled.setStyleSheet("QWidget { color: red; }");
    plain.show();
    styled.show();
    Counter plainCount(&plain, QEvent::PaletteChange);
    Counter styledCount(&styled, QEvent::PaletteChange);

    // The mode goes on after both widgets are shown, so the events of showing them stay out of the
    // count.
    filter->setStyleChangeMode(true, false);
    for (int i = 0; i < 2; ++i) {
        QEvent e1(QEvent::PaletteChange);
        QApplication::sendEvent(&plain, &e1);
        QEvent e2(QEvent::PaletteChange);
        QApplication::sendEvent(&styled, &e2);
    }
    EXPECT_EQ(plainCount.count, 1);
    EXPECT_EQ(styledCount.count, 2);
    // One event for the plain widget plus two for the styled one; the repeat that was swallowed is
    // not counted.
    EXPECT_EQ(filter->changeThemeProgressCount(), 3);
}

TEST_F(StyleChangeMode, HiddenWidgetsGetNothingAndFontChangesCanBeSkipped) {
    QWidget hidden;
    Counter polish(&hidden, QEvent::StyleChange);
    QWidget shown;
    shown.show();
    Counter fonts(&shown, QEvent::FontChange);

    // The second argument holds back font changes, while the hidden widget loses its StyleChange
    // because it is not visible.
    filter->setStyleChangeMode(true, true);
    QEvent style(QEvent::StyleChange);
    QApplication::sendEvent(&hidden, &style);
    QEvent font(QEvent::FontChange);
    QApplication::sendEvent(&shown, &font);
    EXPECT_EQ(polish.count, 0);
    EXPECT_EQ(fonts.count, 0);

    // Switching off keeps the font flag; switching on again sets it anew.
    filter->setStyleChangeMode(true, false);
    QEvent font2(QEvent::FontChange);
    QApplication::sendEvent(&shown, &font2);
    EXPECT_EQ(fonts.count, 1);
    // The font change was delivered, yet it leaves the progress count at 0.
    EXPECT_EQ(filter->changeThemeProgressCount(), 0);

    filter->setStyleChangeMode(false, false);
    QEvent style2(QEvent::StyleChange);
    QApplication::sendEvent(&hidden, &style2);
    EXPECT_EQ(polish.count, 1);
}

TEST_F(StyleChangeMode, ProgressIsSignalledEvery16CountedEventsButNotOnPaint) {
    QObject target;
    QSignalSpy spy(filter, &GlobalEventFilter::themeChangedProgress);
    filter->setStyleChangeMode(true, false);
    for (int i = 0; i < 15; ++i) {
        QEvent e(QEvent::User);
        QApplication::sendEvent(&target, &e);
    }
    EXPECT_EQ(spy.count(), 0);
    // This is event 16, where a signal would be due, but an UpdateRequest only raises the count.
    // The next signal comes when the count reaches 32.
    QEvent update(QEvent::UpdateRequest);
    QApplication::sendEvent(&target, &update);
    EXPECT_EQ(filter->changeThemeProgressCount(), 16);
    EXPECT_EQ(spy.count(), 0);
    for (int i = 0; i < 16; ++i) {
        QEvent e(QEvent::User);
        QApplication::sendEvent(&target, &e);
    }
    EXPECT_EQ(spy.count(), 1);
}

// Counts the pixels on the middle row that have exactly the fill colour; a blended edge pixel
// would not match.
int filledColumns(SimpleProgressBar* bar) {
    const QImage image = bar->grab().toImage();
    const int y = image.height() / 2;
    int n = 0;
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == QColor(0, 102, 255);
    return n;
}

TEST_F(StyleChangeMode, ProgressWindowShowsTheFiltersCount) {
    StyleSheetChangeProgress window("QWidget { background: #123456; }");
    SimpleProgressBar* bar = window.progressBar();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.styleSheet(), "QWidget { background: #123456; }");
    EXPECT_EQ(bar->maximum(), 1500);
    EXPECT_FALSE(bar->isTextVisible());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect area = window.screen()->availableGeometry();
    EXPECT_EQ(window.pos(), QPoint(area.left() + (area.width() - window.width()) / 2,
                                   area.top() + (area.height() - window.height()) / 2));

    QObject target;
    filter->setStyleChangeMode(true, false);
    for (int i = 0; i < 16; ++i) {
        QEvent e(QEvent::User);
        QApplication::sendEvent(&target, &e);
    }
    // The window repaints at once, so its own paint events count too, after the bar took 16.
    EXPECT_EQ(bar->value(), 16);
}

TEST(SimpleProgressBar, FillsItsInnerRectangleInProportion) {
    SimpleProgressBar bar;
    bar.setMaximum(1500);
    // With a width of 204 and a margin of 2 on both sides, 200 columns can be filled. The value
    // 752 gives 752 / 1500 * 200, about 100, and 0 still paints one column.
    bar.resize(204, 10);
    bar.setValue(0);
    EXPECT_EQ(filledColumns(&bar), 1);
    bar.setValue(752);
    EXPECT_NEAR(filledColumns(&bar), (bar.width() - 4) / 2, 2);
    bar.setValue(1500);
    EXPECT_EQ(filledColumns(&bar), bar.width() - 4);
}

}  // namespace
