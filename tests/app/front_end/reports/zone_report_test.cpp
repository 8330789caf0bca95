#include "zone_report.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <limits>

#include "builtin_tables.h"
#include "small_disk.h"
#include "special_targets.h"

// The report pages are a resource bundle of their own; taking it away shows a missing template.
void unload_report_pages() {
    Q_CLEANUP_RESOURCE(obrant_report_pages);
}
void load_report_pages() {
    Q_INIT_RESOURCE(obrant_report_pages);
}

namespace {

// Files larger than a few bytes cannot be written while it lives (root included), so that a
// write fails after the file was opened.
using small_disk::file_size_limit;

class url_receiver : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The script string literal text after `key: '` in order, undone as a script reads it.
QStringList string_values(const QByteArray& page, const QByteArray& key) {
    QStringList out;
    const QString text = QString::fromUtf8(page);
    const QString start = QString::fromLatin1(key) + QStringLiteral(": '");
    for (qsizetype at = text.indexOf(start); at >= 0; at = text.indexOf(start, at + 1)) {
        QString value;
        for (qsizetype i = at + start.size(); i < text.size() && text[i] != QLatin1Char('\''); ++i) {
            if (text[i] != QLatin1Char('\\')) {
                value += text[i];
                continue;
            }
            const QChar e = text[++i];
            if (e == QLatin1Char('x')) {
                value += QChar(text.mid(i + 1, 2).toUShort(nullptr, 16));
                i += 2;
            } else if (e == QLatin1Char('u')) {
                value += QChar(text.mid(i + 1, 4).toUShort(nullptr, 16));
                i += 4;
            } else if (e == QLatin1Char('n')) {
                value += QLatin1Char('\n');
            } else if (e == QLatin1Char('r')) {
                value += QLatin1Char('\r');
            } else {
                value += e;
            }
        }
        out << value;
    }
    return out;
}

class ZoneReport : public ::testing::Test {
protected:
    void SetUp() override { QDesktopServices::setUrlHandler(QStringLiteral("file"), &receiver, "open"); }
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    static ZoneInfo zone(const QString& name, std::vector<float> samples,
                         const dovuvuda_metric::Metric& metric) {
        return ZoneInfo{name, value_statistics(std::move(samples), metric)};
    }
    QByteArray write(const dovuvuda_metric::Metric& metric, std::vector<ZoneInfo> zones,
                     const QString& project = QStringLiteral("house")) {
        QStringList pictures;
        for (const ZoneInfo& z : zones) pictures << dir.filePath(z.name + QStringLiteral(".png"));
        const QString error = zone_report::write(metric, path(), project, zones, pictures);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return read_file(path());
    }
    QString path() const { return dir.filePath(QStringLiteral("report.html")); }

    QTemporaryDir dir;
    url_receiver receiver;
};

TEST_F(ZoneReport, DaylightFactorPageWithoutTargetsOrAnnualShares) {
    const dovuvuda_metric::Metric metric = dovuvuda_metric::DovuvudaFactor{};
    const QByteArray page = write(metric, {zone(QStringLiteral("Zone 1"), {0.01f, 0.02f, 0.03f}, metric)});
    EXPECT_TRUE(page.contains("var reportType = \"DOVUVUDA_FACTOR\";"));
    EXPECT_TRUE(page.contains("zoneTargets: [],"));
    EXPECT_TRUE(page.contains("annualZoneTarget: null\n"));
    EXPECT_TRUE(page.contains("var version = '3.1';"));
    EXPECT_TRUE(page.contains("var decimalPlaces = 2;"));
    EXPECT_TRUE(page.contains("mean: 2,\n"));
    EXPECT_TRUE(page.contains("imgPath: 'Zone 1.png',"));
    EXPECT_FALSE(page.contains(dir.path().toUtf8() + "/Zone 1.png"));
    for (const char* key : {"pctl05", "pctl50", "pctl95", "fracAbove05", "fracAbove95"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\b%1: [-0-9.e+]+,\n").arg(QLatin1String(key)))
                        .match(QString::fromUtf8(page))
                        .hasMatch())
            << key;
    // The nations in table order.
    const QStringList nations = string_values(page, "nation");
    ASSERT_EQ(nations.size(), 34);
    ASSERT_EQ(en17037_national_targets.size(), 34u);
    for (int i = 0; i < 34; ++i) EXPECT_EQ(nations[i], en17037_national_targets[i].nation);
    // Opened in the browser.
    ASSERT_EQ(receiver.urls.size(), 1);
    EXPECT_EQ(receiver.urls[0], QUrl::fromLocalFile(path()));
}

TEST_F(ZoneReport, TargetsAnnualSharesAndInfiniteRatio) {
    const dovuvuda_metric::Metric metric = dovuvuda_metric::DovuvudaAutonomy(300.0);
    ZoneInfo z = zone(QStringLiteral("Zone 1"), {0.0f, 0.5f, 1.0f}, metric);
    z.statistics.set_half_dovuvuda_fractions(1.0f, 0.5f, 0.25f, 0.0f);
    z.statistics.set_target_fractions(
        {national_target_fraction{en17037_national_targets[0], {1.f, .5f, .25f, 0.f}}});
    const QByteArray page = write(metric, {z});
    EXPECT_TRUE(page.contains("var reportType = \"DOVUVUDA_AUTONOMY\";"));
    EXPECT_TRUE(page.contains("var lowerBound = 300;"));
    EXPECT_TRUE(page.contains("var upperBound = \"insert upperBound\";"));
    EXPECT_TRUE(page.contains("fractionAbove100lx_HalfDaylightHrs: 100,\n"));
    EXPECT_TRUE(page.contains("fractionAbove500lx_HalfDaylightHrs: 25,\n"));
    EXPECT_TRUE(page.contains("fractionAboveD300lx: 50,\n"));
    EXPECT_TRUE(page.contains("uni1Ratio: Infinity,") || page.contains("uni2Ratio: Infinity,"))
        << "a zero minimum gives an infinite ratio";
}

TEST_F(ZoneReport, UsefulDaylightIlluminanceOfTheExceededBin) {
    const dovuvuda_metric::Metric metric =
        dovuvuda_metric::UsefulDovuvudaIlluminance(dovuvuda_metric::UdiMap::exceeded, 3000.0);
    const QByteArray page = write(metric, {zone(QStringLiteral("Zone 1"), {0.1f, 0.2f}, metric)});
    EXPECT_TRUE(page.contains("var reportType = \"USEFUL_DOVUVUDA_ILLUMINANCE\";"));
    EXPECT_TRUE(page.contains("var udiMap = \"EXCEEDED\";"));
    EXPECT_TRUE(page.contains("var lowerBound = 3000;"));
}

// The page shows a zone's figures with two decimals; the figures carry them also from 10 000 on
// (sunlit illuminance, total annual illuminance), where six significant digits fall short.
TEST_F(ZoneReport, FiguresCarryTheDecimalsThePageShows) {
    struct Case {
        dovuvuda_metric::Metric metric;
        float sample;        // as the zone's statistics hold it
        const char* figure;  // the shown value, x100
    };
    const Case cases[] = {
        {dovuvuda_metric::TotalAnnualIlluminance{}, 1234.5625f, "123456.25"},
        {dovuvuda_metric::TotalAnnualIlluminance{}, 12.5f, "1250"},
        {dovuvuda_metric::Illuminance{}, 123.4375f, "12343.75"},
        {dovuvuda_metric::Illuminance{}, 99.9975f, "9999.75"},
        {dovuvuda_metric::DovuvudaAutonomy(300.0), 0.625f, "62.5"},
    };
    for (const Case& c : cases) {
        const QByteArray page = write(c.metric, {zone(QStringLiteral("Zone 1"), {c.sample}, c.metric)});
        for (const char* key : {"min", "max", "mean", "pctl50", "pctl05"})
            EXPECT_TRUE(page.contains(QByteArray("\n      ") + key + ": " + c.figure + ",\n"))
                << key << " " << c.figure;
    }
}

TEST_F(ZoneReport, OutsideNamesStayInsideTheirStrings) {
    const dovuvuda_metric::Metric metric = dovuvuda_metric::DovuvudaFactor{};
    const QString quoted = QStringLiteral("O'Brien \"A\"");
    const QString script = QStringLiteral("</script><script>x()</script>");
    const QString project = QStringLiteral("p\"insert version\"</script>");
    const QByteArray page =
        write(metric, {zone(quoted, {0.01f}, metric), zone(script, {0.02f}, metric)}, project);
    EXPECT_EQ(page.count("</script"), 1);
    EXPECT_EQ(string_values(page, "zoneName"), (QStringList{quoted, script}));
    EXPECT_TRUE(page.contains("var version = '3.1';"));
    const QByteArray projectLine = page.mid(page.indexOf("var projectName = "));
    EXPECT_TRUE(projectLine.startsWith("var projectName = 'p\\x22insert version\\x22\\x3c/script\\x3e';"));
}

// The page finds each picture by its file name as a reference relative to the page: a name with
// a '#', a '?' or a '%' still names its own file.
TEST_F(ZoneReport, PictureReferencesNameTheirFiles) {
    const dovuvuda_metric::Metric metric = dovuvuda_metric::DovuvudaAutonomy(300.0);
    const QStringList names = {QStringLiteral("Room #1"), QStringLiteral("Store?"),
                               QStringLiteral("Bath 100%41"), QStringLiteral("Zone 1")};
    std::vector<ZoneInfo> zones;
    for (const QString& name : names) zones.push_back(zone(name, {0.5f}, metric));
    const QStringList references = string_values(write(metric, zones), "imgPath");
    ASSERT_EQ(references.size(), names.size());
    const QUrl page = QUrl::fromLocalFile(path());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(page.resolved(QUrl(references[i])).toLocalFile().toStdString(),
                  dir.filePath(names[i] + ".png").toStdString());
    EXPECT_EQ(references.last(), QStringLiteral("Zone 1.png"));
}

TEST_F(ZoneReport, WriteFailureKeepsTheOldReport) {
    const dovuvuda_metric::Metric metric = dovuvuda_metric::DovuvudaFactor{};
    const QString blocked = dir.filePath(QStringLiteral("missing/report.html"));
    const std::vector<ZoneInfo> zones{zone(QStringLiteral("Zone 1"), {0.01f}, metric)};
    EXPECT_EQ(zone_report::write(metric, blocked, QStringLiteral("house"), zones, {QStringLiteral("z.png")}),
              QStringLiteral("Could not open file for writing: %1 (No such file or directory)").arg(blocked));
    EXPECT_TRUE(receiver.urls.isEmpty());

    // A write that fails part way: the old report stays as it was, nothing is opened.
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QString error;
    {
        const file_size_limit limit(64);
        error = zone_report::write(metric, path(), QStringLiteral("house"), zones, {QStringLiteral("z.png")});
    }
    EXPECT_EQ(error, QStringLiteral("Could not write all data to: %1 (File too large)").arg(path()));
    EXPECT_EQ(read_file(path()), QByteArray("old"));
    EXPECT_TRUE(receiver.urls.isEmpty());
}

// A pipe or a device is written in place and stays what it is; a link writes the report it names,
// a link to anything else is refused with the reason.
TEST_F(ZoneReport, DevicesPipesAndLinksAreWrittenWhereTheyLead) {
    const dovuvuda_metric::Metric metric = dovuvuda_metric::DovuvudaFactor{};
    const std::vector<ZoneInfo> zones{zone(QStringLiteral("Zone 1"), {0.01f}, metric)};
    QStringList errors;
    special_targets::expect_kept(dir.path().toStdString(), "report.html", [&](const std::string& target) {
        const QString error =
            zone_report::write(metric, QString::fromStdString(target), QStringLiteral("house"), zones,
                               {QStringLiteral("z.png")}, false);
        errors << error;
        return error.isEmpty();
    });
    EXPECT_TRUE(errors.join('|').contains("it is a symbolic link to a pipe, not to a regular file"))
        << errors.join('|').toStdString();
}

TEST_F(ZoneReport, MissingPagesWriteNothing) {
    const dovuvuda_metric::Metric metric = dovuvuda_metric::DovuvudaFactor{};
    const std::vector<ZoneInfo> zones{zone(QStringLiteral("Zone 1"), {0.01f}, metric)};
    unload_report_pages();
    const QString error =
        zone_report::write(metric, path(), QStringLiteral("house"), zones, {QStringLiteral("z.png")});
    load_report_pages();
    // The box names the report and what it lacks.
    EXPECT_EQ(error.toStdString(), ("Could not create the report " + QDir::toNativeSeparators(path()) +
                                    ": its page template ZoneReport.html is missing from the program.")
                                       .toStdString());
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(receiver.urls.isEmpty());
}

}  // namespace

#include "zone_report_test.moc"
