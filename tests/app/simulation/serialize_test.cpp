// The tagged binary serialisation of zone records and daylight coefficients.
#include "serialize.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cstring>
#include <string>
#include <vector>

#include "binary_stream.h"
#include "dcm_data.h"
#include "serialize_test_support.h"
#include "weather/sky_division.h"
#include "zone_serializers.h"

using sensor_point_evaluation::DCMData;

namespace {

// The context remembers which shared values have been written, so passing the same one to a second
// call gives a record that leaves them out. Such a record can be read only after the earlier one,
// through a common read context.
template <typename T>
std::string writeRecord(const T& value, serialize::Context& context) {
    obinarystream s;
    serialize::writeValue(s, value, context);
    return s.str();
}

// A fresh context for each call makes the record self-contained: a coefficient record written here
// carries its schemes and direction sets, however often the same value was written before.
template <typename T>
std::string writeRecord(const T& value) {
    serialize::Context context;
    return writeRecord(value, context);
}

// The read context is new as well, so the bytes must hold every shared value the record needs.
// Only the serializer's verdict is returned; bytes left over behind the record are not noticed.
template <typename T>
bool readRecord(const std::string& bytes, T& value) {
    ibinarystream s(bytes);
    serialize::Context context;
    return serialize::readValue(s, value, context);
}

// Little-endian byte builder for expected layouts.
struct Bytes {
    std::string b;
    // The argument's type decides how many bytes are appended, so callers spell it out:
    // std::int32_t{3} gives four bytes and 5.0f four, while a plain 5.0 would give eight. The
    // bytes are copied in the host's order, so the expected layouts hold on a little-endian
    // machine.
    template <typename T>
    Bytes& put(T v) {
        b.append(reinterpret_cast<const char*>(&v), sizeof(T));
        return *this;
    }
    Bytes& tag(std::uint8_t t) { return put(t); }
    // A record opens with tag 0 and an id byte 0. The id is therefore at offset 1, the byte that
    // AnotherIdByteIsRefused changes.
    Bytes& header() { return tag(0).put(std::uint8_t{0}); }
    // The components go out singly in the order x, y, z, 24 bytes in all, with no tag of their
    // own; the caller puts one in front where the layout has it.
    Bytes& vec(const vornVector& v) { return put(v.x).put(v.y).put(v.z); }
};

// The column, the row and the value all differ, and the row is negative, so swapped fields or a
// lost sign show up in the bytes. Several tests rely on this record's 44-byte layout and its
// offsets.
ZoneMeasurementSample<float> floatSample() {
    ZoneMeasurementSample<float> s;
    s.position = {1.5, -2.0, 0.85};
    s.value = 321.5f;
    s.column = 3;
    s.row = -7;
    s.inside = true;
    return s;
}

}  // namespace

// The size adds up as header 2, position 1 + 24, column 1 + 4, row 1 + 4, inside flag 1 + 1 and
// value 1 + 4, which is 44. The value comes last although floatSample sets it before the column.
// Other tests cut or patch the record at offsets from this sum: the flag is byte 38 and the
// value's tag byte 39.
TEST(Serialize, FloatSampleHasItsExactLayout) {
    const ZoneMeasurementSample<float> sample = floatSample();
    Bytes expected;
    expected.header()
        .tag(0)
        .vec(sample.position)
        .tag(0)
        .put(std::int32_t{3})
        .tag(0)
        .put(std::int32_t{-7})
        .tag(0)
        .put(std::uint8_t{1})
        .tag(0)
        .put(321.5f);
    const std::string bytes = writeRecord(sample);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes, expected.b);

    ZoneMeasurementSample<float> back;
    ASSERT_TRUE(readRecord(bytes, back));
    EXPECT_EQ(back.position, sample.position);
    EXPECT_EQ(back.value, sample.value);
    EXPECT_EQ(back.column, 3);
    EXPECT_EQ(back.row, -7);
    EXPECT_TRUE(back.inside);
}

// A sequence is tag 1, a 64-bit count and the bare elements, hence 9 + 4 * n bytes: 9 for the
// empty vector and 21 for the three floats. The empty one still writes its tag and count.
TEST(Serialize, FloatSequencesAndAnEmptyOne) {
    for (const std::vector<float>& values : {std::vector<float>{}, std::vector<float>{1.0f, -2.5f, 1e30f}}) {
        obinarystream out;
        serialize::Context context;
        serialize::writeFloatVector(out, values, context);
        Bytes expected;
        expected.tag(1).put(std::uint64_t{values.size()});
        for (float v : values) expected.put(v);
        EXPECT_EQ(out.str(), expected.b);
        EXPECT_EQ(out.str().size(), 9 + 4 * values.size());

        ibinarystream in(out.str());
        // The old element makes sure that reading replaces the content instead of appending to it;
        // for the empty sequence it must vanish.
        std::vector<float> back{42.0f};
        serialize::readFloatVector(in, back, context);
        EXPECT_EQ(back, values);
        EXPECT_TRUE(stream_ok(in));
    }
}

// The record has 214 bytes: header 2, name 1 + 32, triangles 9 + 72, origin 25, four grid numbers
// of 5 each, and samples 9 + 44. Elements of a sequence follow its count without a tag between
// them, but a sample still brings its own two-byte header.
TEST(Serialize, ZoneHasItsExactLayout) {
    Zone<float> zone;
    zone.name = QStringLiteral("Zone 1");
    zone.triangles.push_back({vornVector{0, 0, 0}, vornVector{1, 0, 0}, vornVector{0, 1, 0}});
    zone.gridOrigin = {0.25, 0.5, 0.85};
    zone.gridWidth = 4.0f;
    zone.gridDepth = 3.0f;
    zone.gridColumns = 8;
    zone.gridRows = 6;
    zone.samples.push_back(floatSample());

    Bytes expected;
    expected.header().tag(0);
    // The array form fills the ten bytes behind the text with zeros. All sixteen are compared, so
    // the padding of the name field is part of the layout.
    char text[16] = "Zone 1";
    expected.b.append(text, 16);
    expected.put(std::uint64_t{6}).put(std::uint64_t{15});
    expected.tag(1).put(std::uint64_t{1});
    for (const auto& corner : zone.triangles[0]) expected.vec(corner);
    expected.tag(0).vec(zone.gridOrigin).tag(0).put(4.0f).tag(0).put(3.0f);
    expected.tag(0).put(std::int32_t{8}).tag(0).put(std::int32_t{6});
    expected.tag(1).put(std::uint64_t{1});
    expected.b += writeRecord(floatSample());
    EXPECT_EQ(writeRecord(zone), expected.b);
}

// Writing the zone that was read and comparing the bytes covers each stored field without an
// equality operator for zones. The name and the sample count are compared on their own because a
// field dropped by both the writer and the reader would leave the bytes equal.
TEST(Serialize, ZonesRoundTripByteForByte) {
    const auto check = [](const auto& zone) {
        using Z = std::decay_t<decltype(zone)>;
        const std::string bytes = writeRecord(zone);
        Z back;
        // Created before the read, so that a message logged by a nested serializer fails the check
        // even where the read reports success.
        testsupport::MessageLog log;
        ASSERT_TRUE(readRecord(bytes, back));
        EXPECT_TRUE(log.messages.isEmpty()) << log.messages.join('\n').toStdString();
        EXPECT_EQ(writeRecord(back), bytes);
        EXPECT_EQ(back.name, zone.name);
        EXPECT_EQ(back.samples.size(), zone.samples.size());
    };

    Zone<float> floats = testsupport::makeZone<float>(QStringLiteral("Bad"), 3);
    for (auto& s : floats.samples) s.value = 17.25f * s.column;
    check(floats);

    // Only the first of the two samples gets hourly values, so one zone covers a filled and an
    // empty sequence as sample value.
    Zone<std::vector<float>> hourly = testsupport::makeZone<std::vector<float>>(QStringLiteral("Stue"), 2);
    hourly.samples[0].value = {1.0f, 2.0f, 3.0f};
    check(hourly);

    // All three samples point to the same two direction sets. Within one zone only the first
    // sample's record stores them, and the later ones must get them from the read context.
    const auto sun = testsupport::sunDirections(5);
    Zone<DCMData> dcm = testsupport::makeZone<DCMData>(QStringLiteral("Küche"), 3);
    for (std::size_t i = 0; i < dcm.samples.size(); ++i)
        dcm.samples[i].value = testsupport::dcmValue(sun.first, sun.second, static_cast<float>(i));
    check(dcm);
}

TEST(Serialize, SharedValuesAreStoredWithTheFirstCoefficientRecordOnly) {
    const auto sun = testsupport::sunDirections(4);
    const DCMData first = testsupport::dcmValue(sun.first, sun.second, 1.0f);
    const DCMData second = testsupport::dcmValue(sun.first, sun.second, 2.0f);

    // One context serves both writes; with two, the records would have equal sizes and nothing
    // would be shared.
    serialize::Context context;
    const std::string a = writeRecord(first, context);
    const std::string b = writeRecord(second, context);

    // With four directions each sun sequence takes 9 + 16 = 25 bytes and a point set 2 + 9 + 96 =
    // 107. A sky array takes 585, a tag and 146 floats. The first record is thus 2 + 10 + 216 +
    // 1170 + 50 = 1448 bytes and the second 1222; the 226 bytes between them are the two schemes
    // and the two tagged point sets.
    const std::size_t direct_sun = 9 + 4 * first.directSun.coefficients.size();
    const std::size_t indirect_sun = 9 + 4 * first.indirectSun.coefficients.size();
    const std::size_t point_set = 2 + 9 + 24 * 4;
    EXPECT_EQ(a.size(), 2 + 2 * (1 + 4) + 2 * (1 + point_set) + 2 * 585 + direct_sun + indirect_sun);
    EXPECT_EQ(b.size(), 2 + 2 * 585 + direct_sun + indirect_sun);

    // The first record: header, then the two schemes (3) behind tag 0.
    Bytes head;
    head.header().tag(0).put(std::int32_t{3}).tag(0).put(std::int32_t{3}).tag(0).header();
    EXPECT_EQ(a.substr(0, head.b.size()), head.b);
    // The second goes from its header straight to the tag of its direct-sky array.
    Bytes second_head;
    second_head.header().tag(0).put(second.directSky[0]);
    EXPECT_EQ(b.substr(0, second_head.b.size()), second_head.b);

    // The records are read in the order they were written and through one context, since the
    // second finds its schemes and directions only in what the first left there.
    ibinarystream in(a + b);
    serialize::Context read_context;
    DCMData x, y;
    ASSERT_TRUE(serialize::readValue(in, x, read_context));
    ASSERT_TRUE(serialize::readValue(in, y, read_context));
    EXPECT_EQ(stream_bytes_left(in), 0u);
    ASSERT_TRUE(x.directSun.directions && x.indirectSun.directions);
    // These two lines compare pointers: both values must share one set in memory, not hold equal
    // copies. The next two compare the points themselves.
    EXPECT_EQ(x.directSun.directions, y.directSun.directions);
    EXPECT_EQ(x.indirectSun.directions, y.indirectSun.directions);
    EXPECT_EQ(*x.directSun.directions, *sun.first);
    EXPECT_EQ(*x.indirectSun.directions, *sun.second);
    EXPECT_EQ(x.directSky, first.directSky);
    EXPECT_EQ(y.indirectSky, second.indirectSky);
    EXPECT_EQ(y.directSun.coefficients, second.directSun.coefficients);
    EXPECT_EQ(y.indirectSun.coefficients, second.indirectSun.coefficients);
}

TEST(Serialize, ASchemeOtherThanTheDaylightCoefficientOneIsRefusedSilently) {
    const auto sun = testsupport::sunDirections(2);
    std::string bytes = writeRecord(testsupport::dcmValue(sun.first, sun.second, 1.0f));
    // Bytes 0 and 1 are the header and byte 2 the tag, so byte 3 is the low byte of the 32-bit
    // scheme, which turns from 3 into 2.
    bytes[3] = 2;  // the direct-sky scheme
    // The target starts with another seed than the record, so a sky array overwritten before the
    // scheme was checked would differ from the copy taken here.
    DCMData value = testsupport::dcmValue(sun.first, sun.second, 7.0f);
    const DCMData before = value;
    testsupport::MessageLog log;
    EXPECT_FALSE(readRecord(bytes, value));
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_EQ(value.directSky, before.directSky);
}

// A tag other than 1 stands for a missing sequence: the reader takes that single byte, expects no
// count and continues with the next field. The grid values checked at the end would be shifted if
// it took more or less.
TEST(Serialize, AnotherTagBeforeASequenceLeavesItEmptyAndReadingGoesOn) {
    Bytes b;
    b.header().tag(0);
    const serialize::ZoneNameField name = serialize::zoneNameField(QStringLiteral("Hall"));
    b.b.append(reinterpret_cast<const char*>(&name), sizeof(name));
    b.tag(7);  // no triangle sequence here
    b.tag(0).vec({1, 2, 3}).tag(0).put(5.0f).tag(0).put(6.0f);
    b.tag(0).put(std::int32_t{10}).tag(0).put(std::int32_t{12});
    b.tag(1).put(std::uint64_t{0});
    Zone<float> zone;
    // Three triangles are there beforehand, so the empty result shows that the reader clears the
    // old content when the sequence is missing.
    zone.triangles.resize(3);
    ASSERT_TRUE(readRecord(b.b, zone));
    EXPECT_EQ(zone.name, QStringLiteral("Hall"));
    EXPECT_TRUE(zone.triangles.empty());
    EXPECT_EQ(zone.gridOrigin, (vornVector{1, 2, 3}));
    EXPECT_EQ(zone.gridWidth, 5.0f);
    EXPECT_EQ(zone.gridRows, 12);
}

TEST(Serialize, ACoefficientValueBehindAnotherTagReadsAsZeros) {
    const auto sun = testsupport::sunDirections(2);
    ZoneMeasurementSample<DCMData> sample;
    sample.value = testsupport::dcmValue(sun.first, sun.second, 3.0f);
    std::string bytes = writeRecord(sample);
    // The 39 bytes kept are the header and the tagged position, column, row and flag, 2 + 25 + 5 +
    // 5 + 2. Nothing follows the foreign tag, so the read can succeed only if it asks for no bytes
    // of the value.
    bytes = bytes.substr(0, 39) + std::string(1, '\x05');  // value tag replaced, record cut there
    ZoneMeasurementSample<DCMData> back;
    // The target holds real coefficients and directions first; the zeros and the null pointer
    // below must come from the read, not from default construction.
    back.value = sample.value;
    ASSERT_TRUE(readRecord(bytes, back));
    EXPECT_EQ(back.value.directSky, sensor_point_evaluation::CoefficientArray{});
    EXPECT_FALSE(back.value.directSun.directions);
    EXPECT_TRUE(back.value.indirectSun.coefficients.empty());
}

// The limit counts UTF-8 bytes, not letters: "Wohnzimmer ÄÖ" has 13 letters but 11 + 2 * 2 = 15
// bytes, and the five Japanese letters take three bytes each. The old name in the target must give
// way to the empty one too.
TEST(Serialize, ZoneNamesUpToFifteenBytesReadBackUnchanged) {
    for (const QString& name :
         {QString(), QStringLiteral("Zone 12"), QStringLiteral("Küche"), QStringLiteral("exactly15bytes!"),
          QStringLiteral("Wohnzimmer ÄÖ"), QString::fromUtf8("日本語の部")}) {
        ASSERT_LE(name.toUtf8().size(), 15);
        Zone<float> zone;
        zone.name = name;
        Zone<float> back;
        back.name = QStringLiteral("old");
        ASSERT_TRUE(readRecord(writeRecord(zone), back));
        EXPECT_EQ(back.name, name);
    }
}

// "Conference room 2" has 17 bytes and loses the last two. "Küchenbereich Ost" has 18, and its
// space is the fifteenth byte, so it stays at the end of the stored name. The eight Japanese
// letters take 24 bytes, of which five whole letters fit. Cutting is silent: the read still
// succeeds.
TEST(Serialize, LongerZoneNamesAreCutAtACharacterBoundary) {
    const struct {
        QString name;
        QString stored;
    } cases[] = {
        {QStringLiteral("Conference room 2"), QStringLiteral("Conference room")},
        {QString::fromUtf8("Küchenbereiche"), QString::fromUtf8("Küchenbereiche")},  // 15 bytes
        {QString::fromUtf8("Küchenbereich Ost"), QString::fromUtf8("Küchenbereich ")},
        {QString::fromUtf8("日本語の部屋です"), QString::fromUtf8("日本語の部")},  // 3-byte letters
    };
    for (const auto& c : cases) {
        Zone<float> zone;
        zone.name = c.name;
        Zone<float> back;
        ASSERT_TRUE(readRecord(writeRecord(zone), back));
        EXPECT_EQ(back.name, c.stored);
    }
}

TEST(Serialize, AnotherIdByteIsRefused) {
    struct Case {
        std::size_t id_offset;
        // A plain function pointer lets one table hold readers for different record types; the
        // lambdas convert to it because they capture nothing.
        bool (*read)(const std::string&);
        std::string bytes;
        const char* message;
    };
    const auto sun = testsupport::sunDirections(2);
    SphericalPointSet set{{vornVector{0, 0, 1}}};
    const Case cases[] = {
        {1,
         [](const std::string& b) {
             Zone<float> z;
             return readRecord(b, z);
         },
         writeRecord(testsupport::makeZone<float>(QStringLiteral("A"), 1)),
         "ZoneSerializer: Invalid type id"},
        {1,
         [](const std::string& b) {
             ZoneMeasurementSample<float> s;
             return readRecord(b, s);
         },
         writeRecord(floatSample()), "ZoneMeasurementSampleSerializer: Invalid type id"},
        {1,
         [](const std::string& b) {
             SphericalPointSet p;
             return readRecord(b, p);
         },
         writeRecord(set), "SphericalPointSetSerializer: Invalid type id"},
        {1,
         [](const std::string& b) {
             DCMData d;
             return readRecord(b, d);
         },
         writeRecord(testsupport::dcmValue(sun.first, sun.second, 1.0f)),
         "DcmDataSerializer: Invalid type id"},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        bytes[c.id_offset] = 1;
        testsupport::MessageLog log;
        EXPECT_FALSE(c.read(bytes));
        // The list must hold exactly this message: the outermost serializer refuses the id before
        // any nested one runs and could log as well.
        EXPECT_EQ(log.messages, QStringList{QString::fromLatin1(c.message)});
    }
}

TEST(Serialize, AStreamEndingInsideARecordFailsWithBothMessages) {
    const std::string bytes = writeRecord(floatSample());
    ZoneMeasurementSample<float> back;
    testsupport::MessageLog log;
    // Twenty bytes end inside the position, after the header, its tag and 17 of its 24 bytes. The
    // default serializer, which reads the vector, logs first, and the sample's serializer adds its
    // own message last.
    EXPECT_FALSE(readRecord(bytes.substr(0, 20), back));
    EXPECT_TRUE(log.messages.contains(QStringLiteral("DefaultSerializer: Reading stream failed.")));
    EXPECT_EQ(log.messages.last(), QStringLiteral("ZoneMeasurementSampleSerializer: Reading stream failed."));
}

// Four bytes follow the count, enough for one float. A count of 2 is the smallest that does not
// fit, 2^40 would ask for terabytes, and the largest 64-bit count overflows when multiplied by the
// element size. The count must therefore be checked against the bytes left before the vector is
// resized.
TEST(Serialize, CountsBeyondTheStreamFailBeforeAllocating) {
    for (std::uint64_t count : {std::uint64_t{2}, std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
        Bytes b;
        b.tag(1).put(count).put(1.0f);
        ibinarystream in(b.b);
        serialize::Context context;
        std::vector<float> values;
        serialize::readFloatVector(in, values, context);
        EXPECT_TRUE(values.empty());
        EXPECT_FALSE(stream_ok(in));
    }
}

TEST(Serialize, TheDefaultSerializerMovesPlainValuesByteForByte) {
    struct Plain {
        std::int16_t a;
        std::uint8_t b;
        double c;
    };
    // Its padding too goes byte for byte: zeroed here, so that the comparison reads no
    // uninitialised bytes.
    Plain p;
    std::memset(&p, 0, sizeof p);
    p.a = -3;
    p.b = 200;
    p.c = 2.5;
    const std::string bytes = writeRecord(p);
    ASSERT_EQ(bytes.size(), sizeof(Plain));
    EXPECT_EQ(std::memcmp(bytes.data(), &p, sizeof(Plain)), 0);
    // Types without a registration share a single fallback object, hence the equal addresses for
    // two unrelated types.
    EXPECT_EQ(&serialize::serializerFor(serialize::typeId<Plain>()),
              &serialize::serializerFor(serialize::typeId<float>()));

    Plain back{};
    ASSERT_TRUE(readRecord(bytes, back));
    EXPECT_EQ(back.c, 2.5);
    testsupport::MessageLog log;
    // Five bytes are fewer than the double alone needs, so the read fails whatever padding the
    // compiler gives the struct.
    EXPECT_FALSE(readRecord(bytes.substr(0, 5), back));
    EXPECT_EQ(log.messages, QStringList{QStringLiteral("DefaultSerializer: Reading stream failed.")});
}

// Any nonzero byte reads as true, here 0x40, and is written again as 1. A copy of the raw byte
// into the bool would carry 0x40 on, and the two records would differ.
TEST(Serialize, AStoredFlagIsAlwaysZeroOrOne) {
    std::string bytes = writeRecord(floatSample());
    bytes[38] = 0x40;  // the inside flag
    ZoneMeasurementSample<float> back;
    ASSERT_TRUE(readRecord(bytes, back));
    EXPECT_TRUE(back.inside);
    EXPECT_EQ(writeRecord(back), writeRecord(floatSample()));
}

TEST(Serialize, TypeNumbersAndNamedSingleValues) {
    EXPECT_NE(serialize::typeId<Zone<float>>(), serialize::typeId<Zone<DCMData>>());
    EXPECT_EQ(serialize::typeId<Zone<float>>(), serialize::typeId<Zone<float>>());
    // registeredSerializer reports only explicit registrations and gives null for float, whereas
    // serializerFor falls back to the default one.
    EXPECT_NE(serialize::registeredSerializer(serialize::typeId<Zone<std::vector<float>>>()), nullptr);
    EXPECT_EQ(serialize::registeredSerializer(serialize::typeId<float>()), nullptr);

    serialize::Context context;
    // A name in a context is bound to the type that first asked for it. Asking again with that
    // type returns the same writer, and asking with another type returns an empty one; readers
    // follow the same rule.
    auto w = serialize::singleWriter<SphericalPointSet>(context, "points");
    ASSERT_TRUE(w);
    EXPECT_EQ(w, serialize::singleWriter<SphericalPointSet>(context, "points"));
    EXPECT_FALSE(serialize::singleWriter<sky_division::Scheme>(context, "points"));
    auto r = serialize::singleReader<sky_division::Scheme>(context, "scheme");
    ASSERT_TRUE(r);
    EXPECT_FALSE(serialize::singleReader<SphericalPointSet>(context, "scheme"));
}

TEST(Serialize, RegisteringATypeAgainReplacesItsSerializer) {
    // The counter shows when the registry destroys a serializer it owns. The single byte 'x' that
    // write puts out cannot be confused with the default output, which has the size of Marker.
    struct Counted final : serialize::Serializer {
        explicit Counted(int* destroyed) : destroyed_(destroyed) {}
        ~Counted() override { ++*destroyed_; }
        void write(std::ostream& s, const void*, std::size_t, serialize::Context&) const override {
            s.put('x');
        }
        bool read(std::istream&, void*, std::size_t, serialize::Context&) const override { return true; }
        // Points to a local variable of the test, so no Counted may outlive it.
        int* destroyed_;
    };
    struct Marker {
        int v;
    };
    int destroyed = 0;
    const std::uint32_t type = serialize::typeId<Marker>();
    serialize::registerSerializer(type, std::make_unique<Counted>(&destroyed));
    EXPECT_EQ(writeRecord(Marker{5}), "x");
    serialize::registerSerializer(type, std::make_unique<Counted>(&destroyed));
    EXPECT_EQ(destroyed, 1);
    // Registering null removes the entry, and Marker falls back to the default serializer. It also
    // destroys the last Counted while the counter still exists; left in the registry, it would
    // write through a dangling pointer later.
    serialize::registerSerializer(type, nullptr);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(writeRecord(Marker{5}).size(), sizeof(Marker));
}
