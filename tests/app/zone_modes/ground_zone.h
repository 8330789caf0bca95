#pragma once
// A zone file for the zone-mode tests: one zone of one sample that sees only the ground, so its
// illuminance is 0.4 times the diffuse horizontal illuminance.

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "direction_sets.h"
#include "serialize.h"
#include "weather/sky_division.h"
#include "zone_dcm_file.h"

// change (when given) alters the sample before it is written.
inline void writeGroundZone(
    const QString& path, const QString& name,
    const std::function<void(ZoneMeasurementSample<sensor_point_evaluation::DCMData>&)>& change = {}) {
    serialize::registerSerializers();
    auto centres = std::make_shared<SphericalPointSet>();
    centres->points = sky_division::patch_centres(3);
    Zone<sensor_point_evaluation::DCMData> zone;
    zone.name = name;
    zone.triangles = {{vornVector(0, 0, 0.85), vornVector(1, 0, 0.85), vornVector(0, 1, 0.85)}};
    zone.gridOrigin = vornVector(0.5, 0.5, 0.85);
    zone.gridWidth = 1.0f;
    zone.gridDepth = 1.0f;
    zone.gridColumns = 1;
    zone.gridRows = 1;
    ZoneMeasurementSample<sensor_point_evaluation::DCMData> s;
    s.position = vornVector(0.25, 0.25, 0.85);
    s.inside = true;
    s.value.directSky[0] = 1.0f;
    s.value.directSun = {centres, std::vector<float>(145, 0.0f)};
    s.value.indirectSun = {centres, std::vector<float>(145, 0.0f)};
    if (change) change(s);
    zone.samples.push_back(s);
    ASSERT_TRUE(writeZoneDcmFile(path, {zone}));
}
