/*
 * Checks the texts of two information panels and the place of the floating one. The first panel is
 * built from numbered rows, each filled by its own setter and read back by number; the second
 * shows statistics of a zone or a measurement as an HTML table, in which the tests look for
 * fragments. A separate function places the floating box from the cursor, the box size and the
 * window alone, so it is tested without a widget.
 */
#include "info_widget.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTextEdit>

#include "zone_info.h"

using render_output::FloatingInfoWidget;
using render_output::InfoWidget;

namespace {

struct SkyCase {
    unsigned type;
    bool numbered;
    const char* text;
};

}  // namespace

TEST(InfoWidget, LocationShowsHemispheres) {
    InfoWidget w;
    // Negative latitude is south, but negative longitude is east, the reverse of the common
    // convention.
    w.setLocation(-33.9f, -151.2f);
    EXPECT_EQ(w.rowValue(1), QStringLiteral("Custom, lat 33.9 S, long 151.2 E"));
}

TEST(InfoWidget, SkyConditionTexts) {
    // The types run from 1 to 15; 0 and 16 lie just outside and give an empty text. The flag
    // chooses between a short name with the number and the full description.
    const SkyCase cases[] = {{0, true, ""},
                             {16, true, ""},
                             {7, true, "Intermediate (7)"},
                             {7, false, "CIE intermediate sky"},
                             {1, true, "Overcast (1)"},
                             {15, false, "CIE clear sky"}};
    for (const SkyCase& c : cases) {
        InfoWidget w;
        w.setSkyCondition(c.type, c.numbered);
        EXPECT_EQ(w.rowValue(4), QString::fromLatin1(c.text)) << c.type << ' ' << c.numbered;
    }
}

TEST(InfoWidget, TimeAndUnknownMonth) {
    InfoWidget w;
    w.setTime(3, 9, 5);
    EXPECT_EQ(w.rowValue(2), QStringLiteral("March at 09:05"));
    // Month 0 has no name, yet the time is still shown.
    w.setTime(0, 12, 0);
    EXPECT_EQ(w.rowValue(2), QStringLiteral("Unknown at 12:00"));
}

TEST(InfoWidget, RowsInKeyOrderWhateverTheOrderOfSetting) {
    InfoWidget w;
    EXPECT_EQ(w.textView()->toPlainText(), QStringLiteral("Information"));
    // Set from the last row to the first, so the order in the text cannot come from the order of
    // the calls.
    w.setExternalIlluminance(12345.0f);
    w.setOrientation(30);
    w.setWeather(QStringLiteral("Oslo"), QStringLiteral("Norway"));
    const QString text = w.textView()->toPlainText();
    const auto weather = text.indexOf(QStringLiteral("Weather"));
    const auto orientation = text.indexOf(QStringLiteral("Orientation"));
    const auto illuminance = text.indexOf(QStringLiteral("Ext. illuminance"));
    // A missing label has index -1. With the first index at least 0 and each later one larger, all
    // three are known to be present.
    ASSERT_GE(weather, 0);
    EXPECT_LT(weather, orientation);
    EXPECT_LT(orientation, illuminance);
    EXPECT_EQ(w.rowValue(0), QStringLiteral("Oslo, Norway"));
    EXPECT_EQ(w.rowValue(3), QStringLiteral("30 CW"));
}

TEST(FloatingInfoWidget, StatisticsTable) {
    FloatingInfoWidget w;
    // The locale fixes the decimal point, which would otherwise follow the machine's settings.
    w.setLocale(QLocale::c());
    // Values are shown times 100: the mean of 0.025 becomes 2.50. The ratios need no scaling: 1 /
    // 2.5 is 0.40 and 1 / 4 is 0.25. With four samples the outer percentiles fall on the smallest
    // and the largest.
    const value_statistics stats({0.01f, 0.02f, 0.03f, 0.04f}, dovuvuda_metric::Illuminance{});
    const QString table = w.statisticsTable(stats);
    for (const char* cell :
         {"Mean</td><td>2.50", "Minimum</td><td>1.00", "Maximum</td><td>4.00", "0.40 (min/mean)",
          "0.25 (min/max)", " 5<sup>th</sup> PCTL</td><td>1.00", "95<sup>th</sup> PCTL</td><td>4.00"})
        EXPECT_TRUE(table.contains(QString::fromLatin1(cell))) << cell << "\n" << table.toStdString();
}

TEST(FloatingInfoWidget, SamplesScaledTo250) {
    FloatingInfoWidget w;
    w.setLocale(QLocale::c());
    const value_statistics stats({1.0f, 2.0f, 3.0f, 4.0f}, dovuvuda_metric::Illuminance{});
    const QString table = w.statisticsTable(stats);
    // The median of an even count is the mean of the middle two: (2 + 3) / 2 times 100 is 250.
    for (const char* cell : {"Mean</td><td>250.00", "Median</td><td>250.00", "Minimum</td><td>100.00",
                             "Maximum</td><td>400.00", "PCTL</td><td>100.00", "PCTL</td><td>400.00"})
        EXPECT_TRUE(table.contains(QString::fromLatin1(cell))) << cell << "\n" << table.toStdString();
    w.showZone(ZoneInfo{QStringLiteral("Kitchen"), stats});
    EXPECT_TRUE(w.textView()->toPlainText().startsWith(QStringLiteral("Kitchen (I)")));
}

TEST(FloatingInfoWidget, EmptyMeasurementShowsTitleAndRuleOnly) {
    FloatingInfoWidget w;
    // Without samples there is no mean or minimum to show, so the table is left out as a whole.
    w.showMeasurement(value_statistics({}, dovuvuda_metric::Illuminance{}));
    const QString html = w.textView()->toHtml();
    EXPECT_TRUE(w.textView()->toPlainText().contains(QStringLiteral("I")));
    EXPECT_TRUE(html.contains(QStringLiteral("<hr")));
    EXPECT_FALSE(html.contains(QStringLiteral("Mean")));
}

TEST(InfoWidget, OutsideTextsShowAsText) {
    InfoWidget w;
    // The view renders HTML, so names must be escaped on the way in. Otherwise the tag would be
    // taken as markup and vanish from the plain text.
    w.setWeather(QStringLiteral("<i>Bergen"), QStringLiteral("N&O"));
    EXPECT_TRUE(w.textView()->toPlainText().contains(QStringLiteral("<i>Bergen, N&O")));
    FloatingInfoWidget f;
    f.showZone(ZoneInfo{QStringLiteral("<b>Hall"), value_statistics({}, dovuvuda_metric::Illuminance{})});
    EXPECT_TRUE(f.textView()->toPlainText().startsWith(QStringLiteral("<b>Hall (I)")));
}

// The weather file's site names a place no known city lies at; without one it stays "Custom".
TEST(InfoWidget, LocationOfAWeatherFileIsItsSite) {
    InfoWidget plain;
    plain.setLocation(47.3f, -8.1f);
    EXPECT_TRUE(plain.rowValue(1).startsWith(QStringLiteral("Custom, "))) << plain.rowValue(1).toStdString();
    InfoWidget w;
    w.setWeather(QStringLiteral("Mannheim"), QStringLiteral("DEU"));
    w.setLocation(47.3f, -8.1f);
    EXPECT_TRUE(w.rowValue(1).startsWith(QStringLiteral("Mannheim, "))) << w.rowValue(1).toStdString();
    // With the file's own place known: named only there.
    w.setWeatherSite(47.3f, -8.1f);
    w.setLocation(47.3f, -8.1f);
    EXPECT_TRUE(w.rowValue(1).startsWith(QStringLiteral("Mannheim, "))) << w.rowValue(1).toStdString();
    w.setLocation(38.0f, 12.0f);
    EXPECT_TRUE(w.rowValue(1).startsWith(QStringLiteral("Custom, "))) << w.rowValue(1).toStdString();

    // A still image's panel has no weather row, but the project's weather file still names the site.
    InfoWidget still;
    // Passes on the site's name and place without filling row 0, unlike setWeather.
    still.nameWeatherSite(QStringLiteral("Mannheim"), 47.3f, -8.1f);
    still.setLocation(47.3f, -8.1f);
    EXPECT_TRUE(still.rowValue(1).startsWith(QStringLiteral("Mannheim, ")))
        << still.rowValue(1).toStdString();
    EXPECT_TRUE(still.rowValue(0).isEmpty()) << "no weather row";
}

// The statistics box stays inside the results window: beside the cursor where there is room,
// on the cursor's other side near the right or bottom edge.
TEST(FloatingInfoWidget, BoxStaysInsideTheWindow) {
    const QRect window(100, 50, 800, 600);  // right edge 899, bottom 649
    const QSize box(230, 220);
    struct Case {
        QPoint cursor;
        QPoint expected;
    };
    // The box keeps 20 pixels from the cursor. At x = 880 it would reach 880 + 20 + 230 = 1130,
    // beyond the window, so it goes to 880 - 20 - 230 = 630. At y = 640 it moves up to 640 - 20 -
    // 220 = 400.
    const Case cases[] = {
        {{200, 100}, {220, 120}},  // room below and right
        {{880, 100}, {630, 120}},  // at the right edge: left of the cursor
        {{200, 640}, {220, 400}},  // at the bottom: above it
        {{880, 640}, {630, 400}},  // the corner
    };
    for (const Case& c : cases) {
        const QPoint at = render_output::floatingBoxPosition(c.cursor, box, window);
        EXPECT_EQ(at, c.expected) << c.cursor.x() << "," << c.cursor.y();
        EXPECT_TRUE(window.contains(QRect(at, box))) << c.cursor.x() << "," << c.cursor.y();
    }
    // A window too narrow for either side: the box keeps to its right edge without leaving it on
    // the left.
    const QRect narrow(0, 0, 300, 600);
    // To the right the box would end at 400, to the left it would start at -100. It is set flush
    // with the right edge instead: 300 - 230 = 70.
    EXPECT_EQ(render_output::floatingBoxPosition({150, 10}, box, narrow).x(), 70);
}
