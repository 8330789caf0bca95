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

// Parallel lists, one entry per point (normals are shared through the index list). Appending
// never reorders earlier points.
struct EvaluationPoints {
    std::vector<vornVector> positions;
    std::vector<vornVector> normals;
    std::vector<std::size_t> normalIndex;
    std::vector<bool> inside;  // false for a zone's border samples just outside its triangles
    std::vector<std::pair<std::int32_t, std::int32_t>> gridCell;  // (row, column); (0, 0) for file points
};

namespace zone_sample_gen {

// A named horizontal area to be sampled; only the plan (x, y) of its triangles counts.
struct ZoneOutline {
    QString name;
    std::vector<ZoneTriangle> triangles;
    vornVector boundsMin;  // (min x, min y, sample height)
    vornVector boundsMax;  // (max x, max y, sample height); its z is the height of the samples
};

// The sampler's record of a zone's grid; the zone made from it keeps the same five values as its
// ZoneSamplingGrid, under the names its files use (zoneGrid turns one into the other).
struct GridDescriptor {
    vornVector origin;
    float width = 0.0f;
    float depth = 0.0f;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
};

inline ZoneSamplingGrid zoneGrid(const GridDescriptor& grid) {
    return {grid.origin, grid.width, grid.depth, grid.columns, grid.rows};
}

// Zone i owns the evaluation points from offsets[i] up to, not including, offsets[i + 1]; the
// last offset is the number of points after sampling.
struct SampleSet {
    std::vector<ZoneOutline> zones;
    std::vector<std::size_t> offsets;
    std::vector<GridDescriptor> grids;
};

}  // namespace zone_sample_gen

}  // namespace sensor_point_evaluation
