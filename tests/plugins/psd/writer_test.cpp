#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "psd.h"
#include "psd_test_support.h"

using psd_test::be16;
using psd_test::be32;
using psd_test::be64;
using psd_test::bytes_of;
using psd_test::scratch;

namespace {

// A 4 x 2 8-bit layer buffer (blue, green, red, alpha per pixel).
unsigned char* small_layer() {
    auto* pixels = new unsigned char[4 * 2 * 4];
    for (int p = 0; p < 8; ++p) {
        pixels[4 * p] = static_cast<unsigned char>(30 + p);
        pixels[4 * p + 1] = 20;
        pixels[4 * p + 2] = 10;
        pixels[4 * p + 3] = 255;
    }
    return pixels;
}

// The offset of the layer and mask information section of a file written here.
size_t layer_section(const std::string& b) {
    size_t at = 26;
    at += 4 + be32(b, at);  // colour mode data
    at += 4 + be32(b, at);  // image resources
    return at;
}

TEST(PsdWriter, SmallDocumentRaw) {
    Psd::Document d(4, 2, 8, false);
    ASSERT_TRUE(d.addLayer8Bit(small_layer(), 4, 2, 0, 0, "ab", 255, true));
    const auto file = scratch("small.psd");
    ASSERT_TRUE(d.save(file.string(), Psd::Raw));
    const std::string b = bytes_of(file);
    EXPECT_EQ(b.substr(0, 6), std::string("8BPS\x00\x01", 6));
    EXPECT_EQ(be16(b, 12), 3);
    EXPECT_EQ(be32(b, 14), 2u);
    EXPECT_EQ(be32(b, 18), 4u);
    EXPECT_EQ(be32(b, 30), 28u) << "one resolution record";
    const size_t s = layer_section(b);
    const uint32_t info = be32(b, s + 4);
    EXPECT_EQ(info % 2, 0u);
    const size_t record = s + 8 + 2;
    EXPECT_EQ(be16(b, record + 16), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(static_cast<int16_t>(be16(b, record + 18 + 6 * c)), c - 1);
        EXPECT_EQ(be32(b, record + 20 + 6 * c), 10u);
    }
    // The name as a counted string, then "luni" of length 8 holding 2, 'a', 'b'.
    const size_t name = b.find(std::string("\x02"
                                           "ab\x00",
                                           4),
                               record);
    ASSERT_NE(name, std::string::npos);
    EXPECT_EQ(b.substr(name + 4, 12), std::string("8BIMluni\x00\x00\x00\x08", 12));
    EXPECT_EQ(b.substr(name + 16, 8), std::string("\x00\x00\x00\x02\x00"
                                                  "a\x00"
                                                  "b",
                                                  8));
    // The merged placeholder: RLE of a 4-byte row, three channels of two rows.
    EXPECT_EQ(b.substr(b.size() - 6 * 2 - 6 * 2 - 2, 2), std::string("\x00\x01", 2));
    EXPECT_EQ(b.substr(b.size() - 2), "\xfd\xff");
}

TEST(PsdWriter, PsbWidths) {
    Psd::Document d(4, 2, 8, true);
    ASSERT_TRUE(d.addLayer8Bit(small_layer(), 4, 2, 0, 0, "ab", 255, true));
    const auto file = scratch("small.psb");
    ASSERT_TRUE(d.save(file.string(), Psd::Raw));
    const std::string b = bytes_of(file);
    EXPECT_EQ(be16(b, 4), 2);
    const size_t s = layer_section(b);
    const uint64_t info = be64(b, s + 8);
    EXPECT_EQ(be64(b, s), 8 + info + 4) << "section: layer info length field, the info, the mask info length";
    const size_t record = s + 16 + 2;
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(static_cast<int16_t>(be16(b, record + 18 + 10 * c)), c - 1);
        EXPECT_EQ(be64(b, record + 20 + 10 * c), 10u);
    }

    for (int depth : {16, 32}) {
        Psd::Document deep(4, 2, depth, true);
        deep.addGroupHeader("g", Psd::key("norm"));
        const auto path = scratch("deep.psb");
        ASSERT_TRUE(deep.save(path.string(), Psd::Raw));
        const std::string bytes = bytes_of(path);
        const size_t at = bytes.find(depth == 16 ? "8B64Lr16" : "8B64Lr32");
        ASSERT_NE(at, std::string::npos) << depth;
        const size_t section = layer_section(bytes);
        // The block and its padding end with the section, a multiple of 4 from its length field.
        const uint64_t section_end = section + 8 + be64(bytes, section);
        EXPECT_EQ((section_end - (at + 8)) % 4, 0u);
        EXPECT_GE(section_end - (at + 16), be64(bytes, at + 8));
        EXPECT_EQ(be64(bytes, section + 8), 0u) << "the layer info stays empty";
    }
}

TEST(PsdWriter, SixteenBitLayerBlockIsPadded) {
    Psd::Document d(3, 1, 16, false);
    auto* pixels = new uint16_t[3 * 4]();
    ASSERT_TRUE(d.addLayer16Bit(pixels, 3, 1, 0, 0, "abc", 255, true));
    const auto file = scratch("sixteen.psd");
    ASSERT_TRUE(d.save(file.string(), Psd::Raw));
    const std::string b = bytes_of(file);
    const size_t s = layer_section(b);
    EXPECT_EQ(be32(b, s + 4), 0u);
    EXPECT_EQ(be32(b, s + 8), 0u) << "global mask info";
    ASSERT_EQ(b.substr(s + 12, 8), "8BIMLr16");
    const uint32_t length = be32(b, s + 20);
    const size_t padded = (4 + length + 3) / 4 * 4;
    EXPECT_EQ(be32(b, s), 4 + 4 + padded + 8) << "section length covers the padded block";
}

TEST(PsdWriter, StreamedBlocksLandInPlace) {
    Psd::Document d(640, 480, 8,
                    {{"end", 3, Psd::key("norm")}, {"rgb", 0, Psd::key("norm")}, {"g", 2, Psd::key("norm")}},
                    false);
    const auto file = scratch("streamed.psd");
    ASSERT_TRUE(d.beginSave(file.string(), Psd::Raw));
    ASSERT_EQ(d.layerDataOffsets().size(), 3u);
    const uint64_t o = d.layerDataOffsets()[1];
    // A 2 x 1 block: pixels red, green, blue, alpha.
    const unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    d.writeBlock8Bit(block, 2, 1, 10, 20, 1);
    d.writeBlock16Bit(nullptr, 2, 1, 10, 20, 1);  // another depth: nothing
    EXPECT_FALSE(std::filesystem::exists(file)) << "the file gets its name when complete";
    ASSERT_TRUE(d.close());
    const std::string b = bytes_of(file);
    const uint64_t plane = 640 * 480 + 2;
    const uint64_t pixel = 20 * 640 + 10;
    EXPECT_EQ(static_cast<unsigned char>(b[o + 2 + pixel]), 4);
    EXPECT_EQ(static_cast<unsigned char>(b[o + 2 + pixel + 1]), 8);
    EXPECT_EQ(static_cast<unsigned char>(b[o + plane + 2 + pixel]), 1) << "red";
    EXPECT_EQ(static_cast<unsigned char>(b[o + 2 * plane + 2 + pixel]), 2) << "green";
    EXPECT_EQ(static_cast<unsigned char>(b[o + 3 * plane + 2 + pixel + 1]), 7) << "blue";
    EXPECT_EQ(static_cast<unsigned char>(b[o + 2 + pixel - 1]), 0) << "no block reached it";
}

TEST(PsdWriter, FailuresLeaveNoHalfFile) {
    Psd::Document d(4, 2, 8, false);
    const auto file = scratch("five.psd");
    EXPECT_FALSE(d.save(file.string(), 5));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_FALSE(d.save((scratch("") / "missing" / "x.psd").string(), Psd::Raw));
    EXPECT_FALSE(std::filesystem::exists(scratch("") / "missing"));
}

}  // namespace
