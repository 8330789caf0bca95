/*
 * Carries data into and out of an evaluation: it appends a sensor-point file's entries to the
 * evaluation's point lists, and turns evaluated annual zones into zones of float series. The point
 * lists are parallel, so each loaded point adds one entry to every one of them. The hourly
 * conversions all end in convertZone(), which copies the zone and calls the given function for
 * each sample.
 */
#include "zone_results.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <numeric>

#include "io/sensor_point_set.h"

namespace sensor_point_evaluation {

std::size_t appendSensorPointFile(EvaluationPoints& points, const QString& path, QString* error,
                                  const std::vector<std::array<double, 6>>* kept,
                                  const double* model_offset) {
    const sensor_point_set set(path, kept, model_offset);
    // Replaces whatever text the caller's string held, also when there is no error to tell.
    if (error) *error = set.error();
    const auto& loaded = set.points();
    points.positions.reserve(points.positions.size() + loaded.size());
    points.inside.reserve(points.inside.size() + loaded.size());
    points.gridCell.reserve(points.gridCell.size() + loaded.size());
    points.normalIndex.reserve(points.normalIndex.size() + loaded.size());
    points.normals.reserve(points.normals.size() + loaded.size());
    for (const auto& p : loaded) {
        points.positions.push_back(vornVector(p[0], p[1], p[2]));
        points.inside.push_back(true);
        points.gridCell.emplace_back(0, 0);
        points.normals.push_back(vornVector(p[3], p[4], p[5]));
        // The normal was added just before, so the last index is its own: with two normals already
        // present, the first loaded point gets index 2.
        points.normalIndex.push_back(points.normals.size() - 1);
    }
    return loaded.size();
}

Zone<std::vector<float>> convertZone(const Zone<AnnualIlluminance>& zone,
                                     const std::function<std::vector<float>(const AnnualIlluminance&)>& value,
                                     bool parallel) {
    Zone<std::vector<float>> result;
    result.name = zone.name;
    result.triangles = zone.triangles;
    result.grid() = zone.grid();
    // Sized before the conversion starts: each call then writes only its own element, so parallel
    // calls need no lock and no reallocation can move the samples.
    result.samples.resize(zone.samples.size());
    auto convert = [&zone, &result, &value](std::size_t j) {
        const auto& from = zone.samples[j];
        auto& to = result.samples[j];
        to.position = from.position;
        to.column = from.column;
        to.row = from.row;
        to.inside = from.inside;
        to.value = value(from.value);
    };
    if (parallel) {
        std::vector<std::size_t> indices(zone.samples.size());
        std::iota(indices.begin(), indices.end(), std::size_t{0});
        // Waits for every sample, as convert refers to locals of this function. Here value runs on
        // several threads at once, so it must not change shared state without a lock.
        QtConcurrent::blockingMap(QThreadPool::globalInstance(), indices,
                                  [&convert](std::size_t& j) { convert(j); });
    } else {
        for (std::size_t j = 0; j < zone.samples.size(); ++j) convert(j);
    }
    return result;
}

Zone<std::vector<float>> toHourlyZone(const Zone<AnnualIlluminance>& zone) {
    return convertZone(
        zone, [](const AnnualIlluminance& a) { return a.total; }, true);
}

std::vector<Zone<std::vector<float>>> toHourlyZones(const std::vector<Zone<AnnualIlluminance>>& zones) {
    // One zone after the other, each over the whole pool: a zone map whose tasks each wait for a
    // sample map on the same pool can run out of threads and never finish.
    std::vector<Zone<std::vector<float>>> result;
    result.reserve(zones.size());
    for (const auto& zone : zones) result.push_back(toHourlyZone(zone));
    return result;
}
}  // namespace sensor_point_evaluation
