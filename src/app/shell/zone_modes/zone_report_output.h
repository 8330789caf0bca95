#pragma once
// The zone reports of the climate-based metrics as files: the HTML zone report with one picture
// per zone, and one zone picture with its colour legend.

#include <QImage>
#include <QString>

#include "render_output/result_image.h"

namespace zone_modes {
class ZoneReportSource;
}

namespace render_output {

// Writes each zone's picture as "<zone>.png" beside htmlPath and the HTML zone report of the
// source's metric to htmlPath. False with the reason in errorText on failure.
bool writeCbdmZoneReport(const QString& projectName, const QString& htmlPath,
                         const zone_modes::ZoneReportSource& source, QString& errorText);

// Writes the picture with its legend strip; kind 0 JPEG, 1 PNG, 2 OpenEXR. False when the
// file cannot be written.
bool writeZoneImage(const QString& path, int kind, const QImage& image, const LegendDescription& legend);

}  // namespace render_output
