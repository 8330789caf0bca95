#include "zone_dcm_file.h"

#include <QFile>
#include <QtGlobal>
#include <cstdint>

#include "NFileCheck.h"
#include "NSaveFile.h"
#include "model/binary_stream.h"
#include "serialize.h"
#include "zone_serializers.h"

using sensor_point_evaluation::DCMData;

namespace {

// The file stores one direction set per sun part: every sample must use the same one.
bool sharesSunDirections(const DcmZoneList& zones) {
    const SphericalPointSet* direct = nullptr;
    const SphericalPointSet* indirect = nullptr;
    bool first = true;
    const SphericalPointSet empty;
    for (const auto& zone : zones) {
        for (const auto& sample : zone.samples) {
            const SphericalPointSet* d =
                sample.value.directSun.directions ? sample.value.directSun.directions.get() : &empty;
            const SphericalPointSet* i =
                sample.value.indirectSun.directions ? sample.value.indirectSun.directions.get() : &empty;
            if (first) {
                direct = d;
                indirect = i;
                first = false;
                continue;
            }
            if ((d != direct && !(*d == *direct)) || (i != indirect && !(*i == *indirect))) return false;
        }
    }
    return true;
}

}  // namespace

bool writeZoneDcmFile(const QString& path, const DcmZoneList& zones, QString* error) {
    if (!sharesSunDirections(zones)) {
        qCritical("writeZoneDcmFile: the samples do not share one set of sun directions");
        return false;
    }
    obinarystream payload;
    serialize::Context context;
    serialize::writeTag(payload, serialize::sequence_tag);
    serialize::writeCount(payload, zones.size());
    const serialize::Serializer& serializer = serialize::serializerFor(serialize::typeId<Zone<DCMData>>());
    if (!serialize::registeredSerializer(serialize::typeId<Zone<DCMData>>())) {
        qCritical("writeZoneDcmFile: the zone serializers are not registered");
        return false;
    }
    for (const auto& zone : zones) serializer.write(payload, &zone, sizeof(zone), context);
    if (!stream_ok(payload)) return false;

    const std::string bytes = payload.str();
    NSaveFile file(path);
    const std::uint64_t length = bytes.size();
    if (file.open() && file.write(reinterpret_cast<const char*>(&length), sizeof(length)) &&
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) && file.commit())
        return true;
    if (error) *error = file.errorString();
    return false;
}

bool readZoneDcmList(std::istream& s, DcmZoneList& zones) {
    serialize::Context context;
    if (serialize::readTag(s) != serialize::sequence_tag) return false;
    std::uint64_t count = 0;
    if (!serialize::readCount(s, count, serialize::min_zone_bytes)) return false;
    if (!serialize::registeredSerializer(serialize::typeId<Zone<DCMData>>())) {
        qCritical("readZoneDcmList: the zone serializers are not registered");
        return false;
    }
    const serialize::Serializer& serializer = serialize::serializerFor(serialize::typeId<Zone<DCMData>>());
    zones.resize(static_cast<std::size_t>(count));
    bool complete = true;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        if (!serializer.read(s, &zones[i], sizeof(zones[i]), context) || s.fail()) {
            // What follows a damaged zone cannot be placed: keep the zones read in full.
            zones.resize(i);
            complete = false;
            break;
        }
    }
    return complete && stream_ok(s);
}

bool readZoneDcmFile(const QString& path, DcmZoneList& zones, QString* error) {
    // The reason goes to the caller, or to the log when it asks for none.
    const auto damaged = [&error](const QString& why) {
        if (error) {
            if (error->isEmpty()) *error = why;
        } else {
            qCritical("%s", qPrintable(why));
        }
    };
    QString why;
    if (!NFileCheck::isRegularFile(path, &why)) {
        damaged(why);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        damaged(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    std::uint64_t length = 0;
    if (file.read(reinterpret_cast<char*>(&length), sizeof(length)) != sizeof(length)) {
        damaged(QStringLiteral("%1: the file is too short").arg(path));
        return false;
    }
    // Never trust the stated length beyond what the file holds.
    const std::uint64_t available = static_cast<std::uint64_t>(file.size()) - sizeof(length);
    const QByteArray bytes = file.read(static_cast<qint64>(length < available ? length : available));
    const bool whole = length == available && static_cast<std::uint64_t>(bytes.size()) == length;
    if (!whole) damaged(QStringLiteral("%1: the file is damaged (its length does not match)").arg(path));

    ibinarystream s(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const bool read = readZoneDcmList(s, zones);
    const bool consumed = stream_bytes_left(s) == 0;
    if (read && !consumed) damaged(QStringLiteral("%1: the file has data after its zones").arg(path));
    if (whole && !read) damaged(QStringLiteral("%1: the file is damaged (a zone cannot be read)").arg(path));
    return whole && read && consumed;
}

std::shared_ptr<DcmZoneList> buildDcmZones(
    const sensor_point_evaluation::EvaluationPoints& points,
    const sensor_point_evaluation::zone_sample_gen::SampleSet& sampling, const std::vector<DCMData>& results,
    const std::function<void(double)>& progress) {
    const std::size_t zone_count = sampling.zones.size();
    const auto& bounds = sampling.offsets;
    const std::size_t point_count = points.positions.size();
    if (zone_count > 0) {
        if (bounds.size() != zone_count + 1 || sampling.grids.size() != zone_count) return {};
        for (std::size_t i = 0; i < zone_count; ++i)
            if (bounds[i] > bounds[i + 1]) return {};
        if (bounds[zone_count] > point_count || points.inside.size() < bounds[zone_count] ||
            points.gridCell.size() < bounds[zone_count])
            return {};
        if (!results.empty() && results.size() < bounds[zone_count]) return {};
    }

    auto zones = std::make_shared<DcmZoneList>();
    zones->reserve(zone_count);
    for (std::size_t z = 0; z < zone_count; ++z) {
        const auto& sampled = sampling.zones[z];
        Zone<DCMData> zone;
        zone.name = sampled.name;
        zone.triangles = sampled.triangles;
        if (!results.empty()) {
            zone.samples.reserve(bounds[z + 1] - bounds[z]);
            for (std::size_t p = bounds[z]; p < bounds[z + 1]; ++p) {
                ZoneMeasurementSample<DCMData> sample;
                sample.position = points.positions[p];
                sample.value = results[p];
                sample.column = points.gridCell[p].second;
                sample.row = points.gridCell[p].first;
                sample.inside = points.inside[p];
                zone.samples.push_back(std::move(sample));
            }
        }
        const auto& grid = sampling.grids[z];
        zone.gridOrigin = grid.origin;
        zone.gridWidth = grid.width;
        zone.gridDepth = grid.depth;
        zone.gridColumns = grid.columns;
        zone.gridRows = grid.rows;
        zones->push_back(std::move(zone));
        if (progress) progress(static_cast<double>(z + 1) / static_cast<double>(zone_count));
    }
    return zones;
}
