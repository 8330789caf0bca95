#pragma once
// The zone daylight-coefficient file: every zone of a scene with the daylight coefficients of
// each of its sample points. Layout: the payload length (uint64), then the payload: tag 1, the
// zone count (uint64) and one zone record per zone, all in one serialisation context, so the sky
// schemes and the sun direction sets are stored once, with the first sample of the first zone
// that has samples. The zone records need the registry filled by serialize::registerSerializers.

#include <QString>
#include <functional>
#include <istream>
#include <memory>
#include <vector>

#include "dcm_data.h"
#include "evaluation_points.h"
#include "zone.h"

using DcmZoneList = std::vector<Zone<sensor_point_evaluation::DCMData>>;

// Written atomically: false (and the old file kept) when the file cannot be written, or when the
// samples do not all share one direct-sun and one indirect-sun direction set, which the file
// stores only once. `error` (when given) receives why the file could not be written.
bool writeZoneDcmFile(const QString& path, const DcmZoneList& zones, QString* error = nullptr);

// False when the file cannot be opened, or is damaged or cut short: the list then holds the zones
// that could be read in full before the damage. `error` (when given) receives why, naming the
// file; without it the reason goes to the log.
bool readZoneDcmFile(const QString& path, DcmZoneList& zones, QString* error = nullptr);

// Reads a payload's zone list with a context of its own. False when the payload does not start
// with a zone list (the list is left as it is) or a zone could not be read.
bool readZoneDcmList(std::istream& s, DcmZoneList& zones);

// The zone list of a daylight-coefficient task: per sampled zone, one sample per evaluation point
// of its range with a copy of the point's coefficients (no samples when there are no results).
// Progress goes from 0 to 1 in steps of one zone. Empty when the zone ranges do not fit the
// points or the results.
std::shared_ptr<DcmZoneList> buildDcmZones(
    const sensor_point_evaluation::EvaluationPoints& points,
    const sensor_point_evaluation::zone_sample_gen::SampleSet& sampling,
    const std::vector<sensor_point_evaluation::DCMData>& results,
    const std::function<void(double)>& progress);
