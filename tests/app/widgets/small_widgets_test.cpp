/*
 * Drives small Qt widgets through key presses, clicks, wheel events and direct calls, then
 * compares their values, signals, size hints and painted pixels with what is expected. Each test
 * builds its own widgets, so no state passes between tests, but a running QApplication is needed.
 * Expected text widths are measured with the widget's own font, which keeps the checks independent
 * of the installed fonts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "international_double_spin_box.h"
#include "nfontmetrics.h"
#include "p_tab_bar.h"
#include "p_time_edit.h"
#include "p_widgets.h"

namespace {

// With keyboard tracking off, typing alone normally commits nothing until Enter or loss of focus.
// Here the fourth character commits: "1.25" gives one signal, while the short "7" leaves the value
// at 0.0 with none.
TEST(DoubleSpinBox, CommitsATextTypedToItsFullLength) {
    struct Case {
        const char* typed;
        double expected;
        int signal_count;
    };
    // "12.25" is one character too long: "12.2" was complete and got committed on the way.
    for (const Case& c :
         {Case{"1.25", 1.25, 1}, Case{"1,25", 1.25, 1}, Case{"12.25", 12.2, 1}, Case{"7", 0.0, 0}}) {
        DoubleSpinBox box;
        box.setDecimals(2);
        box.setRange(0.0, 100.0);
        box.setValue(0.0);
        EXPECT_EQ(box.width(), 120);
        EXPECT_FALSE(box.keyboardTracking());
        // The spy starts after the setup calls, so their value changes are not counted.
        QSignalSpy changed(&box, &QDoubleSpinBox::valueChanged);
        // Without this the typed keys would join the text already shown for 0.0.
        box.findChild<QLineEdit*>()->clear();
        QTest::keyClicks(&box, c.typed);
        EXPECT_DOUBLE_EQ(box.value(), c.expected) << c.typed;
        EXPECT_EQ(changed.count(), c.signal_count) << c.typed;
    }
}

TEST(InternationalDoubleSpinBox, AcceptsCommaOrPoint) {
    InternationalDoubleSpinBox box;
    box.setRange(0.0, 1000.0);
    box.setSuffix(" m");
    struct Case {
        const char* text;
        QValidator::State state;
        double value;
    };
    // The suffix may be missing, and a trailing separator is complete enough to accept. 2000 is
    // above the maximum of 1000, yet it is only Intermediate and still reads as 2000, not clamped.
    const Case cases[] = {
        {"1,5 m", QValidator::Acceptable, 1.5}, {"1.5 m", QValidator::Acceptable, 1.5},
        {"12", QValidator::Acceptable, 12.0},   {"3.", QValidator::Acceptable, 3.0},
        {"", QValidator::Intermediate, 0.0},    {"abc", QValidator::Invalid, 0.0},
        {"1,2,3", QValidator::Invalid, 0.0},    {"2000", QValidator::Intermediate, 2000.0},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        // validate takes text and position by reference and may change both, so the conversion
        // below reads the text as validate left it.
        int pos = 0;
        EXPECT_EQ(box.validate(text, pos), c.state) << c.text;
        if (c.state != QValidator::Invalid) {
            EXPECT_DOUBLE_EQ(box.valueFromText(text), c.value) << c.text;
        }
    }
}

TEST(PHorizontalSpinBox, MinimumWidthFitsTheLargestValue) {
    PHorizontalSpinBox box;
    EXPECT_EQ(box.objectName(), "PHorizontalSpinBox");
    EXPECT_EQ(box.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    box.setMaximum(5000);
    box.setSuffix(" mm");
    // The widest text is the maximum followed by the suffix, so the hint must follow both setters.
    const int text = NFontMetrics(&box).boundingRect("5000 mm").width();
    EXPECT_EQ(box.minimumSizeHint(), QSize(text + 50, 20));
}

// Makes the protected size hint callable from the test.
struct OpenList : PListWidget {
    using PListWidget::viewportSizeHint;
};

TEST(PListWidget, AsksForItsWidestEntry) {
    OpenList list;
    list.addItem("a");
    const QString wide = "A considerably wider entry than the others in this list";
    list.addItem(wide);
    const int text = NFontMetrics(&list).boundingRect(wide).width();
    // The scroll bar's width is added so that it does not cover the end of the widest entry when
    // it appears.
    EXPECT_GE(list.viewportSizeHint().width(), text + list.verticalScrollBar()->sizeHint().width() + 1);
}

// Both constructors must set the policies. A vertical Minimum lets a layout enlarge the slider but
// not squeeze it below its size hint.
TEST(PSlider, KeepsItsHeight) {
    PSlider a;
    PSlider b(Qt::Horizontal);
    for (PSlider* s : {&a, &b}) {
        EXPECT_EQ(s->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        EXPECT_EQ(s->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    }
    EXPECT_EQ(b.orientation(), Qt::Horizontal);
}

struct OpenTabBar : PTabBar {
    using PTabBar::minimumTabSizeHint;
    using PTabBar::tabSizeHint;
};

TEST(PTabBar, OrdinaryTabsShareWhatDividersLeave) {
    OpenTabBar bar;
    EXPECT_EQ(bar.objectName(), "TextIconTabBar");
    EXPECT_EQ(bar.parent(), nullptr);
    EXPECT_FALSE(bar.expanding());
    EXPECT_FALSE(bar.usesScrollButtons());
    bar.addTab("One");
    bar.addTab("Two");
    // A divider occupies a tab index of its own, here 2 after tabs 0 and 1, and is disabled so
    // that it cannot be selected.
    const int divider = bar.add_divider();
    bar.addTab("Four");
    bar.addTab("Five");
    EXPECT_EQ(divider, 2);
    EXPECT_TRUE(bar.is_divider(2));
    EXPECT_FALSE(bar.isTabEnabled(2));
    bar.resize(500, 60);

    EXPECT_EQ(bar.tabSizeHint(2).width(), 20);
    // The divider takes its fixed 20 pixels first, then the four ordinary tabs get 480 / 4 = 120
    // each, whatever their texts.
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(bar.tabSizeHint(i).width(), (500 - 20) / 4) << i;

    const QFontMetrics metrics(bar.font());
    // Width follows the wider of icon and text, height the sum of both, since the icon stands
    // above the text; each has 10 pixels added.
    EXPECT_EQ(bar.minimumTabSizeHint(0),
              QSize(std::max(bar.iconSize().width(), metrics.horizontalAdvance("One")) + 10,
                    metrics.height() + bar.iconSize().height() + 10));

    // A narrow bar leaves the minimum.
    bar.resize(100, 60);
    // An equal share would be (100 - 20) / 4 = 20 pixels, too little for icon or text with the
    // margin.
    EXPECT_EQ(bar.tabSizeHint(0).width(), bar.minimumTabSizeHint(0).width());
}

TEST(PTabBar, RemovingADividerForgetsOnlyItsIndex) {
    PTabBar bar;
    for (int i = 0; i < 2; ++i) bar.addTab(QString::number(i));
    bar.add_divider();
    bar.addTab("3");
    bar.addTab("4");
    bar.add_divider();
    // Two tabs put the first divider at 2, and the tabs at 3 and 4 put the second at 5.
    EXPECT_EQ(bar.dividers(), (QList<int>{2, 5}));
    bar.removeTab(2);
    EXPECT_EQ(bar.dividers(), QList<int>{5});
}

TEST(PTabBar, ClickReportsThePreviousTabAndWheelGoesToTheParent) {
    PTabBar bar;
    bar.addTab("Alpha");
    bar.addTab("Beta");
    bar.resize(300, 50);
    bar.show();
    QSignalSpy previous(&bar, &PTabBar::previousIndex);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(1).center());
    EXPECT_EQ(bar.currentIndex(), 1);
    // Must stop the test on failure, because first() on an empty spy is undefined.
    ASSERT_EQ(previous.count(), 1);
    EXPECT_EQ(previous.first().first().toInt(), 0);
    // Clicking the tab that is already current changes nothing, so no second signal may come.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(1).center());
    EXPECT_EQ(previous.count(), 1);

    const QPointF pos = bar.tabRect(0).center();
    // One wheel notch upwards, which a plain QTabBar could answer by moving from tab 1 to tab 0.
    QWheelEvent wheel(pos, bar.mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Set beforehand so that a cleared flag afterwards proves the bar ignored the event; Qt offers
    // an ignored wheel event to the parent.
    wheel.setAccepted(true);
    QApplication::sendEvent(&bar, &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(bar.currentIndex(), 1);
}

TEST(PTabBar, PaintsTextsIconsAndDividers) {
    PTabBar bar;
    // The selector matches by object name, so the style applies only while the bar keeps that
    // name.
    bar.setStyleSheet("QTabBar#TextIconTabBar { background: #000000; }");
    QPixmap icon(16, 16);
    icon.fill(Qt::green);
    bar.addTab(QIcon(icon), "Walls");
    bar.add_divider();
    bar.addTab("Roof");
    bar.setDividerEllipseColor(QColor("#FF0000"));
    bar.setCurrentIndex(2);  // the icon tab unselected paints its normal pixmap
    bar.resize(300, 60);
    // grab renders the widget without it being shown.
    const QImage image = bar.grab().toImage();
    const QRect divider = bar.tabRect(1);
    EXPECT_EQ(image.pixelColor(divider.center()), QColor("#FF0000"));
    const QRect first = bar.tabRect(0);
    // Samples 12 pixels below the tab's top, inside the icon and above the text.
    EXPECT_EQ(image.pixelColor(first.center().x(), first.top() + 4 + 8), QColor(Qt::green));
}

TEST(PTimeEdit, MinutesStepInHalfHours) {
    struct Case {
        QTime from;
        int steps;
        QTime to;
    };
    // A step goes to the next half-hour mark, not by 30 minutes: 10:45 up gives 11:00 and 10:31
    // down gives 10:30. Midnight wraps both ways, and zero steps leave 10:45 unrounded.
    const Case cases[] = {
        {QTime(10, 45), 1, QTime(11, 0)},  {QTime(10, 10), 1, QTime(10, 30)},
        {QTime(23, 30), 1, QTime(0, 0)},   {QTime(0, 0), -1, QTime(23, 30)},
        {QTime(10, 30), -1, QTime(10, 0)}, {QTime(10, 31), -1, QTime(10, 30)},
        {QTime(10, 1), -1, QTime(10, 0)},  {QTime(10, 45), 0, QTime(10, 45)},
    };
    for (const Case& c : cases) {
        PTimeEdit edit;
        edit.setTime(c.from);
        // stepBy acts on the current section, so it has to be chosen first.
        edit.setCurrentSection(QDateTimeEdit::MinuteSection);
        edit.stepBy(c.steps);
        EXPECT_EQ(edit.time(), c.to) << c.from.toString().toStdString() << " " << c.steps;
    }

    PTimeEdit edit;
    EXPECT_EQ(edit.displayFormat(), "hh:mm");
    EXPECT_TRUE(edit.wrapping());
    EXPECT_EQ(edit.sizeHint().width(), 50);
    edit.setTime(QTime(10, 45));
    // Hours keep the ordinary step of one and leave the minutes alone, so 10:45 becomes 11:45.
    edit.setCurrentSection(QDateTimeEdit::HourSection);
    edit.stepBy(1);
    EXPECT_EQ(edit.time(), QTime(11, 45));
}

}  // namespace
