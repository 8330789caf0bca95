/*
 * Writes values and text into in-memory streams and reads them back, checking the exact bytes as
 * well as the values. Fields carry no type tag, so each read must follow the order and type of the
 * write. Failure is kept in the stream and queried with stream_ok. The last test puts false
 * lengths and counts in front of short payloads.
 */
#include "binary_stream.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Lets a test place a length or count of its own choice in front of any payload.
std::string bytes_of(std::initializer_list<std::int32_t> values) {
    obinarystream out;
    for (std::int32_t v : values) write_value(out, v);
    return out.str();
}

TEST(BinaryStream, ValuesRoundTripAsRawLittleEndian) {
    obinarystream out;
    write_value(out, std::int32_t{0x01020304});
    write_value(out, 1.5f);
    write_value(out, 2.25);
    write_value(out, std::uint8_t{7});
    const std::string bytes = out.str();
    // 4 + 4 + 8 + 1 bytes: no padding and no tags between the values.
    ASSERT_EQ(bytes.size(), 17u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));

    ibinarystream in(bytes);
    std::int32_t i = 0;
    float f = 0;
    double d = 0;
    std::uint8_t b = 0;
    read_value(in, i);
    read_value(in, f);
    read_value(in, d);
    read_value(in, b);
    EXPECT_TRUE(stream_ok(in));
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 2.25);
    EXPECT_EQ(b, 7);
    // One more value than the payload holds fails the stream.
    read_value(in, i);
    EXPECT_FALSE(stream_ok(in));
}

TEST(BinaryStream, StringFields) {
    obinarystream out;
    // The length is given explicitly, because a plain literal would end at the embedded zero.
    write_length_prefixed_string(out, std::string("ab\0c", 4));
    write_utf8(out, QString::fromUtf8("Grünwald"));
    write_utf8_to_nul(out, QStringLiteral("movie"));
    ibinarystream in(out.str());
    std::string raw;
    QString text, movie;
    read_length_prefixed_string(in, raw);
    read_utf8(in, text);
    read_utf8_to_nul(in, movie);
    ASSERT_TRUE(stream_ok(in));
    EXPECT_EQ(raw, std::string("ab\0c", 4));
    EXPECT_EQ(text, QString::fromUtf8("Grünwald"));
    EXPECT_EQ(movie, QStringLiteral("movie"));

    // Text read "to the first zero byte" stops there.
    ibinarystream nul(bytes_of({4}) + std::string("ab\0c", 4));
    // The prefix promises 4 bytes, but the text ends at the zero in third place.
    read_utf8_to_nul(nul, text);
    EXPECT_EQ(text, QStringLiteral("ab"));
}

TEST(BinaryStream, LengthsAndCountsAreBoundedByTheData) {
    // A length far beyond the payload fails instead of allocating or reading past the end.
    ibinarystream huge(bytes_of({-1}) + "abc");
    std::string text = "old";
    read_length_prefixed_string(huge, text);
    EXPECT_FALSE(stream_ok(huge));
    EXPECT_TRUE(text.empty());

    ibinarystream exact(bytes_of({3}) + "abc");
    read_length_prefixed_string(exact, text);
    EXPECT_TRUE(stream_ok(exact));
    EXPECT_EQ(text, "abc");

    // A count passes when that many records fit in the bytes left: 25 * 4 = 100 fits, 26 * 4 = 104
    // does not.
    struct Case {
        std::int32_t count;
        std::size_t trailing_bytes, record_bytes;
        bool ok;
    } cases[] = {
        {-1, 100, 4, false}, {26, 100, 4, false}, {25, 100, 4, true}, {0, 0, 24, true}, {1, 23, 24, false},
    };
    for (const Case& c : cases) {
        ibinarystream in(bytes_of({c.count}) + std::string(c.trailing_bytes, 'x'));
        // Starts at a value no case expects, so a refused count must have been set to 0 by
        // read_count.
        std::int32_t n = -7;
        EXPECT_EQ(read_count(in, n, c.record_bytes), c.ok) << c.count;
        EXPECT_EQ(n, c.ok ? c.count : 0);
    }
}

}  // namespace
