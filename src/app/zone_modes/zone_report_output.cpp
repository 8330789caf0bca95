/*
 * Writes one PNG with its legend per zone beside the page, then hands the picture paths and zone
 * data to the report writer. Zones, names and paths share one index, the source's zone order. A
 * picture that fails ends the run before the page is written, and the pictures written until then
 * stay on disk.
 */
#include "zone_report_output.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "zone_metric_evaluation.h"
#include "zone_report.h"
#include "zone_text_reports.h"

namespace render_output {

bool writeCbdmZoneReport(const QString& projectName, const QString& htmlPath,
                         const zone_modes::ZoneReportSource& source, QString& errorText) {
    const QFileInfo page(htmlPath);
    const QString folder = page.absolutePath();
    // The pictures carry their page's name: two pages in one folder keep their own pictures.
    const QString stem = page.completeBaseName();
    std::vector<ZoneInfo> zones;
    QStringList names;
    for (int i = 0; i < source.zoneCount(); ++i) {
        zones.push_back(source.zoneInfo(i));
        names.append(zones.back().name);
    }
    // One call for all names keeps them unique among themselves, so two zones of the same name get
    // different pictures.
    const QStringList fileNames = zone_modes::cleanZoneFileNames(names);
    const LegendDescription legend = source.legendDescription();
    QStringList imagePaths;
    for (int i = 0; i < source.zoneCount(); ++i) {
        // For /out/run.html and the file name Office this is /out/run-Office.png.
        const QString path =
            folder + QLatin1Char('/') + stem + QLatin1Char('-') + fileNames.at(i) + QStringLiteral(".png");
        QString why;
        if (!writeZoneImage(path, 1, source.zoneImage(i), legend, &why)) {
            errorText = QCoreApplication::translate("zone_report", "Could not write zone image: %1: %2")
                            .arg(path, why);
            return false;
        }
        imagePaths.append(path);
    }
    // A command mode has nobody at a browser: it prints the report's path instead.
    errorText = zone_report::write(dovuvuda_metric::toMetric(source.metric()), htmlPath, projectName, zones,
                                   imagePaths, false);
    return errorText.isEmpty();
}

}  // namespace render_output
