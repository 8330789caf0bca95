/*
 * Builds the sensor-point report as one HTML page in memory and saves it at the end. Values are
 * paired with points by index, summed up as statistics, then listed as a table and laid out as a
 * plan grid. Repeated parts come from fragment templates: each is copied, filled and appended, and
 * the finished block goes into the page.
 */
#include "sensor_point_report.h"

#include <QDebug>
#include <algorithm>
#include <map>
#include <vector>

#include "NSaveFile.h"
#include "html_template.h"
#include "io/sensor_point_set.h"
#include "report_numbers.h"
#include "report_text.h"

namespace {

// The page's statistics, table and grid cells all use this form with two decimals.
QByteArray number_text(double value) {
    return report_number_bytes(value, 'f', 2);
}

}  // namespace

// Sets why only when opening or writing the file fails; the earlier returns of false leave it
// untouched.
bool sensor_point_report::write(const sensor_point_set& set, const QString& path, const QString& projectName,
                                const dovuvuda_metric::Metric& metric, float externalIlluminance,
                                const float* valuesFirst, const float* valuesLast, QString* why) {
    const std::vector<sensor_point_set::point>& points = set.points();
    // After this test at least one pair exists, so the statistics below can read the first and
    // last value and divide by n.
    if (points.empty() || !valuesFirst || valuesLast <= valuesFirst) return false;
    // A sensor-point file changed after the evaluation: pair what there is.
    const size_t n = std::min(points.size(), static_cast<size_t>(valuesLast - valuesFirst));
    // Stays in point order, because values[i] belongs to points[i]; the statistics sort a copy of
    // their own.
    const std::vector<float> values(valuesFirst, valuesFirst + n);

    QByteArray page = html_template::loadResource(QStringLiteral(":/SensorReport.html"));
    const QByteArray pointRow =
        html_template::loadResource(QStringLiteral(":/SensorReport.PointRow.fragment.html"));
    const QByteArray gridRow =
        html_template::loadResource(QStringLiteral(":/SensorReport.GridRow.fragment.html"));
    const QByteArray gridEntry =
        html_template::loadResource(QStringLiteral(":/SensorReport.GridEntry.fragment.html"));
    const QByteArray gridColumnTitle =
        html_template::loadResource(QStringLiteral(":/SensorReport.GridColumnTitle.fragment.html"));
    // All templates are needed, so a missing one ends the report before the target file is opened.
    if (page.isEmpty() || pointRow.isEmpty() || gridRow.isEmpty() || gridEntry.isEmpty() ||
        gridColumnTitle.isEmpty())
        return false;

    using namespace html_template;
    const bool illuminance = std::holds_alternative<dovuvuda_metric::Illuminance>(metric);
    const double threshold = illuminance ? 200.0 : 2.0;
    const QString parameter = dovuvuda_metric::metricParameterText(metric);
    const QString symbol = dovuvuda_metric::metricSymbol(metric);

    // The project name is a file name: text, never markup.
    insertText(page, QStringLiteral("projectName"), report_html_escaped(projectName));
    insertText(page, QStringLiteral("simulationType"),
               report_html_escaped(dovuvuda_metric::metricName(metric) + QLatin1Char(' ') + parameter));
    insertText(page, QStringLiteral("measurementUnitName"),
               symbol + QStringLiteral("<sub>") + parameter + QStringLiteral("</sub>"));
    insertText(page, QStringLiteral("measurementType"), dovuvuda_metric::metricUnit(metric));
    insertText(page, QStringLiteral("measurementUnit"), symbol);
    insertBytes(page, QStringLiteral("averageAbove"), report_number_bytes(threshold, 'g', 6));
    insertBytes(page, QStringLiteral("showExternalIlluminance"),
                illuminance ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));

    std::vector<float> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const float minimum = sorted.front();
    const float maximum = sorted.back();
    // Summed in double, so that many float samples lose little to rounding.
    double sum = 0.0;
    size_t countAbove = 0;
    for (const float v : sorted) {
        sum += v;
        // A value equal to the threshold counts as above it.
        if (v >= threshold) ++countAbove;
    }
    const float average = static_cast<float>(sum / static_cast<double>(n));
    // An even count takes the mean of the two middle values: for 1, 2, 4, 8 these are sorted[1]
    // and sorted[2], giving 3. For five values it is sorted[2].
    const float median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0f;
    const float abovePercentage = static_cast<float>(countAbove) / static_cast<float>(n) * 100.0f;
    // With minimum 100, average 250 and maximum 500, uniformity1 is 0.40 and uniformity2 is 0.20.
    const float uniformity1 = minimum / average;
    const float uniformity2 = minimum / maximum;

    insertBytes(page, QStringLiteral("average"), number_text(average));
    insertBytes(page, QStringLiteral("median"), number_text(median));
    insertBytes(page, QStringLiteral("minimum"), number_text(minimum));
    insertBytes(page, QStringLiteral("maximum"), number_text(maximum));
    insertBytes(page, QStringLiteral("externalIlluminance"), number_text(externalIlluminance));
    insertBytes(page, QStringLiteral("uniformity1"), number_text(uniformity1));
    insertBytes(page, QStringLiteral("uniformity2"), number_text(uniformity2));
    insertBytes(page, QStringLiteral("averageAbovePercentage"), number_text(abovePercentage));

    QByteArray valueList;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) valueList += ", ";
        // The list carries six significant digits, finer for small values than the two decimals of
        // the table.
        valueList += QByteArray::number(values[i], 'g', 6);
    }
    insertBytes(page, QStringLiteral("sensorPointValues"), valueList);

    // The order must match the point's components: 0 to 2 are the position, 3 to 5 the direction.
    static const char* const pointKeys[6] = {"xPos", "yPos", "zPos", "xDir", "yDir", "zDir"};
    QByteArray rows;
    for (size_t i = 0; i < n; ++i) {
        // A fresh copy for each point, because filling uses up the placeholders.
        QByteArray row = pointRow;
        for (int k = 0; k < 6; ++k) insertBytes(row, QLatin1String(pointKeys[k]), number_text(points[i][k]));
        insertBytes(row, QStringLiteral("measurement"), number_text(values[i]));
        rows += row;
    }
    insertBytes(page, QStringLiteral("sensorPoints"), rows);

    // Plan overview: one cell per distinct (x, y); a later point at the same place wins.
    std::map<float, std::map<float, float>> byY;
    std::vector<float> xs;
    for (size_t i = 0; i < n; ++i) {
        // The same float goes into the map and into xs, so the exact lookup by x further down
        // finds it again.
        const float x = static_cast<float>(points[i][0]);
        const float y = static_cast<float>(points[i][1]);
        byY[y][x] = values[i];
        xs.push_back(x);
    }
    // std::unique drops only equal neighbours, so the list must be sorted first.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());

    QByteArray grid;
    // Runs backwards through the ascending map, so the largest y is the top row, as on a plan.
    for (auto row = byY.rbegin(); row != byY.rend(); ++row) {
        QByteArray entries;
        for (const float x : xs) {
            QByteArray entry = gridEntry;
            const auto found = row->second.find(x);
            // A place without a point still adds its unfilled entry, which keeps the columns in
            // line. With points at (0, 0), (1, 0) and (0, 1), the row y = 1 has a value for x = 0
            // and an unfilled cell for x = 1.
            if (found != row->second.end())
                insertBytes(entry, QStringLiteral("measurement"), number_text(found->second));
            entries += entry;
        }
        QByteArray line = gridRow;
        insertBytes(line, QStringLiteral("yValue"), number_text(row->first));
        insertBytes(line, QStringLiteral("xValues"), entries);
        grid += line;
    }
    QByteArray titles;
    for (const float x : xs) {
        QByteArray title = gridColumnTitle;
        insertBytes(title, QStringLiteral("xValue"), number_text(x));
        titles += title;
    }
    // The x axis reuses the row template as the bottom line, with the unit in the place of the y
    // value and the column titles in the same ascending order as the cells.
    QByteArray lastLine = gridRow;
    insertBytes(lastLine, QStringLiteral("yValue"), QByteArrayLiteral("[m]"));
    insertBytes(lastLine, QStringLiteral("xValues"), titles);
    grid += lastLine;
    insertBytes(page, QStringLiteral("grid"), grid);

    // Written whole or not at all, so that a failed write keeps the previous report; a device or a
    // pipe is written in place.
    NSaveFile file(path);
    if (!file.open()) {
        qCritical().noquote() << "Could not open file for writing:" << path << "(" + file.errorString() + ")";
        if (why) *why = file.errorString();
        return false;
    }
    // The commit is tried only after a complete write; until it succeeds the report does not count
    // as saved.
    if (!file.write(page) || !file.commit()) {
        qCritical().noquote() << "Could not write all data to:" << path << "(" + file.errorString() + ")";
        if (why) *why = file.errorString();
        return false;
    }
    return true;
}
