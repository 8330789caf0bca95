/*
 * Checks documents in memory, without files: the limits on size and depth, the layers made from a
 * list of names, types and blend keys, and the small value types that end up in the file. The
 * constructor reports bad arguments by throwing, while createDocument catches this, logs a message
 * and returns null.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "psd.h"
#include "vorn_test_support.h"

namespace {

TEST(PsdDocument, SizeAndDepthChecks) {
    // 300000 is the last size allowed, here even with the PSB flag off; one more on either side is
    // refused even with it on.
    EXPECT_NO_THROW(Psd::Document(300000, 300000, 8, false));
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{300001, 10}, {10, 300001}}) {
        try {
            Psd::Document d(w, h, 8, true);
            ADD_FAILURE() << "accepted " << w << " x " << h;
        } catch (const Psd::PSDException& e) {
            EXPECT_EQ(e.code(), 1);
            EXPECT_STREQ(e.what(), "Invalid width/height supplied");
        }
    }
    for (int depth : {0, 24, 64}) {
        try {
            Psd::Document d(10, 10, depth, false);
            ADD_FAILURE() << depth;
        } catch (const Psd::PSDException& e) {
            EXPECT_EQ(e.code(), 1);
            EXPECT_STREQ(e.what(), "Invalid depth supplied");
        }
    }
    vorn_test::MessageCapture messages;
    EXPECT_EQ(Psd::createDocument(300001, 10, 8, false), nullptr);
    EXPECT_EQ(messages.count("PSD: Invalid width/height supplied\n"), 1);
    EXPECT_EQ(Psd::createDocument(10, 10, 24, false), nullptr);
    EXPECT_EQ(messages.count("PSD: depth supplied\n"), 1);
    // 16 bits can be created and written, although the reader accepts only 8 and 32.
    EXPECT_NE(Psd::createDocument(10, 10, 16, false), nullptr);
}

TEST(PsdDocument, BuiltFromAList) {
    Psd::Document d(
        640, 480, 16,
        {{"end", 3, Psd::key("norm")}, {"rgb", 0, Psd::key("norm")}, {"Render Passes", 2, Psd::key("pass")}},
        false);
    ASSERT_EQ(d.layers().size(), 3u);
    // The document's depth, 16, decides the class of the layers, dividers and headers included.
    for (const auto& layer : d.layers()) EXPECT_NE(dynamic_cast<Psd::Layer16Bit*>(layer.get()), nullptr);
    const auto& divider = *d.layers()[0];
    EXPECT_EQ(divider.divider.type, 3u);
    EXPECT_EQ(divider.right, 0);
    EXPECT_EQ(divider.bottom, 0);
    const auto& layer = *d.layers()[1];
    EXPECT_EQ(layer.divider.type, 0u);
    // A layer of type 0 takes the size of the canvas but has no pixels yet, while the divider
    // stays empty.
    EXPECT_EQ(layer.right, 640);
    EXPECT_EQ(layer.bottom, 480);
    EXPECT_EQ(layer.pixels(), nullptr);
    const auto& header = *d.layers()[2];
    EXPECT_EQ(header.divider.type, 2u);
    EXPECT_EQ(header.name, "Render Passes");
    EXPECT_EQ(header.divider.blendKey, Psd::key("pass"));

    // Left 600 plus width 41 is 641, one past the canvas of 640; width 40 just fits. A refused
    // layer leaves the list unchanged.
    EXPECT_FALSE(d.addLayer8Bit(nullptr, 41, 10, 600, 0, "x", 255, false));
    EXPECT_EQ(d.layers().size(), 3u);
    EXPECT_TRUE(d.addLayer8Bit(nullptr, 40, 10, 600, 0, "x", 255, false));
}

TEST(PsdDocument, ResolutionAndNames) {
    Psd::ResolutionInfo r;
    r.hResUnit = 3;
    EXPECT_FLOAT_EQ(r.horizontalResolution(), 72.0f);
    r.hResUnit = 2;
    // 72 / 2.54: unit 2 counts per centimetre.
    EXPECT_NEAR(r.horizontalResolution(), 28.346457, 1e-5);

    std::stringstream s;
    Psd::writeFixed(s, 71.5f);
    Psd::writeFixed(s, 72.0f);
    const std::string b = s.str();
    // 16.16 fixed point: 71.5 is 0x47 and a fraction of 0x8000.
    EXPECT_EQ(b, std::string("\x00\x47\x80\x00\x00\x48\x00\x00", 8));
    EXPECT_FLOAT_EQ(Psd::readFixed(s), 71.5f);

    const struct {
        std::u16string name;
        uint64_t length;
    } names[] = {{u"", 4}, {u"a", 8}, {u"ab", 8}, {u"abc", 12}, {u"abcd", 12}};
    // A 4-byte count plus 2 bytes per character, rounded up to 4: "abc" gives 4 + 6 = 10, so 12.
    for (const auto& n : names) EXPECT_EQ(Psd::UnicodeLayerName(n.name).dataLength(), n.length);
    EXPECT_TRUE(Psd::hasWideLength(Psd::key("Lr32")));
    EXPECT_FALSE(Psd::hasWideLength(Psd::key("luni")));
}

}  // namespace
