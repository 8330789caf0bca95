#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "globaleventfilter.h"
#include "icon_cache_access.h"
#include "iconcolortheme.h"
#include "nfontmetrics.h"
#include "nstylesheets.h"
#include "nwidgetsconstants.h"
#include "test_support.h"

namespace {

const QString marker = "// BEGIN STYLESHEET SECTION";

QString header(int size) {
    return QString("QWidget{font-size    : %1pt; } \n").arg(size);
}

class StyleSheets : public ::testing::Test {
protected:
    void SetUp() override {
        m_font = QApplication::font();
        NSettings("ui").removeKey("colortheme");
        NFontMetrics::setVantorFontSizeSetting(10);
    }
    void TearDown() override {
        QApplication::setFont(m_font);
        NSettings("ui").removeKey("FontSize");
        nwidgets::resetFontSizeSettingCache();
    }

    TestResources m_resources;
    QFont m_font;
};

TEST_F(StyleSheets, TextWithoutMarkerGetsOnlyTheHeaderAndLightIcons) {
    IconColorTheme::instance().loadThemeFile(":res/icon_themes/dark_theme.json");
    const QString text = "QLabel { color: @fg; }\n";
    EXPECT_EQ(NStyleSheets::parseFullStyleSheet("", text), header(10) + text);
    EXPECT_EQ(IconColorTheme::instance().color("which"), "light");
}

TEST_F(StyleSheets, DarkInAnyCaseLoadsDarkIconsButPaletteLookupIsExact) {
    const QString text = R"({ "Dark": { "@fg": "#FFFFFF" } })" + marker + "\nQLabel { color: @fg; }";
    for (const QString theme : {"DARK", "myDarkTheme", "Dark"}) {
        const QString sheet = NStyleSheets::parseFullStyleSheet(theme, text);
        EXPECT_EQ(IconColorTheme::instance().color("which"), "dark") << theme.toStdString();
        const bool substituted = sheet.contains("#FFFFFF");
        EXPECT_EQ(substituted, theme == "Dark") << theme.toStdString();
    }
    NStyleSheets::parseFullStyleSheet("Light", text);
    EXPECT_EQ(IconColorTheme::instance().color("which"), "light");
}

TEST_F(StyleSheets, SubstitutionRespectsNameBoundaries) {
    struct Case {
        const char* palette;
        const char* rules;
        const char* expected;
    };
    const Case cases[] = {
        // A longer name that starts with a shorter one is left to its own pass.
        {R"({"T": {"@c": "A", "@c1": "B"}})", "x: @c; y: @c1;z @c1;q @c", "x: A; y: B;z B;q A"},
        // Name characters continue a name; other characters end it.
        {R"({"T": {"@c": "A"}})", "@c-x @c_x @cx @c9 @c.x @c)", "@c-x @c_x @cx @c9 A.x A)"},
        // Twice with one blank between, value shorter than the name.
        {R"({"T": {"@colour": "#1"}})", "@colour @colour", "#1 #1"},
        // A value that names a later variable is substituted in turn, an earlier one is not.
        {R"({"T": {"@a": "@b", "@b": "@a;"}})", "@a", "@a;"},
        // Block comments in the palette are removed; line breaks are whitespace.
        {"/* c */ {\"T\":\n /* inner\n comment */ {\"@v\": \"1px\"}}", "w: @v", "w: 1px"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.palette) + marker + QString::fromUtf8(c.rules);
        EXPECT_EQ(NStyleSheets::parseFullStyleSheet("T", text), header(10) + QString::fromUtf8(c.expected))
            << c.rules;
    }
}

TEST_F(StyleSheets, ParsingAParsedSheetKeepsOneHeader) {
    const QString text = R"({"T": {"@v": "red"}})" + marker + "\nQLabel { color: @v; }\nQWidget {}";
    const QString once = NStyleSheets::parseFullStyleSheet("T", text);
    NFontMetrics::setVantorFontSizeSetting(13);
    const QString twice = NStyleSheets::parseFullStyleSheet("T", once);
    EXPECT_EQ(twice, header(13) + "\nQLabel { color: red; }\nQWidget {}");
    EXPECT_EQ(twice.count("font-size"), 1);
}

TEST_F(StyleSheets, HeaderSizeFallsBackToApplicationFont) {
    struct Case {
        int stored;
        int appPoints;
        int expected;
    };
    for (const Case& c : {Case{0, 12, 12}, Case{-1, 6, 8}, Case{-5, 0, 9}, Case{11, 20, 11}}) {
        NFontMetrics::setVantorFontSizeSetting(c.stored);
        QFont font = m_font;
        if (c.appPoints > 0)
            font.setPointSize(c.appPoints);
        else
            font.setPixelSize(15);
        QApplication::setFont(font);
        EXPECT_EQ(NStyleSheets::parseFullStyleSheet("", "x"), header(c.expected) + "x") << c.stored;
    }
}

TEST_F(StyleSheets, PaletteSyntaxErrorLogsOnceAndReplacesNothing) {
    const QString text = R"({"T": {"@v": "red",}})" + marker + "a: @v";
    MessageCapture log;
    EXPECT_EQ(NStyleSheets::parseFullStyleSheet("T", text), header(10) + "a: @v");
    EXPECT_EQ(log.count(QtCriticalMsg), 1);
    EXPECT_TRUE(log.contains("Error in JSON Color Palette in stylesheet: "));
    EXPECT_TRUE(nwidgets::lastColorPalette().empty());
}

TEST_F(StyleSheets, PaletteErrorKeepsThemesReadBefore) {
    // "B" is read after "A"; its number ends the reading.
    const QString text = R"({"B": {"@v": 5}, "A": {"@v": "blue"}})" + marker + "a: @v";
    MessageCapture log;
    EXPECT_EQ(NStyleSheets::parseFullStyleSheet("A", text), header(10) + "a: blue");
    EXPECT_EQ(NStyleSheets::parseFullStyleSheet("B", text), header(10) + "a: @v");
    EXPECT_EQ(log.count(QtCriticalMsg), 2);
    const auto& palette = nwidgets::lastColorPalette();
    EXPECT_EQ(palette.size(), 1u);
    EXPECT_EQ(palette.count("A"), 1u);

    // A top level that is not an object, or a theme that is not an object, are errors too.
    EXPECT_EQ(NStyleSheets::parseFullStyleSheet("A", "[1]" + marker + "@v"), header(10) + "@v");
    EXPECT_EQ(NStyleSheets::parseFullStyleSheet("A", R"({"A": "x"})" + marker + "@v"), header(10) + "@v");
    EXPECT_EQ(log.count(QtCriticalMsg), 4);
}

TEST_F(StyleSheets, EmptyVariableNameIsIgnored) {
    const QString text = R"({"T": {"": "never", "@v": "1"}})" + marker + "a: @v";
    EXPECT_EQ(NStyleSheets::parseFullStyleSheet("T", text), header(10) + "a: 1");
}

TEST_F(StyleSheets, EmptyTextReadsTheDefaultResource) {
    MessageCapture log;
    const QString sheet = NStyleSheets::parseFullStyleSheet("Dark", QString());
    EXPECT_TRUE(sheet.startsWith(header(10) + "\nQWidget { background: #202020; color: #EEEEEE; }"));
    EXPECT_TRUE(sheet.contains("QLabel#second { color: #AAAAAA;"));
    // The default sheet names a plain .svg file: reported with the text around it.
    EXPECT_TRUE(log.contains("StyleSheet has plain .svg file rather than .nsvg here "));
    EXPECT_TRUE(log.contains("arrow.svg); }"));
}

TEST(StyleSheetsWithoutResource, MissingDefaultGivesEmptySheet) {
    EXPECT_EQ(NStyleSheets::parseFullStyleSheet("Dark", QString()), QString());
    EXPECT_FALSE(NStyleSheets::parseStyleSheetAndSetAsAppRoot("Dark", QString(), false));
    // An empty theme with an empty result applies the empty sheet.
    qApp->setStyleSheet("QWidget {}");
    EXPECT_TRUE(NStyleSheets::parseStyleSheetAndSetAsAppRoot("", QString(), false));
    EXPECT_EQ(qApp->styleSheet(), QString());

    MessageCapture log;
    NStyleSheets::parseAllStyleSheets();
    EXPECT_TRUE(log.contains("Could not load stylesheet"));
}

TEST_F(StyleSheets, ParseAllRunsEveryThemeAndEndsWithTheLast) {
    NStyleSheets::parseAllStyleSheets();
    // Themes go in name order, so "Light" is the last one loaded.
    EXPECT_EQ(IconColorTheme::instance().color("which"), "light");
    EXPECT_EQ(nwidgets::lastColorPalette().size(), 2u);
}

TEST(StyleSheetsBadResource, ParseAllPassesJsonErrorsOn) {
    TestResources bad("bad_styles.rcc");
    EXPECT_THROW(NStyleSheets::parseAllStyleSheets(), nlohmann::json::exception);
}

TEST_F(StyleSheets, ColourThemeSettingAndList) {
    EXPECT_EQ(NStyleSheets::colorThemeFromSettings(), "Dark");
    NStyleSheets::updateColorThemeSettings("Light");
    EXPECT_EQ(NStyleSheets::colorThemeFromSettings(), "Light");
    EXPECT_EQ(NSettings("ui").value("colortheme").toString(), "Light");

    const auto list = NStyleSheets::colorThemeList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].second, "Dark");
    EXPECT_EQ(list[1].second, "Light");
    EXPECT_EQ(list[0].first, "Dark");
}

// The chosen theme reaches the icon cache's dark-theme test through the saved settings file.
TEST_F(StyleSheets, ChosenThemeReachesIconCacheThroughSavedSettings) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("settings.xml");
    const auto previous = NSettings::backend();
    for (const auto& [theme, dark] : {std::pair{"Light", false}, std::pair{"Dark", true}}) {
        NSettings::backend() = std::make_shared<NSettingsXML>(path);
        NStyleSheets::updateColorThemeSettings(theme);
        ASSERT_TRUE(NSettings::save());
        auto fresh = std::make_shared<NSettingsXML>(path);
        ASSERT_TRUE(fresh->load());
        NSettings::backend() = fresh;
        EXPECT_EQ(NSettings("ui").value("colortheme").toString(), theme);
        EXPECT_EQ(NGlobalIconCacheTestAccess::darkTheme(), dark) << theme;
    }
    NSettings::backend() = previous;
}

TEST_F(StyleSheets, VerificationRuleAndRemovedLineCount) {
    QString sheet = "QWidget {}";
    NStyleSheets::appendStylesheetCheck(sheet, "dark");
    EXPECT_EQ(sheet, "QWidget {}QWidget#NVerifyStyleSheetWidget {qProperty-stylename: \"dark\";}");
    // The test resource has 19 lines, the last one empty.
    EXPECT_EQ(NStyleSheets::getRemovedLineCount(5), 19 - 5);
}

// Looks at the event filter's mode whenever a watched widget gets its new style.
class ModeProbe : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::StyleChange && GlobalEventFilter::instance()->styleChangeMode())
            sawStyleChangeMode = true;
        return false;
    }
    bool sawStyleChangeMode = false;
};

TEST_F(StyleSheets, ApplyingSetsSheetLinkColoursAndStyleChangeMode) {
    // Whatever came before, this makes the next application a later one.
    ASSERT_TRUE(NStyleSheets::parseStyleSheetAndSetAsAppRoot("", "QWidget {}", true));

    QLabel watched("x");
    watched.show();
    ModeProbe probe;
    watched.installEventFilter(&probe);

    ASSERT_TRUE(NStyleSheets::updateColorTheme(false));
    EXPECT_TRUE(probe.sawStyleChangeMode);
    EXPECT_FALSE(GlobalEventFilter::instance()->styleChangeMode());
    EXPECT_TRUE(qApp->styleSheet().contains("background: #202020"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Link), QColor("#112233"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::LinkVisited), QColor("#445566"));
    qApp->setStyleSheet(QString());
}

}  // namespace
