// The PSD image loader: merged images as core images, resolutions, refused files, and the core
// reading a PSD texture file through the plug-in it loads by itself.

#include "psd_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output_session.h"
#include "psd.h"
#include "psd_test_support.h"

namespace {

using output_test::CoreSession;
using output_test::MessageCapture;
using psd_test::convert;
using psd_test::scratch;

// A 2 x 2 RGB file whose top-left pixel is (10, 20, 30) and the rest (1, 2, 3).
std::string corner_file(const std::string& name, const std::string& options = "-depth 8") {
    const std::string path = scratch(name).string();
    EXPECT_EQ(convert("-size 2x2 'xc:rgb(1,2,3)' -fill 'rgb(10,20,30)' -draw 'point 0,0' " + options + " '" +
                      path + "'"),
              0);
    return path;
}

void put16(std::string& b, uint16_t v) {
    b += static_cast<char>(v >> 8);
    b += static_cast<char>(v & 0xFF);
}
void put32(std::string& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v >> 16));
    put16(b, static_cast<uint16_t>(v & 0xFFFF));
}

// A 1 x 1 32-bit RGB file with a raw merged image of the three floats.
std::string float_file(float r, float g, float b) {
    std::string bytes = "8BPS";
    put16(bytes, 1);
    bytes += std::string(6, '\0');
    put16(bytes, 3);
    put32(bytes, 1);
    put32(bytes, 1);
    put16(bytes, 32);
    put16(bytes, 3);
    put32(bytes, 0);  // colour mode data
    put32(bytes, 0);  // image resources
    put32(bytes, 0);  // layer and mask information
    put16(bytes, 0);  // raw
    for (float v : {r, g, b}) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put32(bytes, bits);
    }
    const auto path = scratch("float.psd");
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TEST(PsdLoader, EightBitFileBecomesAByteImageBottomUp) {
    vorn::img::PsdLoader loader;
    vornImage* image = loader.load(nullptr, corner_file("corner.psd").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->kind, VORN_IMAGE_RGB8);
    EXPECT_EQ(vorn_image_query(image, VORN_IMAGE_QUERY_CHANNELS), 4);
    const auto* p = static_cast<const unsigned char*>(image->data);
    const unsigned char* last_row = p + 1 * 2 * 4;
    EXPECT_EQ(std::vector<int>(last_row, last_row + 4), (std::vector<int>{10, 20, 30, 255}));
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{1, 2, 3, 255}));
    float rgb[3];
    ASSERT_TRUE(image->pixel(0, 1, rgb)) << "row 1 from the bottom is the file's top row";
    EXPECT_FLOAT_EQ(rgb[0], 10.0f / 255.0f);
    vorn_image_free(image);

    vornImage* psb = loader.load(nullptr, corner_file("corner.psb").c_str());
    ASSERT_NE(psb, nullptr) << "PSB content loads the same way";
    vorn_image_free(psb);
    EXPECT_EQ(loader.loadMemory(nullptr, "8BPS", 4), nullptr);
    EXPECT_FALSE(loader.query(nullptr, 1));
}

TEST(PsdLoader, FloatFileKeepsItsValues) {
    vorn::img::PsdLoader loader;
    vornImage* image = loader.load(nullptr, float_file(0.25f, 2.5f, -1.0f).c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->kind, VORN_IMAGE_FLOAT);
    const auto* f = static_cast<const float*>(image->data);
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], 2.5f);
    EXPECT_EQ(f[2], -1.0f);
    EXPECT_EQ(f[3], 1.0f) << "no alpha channel: opaque";
    vorn_image_free(image);
}

TEST(PsdLoader, ResolutionAndInfo) {
    vorn::img::PsdLoader loader;
    for (const auto& [unit, expected] : {std::pair<uint16_t, float>{1, 300.0f}, {2, 118.11023f}}) {
        Psd::Document d(640, 480, 8, false);
        d.resolution().hRes = 300.0f;
        d.resolution().hResUnit = unit;
        const auto path = scratch("resolution.psd").string();
        ASSERT_TRUE(d.save(path, Psd::Raw));
        vornImage* image = loader.load(nullptr, path.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_NEAR(image->resolution, expected, 1e-4);
        vorn_image_free(image);
        vornImage_info info;
        ASSERT_TRUE(loader.info(nullptr, path.c_str(), info));
        EXPECT_EQ(info.width, 640u);
        EXPECT_EQ(info.height, 480u);
        EXPECT_NEAR(info.dpi, expected, 1e-4);
    }
    MessageCapture messages;
    vornImage_info info;
    EXPECT_FALSE(loader.info(nullptr, scratch("missing.psd").c_str(), info));
    EXPECT_TRUE(messages.messages().empty());
}

TEST(PsdLoader, RefusedFilesAreNamed) {
    vorn::img::PsdLoader loader;
    MessageCapture messages;
    const std::string sixteen = corner_file("sixteen.psd", "-depth 16");
    EXPECT_EQ(loader.load(nullptr, sixteen.c_str()), nullptr);
    EXPECT_EQ(messages.count("Error reading " + sixteen + ": Bits per channel must be 8 or 32.\n"), 1);
    const std::string cmyk = corner_file("cmyk.psd", "-depth 8 -colorspace CMYK");
    EXPECT_EQ(loader.load(nullptr, cmyk.c_str()), nullptr);
    EXPECT_EQ(messages.count("Error reading " + cmyk + ": Only support for loading RGB\n"), 1);
}

TEST(PsdLoader, TheCoreReadsPsdTexturesThroughThePlugin) {
    const std::string path = corner_file("texture.psd");
    CoreSession s;
    vornImage* image = vorn_image_load(s.scene(), path.c_str(), false, nullptr);
    ASSERT_NE(image, nullptr) << "the core loaded vorninput2.so and asked its loader";
    EXPECT_EQ(vorn_image_query(image, VORN_IMAGE_QUERY_CHANNELS), 4);
    EXPECT_EQ(vorn_image_load(s.scene(), path.c_str(), false, nullptr), image) << "shared";
    float rgb[3];
    ASSERT_TRUE(image->pixel(0, 1, rgb));
    EXPECT_FLOAT_EQ(rgb[1], 20.0f / 255.0f);
    vorn_image_free(s.scene(), image, true);
    vorn_image_free(s.scene(), image, true);
}

}  // namespace
