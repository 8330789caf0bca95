#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "nstyleicon.h"
#include "test_support.h"
#include "theme_support.h"

namespace {

QImage paintEngine(QIconEngine* engine, const QSize& size, QIcon::Mode mode = QIcon::Normal,
                   QIcon::State state = QIcon::Off) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    engine->paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return image;
}

QString centreColour(QIconEngine* engine, QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::Off) {
    return rgbName(paintEngine(engine, QSize(16, 16), mode, state), 8, 8);
}

class StyleIcons : public ::testing::Test {
protected:
    void SetUp() override {
        loadIconTheme(R"([{"icon": "#111111", "icon_hover": "#222222", "icon_selected": "#333333",
                           "icon_disabled": "#444444"}])");
    }
    TestResources icons{"icons.rcc"};
};

TEST_F(StyleIcons, NameWithoutSuffixReadsTheSvgFile) {
    const NStyleIcon icon(QStringLiteral(":ui/icons/add"));
    EXPECT_EQ(icon.iconName(), QStringLiteral(":ui/icons/add.svg"));
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.name(), QStringLiteral(":ui/icons/add.svg"));
    EXPECT_EQ(NStyleIcon(QStringLiteral(":ui/icons/tool.nsvg")).iconName(),
              QStringLiteral(":ui/icons/tool.nsvg"));
    EXPECT_EQ(NStyleIcon(QStringLiteral(":ui/icons/add.svg")).iconName(),
              QStringLiteral(":ui/icons/add.svg"));
}

TEST_F(StyleIcons, MissingFileGivesNullIconBothWays) {
    MessageCapture log;
    const NStyleIcon icon(QStringLiteral(":ui/icons/none"));
    EXPECT_TRUE(icon.isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to load icon file")));
    bool hookNull = false;
    icon.styleEngine()->virtual_hook(QIconEngine::IsNullHook, &hookNull);
    EXPECT_TRUE(hookNull);
    EXPECT_TRUE(icon.styleEngine()->isNull());
    EXPECT_FALSE(NStyleIcon(QStringLiteral(":ui/icons/add")).styleEngine()->isNull());
}

TEST_F(StyleIcons, InvalidSvgAnswersTheRequestedSize) {
    QTemporaryDir dir;
    writeTextFile(dir.filePath("bad.svg"), "this is no svg");
    StyleSvgIconEngine engine(dir.filePath("bad.svg"));
    EXPECT_EQ(engine.actualSize(QSize(20, 10), QIcon::Normal, QIcon::Off), QSize(20, 10));
    StyleSvgIconEngine good(QStringLiteral(":ui/icons/add"));
    EXPECT_EQ(good.actualSize(QSize(32, 16), QIcon::Normal, QIcon::Off), QSize(16, 16));
    EXPECT_EQ(good.actualSize(QSize(48, 64), QIcon::Normal, QIcon::Off), QSize(48, 48));
}

TEST_F(StyleIcons, WideRectanglePaintsTheIconCentred) {
    StyleSvgIconEngine engine(QStringLiteral(":ui/icons/add"));
    const QImage image = paintEngine(&engine, QSize(32, 16));
    EXPECT_EQ(image.pixelColor(7, 8).alpha(), 0);
    EXPECT_EQ(rgbName(image, 8, 8), QStringLiteral("#111111"));
    EXPECT_EQ(rgbName(image, 23, 8), QStringLiteral("#111111"));
    EXPECT_EQ(image.pixelColor(24, 8).alpha(), 0);
}

TEST_F(StyleIcons, PinnedVariantsPaintTheirModeAndLeaveTheOriginal) {
    const NStyleIcon icon(QStringLiteral(":ui/icons/add"));
    const NStyleIcon hover = icon.hover();
    EXPECT_EQ(centreColour(hover.styleEngine()), QStringLiteral("#222222"));
    EXPECT_EQ(centreColour(icon.styleEngine()), QStringLiteral("#111111"));
    EXPECT_EQ(centreColour(icon.styleEngine(), QIcon::Active), QStringLiteral("#222222"));
    EXPECT_EQ(centreColour(icon.disabled().styleEngine(), QIcon::Active), QStringLiteral("#444444"));
    EXPECT_EQ(centreColour(icon.inactive().styleEngine(), QIcon::Selected), QStringLiteral("#111111"));
    EXPECT_EQ(hover.iconName(), icon.iconName());
    // Through QIcon as widgets use it.
    const QImage viaIcon = hover.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off).toImage();
    EXPECT_EQ(rgbName(viaIcon, 8, 8), QStringLiteral("#222222"));
}

TEST_F(StyleIcons, ThemeChangeIsSeenAtTheNextPaint) {
    const NStyleIcon icon(QStringLiteral(":ui/icons/add"));
    EXPECT_EQ(centreColour(icon.styleEngine()), QStringLiteral("#111111"));
    loadIconTheme(R"([{"icon": "#555555"}])");
    EXPECT_EQ(centreColour(icon.styleEngine()), QStringLiteral("#555555"));
}

// A folder of plain-coloured icon files named for their variants.
class IconFamily : public ::testing::Test {
protected:
    QString make(const char* name, const char* colour) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeTextFile(path, squareSvg(colour));
        return path;
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

TEST_F(IconFamily, HoverFamilyAnswersDisabledWithTheNormalFile) {
    make("a.nsvg", "#0000AA");
    make("a_hover.nsvg", "#0000BB");
    std::unique_ptr<QIconEngine> engine(NCombinedIcon::createEngineForNSVG(path("a.nsvg")));
    ASSERT_TRUE(engine);
    EXPECT_EQ(centreColour(engine.get(), QIcon::Disabled, QIcon::Off), QStringLiteral("#0000AA"));
    EXPECT_EQ(centreColour(engine.get(), QIcon::Active, QIcon::On), QStringLiteral("#0000BB"));
    EXPECT_EQ(centreColour(engine.get(), QIcon::Normal, QIcon::On), QStringLiteral("#0000AA"));
    EXPECT_FALSE(engine->isNull());
}

TEST_F(IconFamily, OnlyDisabledFileAnswersEverythingAndBaseIsReported) {
    make("a_disabled.nsvg", "#00CC00");
    MessageCapture log;
    std::unique_ptr<QIconEngine> engine(NCombinedIcon::createEngineForNSVG(path("a.nsvg")));
    ASSERT_TRUE(engine);
    EXPECT_TRUE(log.contains(QStringLiteral("was not found.")));
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled, QIcon::Selected})
        for (QIcon::State state : {QIcon::Off, QIcon::On})
            EXPECT_EQ(centreColour(engine.get(), mode, state), QStringLiteral("#00CC00"));
}

TEST_F(IconFamily, SingleVariantWithoutBaseGivesThatEngine) {
    make("a_hover.nsvg", "#0000BB");
    MessageCapture log;
    std::unique_ptr<QIconEngine> engine(NCombinedIcon::createEngineForNSVG(path("a.nsvg")));
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->iconName(), path("a_hover.nsvg"));
    EXPECT_TRUE(log.contains(QStringLiteral("Only one icon mode found for ")));
}

TEST_F(IconFamily, NoCandidateGivesNoEngine) {
    MessageCapture log;
    EXPECT_EQ(NCombinedIcon::createEngineForNSVG(path("none.nsvg")), nullptr);
    EXPECT_EQ(NCombinedIcon::createEngineForNSVGR(path("none.nsvgr")), nullptr);
}

TEST_F(IconFamily, CombinedEngineWithoutEntriesPaintsGrey) {
    NCombinedIcon icon;
    MessageCapture log;
    EXPECT_TRUE(icon.isNull());
    bool hookNull = false;
    icon.combinedEngine()->virtual_hook(QIconEngine::IsNullHook, &hookNull);
    EXPECT_TRUE(hookNull);
    EXPECT_EQ(rgbName(paintEngine(icon.combinedEngine(), QSize(8, 8)), 4, 4), QStringLiteral("#A0A0A4"));
    EXPECT_TRUE(icon.combinedEngine()->pixmap(QSize(8, 8), QIcon::Normal, QIcon::Off).isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("NCombinedIconEngine::findBestMatch didn't find a match")));
    EXPECT_TRUE(icon.findBestMatch(QIcon::Normal, QIcon::Off).isNull());
}

TEST_F(IconFamily, NamesGiveModesAndStates) {
    make("x_active_hover.nsvg", "#010101");
    make("x_disabled.nsvg", "#020202");
    make("x_inactive.nsvg", "#030303");
    const NCombinedIcon icon = NCombinedIcon::createFromBaseIconsAndNames(
        {NStyleIcon(path("x_active_hover.nsvg")), NStyleIcon(path("x_disabled.nsvg")),
         NStyleIcon(path("x_inactive.nsvg"))});
    const QList<NCombinedIconEngine::Entry>& entries = icon.combinedEngine()->entries;
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].mode, QIcon::Active);
    EXPECT_EQ(entries[0].state, QIcon::On);
    EXPECT_EQ(entries[1].mode, QIcon::Disabled);
    EXPECT_EQ(entries[1].state, QIcon::Off);
    EXPECT_EQ(entries[2].mode, QIcon::Normal);
    EXPECT_EQ(entries[2].state, QIcon::Off);
    EXPECT_EQ(icon.findBestMatch(QIcon::Active, QIcon::On).iconName(), path("x_active_hover.nsvg"));
}

TEST_F(IconFamily, AddingTheSameModeAgainReplacesTheEntry) {
    make("y.nsvg", "#010101");
    make("z.nsvg", "#020202");
    NCombinedIcon icon;
    icon.addIconForMode(NStyleIcon(path("y.nsvg")), QIcon::Normal, QIcon::Off);
    MessageCapture log;
    icon.addIconForMode(NStyleIcon(path("z.nsvg")), QIcon::Normal, QIcon::Off);
    EXPECT_TRUE(log.contains(QStringLiteral("NCombinedIcon - Unexpected icon override")));
    ASSERT_EQ(icon.combinedEngine()->entries.size(), 1);
    EXPECT_EQ(icon.findBestMatch(QIcon::Normal, QIcon::Off).iconName(), path("z.nsvg"));
}

struct ReferenceCase {
    const char* secondLine;
    const char* expectedFile;
    const char* expectedColour;  // painted whatever mode and state are asked
};

class IconReference : public ::testing::TestWithParam<ReferenceCase> {
protected:
    void SetUp() override {
        loadIconTheme(R"([{"icon": "#111111", "icon_hover": "#222222", "icon_selected": "#333333",
                           "icon_active": "#555555", "icon_hover_active": "#666666"}])");
        for (const char* name : {"a.nsvg", "a_active.nsvg", "a_hover.nsvg", "a_active_hover.nsvg"})
            writeTextFile(dir.filePath(QString::fromLatin1(name)), squareSvg("#ABABAB", "icon"));
    }
    QTemporaryDir dir;
};

TEST_P(IconReference, SecondLinePinsOneVariant) {
    const ReferenceCase& c = GetParam();
    const QString target = dir.filePath(QStringLiteral("a.nsvg"));
    for (const QByteArray& text : {target.toUtf8() + "\n" + c.secondLine + "\n",
                                   "\t" + target.toUtf8() + "\r\n\r\n\t" + c.secondLine + "\r\n"}) {
        const QString ref = dir.filePath(QStringLiteral("a.nsvgr"));
        writeTextFile(ref, text);
        std::unique_ptr<QIconEngine> engine(HandleSvgInStyle::iconEngineForFile(ref));
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->iconName(), dir.filePath(QString::fromLatin1(c.expectedFile)));
        EXPECT_EQ(centreColour(engine.get(), QIcon::Normal, QIcon::Off),
                  QString::fromLatin1(c.expectedColour));
        EXPECT_EQ(centreColour(engine.get(), QIcon::Disabled, QIcon::On),
                  QString::fromLatin1(c.expectedColour));
    }
}

INSTANTIATE_TEST_SUITE_P(Words, IconReference,
                         ::testing::Values(ReferenceCase{"inactive", "a.nsvg", "#111111"},
                                           ReferenceCase{"active hover", "a_active_hover.nsvg", "#666666"},
                                           ReferenceCase{"normal hover", "a.nsvg", "#111111"},
                                           ReferenceCase{"selected", "a.nsvg", "#333333"},
                                           ReferenceCase{"active", "a_active.nsvg", "#555555"}));

TEST_F(IconFamily, BrokenReferencesGiveNoEngine) {
    writeTextFile(path("empty.nsvgr"), "\r\n\t\n");
    writeTextFile(path("dangling.nsvgr"), path("missing.nsvg").toUtf8() + "\n");
    MessageCapture log;
    EXPECT_EQ(NCombinedIcon::createEngineForNSVGR(path("empty.nsvgr")), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("was invalid.")));
    EXPECT_EQ(NCombinedIcon::createEngineForNSVGR(path("dangling.nsvgr")), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("which doesn't exists")));
}

TEST_F(IconFamily, CapitalSuffixIsAcceptedAndServesItself) {
    make("B.NSVG", "#0A0B0C");
    MessageCapture log;
    std::unique_ptr<QIconEngine> engine(HandleSvgInStyle::iconEngineForFile(path("B.NSVG")));
    ASSERT_TRUE(engine);
    EXPECT_EQ(log.count(QtCriticalMsg), 0);
    // The path is its own normal variant; its engine compares suffixes case-sensitively and
    // so looks for the name with ".svg" appended.
    EXPECT_EQ(engine->iconName(), path("B.NSVG") + QStringLiteral(".svg"));

    make("c.svg", "#0C0B0A");
    std::unique_ptr<QIconEngine> other(HandleSvgInStyle::iconEngineForFile(path("c.svg")));
    EXPECT_TRUE(log.contains(QStringLiteral("unexpected wrong call to HandleSvgInStyle::iconEngineForFile")));
    ASSERT_TRUE(other);
    EXPECT_EQ(centreColour(other.get()), QStringLiteral("#0C0B0A"));
}

TEST_F(IconFamily, ApplicationPropertyCreatesEngines) {
    make("d.nsvg", "#0D0D0D");
    HandleSvgInStyle::prepareHandleSvgIcons();
    const QVariant property = qApp->property("CreateIconEngineFunc");
    ASSERT_TRUE(property.isValid());
    const auto create = property.value<HandleSvgInStyle::CreateIconEngineFunc>();
    ASSERT_NE(create, nullptr);
    std::unique_ptr<QIconEngine> engine(create(path("d.nsvg")));
    ASSERT_TRUE(engine);
    EXPECT_EQ(centreColour(engine.get()), QStringLiteral("#0D0D0D"));
}

}  // namespace

namespace {

// The library's own pictures are there as soon as it is loaded, under ":/res/" and ":res/".
TEST(LibraryPictures, EmbeddedBundlesAreRegisteredAtLoad) {
    for (const char* path : {":/res/splash/splashscreen0.png", ":/res/triangle.png", ":res/hsv.png"})
        EXPECT_FALSE(QImage(QString::fromLatin1(path)).isNull()) << path;
    for (const char* path :
         {":/res/splash/beta_splash_label.svg", ":res/color_stop_hover.svg", ":res/color_stop_inactive.svg",
          ":res/opacity_stop_active.svg", ":res/opacity_stop_inactive.svg", ":res/opacity_stop_hover.svg",
          ":res/opacity_stop_disabled.svg", ":/res/search_cancel_icon.svg", ":/res/search_icon_inactive.svg",
          ":/res/search_dropdown_icon_active.svg", ":/res/search_dropdown_icon_inactive.svg",
          ":/res/search_dropdown_icon_hover.svg", ":/res/search_dropdown_icon_disabled.svg"}) {
        StyleSvgIconEngine engine{QString::fromLatin1(path)};
        EXPECT_FALSE(engine.isNull()) << path;
        EXPECT_FALSE(engine.actualSize(QSize(64, 64), QIcon::Normal, QIcon::Off).isEmpty()) << path;
    }
}

}  // namespace
