#include <NCoreUtils.h>
#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "icon_cache_access.h"
#include "test_support.h"

namespace {

using Access = NGlobalIconCacheTestAccess;

// Icon files in a temporary folder; every test starts with empty icon maps.
class IconCache : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(dir.isValid());
        NGlobalIconCache::clear();
    }
    void TearDown() override { NGlobalIconCache::clear(); }

    QString path(const QString& name) const { return dir.filePath(name); }
    QByteArray base(const QString& name) const { return path(name).toUtf8(); }

    // A uniformly coloured 8 x 8 PNG file.
    void png(const QString& name, const QColor& colour) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path(name), "PNG"));
    }
    void svg(const QString& name) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
            "<rect width=\"8\" height=\"8\" fill=\"#00ff00\"/></svg>");
    }

    QTemporaryDir dir;
};

// The colour an icon shows for a mode and state, when it holds a file for exactly that pair.
QColor shown(const QIcon& icon, QIcon::Mode mode, QIcon::State state) {
    if (icon.availableSizes(mode, state).isEmpty()) return QColor();
    return icon.pixmap(QSize(8, 8), mode, state).toImage().pixelColor(4, 4);
}

TEST_F(IconCache, FilesAreAddedByTheirSuffix) {
    png("a.png", Qt::red);
    png("a_hover.png", Qt::blue);
    png("b_inactive.png", Qt::yellow);
    png("b.png", Qt::green);
    const QIcon a = Access::get(base("a"));
    EXPECT_EQ(shown(a, QIcon::Normal, QIcon::Off), QColor(Qt::red));
    EXPECT_EQ(shown(a, QIcon::Active, QIcon::Off), QColor(Qt::blue));
    for (auto [mode, state] : {std::pair{QIcon::Normal, QIcon::On}, std::pair{QIcon::Active, QIcon::On},
                               std::pair{QIcon::Disabled, QIcon::On}, std::pair{QIcon::Disabled, QIcon::Off}})
        EXPECT_TRUE(a.availableSizes(mode, state).isEmpty()) << mode << state;

    const QIcon b = Access::get(base("b"));
    EXPECT_EQ(shown(b, QIcon::Normal, QIcon::Off), QColor(Qt::yellow));
    EXPECT_EQ(b.availableSizes(QIcon::Normal, QIcon::Off).size(), 1);
}

TEST_F(IconCache, DisabledFileServesBothStatesAndActiveRows) {
    png("d_active.png", Qt::red);
    png("d_active_hover.png", Qt::green);
    png("d_disabled.png", Qt::blue);
    const QIcon d = Access::get(base("d"));
    EXPECT_TRUE(d.availableSizes(QIcon::Normal, QIcon::Off).isEmpty());
    EXPECT_EQ(shown(d, QIcon::Normal, QIcon::On), QColor(Qt::red));
    EXPECT_EQ(shown(d, QIcon::Active, QIcon::On), QColor(Qt::green));
    EXPECT_EQ(shown(d, QIcon::Disabled, QIcon::On), QColor(Qt::blue));
    EXPECT_EQ(shown(d, QIcon::Disabled, QIcon::Off), QColor(Qt::blue));
}

TEST_F(IconCache, NameWithExtensionIsReportedAndCachedUnderItsKey) {
    png("c.png", Qt::red);
    std::vector<std::pair<QString, QString>> reports;
    Access::createIconImpl(path("c.png"), "png",
                           [&](const QString& n, const QString& e) { reports.emplace_back(n, e); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, path("c.png"));
    EXPECT_EQ(reports[0].second, ".png");

    MessageLog log;
    const QIcon c = Access::get(base("c.png"));
    const QStringList messages = log.messages();
    EXPECT_TRUE(messages.contains("passed a basename with extension to createIcon."));
    bool reported = false;
    for (const QString& m : messages)
        reported |= m.contains("Did not find any") && m.contains("\".png\"") && m.contains(path("c.png"));
    EXPECT_TRUE(reported) << messages.join('\n').toStdString();
    EXPECT_EQ(shown(c, QIcon::Normal, QIcon::Off), QColor(Qt::red));
    EXPECT_TRUE(Access::hasIcon(path("c.png")));
    EXPECT_FALSE(Access::hasIcon(path("c")));
}

TEST_F(IconCache, MissingIconIsCachedEmptyAndClearRebuilds) {
    MessageLog log;
    EXPECT_TRUE(Access::get(base("none")).isNull());
    EXPECT_TRUE(log.messages().isEmpty());
    png("none.png", Qt::red);
    EXPECT_TRUE(Access::get(base("none")).isNull());  // served from the map, no disk look-up

    png("e.png", Qt::red);
    EXPECT_EQ(shown(Access::get(base("e")), QIcon::Normal, QIcon::Off), QColor(Qt::red));
    png("e.png", Qt::blue);
    EXPECT_EQ(shown(Access::get(base("e")), QIcon::Normal, QIcon::Off), QColor(Qt::red));
    NGlobalIconCache::clear();
    EXPECT_EQ(shown(Access::get(base("e")), QIcon::Normal, QIcon::Off), QColor(Qt::blue));
    EXPECT_FALSE(Access::get(base("none")).isNull());
    vorn::ncore::clearResources();
    EXPECT_EQ(Access::iconCount(), 0);
}

TEST_F(IconCache, ThemedIconsResolveTheDarkVariant) {
    svg("x.svg");
    svg("x_dark.svg");
    svg("w.svg");
    svg("Y.SVG");
    const auto ignore = [](const QString&, const QString&) {};
    EXPECT_FALSE(Access::themeIconImpl(path("x"), true, ignore).isNull());
    EXPECT_FALSE(Access::themeIconImpl(path("x"), false, ignore).isNull());
    EXPECT_FALSE(Access::themeIconImpl(path("w"), true, ignore).isNull());  // no dark variant
    const QIcon y = Access::themeIconImpl(path("Y.SVG"), true, ignore);
    EXPECT_FALSE(y.isNull());
    QStringList keys = Access::themedKeys();
    keys.sort();
    QStringList expected{path("x_dark.svg"), path("x.svg"), path("w.svg"), path("Y.SVG")};
    expected.sort();
    EXPECT_EQ(keys, expected);
    // The SVG icon engine draws the file.
    EXPECT_EQ(y.pixmap(QSize(8, 8)).toImage().pixelColor(4, 4), QColor(Qt::green));
}

TEST_F(IconCache, RegisteredNamesAreCheckedThroughTheCallback) {
    png("r.png", Qt::red);
    svg("s_dark.svg");
    // Registered names must live as long as the process.
    static const QByteArray pngName = base("r.png");
    static const QByteArray svgName = base("s");
    static const QByteArray themed = base("s");
    Access::registerPath(pngName.constData());
    Access::registerSvgPath(svgName.constData());
    Access::registerThemeIconPath(themed.constData());
    std::vector<std::pair<QString, QString>> reports;
    NGlobalIconCache::checkAllRegisteredPaths(
        [&](const QString& n, const QString& e) { reports.emplace_back(n, e); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(path("r.png"), QString(".png")));
    EXPECT_EQ(Access::iconCount(), 0);  // PNG and SVG icons are built, not kept
    QStringList keys = Access::themedKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({path("s.svg"), path("s_dark.svg")}));
}

TEST_F(IconCache, HookReachesTheSameCache) {
    png("h.png", Qt::red);
    const QByteArray name = base("h");
    const QIcon first = NIconCacheHook::getUnchecked(name.constData());
    EXPECT_EQ(Access::iconCount(), 1);
    EXPECT_EQ(NIconCacheHook::getUnchecked(name.constData()).cacheKey(), first.cacheKey());
    EXPECT_TRUE(NIconCacheHook::getSvgUnchecked(name.constData()).isNull());
}

TEST(IconCacheTheme, DarkThemeFollowsTheStyleSheetSetting) {
    ensureApp();
    QTemporaryDir dir;
    const auto previous = NSettings::backend();
    NSettings::backend() = std::make_shared<NSettingsXML>(dir.filePath("settings.xml"));
    NSettings ui("ui");
    ui.removeKey("stylesheet");
    EXPECT_FALSE(Access::darkTheme());
    const std::pair<const char*, bool> cases[] = {
        {":/res/vantor_light.style", false}, {"", true}, {":/res/vantor.style", true}, {"anything", true}};
    for (const auto& [sheet, dark] : cases) {
        ui.setValue("stylesheet", QString::fromUtf8(sheet));
        EXPECT_EQ(Access::darkTheme(), dark) << sheet;
    }
    NSettings::backend() = previous;
}

}  // namespace
