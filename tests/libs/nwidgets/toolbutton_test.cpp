/*
 * Checks the tool button from two sides: the hints and style options it computes, and what it
 * finally paints. ProbeButton opens up the option set-up and the plain Qt size hint as a baseline,
 * while RecordingStyle keeps the option that reached the style during a grab. The icon tests use
 * solid colours per size, so one pixel tells which image was chosen and where it was placed. Later
 * tests cover the menu arrow, the link between a button and its action, and the cursor.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QWidgetAction>

#include "nfontmetrics.h"
#include "nstyleicon.h"
#include "ntabwidget.h"
#include "ntoolbutton.h"
#include "test_support.h"

namespace {

class ProbeButton : public NToolButton {
public:
    using NToolButton::initStyleOptionInternal;
    using NToolButton::NToolButton;
    // The qualified call skips NToolButton's own hint, which gives the baseline that the scaled
    // and arrowless hints are compared with.
    QSize plainHint() const { return QToolButton::sizeHint(); }
};

// Remembers the last tool-button option the button asked the style to draw.
class RecordingStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        // The option is copied because the caller's object need not outlive the paint call, while
        // the tests read it after grab() has returned.
        if (control == CC_ToolButton)
            if (auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option)) last = *tool;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    // Mutable because the style's draw functions are const.
    mutable QStyleOptionToolButton last;
};

QPixmap solid(int side, const QColor& colour) {
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return pixmap;
}

// Gives every size its own colour, so a painted pixel names its source: red is 16, green is 24 and
// blue is 32.
QIcon fixedSizeIcon() {
    QIcon icon;
    icon.addPixmap(solid(16, Qt::red));
    icon.addPixmap(solid(24, Qt::green));
    icon.addPixmap(solid(32, Qt::blue));
    return icon;
}

TEST(ToolButton, FlatAndBorderedDefaults) {
    ProbeButton flat;
    EXPECT_EQ(flat.objectName(), QStringLiteral("FlatButton"));
    EXPECT_TRUE(flat.autoRaise());
    EXPECT_EQ(flat.iconScalePercentage(), 100);
    QMenu menu;
    flat.setMenu(&menu);
    QStyleOptionToolButton option;
    flat.initStyleOptionInternal(&option);
    EXPECT_TRUE(option.features & QStyleOptionToolButton::HasMenu);
    EXPECT_EQ(NToolButton(NToolButton::Bordered).objectName(), QStringLiteral("BorderButton"));
    // A value outside the enumeration falls back to the flat look.
    EXPECT_EQ(NToolButton(NToolButton::BorderStyle(7)).objectName(), QStringLiteral("FlatButton"));
}

TEST(ToolButton, IconSizeScalesByPercentage) {
    struct Case {
        int side;
        int percentage;
        int expected;
    };
    // The 33 percent case pins the rounding: 24 * 33 / 100 is 7.92 and must give 8, where
    // truncation would give 7.
    for (const Case c : {Case{24, 50, 12}, Case{24, 33, 8}, Case{24, 150, 36}, Case{24, 100, 24}}) {
        SCOPED_TRACE(c.percentage);
        ProbeButton button;
        button.setIconSize(QSize(c.side, c.side));
        button.setIconScalePercentage(c.percentage);
        QStyleOptionToolButton option;
        // The two results differ on purpose: the return value is the unscaled icon size, while the
        // option carries the scaled one.
        EXPECT_EQ(button.initStyleOptionInternal(&option), QSize(c.side, c.side));
        EXPECT_EQ(option.iconSize, QSize(c.expected, c.expected));
    }
}

TEST(ToolButton, IconOnlyHintIsTheScaledIcon) {
    NToolButton button;
    button.setIcon(fixedSizeIcon());
    button.setText(QStringLiteral("Long text"));
    button.setIconSize(QSize(24, 24));
    button.setIconScalePercentage(50);
    button.setIconOnlyMode(true);
    // In icon-only mode the long text adds nothing: 24 at 50 percent is 12, with no margin around
    // it.
    EXPECT_EQ(button.sizeHint(), QSize(12, 12));
    EXPECT_EQ(button.minimumSizeHint(), QSize(12, 12));
}

TEST(ToolButton, TextUnderIconLosesOnlyTheHeightDifference) {
    // setStyle() does not take ownership, so the style is declared before the button and is
    // destroyed after it.
    RecordingStyle style;
    ProbeButton button;
    button.setStyle(&style);
    button.setIcon(fixedSizeIcon());
    button.setText(QStringLiteral("Text"));
    button.setIconSize(QSize(24, 24));
    button.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QSize plain = button.plainHint();
    button.setIconScalePercentage(50);
    // Halving a 24-pixel icon frees 12 pixels of height; the width must stay as it was.
    EXPECT_EQ(button.sizeHint(), plain - QSize(0, 12));

    button.resize(80, 60);
    button.grab();
    // The 12-pixel icon sits in the middle of a transparent area of the unscaled size.
    EXPECT_EQ(style.last.iconSize, QSize(24, 24));
    // The margin is (24 - 12) / 2 = 6, so the icon covers pixels 6 to 17. The probes at 6 and 17
    // must be red, and those at 5 and 18 transparent.
    const QImage painted = style.last.icon.pixmap(QSize(24, 24)).toImage();
    ASSERT_EQ(painted.size(), QSize(24, 24));
    EXPECT_EQ(painted.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(painted.pixelColor(5, 12).alpha(), 0);
    EXPECT_EQ(painted.pixelColor(12, 12), QColor(Qt::red));
    EXPECT_EQ(painted.pixelColor(6, 6), QColor(Qt::red));
    EXPECT_EQ(painted.pixelColor(17, 17), QColor(Qt::red));
    EXPECT_EQ(painted.pixelColor(18, 18).alpha(), 0);
}

TEST(ToolButton, VectorIconIsHandedToTheStyleUnchanged) {
    TestResources icons{"icons.rcc"};
    RecordingStyle style;
    NToolButton button;
    button.setStyle(&style);
    button.setIcon(NStyleIcon(QStringLiteral(":ui/icons/add.svg")));
    button.setText(QStringLiteral("Add"));
    button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(button.hasSvgIcon());
    button.setIconScalePercentage(50);
    button.resize(button.sizeHint());
    button.grab();
    // The same cache key means that no padded pixmap was composed, unlike for the fixed-size icon
    // above; here the scaling reaches the style through iconSize alone.
    EXPECT_EQ(style.last.icon.cacheKey(), button.icon().cacheKey());
    EXPECT_EQ(style.last.iconSize, button.iconSize() / 2);
}

TEST(ToolButton, FixedSizeIconPaintsTheBestFittingImage) {
    NToolButton button;
    button.setIcon(fixedSizeIcon());
    button.setIconSize(QSize(30, 30));
    button.setIconOnlyMode(true);
    button.resize(30, 30);
    const QImage image = button.grab().toImage();
    // 30 lies between two available sizes. Green at the centre shows that the 24-pixel image is
    // used, and not the blue 32-pixel one shrunk to fit.
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::green));
    EXPECT_FALSE(button.hasSvgIcon());
}

class LayoutRequests : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) ++count;
        // Returning false lets the event travel on, so counting does not disturb the layout.
        return false;
    }
    int count = 0;
};

TEST(ToolButton, SamePercentageAsksForNoGeometryUpdate) {
    QWidget parent;
    auto* button = new NToolButton(NToolButton::Flat, &parent);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Requests left over from showing the parent are drained before the filter goes in; otherwise
    // they would be counted below.
    QCoreApplication::processEvents();
    LayoutRequests requests;
    parent.installEventFilter(&requests);
    // 100 is already the default, so this call changes nothing and must post nothing.
    button->setIconScalePercentage(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
    button->setIconScalePercentage(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, 1);
}

TEST(ToolButton, MenuArrowOffDrawsNoArrowButKeepsTheTextRoom) {
    RecordingStyle style;
    QMenu menu;
    ProbeButton button;
    button.setStyle(&style);
    button.setText(QStringLiteral("Menu"));
    button.setToolButtonStyle(Qt::ToolButtonTextOnly);
    button.setMenu(&menu);
    button.setPaintMenuArrow(false);
    EXPECT_EQ(button.property("hasMenuArrow"), QVariant(false));
    const int wx = QFontMetrics(button.font()).horizontalAdvance(QStringLiteral("Wx"));
    // With the arrow switched off, the hint is still wider than Qt's own by the advance of "Wx" in
    // the button's font.
    EXPECT_EQ(button.sizeHint(), button.plainHint() + QSize(wx, 0));
    button.resize(button.sizeHint());
    button.grab();
    // The button does have a menu, yet the style must see no menu feature, or it could draw an
    // arrow.
    EXPECT_EQ(style.last.features, QStyleOptionToolButton::None);
}

TEST(ToolButton, MenuButtonTurnsHasMenuArrowOnWhenShown) {
    QMenu menu;
    NToolButton button;
    button.setMenu(&menu);
    button.setVisible(true);
    EXPECT_EQ(button.property("hasMenuArrow"), QVariant(true));
}

TEST(ToolButton, HiddenActionHidesItsWidgetActionInAToolBar) {
    NToolBar bar;
    QAction action(QStringLiteral("act"));
    auto* button = new NToolButton(&action, &bar);
    // A tool bar wraps an added widget in a QWidgetAction, and the visibility of that wrapper
    // decides whether the widget shows. The button therefore has to pass its action's visibility
    // on to the wrapper.
    QWidgetAction* widgetAction = qobject_cast<QWidgetAction*>(bar.addWidget(button));
    ASSERT_NE(widgetAction, nullptr);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    action.setVisible(false);
    EXPECT_FALSE(widgetAction->isVisible());
    action.setVisible(true);
    EXPECT_TRUE(widgetAction->isVisible());
}

TEST(ToolButton, ActionOutsideAToolBarHidesTheButton) {
    QWidget parent;
    QAction action(QStringLiteral("act"));
    auto* button = new NToolButton(&action, &parent);
    parent.show();
    action.setVisible(false);
    // Without a tool bar there is no wrapper action, so the button itself is hidden.
    EXPECT_FALSE(button->isVisible());
    const QIcon icon(solid(16, Qt::red));
    action.setIcon(icon);
    EXPECT_EQ(button->icon().cacheKey(), icon.cacheKey());
}

TEST(ToolButton, HandCursorOnlyWhileTheMouseIsOver) {
    NToolButton button;
    button.setUseHandCursorOnMouseOver(true);
    QEvent enter(QEvent::Enter);
    // The events are sent straight to the button, so the test needs neither a shown window nor a
    // real pointer.
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
}

TEST(ToolButton, NextToolButtonProperties) {
    QWidget parent;
    // Covers both factory overloads; the cast on the null pointer is needed to select the one
    // taking an action.
    for (NToolButton* button : {NToolButton::createNextToolButton(NToolButton::Bordered, &parent),
                                NToolButton::createNextToolButton(static_cast<QAction*>(nullptr), &parent)}) {
        EXPECT_EQ(button->parentWidget(), &parent);
        EXPECT_EQ(button->property("rank"), QVariant(QStringLiteral("Secondary")));
        EXPECT_EQ(button->property("dimension"), QVariant(QStringLiteral("Medium")));
        EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
    }
}

}  // namespace
