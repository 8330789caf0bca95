// What the core's own image saves (baked channels and its other callers) write, read back with
// OpenImageIO and Little CMS: the pixels each format holds, the colour tags against those pixels,
// and the values a format cannot hold.

#include "vorn/image_save.h"

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "small_disk.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::MessageCapture;

// What a file says about its values and what it holds, as OpenImageIO reads it.
struct ReadBack {
    bool ok = false;
    OIIO::TypeDesc format;
    int channels = 0;
    std::string colour_space, subsampling;
    int exif_colour_space = -1;
    std::vector<uint8_t> icc;
    std::vector<float> values;  // integer files: fractions of their full scale
};

// unassociated: the colour of files with alpha as the file holds it (OpenImageIO otherwise
// multiplies it by alpha as it reads).
ReadBack read_back(const std::string& file, bool unassociated = false) {
    ReadBack r;
    OIIO::ImageSpec config;
    if (unassociated) config.attribute("oiio:UnassociatedAlpha", 1);
    std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(file, &config);
    if (!in) {
        (void)OIIO::geterror();
        return r;
    }
    const OIIO::ImageSpec& s = in->spec();
    r.format = s.format;
    r.channels = s.nchannels;
    r.colour_space = s.get_string_attribute("oiio:ColorSpace");
    r.subsampling = s.get_string_attribute("jpeg:subsampling");
    r.exif_colour_space = s.get_int_attribute("Exif:ColorSpace", -1);
    if (const OIIO::ParamValue* p = s.find_attribute("ICCProfile")) {
        const auto* bytes = static_cast<const uint8_t*>(p->data());
        r.icc.assign(bytes, bytes + p->type().size());
    }
    r.values.resize(static_cast<size_t>(s.width) * s.height * s.nchannels);
    r.ok = in->read_image(0, 0, 0, s.nchannels, OIIO::TypeDesc::FLOAT, r.values.data());
    in->close();
    return r;
}

// The PNG chunks that speak of colour: the gAMA value (file value = linear^gama; 0 without the
// chunk), and whether an sRGB or iCCP chunk is there.
struct PngColour {
    double gama = 0.0;
    bool srgb = false, iccp = false;
};

PngColour png_colour(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngColour c;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        auto u32 = [&](size_t i) {
            return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 24 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 16 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 2])) << 8 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 3]));
        };
        const uint32_t length = u32(at);
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "gAMA" && length == 4) c.gama = u32(at + 8) / 100000.0;
        c.srgb = c.srgb || type == "sRGB";
        c.iccp = c.iccp || type == "iCCP";
        at += 12 + length;
    }
    return c;
}

// The linear light of file value x (0..1) by the profile's tone curve of channel c (0 red, or
// grey); NaN when the profile gives none. Also what the profile calls itself.
struct ProfileCurve {
    bool ok = false, grey = false;
    std::string description;
    std::vector<float> linear_of[3];  // at x = 0, 0.25, 0.5, 0.75, 1 for each colour channel
};

ProfileCurve profile_curve(const std::vector<uint8_t>& icc) {
    ProfileCurve p;
    cmsHPROFILE h = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    if (!h) return p;
    p.grey = cmsGetColorSpace(h) == cmsSigGrayData;
    char text[256] = {};
    cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", text, sizeof text);
    p.description = text;
    const cmsTagSignature tags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    p.ok = true;
    for (int c = 0; c < (p.grey ? 1 : 3); ++c) {
        auto* curve = static_cast<cmsToneCurve*>(cmsReadTag(h, p.grey ? cmsSigGrayTRCTag : tags[c]));
        if (!curve) {
            p.ok = false;
            continue;
        }
        for (float x : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
            p.linear_of[c].push_back(cmsEvalToneCurveFloat(curve, x));
    }
    cmsCloseProfile(h);
    return p;
}

// A ramp in red, 0.18 in green, the ramp falling in blue (one channel: the ramp).
std::vector<float> ramp(int pixels, int components) {
    std::vector<float> v;
    for (int i = 0; i < pixels; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(pixels - 1);
        const float rgb[3] = {x, 0.18f, 1.0f - x};
        for (int c = 0; c < components; ++c) v.push_back(rgb[c]);
    }
    return v;
}

}  // namespace

// Every format and depth the core saves: the pixels the file holds are the values given (integer
// files: times their full scale, no tone curve), and what the file says of them decodes them to
// those values: PNG a gAMA of 1 and no sRGB or ICC chunk; TIFF and JPEG a linear ICC profile
// (grey for one channel) and no sRGB claim, JPEG without chroma subsampling; half and float files
// linear. A 16-bit TIFF holds 16-bit integers, a 32-bit PNG or JPEG 8-bit ones.
TEST(ImageSave, EachFileSaysWhatItsPixelsAre) {
    const struct {
        const char* file;
        int bits, components;
        OIIO::TypeDesc format;
        double tolerance;  // of a value read back
    } cases[] = {
        {"eight.png", 8, 3, OIIO::TypeDesc::UINT8, 0.5 / 255},
        {"float.png", 32, 3, OIIO::TypeDesc::UINT8, 0.5 / 255},
        {"sixteen.png", 16, 3, OIIO::TypeDesc::UINT16, 0.5 / 65535},
        {"eight.jpg", 8, 3, OIIO::TypeDesc::UINT8, 4.0 / 255},
        {"float.jpg", 32, 3, OIIO::TypeDesc::UINT8, 4.0 / 255},
        {"eight.tif", 8, 3, OIIO::TypeDesc::UINT8, 0.5 / 255},
        {"grey.tif", 8, 1, OIIO::TypeDesc::UINT8, 0.5 / 255},
        {"sixteen.tif", 16, 3, OIIO::TypeDesc::UINT16, 0.5 / 65535},
        {"float.tif", 32, 3, OIIO::TypeDesc::FLOAT, 0.0},
        {"half.exr", 16, 3, OIIO::TypeDesc::HALF, 1e-3},
        {"float.exr", 32, 3, OIIO::TypeDesc::FLOAT, 0.0},
    };
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    constexpr int kWidth = 16, kHeight = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = dir.file(c.file);
        const std::string extension = std::strrchr(c.file, '.') + 1;
        const std::vector<float> values = ramp(kWidth * kHeight, c.components);
        vornSave_options o;
        o.bits = c.bits;
        MessageCapture log;
        ASSERT_TRUE(vorn_save_image(nullptr, file.c_str(), extension.c_str(), values.data(), kWidth, kHeight,
                                    0, c.components, c.components, &o));
        EXPECT_EQ(log.count_containing("Image '"), 0);  // nothing had to be replaced
        const ReadBack r = read_back(file);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.format, c.format);
        ASSERT_EQ(r.channels, c.components);
        // (OpenImageIO's JPEG reader names sRGB whatever the file says: the profile tells.)
        if (extension != "jpg") {
            EXPECT_NE(r.colour_space, "sRGB");
        }
        EXPECT_NE(r.exif_colour_space, 1);  // Exif's sRGB
        const bool integer = c.format == OIIO::TypeDesc::UINT8 || c.format == OIIO::TypeDesc::UINT16;
        if (!integer) {
            EXPECT_TRUE(r.icc.empty());
        }
        if (extension == "exr") {
            EXPECT_EQ(r.colour_space, "Linear");
        }
        // The linear light of file value x by what the file says.
        std::function<double(double, int)> linear = [](double x, int) { return x; };
        PngColour png;
        ProfileCurve profile;
        if (integer && extension == "png") {
            png = png_colour(file);
            EXPECT_NEAR(png.gama, 1.0, 1e-5);
            EXPECT_FALSE(png.srgb);
            EXPECT_FALSE(png.iccp);
            EXPECT_EQ(r.colour_space, "Linear");
            linear = [&](double x, int) { return std::pow(x, 1.0 / png.gama); };
        } else if (integer) {
            ASSERT_FALSE(r.icc.empty());
            profile = profile_curve(r.icc);
            ASSERT_TRUE(profile.ok);
            EXPECT_EQ(profile.grey, c.components == 1);
            EXPECT_EQ(profile.description.find("sRGB"), std::string::npos) << profile.description;
            if (extension == "jpg") {
                EXPECT_EQ(r.exif_colour_space, 0xffff);  // uncalibrated: the profile tells
                EXPECT_EQ(r.subsampling, "4:4:4");
            }
            // The tone curve is the identity: each file value is the linear value itself.
            for (int k = 0; k < (profile.grey ? 1 : 3); ++k)
                for (size_t i = 0; i < profile.linear_of[k].size(); ++i)
                    EXPECT_NEAR(profile.linear_of[k][i], 0.25 * static_cast<double>(i), 1e-4) << k;
        }
        double worst = 0.0;
        for (size_t i = 0; i < values.size(); ++i)
            worst = std::max(worst,
                             std::fabs(linear(r.values[i], static_cast<int>(i % c.components)) - values[i]));
        EXPECT_LE(worst, c.tolerance + 1e-7);
    }
}

// Values a file cannot hold, through every kind of file: half files saturate at 65504 and write
// not-a-number and negative values as 0 (negatives kept when the options say they mean something:
// a baked direction), float files write infinities as the largest float and not-a-number as 0,
// integer files write not-a-number and negatives as 0 and saturate at full scale. One warning
// names each file and what was replaced.
TEST(ImageSave, ValuesAFileCannotHoldAreReplacedWithOneWarning) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> given = {65504.0f, 70000.0f, 1e9f, inf, nan, -1e6f, -0.5f, 0.25f, -inf, 1.5f};
    const struct {
        const char* file;
        int bits;
        bool signed_values;
        std::vector<float> want;
        std::vector<const char*> says;  // parts of the one warning
    } cases[] = {
        {"half.exr",
         16,
         false,
         {65504, 65504, 65504, 65504, 0, 0, 0, 0.25f, 0, 1.5f},
         {"written as 65504", "not numbers were written as 0", "negative values were written as 0"}},
        {"signed.exr",
         16,
         true,
         {65504, 65504, 65504, 65504, 0, -65504, -0.5f, 0.25f, -65504, 1.5f},
         {"written as 65504", "not numbers were written as 0"}},
        {"float.exr",
         32,
         false,
         {65504, 70000, 1e9f, FLT_MAX, 0, -1e6f, -0.5f, 0.25f, -FLT_MAX, 1.5f},
         {"infinite values were written as the largest float", "not numbers were written as 0"}},
        {"float.tif",
         32,
         false,
         {65504, 70000, 1e9f, FLT_MAX, 0, -1e6f, -0.5f, 0.25f, -FLT_MAX, 1.5f},
         {"infinite values were written as the largest float", "not numbers were written as 0"}},
        {"sixteen.tif",
         16,
         false,
         {1, 1, 1, 1, 0, 0, 0, 0.25f, 0, 1},
         {"not numbers were written as 0", "negative values were written as 0"}},
        {"signed.tif", 16, true, {1, 1, 1, 1, 0, 0, 0, 0.25f, 0, 1}, {"not numbers were written as 0"}},
        {"eight.png",
         8,
         false,
         {1, 1, 1, 1, 0, 0, 0, 64 / 255.0f, 0, 1},
         {"not numbers were written as 0", "negative values were written as 0"}},
    };
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = dir.file(c.file);
        vornSave_options o;
        o.bits = c.bits;
        o.signed_values = c.signed_values ? 1 : 0;
        MessageCapture log;
        ASSERT_TRUE(vorn_save_image(nullptr, file.c_str(), std::strrchr(c.file, '.') + 1, given.data(),
                                    static_cast<int64_t>(given.size()), 1, 0, 1, 1, &o));
        EXPECT_EQ(log.count_containing("Image '" + file + "'"), 1);
        for (const char* part : c.says) EXPECT_EQ(log.count_containing(part), 1) << part;
        EXPECT_EQ(log.count_containing("negative values"), c.signed_values ? 0 : (c.bits == 32 ? 0 : 1));
        const ReadBack r = read_back(file);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.values.size(), given.size());
        for (size_t i = 0; i < given.size(); ++i) {
            EXPECT_TRUE(std::isfinite(r.values[i])) << "value " << i;
            EXPECT_NEAR(r.values[i], c.want[i], std::fabs(c.want[i]) * 1e-7 + 1e-5) << "value " << i;
        }
    }
}

// Radiance HDR holds neither negatives nor values from 2^127 on: +infinity becomes the largest
// value it holds (not 0, black), negatives 0, and the one warning names both.
TEST(ImageSave, AnRgbeFileKeepsInfinityAsItsLargestValueAndNamesNegatives) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> given = {inf, 0.0f, 0.0f, -2.0f, 0.25f, 1.0f, 0.5f, 0.5f, 0.5f};
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    const std::string file = dir.file("sky.hdr");
    vornSave_options o;
    o.bits = 32;
    MessageCapture log;
    ASSERT_TRUE(vorn_save_image(nullptr, file.c_str(), "hdr", given.data(), 3, 1, 0, 3, 3, &o));
    EXPECT_EQ(log.count_containing("Image '" + file + "'"), 1);
    EXPECT_EQ(log.count_containing("negative values were written as 0"), 1);
    EXPECT_EQ(log.count_containing("beyond the RGBE range"), 1);
    const ReadBack r = read_back(file);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.values.size(), given.size());
    EXPECT_GT(r.values[0], 1.6e38f);
    EXPECT_TRUE(std::isfinite(r.values[0]));
    EXPECT_EQ(r.values[3], 0.0f);
    EXPECT_NEAR(r.values[4], 0.25f, 0.01f);
    EXPECT_NEAR(r.values[5], 1.0f, 0.01f);
    EXPECT_NEAR(r.values[6], 0.5f, 0.01f);
}

// Targa and BMP files cannot say how their values are encoded and every reader takes them as
// sRGB: the core writes them sRGB-encoded (alpha stays linear), so 0.18 grey shows as 0.18.
TEST(ImageSave, TargaAndBmpHoldSrgbEncodedValues) {
    const double srgb18 = 1.055 * std::pow(0.18, 1.0 / 2.4) - 0.055;  // 0.4614
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    for (const char* name : {"grey.tga", "grey.bmp"}) {
        for (const int components : {3, 4}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(components));
            std::vector<float> given;
            for (int i = 0; i < 4; ++i)
                for (int c = 0; c < components; ++c) given.push_back(c == 3 ? 1.0f : 0.18f);
            const std::string file = dir.file(name);
            vornSave_options o;
            o.bits = 8;
            ASSERT_TRUE(vorn_save_image(nullptr, file.c_str(), std::strrchr(name, '.') + 1, given.data(), 2,
                                        2, 0, components, components, &o));
            const ReadBack r = read_back(file, true);
            ASSERT_TRUE(r.ok);
            ASSERT_GE(r.channels, 3);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(r.values[static_cast<size_t>(c)], srgb18, 0.6 / 255) << c;
            if (r.channels == 4) {
                EXPECT_NEAR(r.values[3], 1.0, 0.5 / 255);
            }
        }
    }
}

// A four-component record is colour and unassociated alpha, as the output drivers write it: the
// colour stays what it is at every alpha, never divided by it (and clipped).
TEST(ImageSave, FourComponentsKeepTheirColourAtEveryAlpha) {
    const float alphas[] = {1.0f, 0.5f, 0.25f, 0.05f};
    std::vector<float> given;
    for (const float a : alphas)
        for (const float v : {0.5f, 0.18f, 1.0f, a}) given.push_back(v);
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    for (const char* name : {"rgba.png", "rgba.tif"}) {
        SCOPED_TRACE(name);
        const std::string file = dir.file(name);
        vornSave_options o;
        o.bits = 8;
        ASSERT_TRUE(vorn_save_image(nullptr, file.c_str(), std::strrchr(name, '.') + 1, given.data(), 4, 1, 0,
                                    4, 4, &o));
        const ReadBack r = read_back(file, true);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.values.size(), given.size());
        for (size_t i = 0; i < given.size(); ++i) EXPECT_NEAR(r.values[i], given[i], 0.6 / 255) << i;
    }
}
