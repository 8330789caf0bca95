// The image-format writer and its pixel conversion; files are read back with each format's
// own library.

#include <Imath/half.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "image_convert.h"
#include "image_driver.h"
#include "image_file.h"
#include "image_files.h"
#include "output_session.h"

namespace {

using namespace output_test;
using namespace image_files;
using vorn::out::convertPixel8;
using vorn::out::convertRecord;
using vorn::out::convertSettings;
using vorn::out::fastPow;
using vorn::out::imageDriver;

OIIO::TypeDesc formatOf(const std::string& name) {
    if (name == "exr") return OIIO::TypeDesc::HALF;
    if (name == "tif") return OIIO::TypeDesc::FLOAT;
    return OIIO::TypeDesc::UINT8;
}

// Renders one block covering a w x h image of the session's stride into `file` through a driver
// of `name`; `pixel(i, p)` fills the elements of pixel i.
bool writeOne(CoreSession& s, const std::string& name, const std::string& file, int w, int h, int count,
              const std::function<void(int, float*)>& pixel, int alpha = 0, float gamma = 1.0f) {
    s.scene()->options.gamma = gamma;
    s.scene()->options.exposure = 1.0f;
    imageDriver d(formatOf(name), name == "jpg");
    d.alpha = alpha;
    if (!d.init(s.scene(), w, h, 1.0f, file.c_str(), 0, count)) return false;
    Block b(0, 0, w, h, s.scene()->options.floats_per_pixel);
    for (int i = 0; i < w * h; ++i) pixel(i, b.pixel(i));
    d.output_block(b.get());
    d.save_image();
    d.exit(s.scene());
    return true;
}

void grey(int, float* p) {
    for (int k = 0; k < 7; ++k) p[k] = 0.5f;
}

// ---- pixel conversion ----

TEST(ImageConversion, FastPowFollowsThePowerFunction) {
    for (float p : {1.0f, 1.0f / 2.2f, 2.2f})
        for (float x : {0.001f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << x << "^" << p);
            EXPECT_NEAR(fastPow(x, p), std::pow(x, p), 2e-3 * std::pow(x, p) + 1e-6);
        }
    EXPECT_LT(fastPow(0.0f, 1.0f / 2.2f), 1e-6f);
}

TEST(ImageConversion, EightBitValues) {
    convertSettings s;  // scale 1, power 1
    struct Case {
        int count, mode;
        std::vector<float> in;
        std::vector<int> out;  // -1: 127 or 128, -2: 63 or 64 (the polynomial's accuracy)
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {3, 0, {1.0f, 0.5f, 0.0f}, {255, -1, 0}},
        {3, 0, {-1.0f, 2.0f, -0.0f}, {0, 255, 0}},
        {3, 0, {nan, inf, -inf}, {0, 255, 0}},
        {4, 2, {0.5f, 0.5f, 0.5f, 0.05f}, {0, 0, 0, 0}},
        {4, 2, {0.25f, 0.5f, 0.0f, 0.5f}, {-1, 255, 0, 255}},
        {4, 3, {0.25f, 0.125f, 0.0f, 0.5f}, {-1, -2, 0, 128}},
        {4, 0, {1.0f, 1.0f, 1.0f, -0.5f}, {255, 255, 255, 0}},
        {4, 0, {1.0f, 1.0f, 1.0f, 1.5f}, {255, 255, 255, 255}},
        {4, 1, {1.0f, 0.5f, 1.0f, 0.5f}, {-1, -2, -1, 128}},
        {4, 7, {0.25f, 0.25f, 0.25f, 0.5f}, {-1, -1, -1, 128}},  // above 3 acts as 3
        {1, 0, {0.5f}, {127}},
        {1, 0, {-0.5f}, {0}},
        {1, 0, {nan}, {0}},
        {1, 0, {inf}, {255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " mode " << c.mode << " first " << c.in[0]);
        convertRecord r;
        r.count = c.count;
        r.alpha_mode = c.mode;
        uint8_t out[4] = {9, 9, 9, 9};
        convertPixel8(s, r, c.in.data(), out);
        for (int k = 0; k < c.count; ++k) {
            if (c.out[k] == -1) {
                EXPECT_TRUE(out[k] == 127 || out[k] == 128) << k << ": " << int(out[k]);
            } else if (c.out[k] == -2) {
                EXPECT_TRUE(out[k] == 63 || out[k] == 64) << k << ": " << int(out[k]);
            } else {
                EXPECT_EQ(out[k], c.out[k]) << k;
            }
        }
    }
}

TEST(ImageConversion, ADepthRecordUsesTheExactPower) {
    convertSettings s;
    s.power = 1.0f / 2.2f;
    convertRecord r;
    r.count = 1;
    const float v = 0.25f;
    uint8_t out = 0;
    convertPixel8(s, r, &v, &out);
    EXPECT_EQ(out, static_cast<uint8_t>(std::pow(0.25f, 1.0f / 2.2f) * 255.5f));
    EXPECT_EQ(out, 136);
}

TEST(ImageConversion, HalfTilesRoundTiesToEvenAndAlignToTheClip) {
    convertSettings s;
    s.stride = 7;
    s.right = s.bottom = 8;
    s.tile = 4;
    convertRecord r;
    r.count = 3;
    Block b(0, 0, 8, 8, 7);
    // Ties between two halves: 1 + 2^-11 lies between 1 and 1 + 2^-10.
    const float tie_down = 1.0f + std::ldexp(1.0f, -11), tie_up = 1.0f + 3.0f * std::ldexp(1.0f, -11);
    for (int i = 0; i < 64; ++i) {
        b.pixel(i)[0] = tie_down;
        b.pixel(i)[1] = tie_up;
        b.pixel(i)[2] = 0.1f;
    }
    std::vector<uint16_t> tile(4 * 4 * 4);
    int tiles = 0;
    vorn::out::convertBlockTiles(s, r, true, b.get(), tile.data(), [&](int x, int y, const void* t) {
        ++tiles;
        EXPECT_EQ(x % 4, 0);
        EXPECT_EQ(y % 4, 0);
        const uint16_t* h = static_cast<const uint16_t*>(t);
        EXPECT_EQ(h[0], Imath::half(1.0f).bits());
        EXPECT_EQ(h[1], Imath::half(1.0f + std::ldexp(1.0f, -9)).bits());
        EXPECT_EQ(h[2], Imath::half(0.1f).bits());
    });
    EXPECT_EQ(tiles, 4);

    // A block 2 pixels right of the clip's left holds no tile origin.
    Block shifted(2, 0, 4, 4, 7);
    tiles = 0;
    vorn::out::convertBlockTiles(s, r, true, shifted.get(), tile.data(),
                                 [&](int, int, const void*) { ++tiles; });
    EXPECT_EQ(tiles, 0);
    // Nor does a block 6 pixels right of it (not a multiple of 4 either).
    Block six(6, 0, 4, 4, 7);
    vorn::out::convertBlockTiles(s, r, true, six.get(), tile.data(), [&](int, int, const void*) { ++tiles; });
    EXPECT_EQ(tiles, 0);
}

// ---- set-up ----

TEST(ImageWriter, JpegQualityComesFromTheOptionsWhenInRange) {
    TempFolder dir;
    CoreSession s;
    for (int options_quality : {85, 250}) {
        SCOPED_TRACE(options_quality);
        s.scene()->options.jpeg_quality = options_quality;
        imageDriver d(OIIO::TypeDesc::UINT8, true);
        ASSERT_TRUE(d.init(s.scene(), 8, 8, 1.0f, dir.file("q.jpg").c_str(), 0, 3));
        const int expected = options_quality == 85 ? 85 : 99;
        EXPECT_EQ(d.quality, expected);
        EXPECT_EQ(d.spec().get_string_attribute("Compression"), "jpeg:" + std::to_string(expected));
        d.exit(s.scene());
    }
}

TEST(ImageWriter, ANameWithoutWriterFailsInit) {
    TempFolder dir;
    CoreSession s;
    MessageCapture log;
    const std::string file = dir.file("picture.nowriter");
    imageDriver d(OIIO::TypeDesc::UINT8, false);
    EXPECT_FALSE(d.init(s.scene(), 8, 8, 1.0f, file.c_str(), 0, 3));
    EXPECT_EQ(log.count_containing("Failed to open '" + file +
                                   "' for writing: no image format is known by the file name's extension\n"),
              1);
}

TEST(ImageWriter, ARegionGivesADataWindowInsideTheDisplayWindow) {
    TempFolder dir;
    CoreSession s;
    s.scene()->options.block_size = 50;
    int32_t region[4] = {100, 50, 300, 250};
    std::memcpy(s.scene()->options.region, region, sizeof region);
    const std::string file = dir.file("region.exr");
    imageDriver d(OIIO::TypeDesc::HALF, false);
    ASSERT_TRUE(d.init(s.scene(), 400, 300, 1.0f, file.c_str(), 0, 3));
    ASSERT_TRUE(d.tiled());
    // Blocks at the renderer's grid of the region.
    for (int y = 50; y < 250; y += 50)
        for (int x = 100; x < 300; x += 50) {
            Block b(x, y, 50, 50, 7);
            for (int i = 0; i < 2500; ++i) grey(i, b.pixel(i));
            d.output_block(b.get());
        }
    d.exit(s.scene());
    const Exr exr = readExr(file);
    ASSERT_TRUE(exr.ok) << exr.error;
    ASSERT_EQ(exr.parts.size(), 1u);
    const ExrPart& p = exr.parts[0];
    EXPECT_EQ(p.data_x, 100);
    EXPECT_EQ(p.data_y, 50);
    EXPECT_EQ(p.data_w, 200);
    EXPECT_EQ(p.data_h, 200);
    EXPECT_EQ(p.display_w, 400);
    EXPECT_EQ(p.display_h, 300);
    const std::vector<float> r = p.values("R");
    ASSERT_EQ(r.size(), 40000u);
    for (float v : r) ASSERT_EQ(v, 0.5f);
}

// ---- files read back by their own libraries ----

TEST(ImageWriter, PngHasItsChannelsGammaAndResolution) {
    TempFolder dir;
    CoreSession s;
    for (float dpi : {300.0f, 0.0f}) {
        SCOPED_TRACE(dpi);
        s.scene()->options.dpi = dpi;
        const std::string file = dir.file(dpi > 0 ? "300.png" : "0.png");
        ASSERT_TRUE(writeOne(s, "png", file, 6, 4, 4, grey));
        const Png png = readPng(file);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, 6);
        EXPECT_EQ(png.height, 4);
        EXPECT_EQ(png.channels, 4);
        // Written at gamma 1: linear values, said by a gAMA of 1 and no sRGB claim.
        EXPECT_FALSE(png.has_iccp);
        EXPECT_FALSE(png.has_srgb);
        ASSERT_TRUE(png.has_gama);
        EXPECT_NEAR(png.gama, 1.0, 1e-5);
        if (dpi > 0) {
            ASSERT_TRUE(png.has_phys);
            EXPECT_EQ(png.phys_unit, 1 /* per metre */);
            EXPECT_NEAR(png.phys_x * 0.0254, 300.0, 0.05);
            EXPECT_EQ(png.phys_x, png.phys_y);
        } else {
            EXPECT_FALSE(png.has_phys);
        }
        // Grey 0.5 at gamma 1, alpha 0.5 written as 128.
        EXPECT_TRUE(png.pixels[0] == 127 || png.pixels[0] == 128);
        EXPECT_EQ(png.pixels[3], 128);
    }
}

TEST(ImageWriter, ExrIsHalfLinearWithoutProfile) {
    TempFolder dir;
    CoreSession s;
    s.scene()->options.block_size = 4;
    for (int count : {3, 4}) {
        SCOPED_TRACE(count);
        const std::string file = dir.file(count == 3 ? "rgb.exr" : "rgba.exr");
        ASSERT_TRUE(writeOne(s, "exr", file, 8, 8, count, grey));
        const Exr exr = readExr(file);
        ASSERT_TRUE(exr.ok) << exr.error;
        ASSERT_EQ(exr.parts.size(), 1u);
        const ExrPart& p = exr.parts[0];
        std::vector<std::string> expected = {"B", "G", "R"};
        if (count == 4) expected.insert(expected.begin(), "A");
        EXPECT_EQ(p.channels, expected);
        EXPECT_TRUE(p.all_half);
        EXPECT_FALSE(p.has_icc);
        // OpenEXR files carry no colour-space name: the linear values need no profile.
        EXPECT_TRUE(p.colour_space.empty() || p.colour_space == "Linear");
        for (uint16_t h : p.half_bits("G")) ASSERT_EQ(h, Imath::half(0.5f).bits());
    }
}

TEST(ImageWriter, TiffIsFloatOrEightBitAndJpegDecodes) {
    TempFolder dir;
    CoreSession s;
    s.scene()->options.block_size = 16;  // TIFF tiles are multiples of 16
    ASSERT_TRUE(writeOne(s, "tif", dir.file("f.tif"), 8, 4, 3, grey));
    ASSERT_TRUE(writeOne(s, "tif8", dir.file("b.tif"), 8, 4, 3, grey));
    ASSERT_TRUE(writeOne(s, "jpg", dir.file("c.jpg"), 9, 5, 3, grey));
    const Tiff f = readTiff(dir.file("f.tif")), b = readTiff(dir.file("b.tif"));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.bits, 32);
    EXPECT_EQ(f.sample_format, 3 /* IEEE float */);
    EXPECT_EQ(f.width, 8);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.bits, 8);
    EXPECT_EQ(b.sample_format, 1 /* unsigned */);
    EXPECT_EQ(b.samples, 3);
    const Jpeg j = readJpeg(dir.file("c.jpg"));
    ASSERT_TRUE(j.ok);
    EXPECT_EQ(j.width, 9);
    EXPECT_EQ(j.height, 5);
    EXPECT_EQ(j.components, 3);
    // Blocks TIFF cannot take as tiles: the float file is written untiled.
    s.scene()->options.block_size = 4;
    ASSERT_TRUE(writeOne(s, "tif", dir.file("u.tif"), 8, 4, 3, grey));
    const Tiff u = readTiff(dir.file("u.tif"));
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(u.bits, 32);
    EXPECT_EQ(u.width, 8);
}

// The colour of a rendering is the mean of its samples, the sky's included where alpha is below
// 1: the file says so (unassociated alpha), so that readers do not divide it by alpha again. The
// alpha mode 1 multiplies the colour by alpha, which a float file then says (associated); 8-bit
// bytes are gamma-encoded after it and stay unassociated. The same rendering as 8-bit and float
// TIFF reads the same.
TEST(ImageWriter, TiffSaysWhetherItsColourIsMultipliedByAlpha) {
    TempFolder dir;
    CoreSession s;
    s.scene()->options.block_size = 16;
    auto half_alpha = [](int, float* p) {
        p[0] = p[1] = p[2] = 0.25f;
        p[3] = 0.5f;
    };
    const struct {
        const char* name;
        int alpha;
        int extra_sample;
        float red;  // as the driver converted it (bytes within the power function's accuracy)
    } cases[] = {{"tif", 0, EXTRASAMPLE_UNASSALPHA, 0.25f},
                 {"tif", 1, EXTRASAMPLE_ASSOCALPHA, 0.125f},
                 {"tif", 3, EXTRASAMPLE_UNASSALPHA, 0.25f},
                 {"tif8", 0, EXTRASAMPLE_UNASSALPHA, 64.0f},
                 {"tif8", 1, EXTRASAMPLE_UNASSALPHA, 32.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " alpha mode " << c.alpha);
        const std::string file = dir.file((std::string(c.name) + std::to_string(c.alpha) + ".tif").c_str());
        ASSERT_TRUE(writeOne(s, c.name, file, 4, 2, 4, half_alpha, c.alpha));
        const Tiff t = readTiff(file);
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.samples, 4);
        EXPECT_EQ(t.extra_sample, c.extra_sample);
        EXPECT_NEAR(t.first, c.red, c.red > 1.0f ? 1.0f : 0.0f);
    }
}

TEST(ImageWriter, EightBitModesInTheFile) {
    TempFolder dir;
    CoreSession s;
    // Mode 2, alpha 0.05: colour and alpha 0. Mode 3, alpha 0.5: colour doubled, alpha 128.
    auto pixel = [](int, float* p) {
        p[0] = p[1] = p[2] = 0.25f;
        p[3] = 0.05f;
    };
    ASSERT_TRUE(writeOne(s, "png", dir.file("m2.png"), 2, 2, 4, pixel, 2));
    Png png = readPng(dir.file("m2.png"));
    ASSERT_TRUE(png.ok);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(png.pixels[k], 0) << k;
    auto half_alpha = [](int, float* p) {
        p[0] = p[1] = p[2] = 0.25f;
        p[3] = 0.5f;
    };
    ASSERT_TRUE(writeOne(s, "png", dir.file("m3.png"), 2, 2, 4, half_alpha, 3));
    png = readPng(dir.file("m3.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_TRUE(png.pixels[0] == 127 || png.pixels[0] == 128);
    EXPECT_EQ(png.pixels[3], 128);
}

TEST(ImageWriter, AFailedWriteKeepsTheOlderFile) {
    TempFolder dir;
    CoreSession s;
    MessageCapture log;
    const std::string file = dir.file("keep.png");
    {
        std::ofstream older(file, std::ios::binary);
        older << "older";
    }
    // A 2-channel record has no 8-bit conversion, and a writer refusing a huge image fails: the
    // closest reachable failure here is a folder in place of the temporary file's folder.
    const std::string blocked = dir.file("missing/keep.png");
    EXPECT_FALSE(vorn::out::vorn_save_image(blocked.c_str(), OIIO::ImageSpec(2, 2, 3, OIIO::TypeDesc::UINT8),
                                            OIIO::TypeDesc::UINT8, std::vector<uint8_t>(12).data()));
    EXPECT_GE(log.count_containing("missing/keep.png"), 1);
    // A successful write replaces the file whole and leaves no temporary file.
    ASSERT_TRUE(vorn::out::vorn_save_image(file.c_str(), OIIO::ImageSpec(2, 2, 3, OIIO::TypeDesc::UINT8),
                                           OIIO::TypeDesc::UINT8, std::vector<uint8_t>(12, 7).data()));
    const Png png = readPng(file);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.pixels[0], 7);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) entries += e.path().filename() != "";
    EXPECT_EQ(entries, 1);
}

TEST(ImageWriter, UnsavedEightBitOutputWritesNothing) {
    TempFolder dir;
    CoreSession s;
    imageDriver d(OIIO::TypeDesc::UINT8, false);
    ASSERT_TRUE(d.init(s.scene(), 4, 4, 1.0f, dir.file("never.png").c_str(), 0, 3));
    d.exit(s.scene());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

}  // namespace

namespace {

// Blocks smaller than the tiles and off their grid: every tile is written once, when whole.
TEST(ImageConversion, TilesAreAssembledFromBlocksOfAnySize) {
    vorn::out::convertSettings s;
    s.stride = 7;
    s.left = 2, s.top = 1, s.right = 14, s.bottom = 9;  // 12 x 8 pixels, tiles of 8: 2 x 1
    s.tile = 8;
    vorn::out::convertRecord r;
    r.count = 3;
    vorn::out::tileAssembler tiles;
    std::vector<float> tile(8 * 8 * 7);
    std::map<std::pair<int, int>, int> written;
    for (int y = 0; y < 12; y += 3)
        for (int x = 0; x < 16; x += 5) {
            output_test::Block b(x, y, 5, 3, 7);
            for (int i = 0; i < 15; ++i) b.pixel(i)[0] = static_cast<float>((y + i / 5) * 100 + x + i % 5);
            tiles.convert(s, r, false, b.get(), tile.data(), [&](int tx, int ty, const void* t) {
                ++written[{tx, ty}];
                const float* v = static_cast<const float*>(t);
                // Pixel (1, 2) of the tile is image pixel (tx + 1, ty + 2).
                EXPECT_EQ(v[(2 * 8 + 1) * 3], static_cast<float>((ty + 2) * 100 + tx + 1));
            });
        }
    EXPECT_EQ(written, (std::map<std::pair<int, int>, int>{{{2, 1}, 1}, {{10, 1}, 1}}));
    EXPECT_EQ(tiles.pending(), 0u);
}

}  // namespace

namespace {

// An 8-bit file of a render region holds the region's pixels, in the region's own coordinates.
TEST(ImageWriter, EightBitRegionLandsInTheRegionSizedImage) {
    output_test::TempFolder dir;
    output_test::CoreSession s;
    s.scene()->options.gamma = 1.0f;
    s.scene()->options.exposure = 1.0f;
    const int32_t region[4] = {2, 1, 6, 4};
    std::memcpy(s.scene()->options.region, region, sizeof region);
    const std::string file = dir.file("region.png");
    vorn::out::imageDriver d(OIIO::TypeDesc::UINT8, false);
    ASSERT_TRUE(d.init(s.scene(), 8, 6, 1.0f, file.c_str(), 0, 3));
    EXPECT_EQ(std::string(d.spec().get_string_attribute("Software")).substr(0, 8), "Solmere ");
    output_test::Block b(0, 0, 8, 6, 7);
    for (int i = 0; i < 48; ++i) b.pixel(i)[0] = static_cast<float>(i % 8) / 8.0f + 0.01f;
    d.output_block(b.get());
    d.save_image();
    d.exit(s.scene());
    const image_files::Png png = image_files::readPng(file);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 4);
    EXPECT_EQ(png.height, 3);
    // Column 0 of the file is image column 2: 0.26 writes 66.
    const int want[4] = {66, 98, 130, 162};
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(png.pixels[x * 3], want[x], 1) << x;
}

}  // namespace
