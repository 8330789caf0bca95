#include "sensor_point_report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>
#include <vector>

#include "io/sensor_point_set.h"
#include "message_capture.h"
#include "small_disk.h"
#include "special_targets.h"
#include "test_util.h"

// Beside the zone report tests: take the report pages away and bring them back.
void unload_report_pages();
void load_report_pages();

namespace {

// Files larger than a few bytes cannot be written while it lives (root included), so that a
// write fails after the file was opened.
using small_disk::file_size_limit;

class SensorPointReport : public ::testing::Test {
protected:
    sensor_point_set points(const QByteArray& text) {
        const QString p = dir.filePath(QStringLiteral("points.csv"));
        EXPECT_TRUE(put_file(p, text));
        return sensor_point_set(p);
    }
    QByteArray report(const sensor_point_set& set, const std::vector<float>& values,
                      const dovuvuda_metric::Metric& metric = dovuvuda_metric::Illuminance{},
                      const QString& project = QStringLiteral("house")) {
        sensor_point_report::write(set, path(), project, metric, 10000.0f, values.data(),
                                   values.data() + values.size());
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString path() const { return dir.filePath(QStringLiteral("report.html")); }
    // The text of the statistics row with the title.
    static QByteArray stat(const QByteArray& page, const QByteArray& title) {
        const qsizetype row = page.indexOf(">" + title + "</td>");
        const qsizetype value = page.indexOf("class=\"statsValue\">", row) + 19;
        return page.mid(value, page.indexOf("</td>", value) - value);
    }

    QTemporaryDir dir;
    const QByteArray threePoints = "0 0 0.85 0 0 1\n1 0 0.85 0 0 1\n2 0 0.85 0 0 1\n";
};

TEST_F(SensorPointReport, IlluminanceOfThreePoints) {
    const QByteArray page = report(points(threePoints), {100, 200, 300});
    EXPECT_TRUE(page.contains("<title>Solmere: Calculation on sensor points</title>"));
    EXPECT_EQ(stat(page, "Average"), "200.00 lux");
    EXPECT_EQ(stat(page, "Median"), "200.00 lux");
    EXPECT_EQ(stat(page, "Minimum"), "100.00 lux");
    EXPECT_EQ(stat(page, "Maximum"), "300.00 lux");
    EXPECT_EQ(stat(page, "External illuminance"), "10000.00 lux");
    EXPECT_EQ(stat(page, "Uniformity 1"), "0.50");
    EXPECT_EQ(stat(page, "Uniformity 2"), "0.33");
    // The threshold value itself counts as above.
    EXPECT_TRUE(page.contains("<div id=\"aboveDiv\">66.67%</div>"));
    EXPECT_TRUE(page.contains("value=200 "));
    EXPECT_TRUE(page.contains("var dfList = [100, 200, 300];"));
    EXPECT_TRUE(page.contains("if (!true)"));
    EXPECT_TRUE(page.contains("I<sub></sub> [lux]"));
    EXPECT_TRUE(page.contains("<td class=\"statsDesc\">I<sub>average</sub>"));
    EXPECT_EQ(page.count("<td class=\"right\">"), 3);
    EXPECT_TRUE(
        page.contains("<tr><td>1.00</td><td>0.00</td><td>0.85</td><td>0.00</td><td>0.00</td>"
                      "<td>1.00</td><td class=\"right\">200.00</td></tr>"));
    // One plan row at y 0, then the corner row with the x coordinates.
    EXPECT_TRUE(
        page.contains("<th class=\"overviewLeft\">0.00</th><td class=\"overviewRight\">100.00</td>"
                      "<td class=\"overviewRight\">200.00</td><td class=\"overviewRight\">300.00</td></tr>\n"
                      "<tr><th class=\"overviewLeft\">[m]</th><th class=\"overviewRight\">0.00</th>"
                      "<th class=\"overviewRight\">1.00</th><th class=\"overviewRight\">2.00</th></tr>"));
}

TEST_F(SensorPointReport, SparseGridKeepsTheLastValueOfAPlace) {
    // Rows from the largest y down; (1, 1) given twice, the later value shows; (0, 1) and (1, 0)
    // have no point.
    const QByteArray page = report(points("0 0 0.85 0 0 1\n1 1 0.85 0 0 1\n1 1 1.85 0 0 1\n"), {5, 6, 7});
    EXPECT_TRUE(
        page.contains("<th class=\"overviewLeft\">1.00</th><td class=\"overviewRight\"><!-- insert "
                      "measurement --></td><td class=\"overviewRight\">7.00</td></tr>\n"
                      "<tr><th class=\"overviewLeft\">0.00</th><td class=\"overviewRight\">5.00</td>"
                      "<td class=\"overviewRight\"><!-- insert measurement --></td></tr>"));
}

TEST_F(SensorPointReport, DaylightFactorHidesExternalIlluminance) {
    const QByteArray page = report(points(threePoints), {1, 2, 3}, dovuvuda_metric::DovuvudaFactor{});
    EXPECT_TRUE(page.contains("value=2 "));
    EXPECT_TRUE(page.contains("if (!false)"));
    EXPECT_TRUE(page.contains("<div id=\"aboveDiv\">66.67%</div>"));
    EXPECT_EQ(stat(page, "Median"), "2.00 %");
}

TEST_F(SensorPointReport, AllZeroValuesGiveNotANumberUniformities) {
    const QByteArray nan = QByteArray::number(std::numeric_limits<float>::quiet_NaN(), 'f', 2);
    const QByteArray page = report(points(threePoints), {0, 0, 0});
    EXPECT_EQ(stat(page, "Uniformity 1"), nan);
    EXPECT_EQ(stat(page, "Uniformity 2"), nan);
}

TEST_F(SensorPointReport, TwoValuesHaveTheirMeanAsMedian) {
    const QByteArray page = report(points("0 0 0.85 0 0 1\n1 0 0.85 0 0 1\n"), {100, 300});
    EXPECT_EQ(stat(page, "Median"), "200.00 lux");
}

TEST_F(SensorPointReport, ProjectNameIsText) {
    const QByteArray page =
        report(points(threePoints), {1, 2, 3}, dovuvuda_metric::Illuminance{}, QStringLiteral("a<b>&c"));
    EXPECT_TRUE(page.contains("Project name: a&lt;b&gt;&amp;c<br />"));
    // Nor can it form a placeholder of a later fill.
    const QByteArray quoted = report(points(threePoints), {1, 2, 3}, dovuvuda_metric::Illuminance{},
                                     QStringLiteral("\"insert average\"<!-- insert median -->"));
    EXPECT_TRUE(
        quoted.contains("Project name: &quot;insert average&quot;&lt;!-- insert median --&gt;<br />"));
}

TEST_F(SensorPointReport, CountsDifferingArePairedUpToTheSmaller) {
    const sensor_point_set set = points(threePoints);
    EXPECT_TRUE(report(set, {100, 200, 300, 400}).contains("var dfList = [100, 200, 300];"));
    const QByteArray page = report(set, {100, 200});
    EXPECT_TRUE(page.contains("var dfList = [100, 200];"));
    EXPECT_EQ(page.count("<td class=\"right\">"), 2);
}

TEST_F(SensorPointReport, NothingWrittenWithoutPointsOrValues) {
    const sensor_point_set set = points(threePoints);
    report(set, {});
    EXPECT_FALSE(QFile::exists(path()));
    report(points(""), {1, 2, 3});
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SensorPointReport, MissingPagesWriteNothing) {
    message_capture capture;
    const sensor_point_set set = points(threePoints);
    unload_report_pages();
    report(set, {1, 2, 3});
    load_report_pages();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(
        capture.warnings().contains(QStringLiteral("Could not load resource file: :/SensorReport.html")));
}

TEST_F(SensorPointReport, UnwritablePathIsLoggedAndKeepsNothingHalfWritten) {
    message_capture capture;
    const QString blocked = dir.filePath(QStringLiteral("missing/report.html"));
    const std::vector<float> values{1, 2, 3};
    QString why;
    EXPECT_FALSE(sensor_point_report::write(points(threePoints), blocked, QStringLiteral("house"),
                                            dovuvuda_metric::Illuminance{}, 0.0f, values.data(),
                                            values.data() + 3, &why));
    EXPECT_EQ(why, QStringLiteral("No such file or directory"));
    EXPECT_EQ(
        capture.criticals(),
        QStringList{
            QStringLiteral("Could not open file for writing: %1 (No such file or directory)").arg(blocked)});
    EXPECT_FALSE(QFile::exists(blocked));
}

TEST_F(SensorPointReport, FailedWriteKeepsTheOldReport) {
    message_capture capture;
    const QByteArray old = report(points(threePoints), {1, 2, 3});
    ASSERT_FALSE(old.isEmpty());
    {
        const file_size_limit limit(64);
        const std::vector<float> values{4, 5, 6};
        QString why;
        EXPECT_FALSE(sensor_point_report::write(points(threePoints), path(), QStringLiteral("house"),
                                                dovuvuda_metric::Illuminance{}, 0.0f, values.data(),
                                                values.data() + 3, &why));
        EXPECT_EQ(why, QStringLiteral("File too large"));
    }
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(capture.criticals(),
              QStringList{QStringLiteral("Could not write all data to: %1 (File too large)").arg(path())});
}

// A pipe or a device is written in place and stays what it is; a link writes the report it names,
// a link to anything else is refused.
TEST_F(SensorPointReport, DevicesPipesAndLinksAreWrittenWhereTheyLead) {
    message_capture capture;
    const sensor_point_set set = points(threePoints);
    const std::vector<float> values{1, 2, 3};
    special_targets::expect_kept(dir.path().toStdString(), "report.html", [&](const std::string& target) {
        return sensor_point_report::write(set, QString::fromStdString(target), QStringLiteral("house"),
                                          dovuvuda_metric::Illuminance{}, 0.0f, values.data(),
                                          values.data() + 3);
    });
    EXPECT_TRUE(
        capture.criticals().join('|').contains("it is a symbolic link to a pipe, not to a regular file"))
        << capture.criticals().join('|').toStdString();
}

}  // namespace
