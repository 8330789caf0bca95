#pragma once
// Records and message capture shared by the serialisation tests.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <utility>

#include "dcm_data.h"
#include "spherical_point_set.h"
#include "zone.h"

namespace testsupport {

// Collects the Qt messages logged while it lives.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    QStringList messages;

private:
    QtMessageHandler previous_;
};

// n samples on a row, with a triangle and a grid record.
template <typename T>
Zone<T> makeZone(const QString& name, int samples) {
    Zone<T> zone;
    zone.name = name;
    zone.triangles.push_back({vornVector{0, 0, 0.85}, vornVector{4, 0, 0.85}, vornVector{4, 3, 0.85}});
    zone.triangles.push_back({vornVector{0, 0, 0.85}, vornVector{4, 3, 0.85}, vornVector{0, 3, 0.85}});
    zone.gridOrigin = {0.25, 0.25, 0.85};
    zone.gridWidth = 4.0f;
    zone.gridDepth = 3.0f;
    zone.gridColumns = samples;
    zone.gridRows = 1;
    for (int i = 0; i < samples; ++i) {
        ZoneMeasurementSample<T> s;
        s.position = {0.25 + 0.5 * i, 0.25, 0.85};
        s.column = i;
        s.row = 0;
        s.inside = i % 2 == 0;
        zone.samples.push_back(s);
    }
    return zone;
}

// A direct-sun and an indirect-sun direction set of n directions each.
std::pair<std::shared_ptr<SphericalPointSet>, std::shared_ptr<SphericalPointSet>> sunDirections(int n);

// Coefficients that differ with the seed, over the given direction sets.
sensor_point_evaluation::DCMData dcmValue(const std::shared_ptr<SphericalPointSet>& direct,
                                          const std::shared_ptr<SphericalPointSet>& indirect, float seed);

}  // namespace testsupport
