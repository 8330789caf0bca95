/*
 * Turns the zones of a report source into files: per zone a PNG and a column of bare numbers, per
 * metric one reference text that says what each line of a column means. The pictures are written
 * first, then the columns, then the reference; the first failure prints its reason and stops,
 * leaving earlier files in place. The column loop and the reference must list the same lines in
 * the same order, since nothing in a column names its values.
 */
#include "zone_text_reports.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cmath>

#include "NSaveFile.h"
#include "zone_metric_evaluation.h"

namespace zone_modes {

namespace {

// Six significant digits without trailing zeros: 300.0 gives "300" and 0.5 gives "0.5".
QString shortNumber(double value) {
    return QString::number(value, 'g', 6);
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The reason of a failure comes after the file's name in the run's message.
bool writeFile(const QString& path, const QByteArray& bytes, QString& why) {
    return NSaveFile::save(path, bytes, &why);
}

}  // namespace

QString cbdmMetricTag(const dovuvuda_metric::CbdmMetric& metric) {
    using namespace dovuvuda_metric;
    // The row's tag is a pattern. One without "<lower>" or "<upper>" passes the replacements below
    // unchanged, so the zero bounds do not show for it.
    const ZoneMetricDescriptor* row = zoneMetricRow(toMetric(metric));
    if (!row) return QStringLiteral("_");
    double lower = 0.0, upper = 0.0;
    if (const auto* da = std::get_if<DovuvudaAutonomy>(&metric)) lower = da->target;
    if (const auto* udi = std::get_if<UsefulDovuvudaIlluminance>(&metric)) {
        // A bin outside the four has no bounds to name.
        if (udi->map < UdiMap::insufficient || udi->map > UdiMap::exceeded) return QStringLiteral("UDI-?");
        lower = udi->lower;
        upper = udi->upper;
    }
    return QString::fromLatin1(row->fileTag)
        .replace(QLatin1String("<lower>"), shortNumber(lower))
        .replace(QLatin1String("<upper>"), shortNumber(upper));
}

// The zeros go before the finished text instead of padding it to a width, so a negative number of
// any size gets two: -45 becomes "00-45".
QString orientationText(int orientation) {
    if (orientation < 10) return QStringLiteral("00") + QString::number(orientation);
    if (orientation < 100) return QStringLiteral("0") + QString::number(orientation);
    return QString::number(orientation);
}

QString formatClockTime(const QTime& time) {
    return twoDigits(time.hour()) + QLatin1Char('h') + twoDigits(time.minute());
}

QString occupancyText(const QTime& start, const QTime& end) {
    // A schedule's own times, also where they are equal (one hour a day): only the daylight hours of
    // no schedule take the name of the whole day.
    if (!start.isValid() || !end.isValid()) return QStringLiteral("00h00-24h00");
    return formatClockTime(start) + QLatin1Char('-') + formatClockTime(end);
}

// The sixth argument is the text "%6" itself, so the zone's place survives this pass and can be
// filled per zone. Report Tower, tag SDA-300, orientation 45, no schedule and weather Coast give
// "Tower-%6-SDA-300-045-00h00-24h00-Coast".
QString zoneReportNameTemplate(const QString& reportName, const dovuvuda_metric::CbdmMetric& metric,
                               int orientation, const QTime& occupancyStart, const QTime& occupancyEnd,
                               const QString& weatherName) {
    // Filled in one pass, so a "%" in a name is taken as it stands.
    return QStringLiteral("%1-%6-%2-%3-%4-%5")
        .arg(reportName, cbdmMetricTag(metric), orientationText(orientation),
             occupancyText(occupancyStart, occupancyEnd), weatherName, QStringLiteral("%6"));
}

// 45.5 with 4 decimals becomes "45.5000" after six blanks. A text longer than 13 characters is
// kept whole and only widens its line.
QString formatReportNumber(float value, int decimals) {
    return QString::number(double(value), 'f', decimals).rightJustified(13, QLatin1Char(' '));
}

// Gives one result per input in the same order, so a zone's index fits both lists. "A/B" and "a_b"
// become "A_B" and "a_b-2".
QStringList cleanZoneFileNames(const QStringList& names) {
    static const QString reserved = QStringLiteral("<>:\"/\\|?*");
    constexpr int maxLength = 64;
    QStringList cleaned;
    QSet<QString> used;
    for (const QString& name : names) {
        QString c;
        for (const QChar ch : name)
            c += (ch.category() == QChar::Other_Control || reserved.contains(ch)) ? QChar('_') : ch;
        // Runs before the trimming of dots, so "..." first becomes "_." and ends as "_".
        c.replace(QStringLiteral(".."), QStringLiteral("_"));
        c = c.trimmed();
        // No hidden names: a leading dot would also meet the folder's own mark.
        if (c.startsWith(QLatin1Char('.'))) c[0] = QLatin1Char('_');
        // Names that end in a dot or a blank, or are only dots, are not kept by every file system.
        while (c.endsWith(QLatin1Char('.'))) c.chop(1);
        // The limit counts before a number is added, so a name made unique can be slightly longer
        // than 64.
        if (c.size() > maxLength) c.truncate(maxLength);
        // A name of blanks alone is empty by now and would otherwise name the parent folder.
        if (c.isEmpty()) c = QStringLiteral("_");
        QString unique = c;
        // Compared in lower case, because "Lab" and "lab" are one folder on a file system that
        // ignores case. The number rises until the name is free, also against a zone that was
        // itself called "lab-2" earlier in the list.
        for (int n = 2; used.contains(unique.toLower()); ++n) unique = c + QStringLiteral("-%1").arg(n);
        used.insert(unique.toLower());
        cleaned.append(unique);
    }
    return cleaned;
}

bool writeZoneTextReports(const QString& reportName, const dovuvuda_metric::CbdmMetric& metric,
                          int orientation, const QTime& occupancyStart, const QTime& occupancyEnd,
                          const QString& weatherName, const ZoneReportSource& source,
                          const QString& outputFolder, QTextStream& out) {
    const QString nameTemplate =
        zoneReportNameTemplate(reportName, metric, orientation, occupancyStart, occupancyEnd, weatherName);
    const int n = source.zoneCount();
    QStringList zoneNames;
    for (int i = 0; i < n; ++i) zoneNames.append(source.zoneInfo(i).name);
    const QStringList fileNames = cleanZoneFileNames(zoneNames);
    const QString folder = QDir::cleanPath(outputFolder);
    const render_output::LegendDescription legend = source.legendDescription();

    QStringList columnPaths;
    for (int i = 0; i < n; ++i) {
        // Only the zone's own place: a "%6" inside the report name stays as it is.
        const qsizetype at = nameTemplate.indexOf(QStringLiteral("%6"), reportName.size());
        // The template is shared by all zones, so a copy is changed. The search starts behind the
        // report name, where the zone's place follows after one dash, so a "%6" in the weather
        // name is not reached either.
        const QString fileName = QString(nameTemplate).replace(at, 2, fileNames.at(i));
        const QString zoneFolder = folder + QLatin1Char('/') + fileNames.at(i);
        // mkdir makes one level at a time: the zone's folder must come before its two subfolders,
        // and outputFolder has to exist already. It also returns false for a folder kept from an
        // earlier run, so its result cannot tell a failure.
        QDir().mkdir(zoneFolder);
        QDir().mkdir(zoneFolder + QStringLiteral("/dat"));
        QDir().mkdir(zoneFolder + QStringLiteral("/png"));
        const QString imagePath = zoneFolder + QStringLiteral("/png/") + fileName + QStringLiteral(".png");
        QString why;
        if (!render_output::writeZoneImage(imagePath, 1, source.zoneImage(i), legend, &why)) {
            out << "Error: Could not write zone image: " << imagePath << ": " << why << Qt::endl;
            return false;
        }
        columnPaths.append(zoneFolder + QStringLiteral("/dat/") + fileName + QStringLiteral(".dat"));
    }

    // Total annual illuminance is described by its values at 19 percentile levels, the other
    // metrics by the share above each of 19 levels. This one flag steers both the columns and the
    // reference, which keeps them alike.
    const bool fractionLines = !std::holds_alternative<dovuvuda_metric::TotalAnnualIlluminance>(metric);
    for (int i = 0; i < n; ++i) {
        const value_statistics s = source.zoneInfo(i).statistics;
        QString text;
        const auto line = [&text](float value, int decimals) {
            text += formatReportNumber(value, decimals) + '\n';
        };
        // The statistics are scaled by 100 on output: 0.455 is printed as 45.5000.
        line(s.mean() * 100.0f, 4);
        line(s.median() * 100.0f, 4);
        line(s.minimum() * 100.0f, 4);
        line(s.maximum() * 100.0f, 4);
        if (fractionLines) {
            // Keys 0 and 18 are the first and last level, named 05th and 95th in the reference.
            // The shares after them are printed unscaled with 6 decimals. Such a column has 4 + 2
            // + 19 = 25 lines, the other kind 4 + 19 = 23.
            line(s.percentile(0) * 100.0f, 4);
            line(s.percentile(18) * 100.0f, 4);
            for (int key = 0; key < 19; ++key) line(s.fraction_above(key), 6);
        } else {
            for (int key = 0; key < 19; ++key) line(s.percentile(key) * 100.0f, 4);
        }
        QString why;
        if (!writeFile(columnPaths.at(i), text.toUtf8(), why)) {
            out << "Error: Could not write report file: " << columnPaths.at(i) << ": " << why << Qt::endl;
            return false;
        }
    }

    // The name holds only the metric's tag, so runs of one metric with the same bounds share this
    // path in a folder.
    const QString referencePath =
        outputFolder + QLatin1Char('/') + QStringLiteral("reference_%1.txt").arg(cbdmMetricTag(metric));
    QString text;
    const auto line = [&text](const QString& s) { text += s + '\n'; };
    line(reportName);
    line(dovuvuda_metric::cbdmMetricName(metric) + ' ' + dovuvuda_metric::cbdmMetricParameterText(metric) +
         " [" + dovuvuda_metric::cbdmMetricUnit(metric) + ']');
    line(weatherName);
    line(QStringLiteral("orientation %1").arg(orientation));
    line(QString());
    line(QStringLiteral("%1 zones").arg(n));
    for (const QString& name : zoneNames) line(name);
    line(QString());
    // From here on each line names one column line, in the order in which the columns were
    // written.
    for (const char* name : {"mean", "median", "min", "max"}) line(QString::fromLatin1(name));
    if (fractionLines) {
        line(QStringLiteral("05th PCTL"));
        line(QStringLiteral("95th PCTL"));
        for (int key = 0; key < 19; ++key)
            line(QStringLiteral("F_{plane,%} >= %1")
                     .arg(std::lround(value_statistics::level_fraction(key) * 100.0f)));
    } else {
        // Rounded, because a float product just short of a whole percent would be cut to the
        // number below by a plain cast.
        for (int key = 0; key < 19; ++key)
            line(
                QStringLiteral("%1th PCTL").arg(std::lround(value_statistics::level_fraction(key) * 100.0f)));
    }
    QString why;
    if (!writeFile(referencePath, text.toUtf8(), why)) {
        out << "Error: Could not write reference: " << referencePath << ": " << why << Qt::endl;
        return false;
    }
    return true;
}

}  // namespace zone_modes

namespace render_output {

bool writeZoneImage(const QString& path, int kind, const QImage& image, const LegendDescription& legend,
                    QString* error) {
    // A zone without a picture becomes a failure with its own reason here. The error pointer may
    // be null, so it is tested before use.
    if (image.isNull()) {
        if (error) *error = QStringLiteral("the zone has no picture");
        return false;
    }
    return saveImageWithLegend(path, kind, image, legend, error);
}

}  // namespace render_output
