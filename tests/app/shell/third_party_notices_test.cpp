// THIRD_PARTY_NOTICES.md names every third-party file compiled into the program: each resource
// that is not one of the program's own (the list below) must be named in the notices, by its
// name or by a pattern such as `qt_*.qm`. A new third-party resource fails here until its notice
// is written; a new resource of the program's own is added to the list.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "solmere_test_paths.h"

namespace {

// The program's own resources, by the folders and names they are compiled in under.
const char* const own_resources[] = {
    // The interface: style sheets, logo, icon, arrows, splash screens and icon themes.
    R"(:/(dark|light)\.style)",
    R"(:/skorbel_logo\.bmp)",
    R"(:/pelk_icon_128\.png)",
    R"(:/(Left|Right)Arrow\.svg)",
    R"(:/res/splashscreen(@2x)?\.png)",
    R"(:/res/icon_themes/(dark|light)_theme\.json)",
    // The widget library's pictures.
    R"(:/res/splash/(splashscreen0\.png|beta_splash_label\.svg))",
    R"(:/res/(color_stop|opacity_stop|search)_[a-z_]+\.svg)",
    R"(:/res/(triangle|hsv)\.png)",
    // The canvases' overlay buttons.
    R"(:/(fit|pan|ruler|shaded|wired|zoom_in|zoom_out)_(n|down|hover)\.png)",
    // The program's own translations, compiled from resources/translations.
    R"(:/(cn|cz|de|en|es|fr|it|ja|pl|ru)\.qm)",
    // The report pages.
    R"(:/SensorReport(\.[A-Za-z]+\.fragment)?\.html)",
    R"(:/ZoneReport\.(html|min\.js))",
    // The false-colour maps.
    R"(:/FalseColorMaps\.json)",
    // The product catalogue and its models, written by the catalogue's generator.
    R"(:/(catalogue|furniture)/.+)",
};

// Resources of Qt's own libraries (its style's pictures, the PDF writer's colour profile and the
// like), which come with Qt's packages, not inside the program.
const char* const in_qt_libraries = R"(:/(qt-project\.org|qpdf)/.+)";

QRegularExpression whole(const QString& pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

QStringList compiled_in_resources() {
    QStringList all;
    QDirIterator it(QStringLiteral(":/"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) all << it.next();
    all.sort();
    return all;
}

TEST(ThirdPartyNotices, NameEveryThirdPartyResourceCompiledIn) {
    QFile file(QStringLiteral(SOLMERE_SOURCE_DIR "/THIRD_PARTY_NOTICES.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString notices = QString::fromUtf8(file.readAll());
    // The names and patterns the notices give in backticks.
    QList<QRegularExpression> named;
    const QRegularExpression quoted(QStringLiteral("`([^`\\s]+)`"));
    for (auto m = quoted.globalMatch(notices); m.hasNext();)
        named << QRegularExpression(QRegularExpression::wildcardToRegularExpression(m.next().captured(1)));

    std::vector<QRegularExpression> own;
    for (const char* pattern : own_resources) own.push_back(whole(QString::fromLatin1(pattern)));
    std::vector<int> own_used(own.size(), 0);
    const QRegularExpression qt_own = whole(QString::fromLatin1(in_qt_libraries));

    const QStringList resources = compiled_in_resources();
    QStringList third_party;
    for (const QString& path : resources) {
        bool ours = false;
        for (std::size_t i = 0; i < own.size(); ++i)
            if (own[i].match(path).hasMatch()) {
                ++own_used[i];
                ours = true;
            }
        if (!ours && !qt_own.match(path).hasMatch()) third_party << path;
    }
    for (const QString& path : third_party) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        const bool noticed = std::any_of(named.begin(), named.end(), [&](const QRegularExpression& n) {
            return n.match(name).hasMatch();
        });
        EXPECT_TRUE(noticed) << path.toStdString() << " is compiled in and named in no notice";
    }
    // The walk sees the resources: Qt's catalogues are among them, and each entry of the own list
    // still stands for a resource.
    EXPECT_TRUE(third_party.contains(QStringLiteral(":/qt_de.qm"))) << third_party.join(' ').toStdString();
    EXPECT_TRUE(third_party.contains(QStringLiteral(":/qtbase_de.qm")));
    for (std::size_t i = 0; i < own.size(); ++i)
        EXPECT_GT(own_used[i], 0) << own_resources[i] << " stands for no resource";
}

}  // namespace
