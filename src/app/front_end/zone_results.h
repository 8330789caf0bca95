#pragma once
// Between the flat list of evaluation points and the zones: sensor-point files join the points
// before an evaluation; afterwards the per-point values are gathered back onto their zones, and
// annual zones become zones of hourly total series for the climate-based zone managers.

#include <QList>
#include <QString>
#include <QtConcurrent/QtConcurrentMap>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "evaluation.h"
#include "evaluation_points.h"
#include "zone.h"

namespace sensor_point_evaluation {

// Appends the points of the sensor-point file in file order (each with its own normal, inside,
// grid cell (0, 0)); returns the number the file gave, also when a bad line ended reading early.
// error (when given) receives why the file did not read whole: its name, the line and the reason;
// empty for a file read whole or one that could not be opened. A file that is gone gives the kept
// points (a project's own copy) when they are given; a file in the original coordinates of a
// moved imported model (model_offset, when given) is moved with it.
std::size_t appendSensorPointFile(EvaluationPoints& points, const QString& path, QString* error = nullptr,
                                  const std::vector<std::array<double, 6>>* kept = nullptr,
                                  const double* model_offset = nullptr);

// One zone per zone of the set, in its order, each with one sample per evaluation point of its
// range. Values are moved out of the list (they are the task's own). Without values, and for
// points beyond the values, zones get no samples.
template <typename T>
std::shared_ptr<std::vector<Zone<T>>> gatherZones(const EvaluationPoints& points,
                                                  const zone_sample_gen::SampleSet& set,
                                                  std::vector<T>& values,
                                                  const std::function<void(double)>& progress) {
    auto zones = std::make_shared<std::vector<Zone<T>>>();
    const std::size_t count = set.zones.size();
    zones->reserve(count);
    // Only points that every per-point list covers can become samples.
    const std::size_t available =
        std::min({values.size(), points.positions.size(), points.inside.size(), points.gridCell.size()});
    for (std::size_t i = 0; i < count; ++i) {
        Zone<T> zone;
        const auto& outline = set.zones[i];
        const std::size_t begin = i < set.offsets.size() ? set.offsets[i] : 0;
        const std::size_t end = std::min(i + 1 < set.offsets.size() ? set.offsets[i + 1] : begin, available);
        if (end > begin) {
            zone.samples.reserve(end - begin);
            for (std::size_t k = begin; k < end; ++k) {
                ZoneMeasurementSample<T> sample;
                sample.position = points.positions[k];
                sample.value = std::move(values[k]);
                sample.column = points.gridCell[k].second;
                sample.row = points.gridCell[k].first;
                sample.inside = points.inside[k];
                zone.samples.push_back(std::move(sample));
            }
        }
        zone.name = outline.name;
        zone.triangles = outline.triangles;
        if (i < set.grids.size()) zone.grid() = zone_sample_gen::zoneGrid(set.grids[i]);
        zones->push_back(std::move(zone));
        if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(count));
    }
    return zones;
}

// The zone with every sample value replaced by the function's result for it; parallel maps the
// samples over the global thread pool.
Zone<std::vector<float>> convertZone(const Zone<AnnualIlluminance>& zone,
                                     const std::function<std::vector<float>(const AnnualIlluminance&)>& value,
                                     bool parallel);

// The zone with each sample's total series.
Zone<std::vector<float>> toHourlyZone(const Zone<AnnualIlluminance>& zone);

// toHourlyZone over the list, zone by zone, each zone's samples in parallel; the zones keep their order.
std::vector<Zone<std::vector<float>>> toHourlyZones(const std::vector<Zone<AnnualIlluminance>>& zones);

}  // namespace sensor_point_evaluation
