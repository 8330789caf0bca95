/*
 * Builds the zone report as text in memory and then saves it. Small helpers turn numbers, names
 * and level keys into script text, the list builders fill one copy of a fragment per nation or
 * zone, script() puts those lists and the metric's settings into the script template, and write()
 * puts the finished script into the HTML page. Nothing is kept between calls. An empty result from
 * script() means its template could not be loaded, and write() turns that into an error text
 * before it touches the file.
 */
#include "zone_report.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "NSaveFile.h"
#include "builtin_tables.h"
#include "html_template.h"
#include "report_fragments.h"
#include "report_numbers.h"
#include "report_text.h"

namespace {

// Six significant digits whatever the size: 12.3456 keeps four decimals. Unlike figure(), it adds
// no digits for large values.
QByteArray number(double value) {
    return report_number_bytes(value, 'g', 6);
}

// The page shows a zone's figures with this many decimals.
constexpr int decimal_places = 2;

// A figure the page shows with decimal_places decimals: six significant digits hold them below
// 10 000; a larger figure (sunlit illuminance, total annual illuminance) keeps as many more digits
// as its decimals need, where six made 123456.25 read 123456.00.
QByteArray figure(float value) {
    int digits = 6;
    const double size = std::abs(static_cast<double>(value));
    // Infinity and NaN stay at six digits, as their logarithm gives no usable count. For 123456.25
    // the logarithm floors to 5, so 5 + 1 + 2 = 8 digits are kept. From 1e15 on the sum would
    // reach 18; the cap of 17 is as many as a double needs.
    if (std::isfinite(size) && size >= 1e4)
        digits = std::min(17, static_cast<int>(std::floor(std::log10(size))) + 1 + decimal_places);
    return report_number_bytes(value, 'g', digits);
}

// Texts go into single-quoted script strings.
QByteArray script_text(const QString& text) {
    return report_script_string(text).toUtf8();
}

// The page finds a zone's picture by its file name, read as a reference relative to the page: a
// '#' or a '?' in the name would begin the reference's fragment or query, and a '%' an escape.
QString picture_reference(QString fileName) {
    // The '%' has to go first: replaced later, it would also change the escapes just written for
    // '#' and '?'. So "a#1%.png" becomes "a%231%25.png".
    fileName.replace(QLatin1Char('%'), QLatin1String("%25"));
    fileName.replace(QLatin1Char('#'), QLatin1String("%23"));
    fileName.replace(QLatin1Char('?'), QLatin1String("%3F"));
    return fileName;
}

// The builders put a comma after each entry, the last one included. A script array ignores that
// last comma, so no entry needs special treatment.
QByteArray list_text(const QByteArray& items) {
    return QByteArrayLiteral("\n    [\n      ") + items + QByteArrayLiteral("\n    ]\n  ");
}

// Keys count from 0 in steps of five: key 0 gives "05", key 1 "10" and key 18 "95". The padding to
// two digits matters, as the result must match the placeholder's name exactly.
QByteArray level_key(const char* prefix, int key) {
    return prefix + QByteArray::number((key + 1) * 5).rightJustified(2, '0');
}

QByteArray nation_targets() {
    QByteArray items;
    for (const national_dovuvuda_target& row : en17037_national_targets) {
        // A fresh copy for each row, because filling replaces the placeholders in it.
        QByteArray entry = nation_target_fragment;
        html_template::insertBytes(entry, QStringLiteral("nation"), script_text(row.nation));
        html_template::insertBytes(entry, QStringLiteral("medExtDiffIllum"),
                                   number(row.median_ext_diff_illuminance));
        html_template::insertBytes(entry, QStringLiteral("d100lx"), number(row.d100lx));
        html_template::insertBytes(entry, QStringLiteral("d300lx"), number(row.d300lx));
        html_template::insertBytes(entry, QStringLiteral("d500lx"), number(row.d500lx));
        html_template::insertBytes(entry, QStringLiteral("d750lx"), number(row.d750lx));
        items += entry + ",\n";
    }
    return list_text(items);
}

QByteArray zone_targets(const value_statistics& statistics) {
    // Without targets the script still gets an array, only an empty one.
    if (statistics.target_fractions().empty()) return QByteArrayLiteral("[]");
    // The order must match that of target.fractions, as the two are paired by index alone. The
    // fractions go in as percent: 0.5 becomes 50.
    static const char* const keys[4] = {"fractionAboveD100lx", "fractionAboveD300lx", "fractionAboveD500lx",
                                        "fractionAboveD750lx"};
    QByteArray items;
    for (const national_target_fraction& target : statistics.target_fractions()) {
        QByteArray entry = nation_fraction_fragment;
        html_template::insertBytes(entry, QStringLiteral("nation"), script_text(target.target.nation));
        for (int i = 0; i < 4; ++i)
            html_template::insertBytes(entry, QLatin1String(keys[i]), number(target.fractions[i] * 100.0f));
        items += entry + ",\n";
    }
    return list_text(items);
}

QByteArray annual_target(const value_statistics& statistics) {
    const half_dovuvuda_fraction_record& half = statistics.half_dovuvuda_fractions();
    // The placeholder must receive a valid script value even when the statistics hold no annual
    // record, hence null. Otherwise the result is a single entry, not a list.
    if (!half.present) return QByteArrayLiteral("null");
    static const char* const keys[4] = {
        "fractionAbove100lx_HalfDaylightHrs", "fractionAbove300lx_HalfDaylightHrs",
        "fractionAbove500lx_HalfDaylightHrs", "fractionAbove750lx_HalfDaylightHrs"};
    QByteArray entry = half_dovuvuda_fractions_fragment;
    for (int i = 0; i < 4; ++i)
        html_template::insertBytes(entry, QLatin1String(keys[i]), number(half.fractions[i] * 100.0f));
    return entry;
}

QByteArray zone_data(const std::vector<ZoneInfo>& zones, const QStringList& imagePaths) {
    QByteArray items;
    for (size_t z = 0; z < zones.size(); ++z) {
        const value_statistics& s = zones[z].statistics;
        QByteArray entry = zone_data_fragment;
        using html_template::insertBytes;
        // Numbers first: the names filled last cannot then be taken for placeholders.
        insertBytes(entry, QStringLiteral("min"), figure(s.minimum() * 100.0f));
        insertBytes(entry, QStringLiteral("max"), figure(s.maximum() * 100.0f));
        insertBytes(entry, QStringLiteral("mean"), figure(s.mean() * 100.0f));
        // The uniformity figures go in unscaled, while the values, percentiles and fractions
        // around them are multiplied by 100.
        insertBytes(entry, QStringLiteral("uni1Value"), number(s.uniformity1()));
        insertBytes(entry, QStringLiteral("uni1Ratio"), number(s.uniformity1_ratio()));
        insertBytes(entry, QStringLiteral("uni2Value"), number(s.uniformity2()));
        insertBytes(entry, QStringLiteral("uni2Ratio"), number(s.uniformity2_ratio()));
        // The 19 keys cover the levels 5 to 95. The same key picks the placeholder and the
        // statistic: key 9 fills pctl50 and fracAbove50 from percentile(9) and fraction_above(9).
        for (int key = 0; key < 19; ++key) {
            insertBytes(entry, QString::fromLatin1(level_key("pctl", key)),
                        figure(s.percentile(key) * 100.0f));
            insertBytes(entry, QString::fromLatin1(level_key("fracAbove", key)),
                        number(s.fraction_above(key) * 100.0f));
        }
        insertBytes(entry, QStringLiteral("zoneTargets"), zone_targets(s));
        insertBytes(entry, QStringLiteral("annualZoneTarget"), annual_target(s));
        // A zone beyond the end of the picture list gets an empty name. Only the file name is
        // kept, so the page looks for the picture in its own folder: "out/zone#1.png" is written
        // as "zone%231.png".
        const QString image =
            static_cast<qsizetype>(z) < imagePaths.size() ? QFileInfo(imagePaths[z]).fileName() : QString();
        insertBytes(entry, QStringLiteral("imgPath"), script_text(picture_reference(image)));
        insertBytes(entry, QStringLiteral("zoneName"), script_text(zones[z].name));
        items += entry + ",\n";
    }
    return list_text(items);
}

}  // namespace

QByteArray zone_report::script(const dovuvuda_metric::Metric& metric, const QString& projectName,
                               const std::vector<ZoneInfo>& zones, const QStringList& imagePaths) {
    QByteArray js = html_template::loadResource(QStringLiteral(":/ZoneReport.min.js"));
    // Callers tell a missing template by this empty result, so nothing may be filled in before the
    // test.
    if (js.isEmpty()) return {};
    using html_template::insertBytes;
    insertBytes(js, QStringLiteral("en17037Targets"), nation_targets());
    insertBytes(js, QStringLiteral("zoneData"), zone_data(zones, imagePaths));
    insertBytes(js, QStringLiteral("projectName"), script_text(projectName));

    const QString reportType = QStringLiteral("reportType");
    // Plain illuminance is tested first, then the metrics that have a table row; whatever is left
    // is reported as the factor. The inserted names bring their own double quotes, unlike the
    // texts from script_text().
    if (std::holds_alternative<dovuvuda_metric::Illuminance>(metric)) {
        insertBytes(js, reportType, QByteArrayLiteral("\"ILLUMINANCE\""));
    } else if (const dovuvuda_metric::ZoneMetricDescriptor* row = dovuvuda_metric::zoneMetricRow(metric)) {
        insertBytes(js, reportType, '"' + QByteArray(row->reportType) + '"');
    } else {
        insertBytes(js, reportType, QByteArrayLiteral("\"DOVUVUDA_FACTOR\""));
    }
    // Only these two metrics set bounds here: autonomy has just a lower one, its target, while
    // useful illuminance has both and the map to show.
    if (const auto* da = std::get_if<dovuvuda_metric::DovuvudaAutonomy>(&metric)) {
        insertBytes(js, QStringLiteral("lowerBound"), number(da->target));
    } else if (const auto* udi = std::get_if<dovuvuda_metric::UsefulDovuvudaIlluminance>(&metric)) {
        insertBytes(js, QStringLiteral("lowerBound"), number(udi->lower));
        static const char* const maps[4] = {"\"INSUFFICIENT\"", "\"SUPPLEMENTARY\"", "\"AUTONOMOUS\"",
                                            "\"EXCEEDED\""};
        const int bin = static_cast<int>(udi->map);
        // The range test guards the array read: a map value outside 0 to 3 is written as "NONE".
        insertBytes(js, QStringLiteral("udiMap"),
                    bin >= 0 && bin < 4 ? QByteArray(maps[bin]) : QByteArrayLiteral("\"NONE\""));
        insertBytes(js, QStringLiteral("upperBound"), number(udi->upper));
    }
    // The same constant sets the digits in figure(), so the page has the decimals it is told to
    // show.
    insertBytes(js, QStringLiteral("decimalPlaces"), QByteArray::number(decimal_places));
    insertBytes(js, QStringLiteral("version"), QByteArray(version));
    return js;
}

QString zone_report::write(const dovuvuda_metric::Metric& metric, const QString& path,
                           const QString& projectName, const std::vector<ZoneInfo>& zones,
                           const QStringList& imagePaths, bool open) {
    QByteArray page = html_template::loadResource(QStringLiteral(":/ZoneReport.html"));
    // The script is built only when the page itself was loaded. If both templates are missing, the
    // message therefore names ZoneReport.html.
    const QByteArray js = page.isEmpty() ? QByteArray() : script(metric, projectName, zones, imagePaths);
    if (!js.isEmpty()) html_template::insertBytes(page, QStringLiteral("ZoneReport.min.js"), js);
    // Only a program built without its report pages gets here: say which one it lacks.
    if (page.isEmpty() || js.isEmpty())
        return tr("Could not create the report %1: its page template %2 is missing from the program.")
            .arg(QDir::toNativeSeparators(path),
                 page.isEmpty() ? QStringLiteral("ZoneReport.html") : QStringLiteral("ZoneReport.min.js"));

    // Written whole or not at all, so that a failed write keeps the previous report; a device or a
    // pipe is written in place.
    NSaveFile file(path);
    if (!file.open())
        return tr("Could not open file for writing: %1").arg(path) +
               QStringLiteral(" (%1)").arg(file.errorString());
    // commit() is reached only after write() has succeeded, and a failure of either gives the same
    // message with the file's own reason.
    if (!file.write(page) || !file.commit())
        return tr("Could not write all data to: %1").arg(path) +
               QStringLiteral(" (%1)").arg(file.errorString());

    // Opened only after the commit, so the browser finds the finished page. The returned text
    // covers the writing alone; it stays empty whether or not a browser could be started.
    if (open) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return {};
}
