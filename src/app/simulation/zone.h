#pragma once
// Zones of a daylight study: the triangles that cover a zone's area, the grid it was sampled on
// and one measured value per sample point.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "vorn/vector.h"

using ZoneTriangle = std::array<vornVector, 3>;

template <typename T>
struct ZoneMeasurementSample {
    vornVector position;
    T value{};
    std::int32_t column = 0;  // in the zone's sampling grid
    std::int32_t row = 0;
    bool inside = false;  // false for a border sample just outside the zone's triangles
};

// The regular grid a zone was sampled on, as every zone keeps it whatever its values.
struct ZoneSamplingGrid {
    vornVector gridOrigin;   // x, y of the first grid point; z the height of the sampling plane
    float gridWidth = 0.0f;  // extent along x, metres
    float gridDepth = 0.0f;  // extent along y, metres
    std::int32_t gridColumns = 0;
    std::int32_t gridRows = 0;
};

template <typename T>
struct Zone : ZoneSamplingGrid {
    QString name;
    std::vector<ZoneTriangle> triangles;
    std::vector<ZoneMeasurementSample<T>> samples;

    const ZoneSamplingGrid& grid() const { return *this; }
    ZoneSamplingGrid& grid() { return *this; }
};
