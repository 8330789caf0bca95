// What the image-format writer's files say about their values, read back through OpenImageIO
// and Little CMS: the colour information of 8-bit files, values beyond what a format holds, and
// JPEG's colour sampling.

#include <Imath/half.h>
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "image_convert.h"
#include "image_driver.h"
#include "image_files.h"
#include "output_session.h"

namespace {

using namespace output_test;
using namespace image_files;
using vorn::out::imageDriver;

// What OpenImageIO reads from a file: its colour metadata and 8-bit pixels.
struct ReadBack {
    bool ok = false;
    std::string colour_space;
    float gamma = 0.0f;
    bool has_icc = false;
    std::vector<uint8_t> icc;
    int exif_colour_space = -1;
    std::string subsampling;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

ReadBack readBack(const std::string& file) {
    ReadBack out;
    std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(file);
    if (!in) {
        (void)OIIO::geterror();
        return out;
    }
    const OIIO::ImageSpec& s = in->spec();
    out.colour_space = s.get_string_attribute("oiio:ColorSpace");
    out.gamma = s.get_float_attribute("oiio:Gamma", 0.0f);
    if (const OIIO::ParamValue* p = s.find_attribute("ICCProfile")) {
        out.has_icc = true;
        const auto* bytes = static_cast<const uint8_t*>(p->data());
        out.icc.assign(bytes, bytes + p->type().size());
    }
    out.exif_colour_space = s.get_int_attribute("Exif:ColorSpace", -1);
    out.subsampling = s.get_string_attribute("jpeg:subsampling");
    out.channels = s.nchannels;
    out.pixels.resize(static_cast<size_t>(s.width) * s.height * s.nchannels);
    out.ok = in->read_image(0, 0, 0, s.nchannels, OIIO::TypeDesc::UINT8, out.pixels.data());
    in->close();
    return out;
}

// Renders one block of w x h pixels through a driver of `name` at the given gamma.
bool writeImage(CoreSession& s, const char* name, const std::string& file, int w, int h, int count,
                const std::vector<float>& values, float gamma = 1.0f, int alpha = 0) {
    s.scene()->options.gamma = gamma;
    s.scene()->options.exposure = 1.0f;
    const OIIO::TypeDesc format = std::strcmp(name, "exr") == 0   ? OIIO::TypeDesc::HALF
                                  : std::strcmp(name, "tif") == 0 ? OIIO::TypeDesc::FLOAT
                                                                  : OIIO::TypeDesc::UINT8;
    imageDriver d(format, std::strcmp(name, "jpg") == 0);
    d.alpha = alpha;
    if (!d.init(s.scene(), w, h, 1.0f, file.c_str(), 0, count)) return false;
    const int stride = s.scene()->options.floats_per_pixel;
    Block b(0, 0, w, h, stride);
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < count; ++c)
            b.pixel(i)[c] = values[(static_cast<size_t>(i) * count + c) % values.size()];
    d.output_block(b.get());
    d.save_image();
    d.exit(s.scene());
    return true;
}

// ---- colour information of 8-bit files ----

// A mid-grey rendered at the program's gamma 2.0, at 2.2 and at gamma 1 (linear output): each
// file says the gamma its pixels were written with, and decoding a pixel by what the file says
// gives back the rendered value (what a colour-managed viewer shows).
TEST(ImageColour, EightBitFilesSayTheGammaTheirPixelsWereWrittenWith) {
    TempFolder dir;
    CoreSession s;
    const std::vector<uint8_t> srgb = lcmsSrgb();
    const double linear = 0.18;
    for (const char* name : {"png", "tif8", "jpg"})
        for (float gamma : {1.0f, 2.0f, 2.2f}) {
            SCOPED_TRACE(testing::Message() << name << " gamma " << gamma);
            const std::string ext = std::strcmp(name, "tif8") == 0 ? ".tif" : std::string(".") + name;
            const std::string file =
                dir.file(("g" + std::to_string(static_cast<int>(gamma * 10)) + ext).c_str());
            ASSERT_TRUE(writeImage(s, name, file, 8, 8, 3, {static_cast<float>(linear)}, gamma));
            const ReadBack r = readBack(file);
            ASSERT_TRUE(r.ok);
            const double value = r.pixels[0] / 255.0;
            if (std::strcmp(name, "png") == 0) {
                if (gamma == 1.0f)
                    EXPECT_EQ(r.colour_space, "Linear");
                else
                    EXPECT_EQ(r.colour_space.rfind("GammaCorrected", 0), 0u) << r.colour_space;
                EXPECT_NEAR(r.gamma, gamma, 0.01);
                EXPECT_FALSE(r.has_icc);
                const Png png = readPng(file);
                ASSERT_TRUE(png.ok);
                EXPECT_FALSE(png.has_srgb);
                EXPECT_FALSE(png.has_iccp);
                ASSERT_TRUE(png.has_gama);
                EXPECT_NEAR(png.gama, 1.0 / gamma, 2e-5);
                EXPECT_NEAR(std::pow(value, 1.0 / png.gama), linear, 0.04 * linear);
                continue;
            }
            // TIFF and JPEG: no sRGB claim anywhere; the profile holds the gamma.
            EXPECT_NE(r.exif_colour_space, 1);
            if (std::strcmp(name, "jpg") == 0) {
                EXPECT_EQ(r.exif_colour_space, 0xffff);
            } else {
                EXPECT_NE(r.colour_space, "sRGB");
            }
            ASSERT_TRUE(r.has_icc);
            EXPECT_NE(r.icc, srgb);
            const Profile p = readProfile(r.icc);
            ASSERT_TRUE(p.ok);
            EXPECT_FALSE(p.grey);
            EXPECT_EQ(p.description.find("sRGB"), std::string::npos) << p.description;
            EXPECT_NEAR(p.gamma, gamma, 2e-3);
            // The colours are those of sRGB's primaries.
            const Profile reference = readProfile(srgb);
            for (int i = 0; i < 3; ++i)
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.colorants[i][c], reference.colorants[i][c], 2e-3);
            ASSERT_EQ(p.linear_of.size(), 256u);
            EXPECT_NEAR(p.linear_of[r.pixels[0]], linear, 0.04 * linear);
        }
}

// A gamma of no meaning (zero, negative, not a number) writes the values as at gamma 1.
TEST(ImageColour, AMeaninglessGammaWritesLinearValues) {
    TempFolder dir;
    CoreSession s;
    for (float gamma : {-2.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(gamma);
        const std::string file = dir.file("odd.png");
        ASSERT_TRUE(writeImage(s, "png", file, 2, 2, 3, {0.5f}, gamma));
        const Png png = readPng(file);
        ASSERT_TRUE(png.ok);
        EXPECT_TRUE(png.pixels[0] == 127 || png.pixels[0] == 128) << int(png.pixels[0]);
        EXPECT_NEAR(png.gama, 1.0, 1e-5);
    }
}

TEST(ImageColour, AGreyTiffHasAGreyProfile) {
    TempFolder dir;
    CoreSession s;
    const std::string file = dir.file("depth.tif");
    ASSERT_TRUE(writeImage(s, "tif8", file, 4, 4, 1, {0.25f}, 2.0f));
    const ReadBack r = readBack(file);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.channels, 1);
    ASSERT_TRUE(r.has_icc);
    const Profile p = readProfile(r.icc);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.grey);
    EXPECT_NEAR(p.gamma, 2.0, 2e-3);
}

// Half and float files hold linear values and say so.
TEST(ImageColour, HalfAndFloatFilesAreLinear) {
    TempFolder dir;
    CoreSession s;
    s.scene()->options.block_size = 16;
    for (const char* name : {"exr", "tif"}) {
        SCOPED_TRACE(name);
        const std::string file = dir.file((std::string("linear.") + name).c_str());
        ASSERT_TRUE(writeImage(s, name, file, 16, 16, 3, {0.5f}, 2.2f));
        const ReadBack r = readBack(file);
        ASSERT_TRUE(r.ok);
        EXPECT_FALSE(r.has_icc);
        EXPECT_NE(r.colour_space, "sRGB");
    }
}

// ---- values a format cannot hold ----

const float kInf = std::numeric_limits<float>::infinity(), kNan = std::numeric_limits<float>::quiet_NaN();

TEST(ImageColour, HalfValuesStayInTheHalfRange) {
    using vorn::out::halfOf;
    const struct {
        float in;
        bool keep_sign;
        float out;
        int above, nan, negative;
    } cases[] = {
        {65504.0f, false, 65504.0f, 0, 0, 0},  {65519.0f, false, 65504.0f, 1, 0, 0},
        {70000.0f, false, 65504.0f, 1, 0, 0},  {1e9f, false, 65504.0f, 1, 0, 0},
        {kInf, false, 65504.0f, 1, 0, 0},      {kNan, false, 0.0f, 0, 1, 0},
        {-1.0f, false, 0.0f, 0, 0, 1},         {-kInf, false, 0.0f, 0, 0, 1},
        {0.5f, false, 0.5f, 0, 0, 0},          {-0.5f, true, -0.5f, 0, 0, 0},
        {-70000.0f, true, -65504.0f, 1, 0, 0}, {kNan, true, 0.0f, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << (c.keep_sign ? " signed" : ""));
        vorn::out::valueRepairs r;
        EXPECT_EQ(halfOf(c.in, c.keep_sign, &r), Imath::half(c.out).bits());
        EXPECT_EQ(r.above_half, static_cast<uint64_t>(c.above));
        EXPECT_EQ(r.not_numbers, static_cast<uint64_t>(c.nan));
        EXPECT_EQ(r.negatives, static_cast<uint64_t>(c.negative));
    }
    // Dividing a render layer's colour by a small alpha leaves the range again: still 65504.
    vorn::out::convertRecord layer;
    layer.count = 4;
    layer.kind = 10;
    layer.alpha_mode = 2;
    const float p[4] = {60000.0f, 0.5f, kNan, 0.2f};
    uint16_t out[4];
    vorn::out::valueRepairs r;
    vorn::out::halfPixel(layer, p, out, &r);
    EXPECT_EQ(out[0], Imath::half(65504.0f).bits());
    EXPECT_EQ(out[1], Imath::half(2.5f).bits());
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], Imath::half(1.0f).bits());
    EXPECT_EQ(r.above_half, 1u);
    EXPECT_EQ(r.not_numbers, 1u);
}

// Float files keep what was rendered but NaN (0, also where the alpha mode makes one: an infinite
// colour of a render layer whose alpha is too faint to divide by) and infinities (the largest
// float of their sign), by the rule of the core's own float files.
TEST(ImageColour, FloatValuesKeepAllButNotANumberAndInfinities) {
    vorn::out::convertRecord layer;
    layer.count = 4;
    layer.kind = 10;
    const float bright[4] = {kInf, -1.0f, kNan, 0.05f};
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        layer.alpha_mode = mode;
        float out[4];
        vorn::out::valueRepairs r;
        vorn::out::floatPixel(layer, bright, out, &r);
        EXPECT_EQ(out[0], mode == 0 ? FLT_MAX : 0.0f);
        EXPECT_EQ(out[1], mode == 0 ? -1.0f : 0.0f);
        EXPECT_EQ(out[2], 0.0f);
        EXPECT_EQ(out[3], mode == 0 ? 0.05f : 0.0f);
        EXPECT_EQ(r.not_numbers, mode == 0 ? 1u : 2u);
        EXPECT_EQ(r.infinities, mode == 0 ? 1u : 0u);
        EXPECT_EQ(r.negatives, 0u);
    }
}

// The six values in the red of six pixels, through every kind of file: half files saturate, every
// 8-bit and half file writes NaN and negatives as 0, float files keep all but NaN (0) and
// infinities (the largest float). One warning per image names the file.
TEST(ImageColour, ValuesBeyondTheRangeInEveryFileWithOneWarning) {
    TempFolder dir;
    CoreSession s;
    const std::vector<float> red = {65504.0f, 70000.0f, 1e9f, kInf, kNan, -1.0f};
    std::vector<float> values;
    for (float v : red) values.insert(values.end(), {v, 0.25f, 0.5f});
    struct Case {
        const char* name;
        const char* file;
        int block_size;
        std::vector<float> want;  // the red read back (8-bit files: bytes)
        const char* says;         // a part of the warning
    };
    const std::vector<Case> cases = {
        {"exr", "tiled.exr", 2, {65504, 65504, 65504, 65504, 0, 0}, "written as 65504"},
        {"exr", "untiled.exr", 0, {65504, 65504, 65504, 65504, 0, 0}, "written as 65504"},
        {"png", "eight.png", 2, {255, 255, 255, 255, 0, 0}, "negative values were written as 0"},
        {"tif8", "eight.tif", 2, {255, 255, 255, 255, 0, 0}, "not numbers were written as 0"},
        {"tif",
         "float.tif",
         16,
         {65504, 70000, 1e9f, FLT_MAX, 0, -1},
         "infinite values were written as the largest float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        s.scene()->options.block_size = c.block_size;
        const std::string file = dir.file(c.file);
        MessageCapture log;
        ASSERT_TRUE(writeImage(s, c.name, file, 6, 1, 3, values));
        EXPECT_EQ(log.count_containing("Image '" + file + "'"), 1);
        EXPECT_EQ(log.count_containing(c.says), 1);
        std::vector<float> got;
        if (std::strcmp(c.name, "exr") == 0) {
            const Exr exr = readExr(file);
            ASSERT_TRUE(exr.ok) << exr.error;
            ASSERT_TRUE(exr.parts[0].all_half);
            got = exr.parts[0].values("R");
        } else {
            std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(file);
            ASSERT_TRUE(in);
            const bool bytes = in->spec().format == OIIO::TypeDesc::UINT8;
            std::vector<float> all(18);
            std::vector<uint8_t> raw(18);
            ASSERT_TRUE(bytes ? in->read_image(0, 0, 0, 3, OIIO::TypeDesc::UINT8, raw.data())
                              : in->read_image(0, 0, 0, 3, OIIO::TypeDesc::FLOAT, all.data()));
            for (int i = 0; i < 6; ++i) got.push_back(bytes ? raw[3 * i] : all[3 * i]);
        }
        ASSERT_EQ(got.size(), 6u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.want[i]) << red[i];
    }
    // An image without such values gets no warning.
    MessageCapture log;
    s.scene()->options.block_size = 2;
    ASSERT_TRUE(writeImage(s, "exr", dir.file("clean.exr"), 6, 1, 3, {0.5f, 1000.0f, 0.0f}));
    EXPECT_EQ(log.count_containing("Image '"), 0);
}

// ---- JPEG ----

// Neighbouring pixels of opposite colours: chroma subsampling would average them away.
TEST(ImageColour, JpegKeepsEveryPixelsColourAtItsQuality) {
    TempFolder dir;
    CoreSession s;
    s.scene()->options.jpeg_quality = -1;  // the driver's own "quality" decides
    std::vector<float> values;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool odd = (x + y) % 2 != 0;
            values.insert(values.end(), {odd ? 0.9f : 0.1f, 0.1f, odd ? 0.1f : 0.9f});
        }
    const std::string file = dir.file("pattern.jpg");
    ASSERT_TRUE(writeImage(s, "jpg", file, 16, 16, 3, values));
    const ReadBack r = readBack(file);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.subsampling, "4:4:4");
    int worst = 0;
    for (int i = 0; i < 16 * 16 * 3; ++i) {
        const int want = static_cast<int>(values[static_cast<size_t>(i)] * 255.99f);
        worst = std::max(worst, std::abs(r.pixels[static_cast<size_t>(i)] - want));
    }
    EXPECT_LE(worst, 6);
    // A lower quality setting gives a smaller file.
    s.scene()->options.jpeg_quality = 40;
    const std::string low = dir.file("low.jpg");
    ASSERT_TRUE(writeImage(s, "jpg", low, 16, 16, 3, values));
    EXPECT_LT(std::filesystem::file_size(low), std::filesystem::file_size(file));
    s.scene()->options.jpeg_quality = -1;
}

}  // namespace
