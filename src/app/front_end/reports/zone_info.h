#pragma once
// One zone's entry in the zone list and the zone report: its name and the statistics of its values.

#include <QString>

#include "value_statistics.h"

struct ZoneInfo {
    QString name;
    value_statistics statistics;
};
