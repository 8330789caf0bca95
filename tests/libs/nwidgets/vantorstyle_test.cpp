/*
 * Checks a style that adjusts metrics, menu items, arrows, separators and spin boxes on top of a
 * base style, and then a forwarder that passes calls on to whichever base it currently has.
 * RecordingStyle serves as the base where a test must see what got through, and pixel probes on
 * small images check what was drawn. The dark or light choice travels through the stored
 * "stylesheet" setting, which outlives a single test, so tests that set it to dark put it back to
 * light. Spin box geometry at double scale is measured in a child process.
 */
#include "vantorstyle.h"

#include <NSettings.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCommonStyle>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOption>

#include "nstyleforwarder.h"
#include "test_support.h"
#include "theme_support.h"

namespace {

// A base style that records what reaches it.
class RecordingStyle : public QCommonStyle {
public:
    int smallIconSize = 16;
    mutable int rightArrows = 0;
    // Kept for comparing addresses. It points at an object of the caller and must not be
    // dereferenced once that object is gone.
    mutable QStyleHintReturn* lastReturnData = nullptr;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Counted before the null check, so a call that arrives without an option is still seen.
        if (element == PE_IndicatorArrowRight) ++rightArrows;
        if (!option) return;  // QCommonStyle needs an option
        QCommonStyle::drawPrimitive(element, option, painter, widget);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SmallIconSize) return smallIconSize;
        return QCommonStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        lastReturnData = returnData;
        return QCommonStyle::styleHint(hint, option, widget, returnData);
    }
};

// Exposes the arrow cache.
class ArrowCacheStyle : public VantorStyle {
public:
    using VantorStyle::VantorStyle;
    const QPixmap& arrow() const { return m_arrowCache; }
};

void setDarkSetting(bool dark) {
    // The value goes into the settings store and not into the style object, so an existing style
    // has to notice the change by itself the next time it draws.
    NSettings(QStringLiteral("ui"))
        .setValue(QStringLiteral("stylesheet"),
                  dark ? QStringLiteral(":/res/vantor.style") : QStringLiteral(":/res/vantor_light.style"));
}

TEST(VantorStyleMetrics, ToolBarIconsAreNeverBelowSixteen) {
    // The sizes lie below, at and above the limit: 8 and 16 both give 16, and 20 stays 20. The
    // indicator metrics follow the base without that lower limit, so 8 stays 8 there.
    for (int small : {8, 16, 20}) {
        auto* base = new RecordingStyle;
        base->smallIconSize = small;
        VantorStyle style(base);
        EXPECT_EQ(style.pixelMetric(QStyle::PM_ToolBarIconSize), std::max(16, small));
        EXPECT_EQ(style.pixelMetric(QStyle::PM_IndicatorWidth), small);
        EXPECT_EQ(style.pixelMetric(QStyle::PM_IndicatorHeight), small);
    }
}

TEST(VantorStyleMetrics, HintsAndTheirPassThrough) {
    auto* base = new RecordingStyle;
    VantorStyle style(base);
    EXPECT_EQ(style.styleHint(QStyle::SH_EtchDisabledText), 0);
    EXPECT_EQ(style.styleHint(QStyle::SH_ItemView_ShowDecorationSelected), 0);
    QStyleHintReturnMask mask;
    // The qualified call on the base bypasses the recording override. lastReturnData can therefore
    // come only from the call through the style, which proves that the return-data pointer was
    // handed down.
    EXPECT_EQ(style.styleHint(QStyle::SH_Menu_Scrollable, nullptr, nullptr, &mask),
              base->QCommonStyle::styleHint(QStyle::SH_Menu_Scrollable, nullptr, nullptr, &mask));
    EXPECT_EQ(base->lastReturnData, &mask);
}

TEST(VantorStyleMetrics, MenuIconsAreNoTallerThanTheFont) {
    VantorStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QMenu menu;
    QStyleOptionMenuItem option;
    option.initFrom(&menu);
    TestResources icons("icons.rcc");
    QTemporaryDir dir;
    writeTextFile(dir.filePath("big.svg"), squareSvg("#123456"));
    option.icon = QIcon(QStringLiteral(":ui/icons/add.svg"));  // a scalable icon reports no sizes
    const int font = QFontMetrics(menu.font(), &menu).height();
    const int base = style.baseStyle()->pixelMetric(QStyle::PM_SmallIconSize, &option, &menu);
    // The icon size is capped by the font height: a base size of 16 with a font 14 pixels high
    // gives 14, while a font 20 pixels high leaves 16.
    EXPECT_EQ(style.pixelMetric(QStyle::PM_SmallIconSize, &option, &menu), std::min(base, font));
}

TEST(VantorStyleMenus, MenuWithoutIconsIsMeasuredByTheBase) {
    VantorStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    menu.addAction(QStringLiteral("Two"));
    QStyleOptionMenuItem option;
    option.initFrom(&menu);
    option.text = QStringLiteral("One");
    option.menuItemType = QStyleOptionMenuItem::Normal;
    // Measuring may write an icon into the option, as the end of this test shows, so the base gets
    // its own untouched copy.
    QStyleOptionMenuItem copy = option;
    EXPECT_EQ(style.sizeFromContents(QStyle::CT_MenuItem, &option, QSize(40, 12), &menu),
              style.baseStyle()->sizeFromContents(QStyle::CT_MenuItem, &copy, QSize(40, 12), &menu));
    EXPECT_TRUE(option.icon.isNull());

    QPixmap red(16, 16);
    red.fill(Qt::red);
    menu.addAction(QIcon(red), QStringLiteral("Three"));
    // The returned size is not needed here; what counts is the side effect on the option. Once one
    // entry of the menu has an icon, an entry without one is given an icon for measuring too.
    style.sizeFromContents(QStyle::CT_MenuItem, &option, QSize(40, 12), &menu);
    EXPECT_FALSE(option.icon.isNull());
}

class VantorArrow : public ::testing::Test {
protected:
    void SetUp() override {
        // Arrow colours come from the icon theme, so a known colour is loaded before a test
        // paints.
        loadIconTheme(R"([{"icon": "#111111"}])");
        setDarkSetting(false);
    }
    void TearDown() override { setDarkSetting(false); }

    QImage paintArrow(const QStyle& style, const QWidget* widget, bool withOption = true) {
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        // White marks untouched pixels, which lets a test tell where the arrow ends.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOption option;
        option.rect = QRect(0, 0, 40, 20);
        // The null option is passed on purpose, to reach the path where the style cannot draw its
        // own arrow.
        style.drawPrimitive(QStyle::PE_IndicatorArrowRight, withOption ? &option : nullptr, &painter, widget);
        return image;
    }

    TestResources icons{"icons.rcc"};
    QWidget widget;
};

TEST_F(VantorArrow, WithoutWidgetOrOptionTheBaseDraws) {
    auto* base = new RecordingStyle;
    VantorStyle style(base);
    paintArrow(style, nullptr);
    EXPECT_EQ(base->rightArrows, 1);
    paintArrow(style, &widget, false);
    EXPECT_EQ(base->rightArrows, 2);
    paintArrow(style, &widget);
    // With both a widget and an option the style draws the arrow itself, so the base count stays
    // at 2.
    EXPECT_EQ(base->rightArrows, 2);
}

TEST_F(VantorArrow, DrawsTheThemedIconAsTallAsAnIRightAligned) {
    ArrowCacheStyle style(new QCommonStyle);
    const QImage image = paintArrow(style, &widget);
    // The height of an "i" in the widget's font sets the side of the square arrow.
    const int h = QFontMetrics(widget.font(), &widget).boundingRect(QChar('i')).height();
    // 39 is the right edge of a 40-pixel rectangle as QRect counts it. With h = 10 the arrow
    // starts at x = 29 and y = 5, so the probe at (34, 10) hits it and the one at x = 28 is still
    // white.
    const int left = 39 - h;
    const int top = -(h - 20) / 2;
    EXPECT_EQ(rgbName(image, left + h / 2, top + h / 2), QStringLiteral("#111111"));
    EXPECT_EQ(rgbName(image, left - 1, top + h / 2), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(style.arrow().size(), QSize(h, h));
}

TEST_F(VantorArrow, ThemeSwitchAndColourChangeRenderAgain) {
    ArrowCacheStyle style(new QCommonStyle);
    paintArrow(style, &widget);
    // A pixmap gets a new cache key when it is rendered anew, so comparing keys tells a reused
    // arrow from a fresh one.
    const qint64 first = style.arrow().cacheKey();
    const QSize size = style.arrow().size();
    paintArrow(style, &widget);
    EXPECT_EQ(style.arrow().cacheKey(), first);

    setDarkSetting(true);
    paintArrow(style, &widget);
    const qint64 dark = style.arrow().cacheKey();
    EXPECT_NE(dark, first);
    EXPECT_EQ(style.arrow().size(), size);
    EXPECT_EQ(style.arrow().devicePixelRatio(), 1.0);

    // New icon colours with the same dark answer: the arrow follows them.
    IconColorTheme::instance().buildMap(QStringLiteral(R"([{"icon": "#222222"}])"));
    // The dark setting has not changed since the last paint, so a cache that compared only that
    // answer would keep the old arrow. The colour loaded last, #333333, must be the one painted.
    loadIconTheme(R"([{"icon": "#333333"}])");
    const QImage image = paintArrow(style, &widget);
    EXPECT_NE(style.arrow().cacheKey(), dark);
    const int h = size.height();
    // Same geometry as in the alignment test: the left edge 39 - h plus half the side, at mid
    // height of the 20-pixel image.
    EXPECT_EQ(rgbName(image, 39 - h + h / 2, 10), QStringLiteral("#333333"));
}

struct SeparatorCase {
    QSize size;
    bool dark;
    bool vertical;
};

class VantorSeparator : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(VantorSeparator, LineRunsAlongTheLongerSide) {
    const SeparatorCase& c = GetParam();
    setDarkSetting(c.dark);
    VantorStyle style(new QCommonStyle);
    QWidget widget;
    QPalette palette = widget.palette();
    // A window colour that is neither white nor a line colour shows that the style fills the area
    // beside the line; 10, 20, 30 reads back as #0A141E.
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    widget.setPalette(palette);
    QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before pixels are read from the image.
        QPainter painter(&image);
        QStyleOption option;
        option.rect = QRect(QPoint(0, 0), c.size);
        style.drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, &widget);
    }
    // Restored ahead of the checks, since the style has finished drawing and later tests expect
    // the light setting.
    setDarkSetting(false);
    const QString line = c.dark ? QStringLiteral("#000000") : QStringLiteral("#E0E0E0");
    const QString window = QStringLiteral("#0A141E");
    const int w = c.size.width(), h = c.size.height();
    if (c.vertical) {
        // The line is one pixel wide and runs from edge to edge. For 6 by 30 it sits at x = 3 and
        // is probed at y = 0, 15 and 29, while x = 2 and x = 4 must show the window colour.
        for (int y : {0, h / 2, h - 1}) EXPECT_EQ(rgbName(image, w / 2, y), line) << y;
        EXPECT_EQ(rgbName(image, w / 2 - 1, h / 2), window);
        EXPECT_EQ(rgbName(image, w / 2 + 1, h / 2), window);
    } else {
        for (int x : {0, w / 2, w - 1}) EXPECT_EQ(rgbName(image, x, h / 2), line) << x;
        EXPECT_EQ(rgbName(image, w / 2, h / 2 - 1), window);
        EXPECT_EQ(rgbName(image, w / 2, h / 2 + 1), window);
    }
}

// The 12 by 12 case settles the tie: equal sides count as horizontal, so the line lies at y = 6.
INSTANTIATE_TEST_SUITE_P(Shapes, VantorSeparator,
                         ::testing::Values(SeparatorCase{QSize(6, 30), false, true},
                                           SeparatorCase{QSize(6, 30), true, true},
                                           SeparatorCase{QSize(30, 6), false, false},
                                           SeparatorCase{QSize(12, 12), true, false}));

TEST(VantorSpinBox, RatioOneKeepsTheBaseRectangles) {
    VantorStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QSpinBox spin;
    spin.resize(80, 40);
    QStyleOptionSpinBox option;
    option.initFrom(&spin);
    option.subControls = QStyle::SC_All;
    for (QStyle::SubControl sc : {QStyle::SC_SpinBoxDown, QStyle::SC_SpinBoxUp})
        EXPECT_EQ(style.subControlRect(QStyle::CC_SpinBox, &option, sc, &spin),
                  style.baseStyle()->subControlRect(QStyle::CC_SpinBox, &option, sc, &spin));
    QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QStyleOption arrow;
    arrow.rect = QRect(10, 10, 12, 8);
    style.drawPrimitive(QStyle::PE_IndicatorSpinUp, &arrow, &painter, &spin);
    // The rectangle is read back after drawing, because the caller's option must not be left
    // changed.
    EXPECT_EQ(arrow.rect, QRect(10, 10, 12, 8));
}

TEST(VantorSpinBox, DoubleRatioWidensArrowsAndLowersTheDownButton) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt reads the scale factor when the application starts, so a running test cannot switch it.
    // The test program is started again with this environment and an argument that makes it print
    // its geometry.
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-spin-geometry")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << child.readAllStandardError().toStdString();
    // "ratio r", "arrow <left> <width> <left'> <width'>", then "down <height> <base top> <top> <base
    // height>"...
    EXPECT_EQ(lines[0], QStringLiteral("ratio 2"));
    const QStringList arrow = lines[1].split(' ');
    ASSERT_EQ(arrow.size(), 5);
    // At ratio 2 the arrow grows by two pixels on both sides: a left edge of 10 and a width of 12
    // become 8 and 16.
    EXPECT_EQ(arrow[3].toInt(), arrow[1].toInt() - 2);
    EXPECT_EQ(arrow[4].toInt(), arrow[2].toInt() + 4);
    int moved = 0, kept = 0;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList v = lines[i].split(' ');
        ASSERT_EQ(v.size(), 5) << lines[i].toStdString();
        const int widgetHeight = v[1].toInt(), baseTop = v[2].toInt(), top = v[3].toInt(),
                  buttonHeight = v[4].toInt();
        // The down button moves by one pixel when two buttons and one more pixel leave room to
        // spare. With a widget height of 40, a button height of 19 gives 39 and moves, while 20
        // gives 41 and stays.
        if (2 * buttonHeight + 1 < widgetHeight) {
            EXPECT_EQ(top, baseTop + 1) << lines[i].toStdString();
            ++moved;
        } else {
            EXPECT_EQ(top, baseTop) << lines[i].toStdString();
            ++kept;
        }
    }
    // Both branches must have been taken at least once; otherwise the loop could pass without
    // testing one of the rules.
    EXPECT_GT(moved, 0);
    EXPECT_GT(kept, 0);
}

// --- the style forwarder ---

TEST(StyleForwarder, NullBaseFallsBackToOneCommonStyleChild) {
    QObject owner;
    auto* forwarder = new NStyleForwarder(&owner, nullptr);
    QStyle* base = forwarder->baseStyle();
    ASSERT_NE(base, nullptr);
    EXPECT_NE(qobject_cast<QCommonStyle*>(base), nullptr);
    EXPECT_EQ(base->parent(), forwarder);
    // Asking again returns the same object, so the fallback is created once and not per call.
    EXPECT_EQ(forwarder->baseStyle(), base);
    EXPECT_EQ(forwarder->parent(), &owner);
    EXPECT_STREQ(forwarder->metaObject()->className(), "QStyle");
}

TEST(StyleForwarder, DeletedBaseIsReplacedWithoutBeingTouched) {
    auto* base = new RecordingStyle;
    QPushButton button(QStringLiteral("Press"));
    auto* forwarder = new NStyleForwarder(&button, base);
    button.setStyle(forwarder);
    button.resize(100, 30);
    button.grab();
    // The forwarder still has this style as its base and gets no call announcing the deletion, so
    // it has to find out by itself before the next paint.
    delete base;
    const QPixmap after = button.grab();  // must not reach the deleted style
    EXPECT_FALSE(after.isNull());
    EXPECT_NE(qobject_cast<QCommonStyle*>(forwarder->baseStyle()), nullptr);
    EXPECT_EQ(forwarder->baseStyle()->parent(), forwarder);
}

TEST(StyleForwarder, PassesEverythingOnAndKeepsAForeignBase) {
    auto* base = new RecordingStyle;
    // The guard turns null if something deletes the base, which the forwarder must not do with a
    // style it was merely given.
    QPointer<QStyle> guard(base);
    {
        QWidget widget;
        widget.setStyle(base);
        // Without an explicit base, the forwarder takes the style the widget has at that moment.
        auto* forwarder = new NStyleForwarder(&widget);
        EXPECT_EQ(forwarder->baseStyle(), base);
        QStyleHintReturnVariant data;
        forwarder->styleHint(QStyle::SH_ToolTip_Mask, nullptr, &widget, &data);
        EXPECT_EQ(base->lastReturnData, &data);
        base->smallIconSize = 13;
        EXPECT_EQ(forwarder->pixelMetric(QStyle::PM_SmallIconSize), 13);
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QStyleOption option;
        option.rect = image.rect();
        forwarder->drawPrimitive(QStyle::PE_IndicatorArrowRight, &option, &painter, &widget);
        EXPECT_EQ(base->rightArrows, 1);

        widget.setStyle(forwarder);
        EXPECT_EQ(widget.style(), forwarder);
        // The widget gets its old style back before the forwarder goes, so it is not left pointing
        // at a deleted style.
        widget.setStyle(forwarder->baseStyle());
        forwarder->deleteLater();
        // Deferred deletions normally wait for the event loop; sending them here makes the
        // forwarder disappear before the next checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(widget.style(), base);
        ASSERT_FALSE(guard.isNull());
    }
    ASSERT_FALSE(guard.isNull());
    // Neither the widget nor the forwarder owned the base, so the test deletes it.
    delete base;
}

}  // namespace
