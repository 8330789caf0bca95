#include "zone_serializers.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstring>

#include "weather/sky_division.h"

namespace serialize {

using sensor_point_evaluation::CoefficientArray;
using sensor_point_evaluation::DCMData;

const std::string dcm_direct_sky_scheme_name = "DcmDataSerialize_directSkyScheme";
const std::string dcm_indirect_sky_scheme_name = "DcmDataSerialize_indirectSkyScheme";
const std::string dcm_direct_sun_points_name = "DcmDataSerialize_directSP";
const std::string dcm_indirect_sun_points_name = "DcmDataSerialize_indirectSP";

namespace {

constexpr std::uint64_t zone_name_capacity = 15;

template <typename T>
struct Messages;
template <>
struct Messages<ZoneMeasurementSample<float>> {
    static constexpr const char* invalid = "ZoneMeasurementSampleSerializer: Invalid type id";
    static constexpr const char* failed = "ZoneMeasurementSampleSerializer: Reading stream failed.";
};
template <>
struct Messages<ZoneMeasurementSample<std::vector<float>>> : Messages<ZoneMeasurementSample<float>> {};
template <>
struct Messages<ZoneMeasurementSample<DCMData>> : Messages<ZoneMeasurementSample<float>> {};
template <typename T>
struct Messages<Zone<T>> {
    static constexpr const char* invalid = "ZoneSerializer: Invalid type id";
    static constexpr const char* failed = "ZoneSerializer: Reading stream failed.";
};

// The value of a sample.
void writeSampleValue(std::ostream& s, float value, Context& context) {
    writeSingle(s, value, context);
}
void writeSampleValue(std::ostream& s, const std::vector<float>& value, Context& context) {
    writeFloatVector(s, value, context);
}
void writeSampleValue(std::ostream& s, const DCMData& value, Context& context) {
    writeSingle(s, value, context);
}

void readSampleValue(std::istream& s, float& value, Context& context) {
    readSingle(s, value, context);
}
void readSampleValue(std::istream& s, std::vector<float>& value, Context& context) {
    readFloatVector(s, value, context);
}
void readSampleValue(std::istream& s, DCMData& value, Context& context) {
    readSingle(s, value, context);
}

void writeZoneName(std::ostream& s, const QString& name, Context& context) {
    writeSingle(s, zoneNameField(name), context);
}

void readZoneName(std::istream& s, QString& name, Context& context) {
    name.clear();
    if (readTag(s) != single_tag) return;
    ZoneNameField field{};
    if (!readValue(s, field, context)) return;
    if (field.length > zone_name_capacity) {
        // No writer stores a longer name in the field: the record is damaged.
        s.setstate(std::ios::failbit);
        return;
    }
    name = QString::fromUtf8(field.text, static_cast<qsizetype>(field.length));
}

const SphericalPointSet& pointsOrEmpty(const std::shared_ptr<const SphericalPointSet>& points) {
    static const SphericalPointSet empty;
    return points ? *points : empty;
}

}  // namespace

ZoneNameField zoneNameField(const QString& name) {
    ZoneNameField field{};
    const QByteArray bytes = name.toUtf8();
    qsizetype length = bytes.size();
    if (length > static_cast<qsizetype>(zone_name_capacity)) {
        length = static_cast<qsizetype>(zone_name_capacity);
        // Back up to the first byte of the character that would be split.
        while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80) --length;
    }
    // A zero character would end the name early for readers that stop there.
    const qsizetype nul = bytes.left(length).indexOf('\0');
    if (nul >= 0) length = nul;
    std::memcpy(field.text, bytes.constData(), static_cast<std::size_t>(length));
    field.length = static_cast<std::uint64_t>(length);
    field.capacity = zone_name_capacity;
    return field;
}

void writeTriangleVector(std::ostream& s, const std::vector<ZoneTriangle>& triangles, Context& context) {
    writeSequence(s, triangles, context);
}

void readTriangleVector(std::istream& s, std::vector<ZoneTriangle>& triangles, Context& context) {
    readSequence(s, triangles, context, sizeof(ZoneTriangle));
}

// --- samples ---

template <typename T>
void ZoneMeasurementSampleSerializer<T>::write(std::ostream& s, const ZoneMeasurementSample<T>& sample,
                                               Context& context) const {
    writeHeader(s, this->id_, context);
    writeSingle(s, sample.position, context);
    writeSingle(s, sample.column, context);
    writeSingle(s, sample.row, context);
    writeSingle(s, sample.inside, context);
    writeSampleValue(s, sample.value, context);
}

template <typename T>
bool ZoneMeasurementSampleSerializer<T>::read(std::istream& s, ZoneMeasurementSample<T>& sample,
                                              Context& context) const {
    using M = Messages<ZoneMeasurementSample<T>>;
    if (!readHeader(s, context, M::invalid, M::failed)) return false;
    vornVector position;
    std::int32_t column = 0;
    std::int32_t row = 0;
    bool inside = false;
    T value{};  // a value behind another tag than 0 reads as zero (coefficients all zero)
    readSingle(s, position, context);
    readSingle(s, column, context);
    readSingle(s, row, context);
    readSingle(s, inside, context);
    readSampleValue(s, value, context);
    sample.position = position;
    sample.column = column;
    sample.row = row;
    sample.inside = inside;
    sample.value = std::move(value);
    return checkStream(s, M::failed);
}

// --- zones ---

template <typename T>
void ZoneSerializer<T>::write(std::ostream& s, const Zone<T>& zone, Context& context) const {
    writeHeader(s, this->id_, context);
    writeZoneName(s, zone.name, context);
    writeTriangleVector(s, zone.triangles, context);
    writeSingle(s, zone.gridOrigin, context);
    writeSingle(s, zone.gridWidth, context);
    writeSingle(s, zone.gridDepth, context);
    writeSingle(s, zone.gridColumns, context);
    writeSingle(s, zone.gridRows, context);
    writeSequence(s, zone.samples, context);
}

template <typename T>
bool ZoneSerializer<T>::read(std::istream& s, Zone<T>& zone, Context& context) const {
    using M = Messages<Zone<T>>;
    if (!readHeader(s, context, M::invalid, M::failed)) return false;
    Zone<T> loaded;
    readZoneName(s, loaded.name, context);
    readTriangleVector(s, loaded.triangles, context);
    readSingle(s, loaded.gridOrigin, context);
    readSingle(s, loaded.gridWidth, context);
    readSingle(s, loaded.gridDepth, context);
    readSingle(s, loaded.gridColumns, context);
    readSingle(s, loaded.gridRows, context);
    readSequence(s, loaded.samples, context, minSampleBytes<T>());
    zone = std::move(loaded);
    return checkStream(s, M::failed);
}

// --- sun direction sets ---

void SphericalPointSetSerializer::write(std::ostream& s, const SphericalPointSet& set,
                                        Context& context) const {
    writeHeader(s, id_, context);
    writeSequence(s, set.points, context);
}

bool SphericalPointSetSerializer::read(std::istream& s, SphericalPointSet& set, Context& context) const {
    if (!readHeader(s, context, "SphericalPointSetSerializer: Invalid type id",
                    "SphericalPointSetSerializer: Reading stream failed."))
        return false;
    std::vector<vornVector> points;
    readSequence(s, points, context, sizeof(vornVector));
    set.points = std::move(points);
    return checkStream(s, "SphericalPointSetSerializer: Reading stream failed.");
}

// --- daylight coefficients ---

void DcmDataSerializer::write(std::ostream& s, const DCMData& data, Context& context) const {
    writeHeader(s, id_, context);
    // The records hold no scheme of their own: they are always in the daylight-coefficient order.
    const sky_division::Scheme scheme = sky_division::patches_145_dc;
    if (auto w = singleWriter<sky_division::Scheme>(context, dcm_direct_sky_scheme_name)) w->write(s, scheme);
    if (auto w = singleWriter<sky_division::Scheme>(context, dcm_indirect_sky_scheme_name))
        w->write(s, scheme);
    if (auto w = singleWriter<SphericalPointSet>(context, dcm_direct_sun_points_name))
        w->write(s, pointsOrEmpty(data.directSun.directions));
    if (auto w = singleWriter<SphericalPointSet>(context, dcm_indirect_sun_points_name))
        w->write(s, pointsOrEmpty(data.indirectSun.directions));
    writeSingle(s, data.directSky, context);
    writeSingle(s, data.indirectSky, context);
    writeFloatVector(s, data.directSun.coefficients, context);
    writeFloatVector(s, data.indirectSun.coefficients, context);
}

bool DcmDataSerializer::read(std::istream& s, DCMData& data, Context& context) const {
    constexpr const char* failed = "DcmDataSerializer: Reading stream failed.";
    if (!readHeader(s, context, "DcmDataSerializer: Invalid type id", failed)) return false;
    auto direct_scheme_reader = singleReader<sky_division::Scheme>(context, dcm_direct_sky_scheme_name);
    auto indirect_scheme_reader = singleReader<sky_division::Scheme>(context, dcm_indirect_sky_scheme_name);
    auto direct_points_reader = singleReader<SphericalPointSet>(context, dcm_direct_sun_points_name);
    auto indirect_points_reader = singleReader<SphericalPointSet>(context, dcm_indirect_sun_points_name);
    if (!direct_scheme_reader || !indirect_scheme_reader || !direct_points_reader || !indirect_points_reader)
        return false;
    const auto direct_scheme = direct_scheme_reader->value(s);
    const auto indirect_scheme = indirect_scheme_reader->value(s);
    auto direct_points = direct_points_reader->value(s);
    auto indirect_points = indirect_points_reader->value(s);
    if (*direct_scheme != sky_division::patches_145_dc || *indirect_scheme != sky_division::patches_145_dc)
        return false;

    CoefficientArray direct_sky{};
    CoefficientArray indirect_sky{};
    std::vector<float> direct_sun;
    std::vector<float> indirect_sun;
    readSingle(s, direct_sky, context);
    readSingle(s, indirect_sky, context);
    readFloatVector(s, direct_sun, context);
    readFloatVector(s, indirect_sun, context);
    data.directSky = direct_sky;
    data.indirectSky = indirect_sky;
    data.directSun = {std::move(direct_points), std::move(direct_sun)};
    data.indirectSun = {std::move(indirect_points), std::move(indirect_sun)};
    return checkStream(s, failed);
}

template class ZoneMeasurementSampleSerializer<float>;
template class ZoneMeasurementSampleSerializer<std::vector<float>>;
template class ZoneMeasurementSampleSerializer<DCMData>;
template class ZoneSerializer<float>;
template class ZoneSerializer<std::vector<float>>;
template class ZoneSerializer<DCMData>;

void registerSerializers() {
    registerSerializer(typeId<ZoneMeasurementSample<float>>(),
                       std::make_unique<ZoneMeasurementSampleSerializer<float>>());
    registerSerializer(typeId<Zone<float>>(), std::make_unique<ZoneSerializer<float>>());
    registerSerializer(typeId<ZoneMeasurementSample<std::vector<float>>>(),
                       std::make_unique<ZoneMeasurementSampleSerializer<std::vector<float>>>());
    registerSerializer(typeId<Zone<std::vector<float>>>(),
                       std::make_unique<ZoneSerializer<std::vector<float>>>());
    registerSerializer(typeId<ZoneMeasurementSample<DCMData>>(),
                       std::make_unique<ZoneMeasurementSampleSerializer<DCMData>>());
    registerSerializer(typeId<Zone<DCMData>>(), std::make_unique<ZoneSerializer<DCMData>>());
    registerSerializer(typeId<SphericalPointSet>(), std::make_unique<SphericalPointSetSerializer>());
    registerSerializer(typeId<DCMData>(), std::make_unique<DcmDataSerializer>());
}

}  // namespace serialize
