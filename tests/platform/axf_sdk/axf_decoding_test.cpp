// Our AxF layer: descriptions open, answer the calls of the AxF reader and its helpers, and
// everything else opens as no file.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "axf_test_files.h"

namespace {

using namespace axf::decoding;
using axf_test::description;
using axf_test::Open;
using axf_test::TempDir;

// The last message the layer logged, and how many came. The level and channel start at -1 and the
// count at 0, so a test can tell "nothing was logged" from a real message.
struct LogRecord {
    int level = -1, channel = -1;
    std::wstring text;
    int calls = 0;
};
// Global because the callback is a plain function with no argument that could carry a test's own
// record. Tests that read it reset it to {} first.
LogRecord g_record;

// Each message overwrites the one before and only the count adds up, so a test that reads the
// fields also checks the count to know that they belong to the one message it expects.
void record(int level, int channel, const wchar_t* text) {
    g_record.level = level;
    g_record.channel = channel;
    g_record.text = text;
    ++g_record.calls;
}

TEST(AxfLayer, TheCarPaintFixtureAnswersTheMaterialCalls) {
    Open open(axf_test::fixture("carpaint.json"));
    ASSERT_NE(open.file, nullptr);
    ASSERT_NE(open.material, nullptr);
    wchar_t name[1024] = {};
    // The result is the length without the closing zero: "Blue metallic" has 13 characters. The
    // zero still needs room, so 14 is the least capacity that fits.
    EXPECT_EQ(axfGetMaterialDisplayName(open.material, name, 1024), 13);
    EXPECT_EQ(std::wstring(name), L"Blue metallic");
    EXPECT_EQ(axfGetMaterialDisplayName(open.material, name, 5), 0);  // does not fit

    // The Ward representation is at version 4, above the supported 3: the car paint is chosen.
    int version = 0;
    ASSERT_NE(open.best(&version), nullptr);
    EXPECT_EQ(version, 1);
    TextureDecoder* decoder = open.decoder();
    ASSERT_NE(decoder, nullptr);
    char profile[256];
    int v = 0;
    ASSERT_TRUE(decoder->getRepresentationCompatibilityProfile(profile, 256, v));
    EXPECT_STREQ(profile, "AxFCarPaint2");
    EXPECT_TRUE(decoder->hasClearCoat());
    EXPECT_TRUE(decoder->hasFlakes());
    EXPECT_FALSE(decoder->hasAlphaTransparency());
    EXPECT_FALSE(decoder->hasTransmissionModel());
    EXPECT_FLOAT_EQ(decoder->getWidthMM(), 50.0f);
    EXPECT_FLOAT_EQ(decoder->getHeightMM(), 40.0f);
    char model[256];
    EXPECT_FALSE(decoder->getBrdfSpecularModelType(model, 256));  // not in the description
    ASSERT_TRUE(decoder->getClearCoatTransmissionModelVariant(model, 256));
    EXPECT_STREQ(model, "SolidAngleCompression");

    // Made from the same representation as the texture decoder, which is still alive here: both
    // kinds of decoder can exist side by side and must name the same profile.
    CPUDecoder* cpu = CPUDecoder::create(open.best(), "sRGB,E", 1, nullptr, nullptr);
    ASSERT_NE(cpu, nullptr);
    ASSERT_TRUE(cpu->getRepresentationCompatibilityProfile(profile, 256, v));
    EXPECT_STREQ(profile, "AxFCarPaint2");
    CPUDecoder::destroy(cpu);
    // destroy takes the pointer by reference and clears it, as the file close and the texture
    // decoder's destroy do below.
    EXPECT_EQ(cpu, nullptr);

    // The decoder outlives the file it came from.
    axfCloseFile(open.file);
    EXPECT_EQ(open.file, nullptr);
    // Asked after the close on purpose: the answer must not depend on the file handle. The decoder
    // still has to be destroyed on its own.
    EXPECT_EQ(decoder->getNumTextures(), 3);
    TextureDecoder::destroy(decoder);
    EXPECT_EQ(decoder, nullptr);
}

// The rows in turn: a version too high is passed over for a lower one of the same profile; a
// profile that is not accepted is passed over for a later one; of two accepted ones the first
// listed wins; and with nothing acceptable the result is null. The version in a row without a
// profile is not compared.
TEST(AxfLayer, BestRepresentationIsTheFirstSupportedAtAVersionNotAboveTheList) {
    TempDir dir;
    const struct {
        const char* representations;
        const char* profile;  // null: none
        int version;
    } cases[] = {
        {R"({"profile": "AxFSvbrdfGGX", "version": 3}, {"profile": "AxFSvbrdfGGX", "version": 2})",
         "AxFSvbrdfGGX", 2},
        {R"({"profile": "AxFLayering", "version": 1}, {"profile": "CCRefract", "version": 1})", "CCRefract",
         1},
        {R"({"profile": "AxFVolumetric", "version": 1}, {"profile": "AxFSvbrdfWard", "version": 1})",
         "AxFVolumetric", 1},
        {R"({"profile": "AxFCarPaint2", "version": 2}, {"profile": "AxFLayering", "version": 1})", nullptr,
         0},
    };
    for (const auto& c : cases) {
        // The row's objects go inside the array; the closing text then ends the array, the
        // material and the whole description.
        const std::string text =
            std::string(R"({"format": "solmere-axf-description", "material": {"representations": [)") +
            c.representations + "]}}";
        Open open(dir.write("r.json", text));
        ASSERT_NE(open.material, nullptr) << c.representations;
        // Starts at a value no row expects, so a version that was never written shows up.
        int version = -1;
        AxFRepresentationHandle rep = open.best(&version);
        if (!c.profile) {
            EXPECT_EQ(rep, nullptr) << c.representations;
            continue;
        }
        ASSERT_NE(rep, nullptr) << c.representations;
        EXPECT_EQ(version, c.version);
        // The version found with the representation is handed on to create, so the pair that was
        // chosen is the pair that is opened.
        TextureDecoder* decoder = TextureDecoder::create(rep, "sRGB,E", 1, version, nullptr, nullptr);
        char profile[64];
        int v = 0;
        ASSERT_TRUE(decoder->getRepresentationCompatibilityProfile(profile, 64, v));
        EXPECT_STREQ(profile, c.profile);
        TextureDecoder::destroy(decoder);
    }
}

TEST(AxfLayer, WhatIsNotADescriptionOpensAsNoFileAndTellsTheLog) {
    TempDir dir;
    // Five ways to fail: bytes that are not text, another format name, a texture with 3 values
    // where 2 x 2 x 1 needs 4, an empty file and a path never written. The binary one gives its
    // length, 10, because the string would otherwise end at its first zero byte.
    const std::string files[] = {
        dir.write("binary.axf", std::string("\x89HDF\r\n\x1a\n\0\0", 10)),
        dir.write("other.json", R"({"format": "something else", "material": {}})"),
        dir.write(
            "bad_texture.json",
            description(R"("profile": "AxFSvbrdfGGX", "textures": [{"name": "T", "width": 2, "height": 2,
                               "channels": 1, "values": [1, 2, 3]}])")),
        dir.write("empty.json", ""),
        dir.path() + "/missing.axf",
    };
    axfEnableLogging(&record, 0);
    for (const std::string& file : files) {
        // Reset for each file, so that the count of 1 below means exactly one message for this
        // failure and not a sum over the loop.
        g_record = {};
        Open open(file);
        EXPECT_EQ(open.file, nullptr) << file;
        EXPECT_EQ(open.material, nullptr);
        EXPECT_EQ(g_record.calls, 1) << file;
        EXPECT_EQ(g_record.level, 1);
        EXPECT_EQ(g_record.channel, 0);
        EXPECT_NE(g_record.text.find(axf_test::wide(file)), std::wstring::npos) << file;
    }
    // The callback outlives this test unless it is taken away. Opening a bad file once more then
    // shows that a null callback silences the log.
    axfEnableLogging(nullptr, 0);
    g_record = {};
    Open quiet(files[0]);
    EXPECT_EQ(g_record.calls, 0);
}

TEST(AxfLayer, PropertiesAndTexturesReadAsTheyAreTyped) {
    TempDir dir;
    Open open(dir.write("d.json", description(R"("profile": "AxFCarPaint2",
        "properties": [{"name": "n", "type": 2, "value": -7}, {"name": "lut", "type": 3, "values": [0, 2, 5]},
                       {"name": "f", "type": 4, "value": 0.5}, {"name": "fs", "type": 5, "values": [1.5, 2.5]}],
        "textures": [{"name": "Filled", "width": 3, "height": 2, "depth": 2, "channels": 2, "dataType": 7,
                      "fill": [0.25, 0.75]},
                     {"name": "Listed", "width": 2, "height": 1, "channels": 1, "values": [4, 5]}],
        "layers": [{"profile": "AxFSvbsdfGGX"}, {"profile": "AxFSvbrdfGGX", "version": 2}])")));
    TextureDecoder* d = open.decoder();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->getNumProperties(), 4);
    char name[8];
    ASSERT_TRUE(d->getPropertyName(1, name, 8));
    EXPECT_STREQ(name, "lut");
    EXPECT_FALSE(d->getPropertyName(1, name, 3));  // no room for the zero
    // Sizes are in bytes, four for each number: the three integers of "lut" make 12 and the two
    // floats of "fs" make 8.
    const int types[] = {2, 3, 4, 5}, sizes[] = {4, 12, 4, 8};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d->getPropertyType(i), types[i]);
        EXPECT_EQ(d->getPropertySize(i), sizes[i]);
    }
    int32_t n = 0;
    EXPECT_TRUE(d->getProperty(0, &n, 2, 4));
    EXPECT_EQ(n, -7);
    float f = 0.0f;
    EXPECT_FALSE(d->getProperty(0, &f, 4, 4));  // an integer does not read as a float
    EXPECT_TRUE(d->getProperty(2, &f, 4, 4));
    EXPECT_EQ(f, 0.5f);
    int32_t lut[3] = {};
    EXPECT_FALSE(d->getProperty(1, lut, 3, 8));  // the size must be the property's
    EXPECT_TRUE(d->getProperty(1, lut, 3, 12));
    EXPECT_EQ(lut[2], 5);
    // An index past the last property gives size 0.
    EXPECT_EQ(d->getPropertySize(9), 0);

    int w, h, depth, c, type;
    ASSERT_TRUE(d->getTextureSize(0, 0, w, h, depth, c, type));
    // Packs the five results into one number, a digit each: 3 wide, 2 high, 2 deep, 2 channels and
    // type 7 make 322207.
    EXPECT_EQ(w * 100000 + h * 10000 + depth * 1000 + c * 100 + type, 322207);
    EXPECT_FALSE(d->getTextureSize(0, 1, w, h, depth, c, type));  // level 0 only
    // Room for 3 x 2 x 2 pixels of 2 channels, 24 floats, set to -1 so that any value left
    // unwritten fails the loop. The fill repeats for each pixel: even places hold 0.25, odd ones
    // 0.75.
    std::vector<float> data(3 * 2 * 2 * 2, -1.0f);
    ASSERT_TRUE(d->getTextureData(0, 0, 4, data.data()));
    for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i], i % 2 ? 0.75f : 0.25f);
    EXPECT_FALSE(d->getTextureData(1, 0, 1, data.data()));  // floats only
    ASSERT_TRUE(d->getTextureData(1, 0, 4, data.data()));
    EXPECT_EQ(data[1], 5.0f);

    ASSERT_EQ(d->getNumLayers(), 2);
    // Layers count from 0, so with two of them index 2 is the first that gives null.
    EXPECT_EQ(d->createLayerDecoder(2, nullptr, nullptr), nullptr);
    TextureDecoder* layer = d->createLayerDecoder(1, nullptr, nullptr);
    ASSERT_NE(layer, nullptr);
    char profile[32];
    int version = 0;
    ASSERT_TRUE(layer->getRepresentationCompatibilityProfile(profile, 32, version));
    EXPECT_STREQ(profile, "AxFSvbrdfGGX");
    EXPECT_EQ(version, 2);
    // A layer answers from its own entry: the two textures of the description around it are not
    // counted.
    EXPECT_EQ(layer->getNumTextures(), 0);
    // The layer's decoder is a separate object and is destroyed separately from the one that made
    // it.
    TextureDecoder::destroy(layer);
    TextureDecoder::destroy(d);
}

TEST(AxfLayer, MetadataNamesUseTwoCallsAndWideTextsAreUtf16Units) {
    TempDir dir;
    Open open(dir.write("m.json", description(R"("profile": "AxFCarPaint2")",
                                              R"([{"name": "Info", "properties": [
            {"name": "Creator", "type": 8, "text": "Zoë"},
            {"name": "Raw", "type": 7, "units": [55296, 65]},
            {"name": "Flag", "type": 9, "value": true, "count": 2}],
          "documents": [{"name": "Sub"}]}, {}])")));
    ASSERT_EQ(axfGetNumberOfMetadataDocuments(open.material), 2);
    AxFMetadataDocumentHandle info = axfGetMetadataDocument(open.material, 0);
    // The first call, with no buffer, only asks for the length, 4 for "Info" without a zero; the
    // second brings the buffer.
    EXPECT_EQ(axfGetMetadataDocumentName(info, nullptr, 0), 4);
    char exact[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(axfGetMetadataDocumentName(info, exact, 4), 4);
    EXPECT_EQ(std::string(exact, 5), "Infox");  // no zero when there is no room for one
    // The second document is an empty object, so its name has length 0.
    EXPECT_EQ(axfGetMetadataDocumentName(axfGetMetadataDocument(open.material, 1), nullptr, 0), 0);
    EXPECT_EQ(axfGetMetadataDocument(open.material, 2), nullptr);

    ASSERT_EQ(axfGetNumberOfMetadataProperties(info), 3);
    EXPECT_EQ(axfGetMetadataPropertyName(info, 0, nullptr, 0), 7);
    EXPECT_EQ(axfGetMetadataPropertyType(info, 0), 8);
    ASSERT_EQ(axfGetMetadataPropertyNumElems(info, 0), 3);
    char16_t units[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_FALSE(axfGetMetadataPropertyValue(info, 0, 8, units, 5));  // N x 2 bytes needed
    // "Zoë" is three UTF-16 units, so 6 bytes are enough. The fourth unit keeps its 'x', which
    // shows that no zero is added.
    ASSERT_TRUE(axfGetMetadataPropertyValue(info, 0, 8, units, 6));
    EXPECT_EQ(std::u16string(units, 4), u"Zoëx");
    EXPECT_FALSE(axfGetMetadataPropertyValue(info, 0, 4, units, 8));  // text does not read as float
    ASSERT_EQ(axfGetMetadataPropertyNumElems(info, 1), 2);
    // 55296 is 0xD800, the first half of a surrogate pair, and 65 does not complete it. The units
    // must come through as given, without being checked or converted.
    ASSERT_TRUE(axfGetMetadataPropertyValue(info, 1, 8, units, 4));
    EXPECT_EQ(units[0], char16_t(0xD800));
    EXPECT_EQ(axfGetMetadataPropertyNumElems(info, 2), 2);  // the given count
    uint8_t flag = 0;
    ASSERT_TRUE(axfGetMetadataPropertyValue(info, 2, 9, &flag, 1));
    EXPECT_EQ(flag, 1);

    ASSERT_EQ(axfGetNumberOfMetadataSubDocuments(info), 1);
    char sub[4] = {};
    // The length passed is 3 although the array has 4: the name fills those three without a zero,
    // and the zero from the initialisation ends the string for the comparison.
    axfGetMetadataDocumentName(axfGetMetadataDataSubDocument(info, 0), sub, 3);
    EXPECT_STREQ(sub, "Sub");
    EXPECT_EQ(axfGetMetadataDataSubDocument(info, 1), nullptr);
}

}  // namespace

namespace {

TEST(AxfLayer, CutDescriptionsOpenAsNoFile) {
    std::ifstream in(axf_test::fixture("svbrdf_aniso.json"), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable fixture would give an empty string and the loop below would not run at all;
    // this stops the test instead.
    ASSERT_GT(whole.size(), 1000u);
    TempDir dir;
    // Steps of 97 bytes from the empty file upwards. At least three bytes are always missing, so a
    // cut never takes off just a line end and leaves a complete description.
    for (size_t length = 0; length + 2 < whole.size(); length += 97) {
        Open open(dir.write("cut.json", whole.substr(0, length)));
        EXPECT_EQ(open.file, nullptr) << length;
    }
    // The uncut copy, written the same way to the same folder, must open: the failures above come
    // from the cut alone.
    Open open(dir.write("whole.json", whole));
    EXPECT_NE(open.file, nullptr);
}

TEST(AxfLayer, DisplayNamesKeepTheirCharacters) {
    TempDir dir;
    Open open(dir.write("n.json", description(R"("profile": "AxFSvbrdfGGX")", "[]", "Lack Ærø 日本 😀")));
    wchar_t name[64] = {};
    // Counted in wchar_t, which holds a whole character on Linux: the emoji is one, for 13 in all.
    // In UTF-16 units, as metadata texts are counted, it would take two.
    ASSERT_EQ(axfGetMaterialDisplayName(open.material, name, 64), 13);
    EXPECT_EQ(std::wstring(name), L"Lack Ærø 日本 😀");
}

}  // namespace
