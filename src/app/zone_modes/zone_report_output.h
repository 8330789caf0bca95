#pragma once
// The HTML zone report of the climate-based metrics, with one picture per zone.

#include <QString>

namespace zone_modes {
class ZoneReportSource;
}

namespace render_output {

// Writes each zone's picture as "<page>-<zone>.png" beside htmlPath ("<page>.html") and the HTML
// zone report of the source's metric to htmlPath. False with the reason in errorText on failure.
bool writeCbdmZoneReport(const QString& projectName, const QString& htmlPath,
                         const zone_modes::ZoneReportSource& source, QString& errorText);

}  // namespace render_output
