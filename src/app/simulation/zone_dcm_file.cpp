#include "zone_dcm_file.h"

#include <QFile>
#include <QtGlobal>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <vector>

#include "NFileCheck.h"
#include "NSaveFile.h"
#include "binary_stream.h"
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

// No coordinate of a zone lies beyond this (metres): projects hold lengths within 1e7 m.
constexpr double largest_zone_coordinate = 1e9;

bool plausible(double v) {
    return std::isfinite(v) && std::fabs(v) <= largest_zone_coordinate;
}

bool plausible(const vornVector& p) {
    return plausible(p.x) && plausible(p.y) && plausible(p.z);
}

// The first zone whose geometry (its triangles, its grid, its samples' positions) holds a number
// that is not finite or beyond any building, and what holds it; zones.size() when none does. Such
// a triangle was left out of the zone's picture without a word.
std::size_t implausibleGeometry(const DcmZoneList& zones, QString& what) {
    for (std::size_t z = 0; z < zones.size(); ++z) {
        const Zone<DCMData>& zone = zones[z];
        for (std::size_t t = 0; t < zone.triangles.size() && what.isEmpty(); ++t) {
            const ZoneTriangle& corners = zone.triangles[t];
            if (!plausible(corners[0]) || !plausible(corners[1]) || !plausible(corners[2]))
                what = QStringLiteral("a corner of triangle %1").arg(t + 1);
        }
        if (what.isEmpty() && !plausible(zone.gridOrigin)) what = QStringLiteral("its grid's origin");
        if (what.isEmpty() && !plausible(zone.gridWidth)) what = QStringLiteral("its grid's width");
        if (what.isEmpty() && !plausible(zone.gridDepth)) what = QStringLiteral("its grid's depth");
        for (std::size_t k = 0; k < zone.samples.size() && what.isEmpty(); ++k)
            if (!plausible(zone.samples[k].position))
                what = QStringLiteral("the position of sample %1").arg(k + 1);
        if (!what.isEmpty()) {
            what = QStringLiteral("zone %1 (\"%2\"): %3 is not finite or beyond %4 m")
                       .arg(z + 1)
                       .arg(zone.name.left(60), what)
                       .arg(largest_zone_coordinate, 0, 'g');
            return z;
        }
    }
    return zones.size();
}

// The file's sun directions (one set each for the direct and the indirect sun, shared by every
// sample) hold only numbers: a direction that is not finite compares as nearer to no sun, so that
// as the first of its set it is taken for every hour, anywhere else for none. Empty when they do;
// else `zone_index` is the zone whose first sample holds them.
QString implausibleSunDirections(const DcmZoneList& zones, std::size_t& zone_index) {
    for (zone_index = 0; zone_index < zones.size(); ++zone_index)
        for (const auto& sample : zones[zone_index].samples) {
            const std::pair<const SphericalPointSet*, const char*> sets[] = {
                {sample.value.directSun.directions.get(), "direct"},
                {sample.value.indirectSun.directions.get(), "indirect"}};
            for (const auto& [set, which] : sets) {
                if (!set) continue;
                for (std::size_t i = 0; i < set->points.size(); ++i) {
                    const vornVector& d = set->points[i];
                    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z))
                        return QStringLiteral("direction %1 of the %2 sun is not finite")
                            .arg(i + 1)
                            .arg(QLatin1String(which));
                }
            }
            return QString();  // the first sample's sets are every sample's
        }
    return QString();
}

// Counts the bytes put and keeps none.
class CountingBuffer final : public std::streambuf {
public:
    std::uint64_t count = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<std::uint64_t>(n);
        return n;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) ++count;
        return traits_type::not_eof(c);
    }
};

// Hands the bytes put to the file a block at a time.
class FileBlockBuffer final : public std::streambuf {
public:
    explicit FileBlockBuffer(NSaveFile& file) : file_(file), block_(std::size_t{1} << 20) { reset(); }
    // Writes what the block holds; false when a write failed.
    bool finish() { return flush(); }
    std::uint64_t written() const { return written_; }

protected:
    int_type overflow(int_type c) override {
        if (!flush()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return flush() ? 0 : -1; }

private:
    void reset() { setp(block_.data(), block_.data() + block_.size()); }
    bool flush() {
        const std::ptrdiff_t n = pptr() - pbase();
        if (n > 0 && !failed_) {
            failed_ = !file_.write(pbase(), static_cast<qint64>(n));
            written_ += static_cast<std::uint64_t>(n);
        }
        reset();
        return !failed_;
    }

    NSaveFile& file_;
    std::vector<char> block_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
};

// The payload: the zone list as a sequence of zone records.
bool writePayload(std::ostream& s, const DcmZoneList& zones) {
    serialize::Context context;
    serialize::writeTag(s, serialize::sequence_tag);
    serialize::writeCount(s, zones.size());
    const serialize::Serializer& serializer = serialize::serializerFor(serialize::typeId<Zone<DCMData>>());
    for (const auto& zone : zones) serializer.write(s, &zone, sizeof(zone), context);
    return stream_ok(s);
}

}  // namespace

bool writeZoneDcmFile(const QString& path, const DcmZoneList& zones, QString* error) {
    if (!sharesSunDirections(zones)) {
        qCritical("writeZoneDcmFile: the samples do not share one set of sun directions");
        return false;
    }
    if (!serialize::registeredSerializer(serialize::typeId<Zone<DCMData>>())) {
        qCritical("writeZoneDcmFile: the zone serializers are not registered");
        return false;
    }
    // The file starts with the payload's length: the zones are written twice, once to count
    // their bytes and once to the file in blocks. A zone of thousands of samples held whole in
    // memory first cost more in copies and fresh pages than its serialisation.
    CountingBuffer counter;
    std::ostream counting(&counter);
    if (!writePayload(counting, zones)) return false;

    NSaveFile file(path);
    const std::uint64_t length = counter.count;
    bool ok = file.open() && file.write(reinterpret_cast<const char*>(&length), sizeof(length));
    if (ok) {
        FileBlockBuffer blocks(file);
        std::ostream out(&blocks);
        ok = writePayload(out, zones) && blocks.finish();
        if (ok && blocks.written() != length)
            file.fail(QStringLiteral("The zones changed while they were written"));
    }
    if (ok && file.commit()) return true;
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
    if (!whole || !read || !consumed) return false;
    QString what;
    const std::size_t first_damaged = implausibleGeometry(zones, what);
    if (first_damaged < zones.size()) {
        // As after any damage, the zones before it are kept.
        zones.resize(first_damaged);
        damaged(QStringLiteral("%1: %2").arg(path, what));
        return false;
    }
    std::size_t holding = 0;
    const QString sun = implausibleSunDirections(zones, holding);
    if (!sun.isEmpty()) {
        zones.resize(holding);
        damaged(QStringLiteral("%1: %2").arg(path, sun));
        return false;
    }
    return true;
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
        zone.grid() = zoneGrid(sampling.grids[z]);
        zones->push_back(std::move(zone));
        if (progress) progress(static_cast<double>(z + 1) / static_cast<double>(zone_count));
    }
    return zones;
}
