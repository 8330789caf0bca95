#pragma once
// The zone report: one self-contained HTML page with a section per zone (picture, statistics, and
// in the page EN 17037 and Active House assessments, fractions and percentiles), opened in the
// system's browser once written.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <vector>

#include "dovuvuda_metric.h"
#include "zone_info.h"

class zone_report {
    Q_DECLARE_TR_FUNCTIONS(zone_report)

public:
    // Writes the page to path and, when asked, opens it; an error text, empty on success.
    // imagePaths holds one picture per zone, in zone order. A failed write keeps any old report.
    static QString write(const dovuvuda_metric::Metric& metric, const QString& path,
                         const QString& projectName, const std::vector<ZoneInfo>& zones,
                         const QStringList& imagePaths, bool open = true);

    // The page script with its data filled in; empty when the script template is missing.
    static QByteArray script(const dovuvuda_metric::Metric& metric, const QString& projectName,
                             const std::vector<ZoneInfo>& zones, const QStringList& imagePaths);

    static constexpr const char* version = "3.1";
};
