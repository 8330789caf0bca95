#pragma once
// Serializers of the zone records, the sun direction sets and the per-point daylight
// coefficients. The two sky schemes and the two sun direction sets of the coefficient records
// are shared values: the first record of a stream stores them, the others refer to them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dcm_data.h"
#include "serialize.h"
#include "spherical_point_set.h"
#include "zone.h"

namespace serialize {

// Names of the shared values of the coefficient records in a context.
extern const std::string dcm_direct_sky_scheme_name;
extern const std::string dcm_indirect_sky_scheme_name;
extern const std::string dcm_direct_sun_points_name;
extern const std::string dcm_indirect_sun_points_name;

// A zone name as stored: up to 15 UTF-8 bytes and a zero byte, the byte length, the value 15.
struct ZoneNameField {
    char text[16];
    std::uint64_t length;
    std::uint64_t capacity;
};
static_assert(sizeof(ZoneNameField) == 32);

// The name's UTF-8 bytes, cut at a character boundary to fit the 15 bytes of the field.
ZoneNameField zoneNameField(const QString& name);

void writeTriangleVector(std::ostream& s, const std::vector<ZoneTriangle>& triangles, Context& context);
void readTriangleVector(std::istream& s, std::vector<ZoneTriangle>& triangles, Context& context);

// The smallest encodings a well-formed stream gives these records; counts of them are bounded
// by these sizes.
template <typename T>
constexpr std::size_t minSampleBytes();
template <>
constexpr std::size_t minSampleBytes<float>() {
    return 44;
}
template <>
constexpr std::size_t minSampleBytes<std::vector<float>>() {
    return 48;
}
template <>
constexpr std::size_t minSampleBytes<sensor_point_evaluation::DCMData>() {
    return 1230;
}
constexpr std::size_t min_zone_bytes = 98;

template <typename T>
class ZoneMeasurementSampleSerializer final : public TypeSerializer<ZoneMeasurementSample<T>> {
public:
    using TypeSerializer<ZoneMeasurementSample<T>>::read;
    using TypeSerializer<ZoneMeasurementSample<T>>::write;
    void write(std::ostream& s, const ZoneMeasurementSample<T>& sample, Context& context) const override;
    bool read(std::istream& s, ZoneMeasurementSample<T>& sample, Context& context) const override;
};

template <typename T>
class ZoneSerializer final : public TypeSerializer<Zone<T>> {
public:
    using TypeSerializer<Zone<T>>::read;
    using TypeSerializer<Zone<T>>::write;
    void write(std::ostream& s, const Zone<T>& zone, Context& context) const override;
    bool read(std::istream& s, Zone<T>& zone, Context& context) const override;
};

class SphericalPointSetSerializer final : public TypeSerializer<SphericalPointSet> {
public:
    using TypeSerializer<SphericalPointSet>::read;
    using TypeSerializer<SphericalPointSet>::write;
    void write(std::ostream& s, const SphericalPointSet& set, Context& context) const override;
    bool read(std::istream& s, SphericalPointSet& set, Context& context) const override;
};

class DcmDataSerializer final : public TypeSerializer<sensor_point_evaluation::DCMData> {
public:
    using TypeSerializer<sensor_point_evaluation::DCMData>::read;
    using TypeSerializer<sensor_point_evaluation::DCMData>::write;
    void write(std::ostream& s, const sensor_point_evaluation::DCMData& data,
               Context& context) const override;
    // False without a message when a stored sky scheme is not the daylight-coefficient scheme.
    bool read(std::istream& s, sensor_point_evaluation::DCMData& data, Context& context) const override;
};

extern template class ZoneMeasurementSampleSerializer<float>;
extern template class ZoneMeasurementSampleSerializer<std::vector<float>>;
extern template class ZoneMeasurementSampleSerializer<sensor_point_evaluation::DCMData>;
extern template class ZoneSerializer<float>;
extern template class ZoneSerializer<std::vector<float>>;
extern template class ZoneSerializer<sensor_point_evaluation::DCMData>;

}  // namespace serialize
