/*
 * Pins the PSD codecs byte by byte: PackBits rows in both directions, layer channels, the merged
 * image, and planes turned into pixels. The expected strings follow the PackBits rule: a header n
 * up to 127 precedes n + 1 literal bytes, and one from 129 up repeats the next byte 257 - n times.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "psd.h"

namespace {

std::string encode(const std::string& row) {
    std::vector<unsigned char> out(row.size() * 2 + 2);
    size_t n = 0;
    Psd::encodePackBitsRow(reinterpret_cast<const unsigned char*>(row.data()), row.size(), out.data(), n);
    return std::string(reinterpret_cast<char*>(out.data()), n);
}

TEST(PsdCodecs, PackBitsRows) {
    // 0x82 is 130, a run of 257 - 130 = 127, so 300 splits into 127 + 127 + 46 (0xd3 is 211).
    EXPECT_EQ(encode(std::string(300, 'X')), "\x82X\x82X\xd3X");
    std::string distinct;
    for (int i = 0; i < 128; ++i) distinct += static_cast<char>(i);
    const std::string encoded = encode(distinct);
    // Literals stop at 127 as well: header 0x7e, 127 bytes, then header 0 with the last byte.
    ASSERT_EQ(encoded.size(), 1u + 127 + 1 + 1);
    EXPECT_EQ(encoded[0], '\x7e');
    EXPECT_EQ(encoded[128], '\x00');
    // The first R ends the literal; the other two become the run.
    EXPECT_EQ(encode("PQRRR"), "\x02PQR\xffR");
    EXPECT_EQ(encode("X"), std::string("\x00X", 2));
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(encode("XXXXX"), "\xfcX");
}

TEST(PsdCodecs, DecodingSkipsTheNoOpHeaderAndShortCountsLeaveZeros) {
    std::stringstream in(std::string("\x80\x02PQR\xffR", 8));
    unsigned char row[5] = {};
    EXPECT_EQ(Psd::decodePackBitsRow(in, 8, row, 5), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 5), "PQRRR");

    // A layer channel of 2 rows of 4 bytes whose counts cover only the first row.
    std::string channel;
    channel += std::string("\x00\x02\x00\x00", 4);  // row counts 2 and 0
    channel += "\xfdZ";                             // four Z
    std::stringstream c(channel);
    std::vector<unsigned char> plane(8, 0x55);
    testing::internal::CaptureStdout();
    // The length counts the 2-byte compression code, which the stream no longer holds. A short row
    // is reported on stdout, yet the call succeeds.
    EXPECT_TRUE(Psd::readLayerChannel(c, plane.data(), 4, 2, 2 + channel.size(), Psd::Rle, 1, false));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error, wrong amount of pixels read"),
              std::string::npos);
    EXPECT_EQ(std::string(plane.begin(), plane.begin() + 4), "ZZZZ");

    std::stringstream empty;
    std::vector<unsigned char> zeros(8, 9);
    // A length of 2 is the compression code alone: no data follows, and the 9s must become zeros.
    EXPECT_TRUE(Psd::readLayerChannel(empty, zeros.data(), 4, 2, 2, Psd::Raw, 1, false));
    EXPECT_EQ(zeros, std::vector<unsigned char>(8, 0));
}

TEST(PsdCodecs, MergedImage) {
    std::stringstream out;
    ASSERT_TRUE(Psd::writeComposite(out, 300, 1, 1, Psd::Rle, 8, false));
    // Compression 1, a row count of 6, then white as runs of 128 + 128 + 44.
    EXPECT_EQ(out.str(), std::string("\x00\x01\x00\x06\x81\xff\x81\xff\xd5\xff", 10));
    std::stringstream wrong;
    EXPECT_FALSE(Psd::writeComposite(wrong, 4, 4, 3, Psd::Raw, 8, false));

    std::vector<std::vector<unsigned char>> planes(3, std::vector<unsigned char>(4));
    std::stringstream zip("");
    try {
        Psd::readCompositeChannels(zip, planes, 2, 2, 3, 8, Psd::ZipWithoutPrediction, false);
        ADD_FAILURE();
    } catch (const Psd::PSDException& e) {
        EXPECT_STREQ(e.what(), "Zip without prediction not implemented");
        EXPECT_EQ(e.code(), 0);
    }
    // An unknown compression returns false, where the known but unsupported one above throws.
    EXPECT_FALSE(Psd::readCompositeChannels(zip, planes, 2, 2, 3, 8, 7, false));

    // 32-bit planes without alpha interleave alpha 1.0, the samples in host order.
    const unsigned char r[4] = {0x3f, 0x00, 0x00, 0x00}, g[4] = {0x3e, 0x80, 0x00, 0x00},
                        b[4] = {0x40, 0x00, 0x00, 0x00};
    float pixel[4];
    // The planes are big-endian: 0x3f000000 is 0.5, 0x3e800000 is 0.25 and 0x40000000 is 2.0.
    Psd::interleavePlanes(32, reinterpret_cast<unsigned char*>(pixel), nullptr, r, g, b, 1, 1);
    EXPECT_EQ(pixel[0], 1.0f);
    EXPECT_EQ(pixel[1], 0.5f);
    EXPECT_EQ(pixel[2], 0.25f);
    EXPECT_EQ(pixel[3], 2.0f);
}

}  // namespace
