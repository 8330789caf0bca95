/*
 * Checks the dark style sheet that is built into the program: that it can be read, that its parsed
 * form colours a tab bar, and that the loader applies it and remembers it in current_style_sheet.
 * The tests share the style sheet of the one application object, so those that set it put an empty
 * one back at their end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>

#include "iconcolortheme.h"
#include "nstylesheets.h"
#include "p_tab_bar.h"
#include "p_widgets.h"

namespace {

QString read_resource(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(DarkStyle, IsABuiltInResourceUnderBothNames) {
    const QString text = read_resource(":dark.style");
    // Two failed reads would both give an empty string and compare equal below, so the text must
    // hold something first.
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(text, read_resource(":/dark.style"));
    for (const char* picture : {":/LeftArrow.svg", ":/RightArrow.svg"})
        EXPECT_FALSE(QImage(picture).isNull()) << picture;
}

TEST(DarkStyle, GivesTheSmallWidgetsTheirColours) {
    const QString sheet = NStyleSheets::parseFullStyleSheet(QString(), read_resource(":dark.style"));
    ASSERT_TRUE(sheet.startsWith("QWidget{font-size    : "));
    qApp->setStyleSheet(sheet);
    // An empty theme name loads the light icon colours, which the program carries too.
    EXPECT_EQ(IconColorTheme::instance().color("icon"), "#333333");

    PTabBar bar;
    bar.addTab("Floor/Walls");
    bar.add_divider();
    // Qt applies a style sheet to a widget when it is polished, normally on first show. The bar is
    // not shown before its colours are read, so the polish is forced.
    bar.ensurePolished();
    EXPECT_EQ(bar.dividerEllipseColor(), QColor("#EDEDED"));
    EXPECT_EQ(bar.activeTextColor(), QColor("#FFFFFF"));
    EXPECT_EQ(bar.hoverTextColor(), QColor("#0099FF"));
    EXPECT_EQ(bar.enabledTextColor(), QColor("#FFFFFF"));
    EXPECT_EQ(bar.disabledTextColor(), QColor("#999999"));
    bar.resize(300, 60);
    EXPECT_FALSE(bar.grab().isNull());

    PHorizontalSpinBox box;
    box.resize(120, 22);
    EXPECT_FALSE(box.grab().isNull());

    qApp->setStyleSheet(QString());
}

}  // namespace

#include "start_up.h"
#include "startup_values.h"

namespace {

TEST(DarkStyle, TheLoaderAppliesAndRemembersTheSheet) {
    EXPECT_FALSE(apply_style_sheet(":/no-such.style"));
    EXPECT_TRUE(current_style_sheet.isEmpty());
    ASSERT_TRUE(apply_style_sheet(":dark.style"));
    EXPECT_FALSE(current_style_sheet.isEmpty());
    EXPECT_EQ(qApp->styleSheet(), current_style_sheet);
    qApp->setStyleSheet(QString());
    current_style_sheet.clear();
}

}  // namespace
