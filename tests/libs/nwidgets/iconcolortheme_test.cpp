/*
 * Checks how theme JSON becomes colour entries and how those colours are put into SVG text. A key
 * is split into a base name plus words for mode and state, and a lookup then picks the stored
 * entry closest to the request. Tags in SVG comments name a colour to look for and the theme key
 * that replaces it. The theme is one shared object, so tests load the JSON they need before asking
 * it anything.
 */
#include "iconcolortheme.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "theme_support.h"

namespace {

IconColorTheme& theme() {
    return IconColorTheme::instance();
}

TEST(IconThemeKeys, StateWordsGiveModeAndStateAndLeaveTheBaseName) {
    // Key words are read without regard to case: hover means mode Active, while active means state
    // On. In the second key inactive gives Off and selected gives the mode, so the order of the
    // words does not matter.
    loadIconTheme(R"([{"Icon_Hover_Active": "#010101", "x_inactive_selected": "#020202"}])");
    const QList<IconColorTheme::Entry> icon = theme().entries(QStringLiteral("icon"));
    ASSERT_EQ(icon.size(), 1);
    EXPECT_EQ(icon[0].mode, QIcon::Active);
    EXPECT_EQ(icon[0].state, QIcon::On);
    const QList<IconColorTheme::Entry> x = theme().entries(QStringLiteral("x"));
    ASSERT_EQ(x.size(), 1);
    EXPECT_EQ(x[0].mode, QIcon::Selected);
    EXPECT_EQ(x[0].state, QIcon::Off);
}

struct LookupCase {
    const char* json;
    const char* key;
    QIcon::Mode mode;
    QIcon::State state;
    const char* colour;
};

class IconThemeLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IconThemeLookup, FindsTheNearestEntryWithoutWarning) {
    const LookupCase& c = GetParam();
    loadIconTheme(QString::fromUtf8(c.json));
    // Created after the theme is loaded, so messages from loading do not count against the lookup.
    MessageCapture log;
    EXPECT_EQ(theme().themeColor(QString::fromUtf8(c.key), c.mode, c.state), QString::fromUtf8(c.colour));
    EXPECT_EQ(log.count(QtWarningMsg), 0) << log.all().join('\n').toStdString();
}

const char* twoEntries = R"([{"b": "#111111", "b_hover_active": "#222222"}])";
const char* exactHover = R"([{"x": "#000001", "x_hover": "#000002"}])";

// State weighs more than mode: b asked for as Active and Off takes the plain entry, not the Active
// and On one. Selected and On takes the hover entry because its state fits. A lone entry answers
// even when neither mode nor state fits.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, IconThemeLookup,
    ::testing::Values(LookupCase{twoEntries, "b", QIcon::Disabled, QIcon::Off, "#111111"},
                      LookupCase{twoEntries, "b", QIcon::Selected, QIcon::On, "#222222"},
                      LookupCase{twoEntries, "b", QIcon::Active, QIcon::Off, "#111111"},
                      LookupCase{R"([{"c_disabled_active": "#333333"}])", "c", QIcon::Normal, QIcon::Off,
                                 "#333333"},
                      // A key stored exactly answers its colour whatever the mode...
                      LookupCase{exactHover, "x_hover", QIcon::Normal, QIcon::Off, "#000002"},
                      // ...while another spelling goes through the entries of its base name.
                      LookupCase{exactHover, "X_HOVER", QIcon::Normal, QIcon::Off, "#000001"},
                      LookupCase{exactHover, "X_HOVER", QIcon::Active, QIcon::Off, "#000002"}));

TEST(IconThemeLookupErrors, BaseNameWithoutEntriesWarnsAndAnswersEmpty) {
    loadIconTheme(R"([{"b": "#111111"}])");
    MessageCapture log;
    EXPECT_TRUE(theme().themeColor(QStringLiteral("zz_hover"), QIcon::Normal, QIcon::Off).isEmpty());
    // The warning names the base name zz, what is left of the key once hover is split off.
    EXPECT_TRUE(log.contains(QStringLiteral("IconThemeColorMap - No theme colors found for mapkey ")));
    EXPECT_TRUE(log.contains(QStringLiteral("\"zz\"")));
}

// Colours by full key and entries by base name are kept apart: the second load of the key
// overwrites the first colour, but the lookup through d still meets the first entry.
TEST(IconThemeLookupErrors, DuplicateKeyKeepsLaterColourButFirstEntry) {
    loadIconTheme(R"([{"d_hover": "#000001"}, {"d_hover": "#000002"}])");
    EXPECT_EQ(theme().themeColor(QStringLiteral("d_hover"), QIcon::Active, QIcon::Off),
              QStringLiteral("#000002"));
    EXPECT_EQ(theme().themeColor(QStringLiteral("d"), QIcon::Active, QIcon::Off), QStringLiteral("#000001"));
}

TEST(IconThemeGeneration, EveryLoadAndAdditionCounts) {
    // The counter is shared by all tests in the process, so the test compares with its earlier
    // value.
    const quint64 before = IconColorTheme::generation();
    loadIconTheme(R"([{"b": "#111111"}])");
    theme().buildMap(QStringLiteral(R"([{"c": "#222222"}])"));
    EXPECT_EQ(IconColorTheme::generation(), before + 2);
}

class MapSvg : public ::testing::Test {
protected:
    void SetUp() override { loadIconTheme(R"([{"icon_fill": "#123456", "icon_fill_hover": "#abcdef"}])"); }

    static QString map(const QString& svg, QIcon::Mode mode = QIcon::Normal,
                       QIcon::State state = QIcon::Off) {
        return theme().mapSvgToTheme(svg, mode, state, QStringLiteral("test.nsvg"));
    }
};

TEST_F(MapSvg, GlobalTagReplacesEveryOccurrenceForTheMode) {
    // The tag with the star replaces its colour throughout the text, itself included. The line
    // break between the two shapes does not appear in the result.
    const QString svg = QStringLiteral(
        "<svg><rect fill=\"#AAAAAA\"/>\n<circle fill=\"#AAAAAA\"/><!-- @*#AAAAAA:icon_fill --></svg>");
    EXPECT_EQ(
        map(svg),
        QStringLiteral(
            "<svg><rect fill=\"#123456\"/><circle fill=\"#123456\"/><!-- @*#123456:icon_fill --></svg>"));
    EXPECT_EQ(
        map(svg, QIcon::Active),
        QStringLiteral(
            "<svg><rect fill=\"#abcdef\"/><circle fill=\"#abcdef\"/><!-- @*#abcdef:icon_fill --></svg>"));
}

TEST_F(MapSvg, LocalTagReplacesOnlyTheNearestOccurrenceBefore) {
    // Without the star the tag works backwards from its comment: b is the nearest match, while the
    // earlier a, the later c and the tag itself stay as they are.
    const QString svg = QStringLiteral(
        "<a fill=\"#AAAAAA\"/><b fill=\"#AAAAAA\"/><!-- @#AAAAAA:icon_fill --><c fill=\"#AAAAAA\"/>");
    EXPECT_EQ(map(svg),
              QStringLiteral("<a fill=\"#AAAAAA\"/><b fill=\"#123456\"/><!-- @#AAAAAA:icon_fill --><c "
                             "fill=\"#AAAAAA\"/>"));
}

TEST_F(MapSvg, LocalTagWithoutOccurrenceChangesNothing) {
    // The tag's own text is the one place that holds #CCCCCC, and it does not count as an
    // occurrence.
    const QString svg = QStringLiteral("<a fill=\"#BBBBBB\"/><!-- @#CCCCCC:icon_fill -->");
    EXPECT_EQ(map(svg), svg);
}

TEST_F(MapSvg, TextWithoutCommentsComesBackUnchanged) {
    // The line breaks also survive here, unlike in text whose tags were applied.
    const QString svg = QStringLiteral("<svg>\n<rect fill=\"#AAAAAA\"/>\r\n</svg>\n");
    MessageCapture log;
    EXPECT_EQ(map(svg), svg);
    EXPECT_TRUE(log.contains(QStringLiteral("Unexpected no colors to replace in svg ")));
}

struct BrokenSvg {
    const char* svg;
    const char* message;
};

// MapSvg already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class MapBrokenSvg : public MapSvg, public ::testing::WithParamInterface<BrokenSvg> {};

TEST_P(MapBrokenSvg, GivesEmptyTextAndSaysWhy) {
    MessageCapture log;
    EXPECT_EQ(map(QString::fromUtf8(GetParam().svg)), QString());
    EXPECT_TRUE(log.contains(QString::fromUtf8(GetParam().message))) << log.all().join('\n').toStdString();
}

// The cases are an opener without a closer, a closer before its opener although their numbers
// match, a tag with three parts, and a tag without a key.
INSTANTIATE_TEST_SUITE_P(
    Errors, MapBrokenSvg,
    ::testing::Values(
        BrokenSvg{"<svg fill=\"#AAAAAA\"><!-- @*#AAAAAA:icon_fill </svg>", "Comments in svg mismatch"},
        BrokenSvg{"<svg>--> <!-- @*#AAAAAA:icon_fill </svg>", "Mismatch in svg comments. Svg:"},
        BrokenSvg{"<svg fill=\"#AAAAAA\"><!-- @*#AAAAAA:icon_fill:x --></svg>", "failed parse at"},
        BrokenSvg{"<svg fill=\"#AAAAAA\"><!-- @#AAAAAA --></svg>", "Svg icon "}));

TEST_F(MapSvg, GlobalTagWithUnknownKeyRemovesItsText) {
    MessageCapture log;
    // An unknown key gives an empty colour, and that is still put in everywhere, the tag included.
    EXPECT_EQ(map(QStringLiteral("<a fill=\"#BBBBBB\"/><!-- @*#BBBBBB:nokey -->")),
              QStringLiteral("<a fill=\"\"/><!-- @*:nokey -->"));
    EXPECT_TRUE(log.contains(QStringLiteral("Icon:")));
}

TEST_F(MapSvg, ColourPutInIsNotReplacedByALaterTag) {
    loadIconTheme(R"([{"one": "#222222", "two": "#333333"}])");
    // Replacing tag by tag in place would turn a into #222222 and then into #333333. Here the
    // second tag changes b alone, because it sees only colours that were in the text from the
    // start.
    EXPECT_EQ(map(QStringLiteral(
                  "<a fill=\"#111111\"/><b fill=\"#222222\"/><!-- @*#111111:one --><!-- @*#222222:two -->")),
              QStringLiteral(
                  "<a fill=\"#222222\"/><b fill=\"#333333\"/><!-- @*#222222:one --><!-- @*#333333:two -->"));
}

TEST_F(MapSvg, PlaceholderInTheTextSkipsGlobalTagsOnly) {
    MessageCapture log;
    // The id holds the very text the mapper uses as its marker for pending replacements. The
    // global tag is therefore skipped with one critical message, while the local tag still colours
    // b.
    const QString svg = QStringLiteral(
        "<a id=\"!&replace_!\" fill=\"#AAAAAA\"/><!-- @*#AAAAAA:icon_fill --><b fill=\"#CCCCCC\"/><!-- "
        "@#CCCCCC:icon_fill -->");
    EXPECT_EQ(map(svg),
              QStringLiteral("<a id=\"!&replace_!\" fill=\"#AAAAAA\"/><!-- @*#AAAAAA:icon_fill --><b "
                             "fill=\"#123456\"/><!-- @#CCCCCC:icon_fill -->"));
    EXPECT_TRUE(
        log.contains(QStringLiteral("IconThemeColorMap - Unexpected string for replace tag found in svg.")));
    EXPECT_EQ(log.count(QtCriticalMsg), 1);
}

TEST_F(MapSvg, ColourThatAddsCommentMarkersIsPairedSafely) {
    loadIconTheme(R"([{"evil": "<!--<!--", "icon_fill": "#123456"}])");
    // Q occurs in the attribute and in the tag, so replacing it adds four comment openers while
    // the closers stay at two. Openers and closers can then no longer be paired one to one.
    const QString svg =
        QStringLiteral("<a fill=\"Q\"/><!-- @*Q:evil --><b fill=\"#AAAAAA\"/><!-- @#AAAAAA:icon_fill -->");
    MessageCapture log;
    const QString mapped = map(svg);  // must neither crash nor read past a marker list
    EXPECT_TRUE(mapped.startsWith(QStringLiteral("<a fill=\"<!--<!--\"/>")));
}

TEST(IconThemeFile, MissingFileEmptiesTheTheme) {
    // A theme is loaded first, to show that a failed load clears it instead of keeping the old
    // colours.
    loadIconTheme(R"([{"b": "#111111"}])");
    ASSERT_FALSE(theme().isNull());
    MessageCapture log;
    theme().loadThemeFile(QStringLiteral("/nonexistent/theme.json"));
    EXPECT_TRUE(theme().isNull());
    EXPECT_EQ(log.count(QtCriticalMsg), 2);
}

}  // namespace
