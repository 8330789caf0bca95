#pragma once
// The points of a sensor-point or zone evaluation and how zone sampling divides them into zones.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "vorn/vector.h"
#include "zone.h"

namespace sensor_point_evaluation {

// Parallel lists, one entry per point (normals are shared through the index list).
struct EvaluationPoints {
    std::vector<vornVector> positions;
    std::vector<std::size_t> normalIndices;
    std::vector<vornVector> normals;
    std::vector<bool> flags;  // zone points: inside the zone's triangles
    std::vector<std::pair<std::int32_t, std::int32_t>> gridIndices;  // (row, column)
};

struct ZoneGrid {
    vornVector origin;
    float width = 0.0f;
    float depth = 0.0f;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
};

struct SampledZone {
    QString name;
    std::vector<ZoneTriangle> triangles;
    ZoneGrid grid;
};

// Zone i owns the evaluation points from boundaries[i] up to, not including, boundaries[i + 1].
struct ZoneSampling {
    std::vector<SampledZone> zones;
    std::vector<std::size_t> boundaries;
};

}  // namespace sensor_point_evaluation
