// The decoder wrapper on descriptions of our AxF layer.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <type_traits>

#include "axf_decoder.h"
#include "axf_test_files.h"
#include "vorn/image.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn;
using axf_test::description;
using axf_test::Open;
using axf_test::TempDir;
using vorn_test::MessageCapture;

// Checked while compiling: if the copy constructor or the copy assignment becomes usable, the
// build stops before a test can run.
static_assert(!std::is_copy_constructible_v<axfDecoder> && !std::is_copy_assignable_v<axfDecoder>,
              "one wrapper destroys its decoder");

// A wrapper around the first representation of a description text.
struct Wrapped {
    // The order of these three members matters. They are initialised as declared, whatever the
    // initialiser list says: the description is written into dir, open reads the written file, and
    // decoder comes from open. Destruction runs backwards, so the wrapper goes before the open
    // file it was taken from, and the directory goes last.
    TempDir dir;
    Open open;
    axfDecoder decoder;
    // members is the inside of a JSON object, pasted into the description as text. profile goes
    // only to open.decoder and does not change the description, so a test that selects a profile
    // has to name it in both places, as ProfilesAndModels does.
    explicit Wrapped(const std::string& members, const char* base = "m.axf:Mat",
                     const char* profile = nullptr)
        : open(dir.write("d.json", description(members))), decoder(open.decoder(profile)) {
        // Messages quote this path, with a dot and the texture name added where a texture is
        // meant, as in 'm.axf:Mat.SpecularLobe'. The texts expected below depend on the default
        // base.
        decoder.setTexureBasePath(base);
    }
};

// Builds one texture object as JSON text. fill goes between the brackets unchanged, so it must be
// a list of numbers separated by commas; the callers give one number for each channel, such as
// "0.1, 0.2" for two channels. name is not escaped and must not hold a quote or a backslash.
std::string texture(const char* name, int w, int h, int d, int c, const std::string& fill, int type = 4) {
    std::ostringstream s;
    s << R"({"name": ")" << name << R"(", "width": )" << w << R"(, "height": )" << h << R"(, "depth": )" << d
      << R"(, "channels": )" << c << R"(, "dataType": )" << type << R"(, "fill": [)" << fill << "]}";
    return s.str();
}

TEST(AxfDecoder, PropertiesMatchByPrefixAndTexturesByExactName) {
    Wrapped w(R"("profile": "AxFCarPaint2",
        "properties": [{"name": "CT_F0s", "type": 5, "values": [0.5, 0.25]}, {"name": "n", "type": 2, "value": 3}],
        "textures": [)" +
              texture("NormalMap", 1, 1, 1, 3, "0, 0, 1") + "]");
    // The name asked for may be shorter than the stored one, but not longer: "CT_F0" is the start
    // of "CT_F0s" at index 0, while "CT_F0sx" has one character too many and gives -1.
    EXPECT_EQ(w.decoder.getPropertyIndex("CT_F0"), 0);
    EXPECT_EQ(w.decoder.getPropertyIndex("CT_F0sx"), -1);
    std::vector<float> f0;
    // getProperty follows the same prefix rule as getPropertyIndex, so the short name reads the
    // array of "CT_F0s".
    ASSERT_TRUE(w.decoder.getProperty("CT_F0", f0));
    EXPECT_EQ(f0, (std::vector<float>{0.5f, 0.25f}));
    float single = 0.0f;
    EXPECT_FALSE(w.decoder.getProperty("CT_F0s", single));  // an array is not one float
    int n = 0;
    EXPECT_TRUE(w.decoder.getProperty("n", n));
    EXPECT_EQ(n, 3);
    std::vector<int> ints;
    EXPECT_FALSE(w.decoder.getProperty("missing", ints));
    // "Normal" is the start of "NormalMap" and would be found under the rule for properties.
    // Textures need the whole name.
    EXPECT_EQ(w.decoder.findTextureByName("Normal"), -1);
    EXPECT_EQ(w.decoder.findTextureByName("NormalMap"), 0);
    EXPECT_EQ(w.decoder.textureCount(), 1);
}

TEST(AxfDecoder, TexturesOfUnsupportedLayoutsGiveNoImage) {
    // Each texture but the last differs from a plain image in one respect: "SpecularLobe" has two
    // channels, "Deep" has depth 2, "Half" has another data type and "Huge" has too many pixels.
    // "Rgb" is the one that can be read, which shows that the refusals come from the layout.
    Wrapped w(R"("profile": "AxFSvbrdfGGX", "textures": [)" +
              texture("SpecularLobe", 4, 4, 1, 2, "0.1, 0.2") + "," + texture("Deep", 2, 2, 2, 3, "1, 1, 1") +
              "," + texture("Half", 1, 1, 1, 1, "0.5", 7) + "," + texture("Huge", 65536, 65536, 1, 1, "0") +
              "," + texture("Rgb", 1, 1, 1, 3, "1, 2, 3") + "]");
    MessageCapture capture;
    EXPECT_EQ(w.decoder.loadTexture(nullptr, "SpecularLobe"), nullptr);
    EXPECT_EQ(
        capture.count("AxF texture 'm.axf:Mat.SpecularLobe' with 2 channels found, which is not supported\n",
                      VORN_MSG_WARNING),
        1);
    EXPECT_EQ(w.decoder.loadRoughness(nullptr, false), nullptr);  // an anisotropic lobe read isotropically
    // The capture keeps what came before, so the 2 is one message from loadTexture and one from
    // loadRoughness.
    EXPECT_EQ(capture.count_containing("with 2 channels found"), 2);

    // The total number of messages is compared, not a certain text, because a message of any
    // wording would break the silence expected for "Deep".
    const size_t before = capture.messages().size();
    EXPECT_EQ(w.decoder.loadTexture(nullptr, "Deep"), nullptr);
    EXPECT_EQ(capture.messages().size(), before);  // silently

    // A matching size does not mean that the value can be read: "Half" is 1 x 1 x 1 with one
    // channel, yet textureScalarValue refuses it.
    EXPECT_TRUE(w.decoder.textureHasSize("Half", 1, 1, 1));
    float value = -1.0f;
    EXPECT_FALSE(w.decoder.textureScalarValue("Half", value));
    // A failed read leaves the caller's variable as it was, so a default set beforehand survives.
    EXPECT_EQ(value, -1.0f);
    vornColor rgb;
    EXPECT_TRUE(w.decoder.textureColorValue("Rgb", rgb));
    EXPECT_TRUE(rgb == vornColor(1, 2, 3));
    EXPECT_FALSE(w.decoder.textureColorValue("Half", rgb));
    EXPECT_FALSE(w.decoder.textureHasSize("Deep", 2, 2, 3));  // depth 2

    // 2^32 values: refused before anything is allocated.
    EXPECT_EQ(w.decoder.loadTexture(nullptr, "Huge"), nullptr);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32-bit unsigned arithmetic. A size worked out
    // that way would look empty, not too large, so this case needs wider arithmetic in the check.
    EXPECT_EQ(capture.count_containing("'m.axf:Mat.Huge' is too large"), 1);
}

TEST(AxfDecoder, ProfilesAndModels) {
    const struct {
        const char* profile;
        axfProfile expected;
    } profiles[] = {
        {"AxFSvbrdfWard", axfProfile::SvbrdfWard},
        {"AxFSvbrdfGGX", axfProfile::SvbrdfGGX},
        {"AxFCarPaint2", axfProfile::CarPaint2},
        {"AxFLayering", axfProfile::Layering},
        {"CCNoRefract", axfProfile::CCNoRefract},
        {"AxFSvbsdfGGXDiracNoRefract", axfProfile::SvbsdfGGXDiracNoRefract},
        {"AxFFutureModel", axfProfile::Unknown},
    };
    // The description differs between the passes only in its profile. The model, variant and
    // compression answers below must therefore be the same for each profile, the unknown one
    // included.
    for (const auto& p : profiles) {
        Wrapped w(
            std::string(R"("profile": ")") + p.profile + R"(", "specularModel": "com.xrite.WardSpecularModel",
            "fresnelVariant": "Schlick1994Colored", "transmissionModel": "com.xrite.GGXTransmissionModel",
            "specularVariant": {"name": "Ward", "anisotropic": true, "fresnel": false},
            "clearCoatVariant": "NoSolidAngleCompression")",
            "m.axf:Mat", p.profile);
        // The capture starts after the wrapper is built and is read straight after getProfile, so
        // the message checks are about that call and not about the queries further down.
        MessageCapture capture;
        EXPECT_EQ(w.decoder.getProfile(), p.expected) << p.profile;
        if (p.expected == axfProfile::Unknown)
            EXPECT_EQ(
                capture.count("Unkown axf profile 'AxFFutureModel' for 'm.axf:Mat'\n", VORN_MSG_WARNING), 1);
        else
            EXPECT_TRUE(capture.messages().empty());
        EXPECT_EQ(w.decoder.getSpecularType(), axfSpecular::Ward);
        // The strings of a description say more than the enumerators keep: "Schlick1994Colored"
        // becomes Schlick here, and "Fresnel1818" becomes Fresnel below.
        EXPECT_EQ(w.decoder.getFresnelVariant(), axfFresnel::Schlick);
        EXPECT_EQ(w.decoder.getTransmissionModel(), axfTransmissionModel::GGX);
        // Both flags start as the opposite of the expected answer, so a call that returned true
        // without writing them would fail.
        bool fresnel = true, anisotropic = false;
        EXPECT_TRUE(w.decoder.getSpecularVariant(fresnel, anisotropic));
        EXPECT_FALSE(fresnel);
        EXPECT_TRUE(anisotropic);
        EXPECT_FALSE(w.decoder.hasSolidAngleCompression());
    }
    // An unknown specular or transmission model gives the Unknown enumerator and one message that
    // quotes the string. The queries are independent: one unknown string does not spoil the
    // answers to the others.
    Wrapped odd(R"("profile": "AxFSvbrdfGGX", "specularModel": "Phong", "fresnelVariant": "Fresnel1818",
                   "transmissionModel": "Leaky", "clearCoatVariant": "Compressed")");
    MessageCapture capture;
    EXPECT_EQ(odd.decoder.getSpecularType(), axfSpecular::Unknown);
    EXPECT_EQ(capture.count("Unkown specular model 'Phong' for 'm.axf:Mat'"), 1);
    EXPECT_EQ(odd.decoder.getFresnelVariant(), axfFresnel::Fresnel);
    EXPECT_EQ(odd.decoder.getTransmissionModel(), axfTransmissionModel::Unknown);
    EXPECT_EQ(capture.count("Unknown transmission model 'Leaky' for 'm.axf:Mat'\n"), 1);
    // "Compressed" counts as compression, while "NoSolidAngleCompression" in the loop above does
    // not.
    EXPECT_TRUE(odd.decoder.hasSolidAngleCompression());
    bool fresnel = true, anisotropic = true;
    EXPECT_FALSE(odd.decoder.getSpecularVariant(fresnel, anisotropic));  // no variant: a trace only
    // Unlike textureScalarValue and getSampleSize, which leave their outputs alone when they fail,
    // getSpecularVariant sets both flags to false. A caller can't keep a default in them across
    // the call.
    EXPECT_FALSE(fresnel || anisotropic);
    float w = -1, h = -1;
    EXPECT_FALSE(odd.decoder.getSampleSize(w, h));  // no textures
    EXPECT_EQ(w, -1.0f);
}

TEST(AxfDecoder, WithoutASdkDecoderEveryQueryGivesItsEmptyAnswer) {
    // A wrapper around a null decoder is a valid object. Each query has its own way of saying
    // "nothing": Unknown, -1, a null pointer, false or 0.
    axfDecoder empty(nullptr);
    MessageCapture capture;
    EXPECT_EQ(empty.getProfile(), axfProfile::Unknown);
    EXPECT_EQ(empty.getPropertyIndex("x"), -1);
    EXPECT_EQ(empty.findTextureByName("x"), -1);
    EXPECT_EQ(empty.loadTexture(nullptr, 0, "x"), nullptr);
    EXPECT_EQ(empty.loadColorTable(), nullptr);
    EXPECT_EQ(empty.loadFlakes(), nullptr);
    EXPECT_EQ(empty.layerDecoder(0), nullptr);
    EXPECT_FALSE(empty.hasClearCoat());
    EXPECT_EQ(empty.layerCount(), 0);
    // Covers all the queries above. Even getProfile, which warns about a profile name it does not
    // know, must stay quiet when there is no decoder to ask.
    EXPECT_TRUE(capture.messages().empty());
}

TEST(AxfDecoder, AnisotropicRoughnessCombinesLobeAndRotation) {
    std::ostringstream rotation;
    // The 131072 values repeat after 1000, which does not divide into rows of 512. Row 0 starts
    // with 0 and row 1 with 0.512, so swapped rows or a wrong stride show up as wrong angles.
    for (int i = 0; i < 512 * 256; ++i) rotation << (i ? "," : "") << (i % 1000) * 0.001;
    // The lobe is a single pixel and the rotation is 512 x 256. Sizes may differ in this case: the
    // result takes the larger size and repeats the lobe's two values in each pixel, followed by
    // that pixel's angle. The rotation is written out by hand because texture() can only write a
    // fill.
    Wrapped w(R"("profile": "AxFSvbrdfGGX", "textures": [)" +
              texture("SpecularLobe", 1, 1, 1, 2, "0.25, 0.5") +
              R"(, {"name": "AnisoRotation", "width": 512, "height": 256, "channels": 1, "values": [)" +
              rotation.str() + "]}]");
    vornImage* image = w.decoder.loadRoughness(nullptr, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 512);
    EXPECT_EQ(image->height, 256);
    EXPECT_EQ(vorn_image_query(image, VORN_IMAGE_QUERY_CHANNELS), 3);
    const float* p = static_cast<const float*>(image->data);
    for (int i = 0; i < 512 * 256; ++i) {
        // ASSERT stops at the first wrong pixel, where EXPECT could report each of the 131072.
        // 0.25 and 0.5 are exact in binary and compare exactly; the angle went through decimal
        // text and gets a small tolerance.
        ASSERT_EQ(p[3 * i], 0.25f) << i;
        ASSERT_EQ(p[3 * i + 1], 0.5f) << i;
        ASSERT_FLOAT_EQ(p[3 * i + 2], float((i % 1000) * 0.001)) << i;
    }
    // The image is a plain pointer that belongs to the caller, unlike the tables and layer
    // decoders, which come in a VornPtr.
    vorn_image_free(image);
}

TEST(AxfDecoder, RoughnessLayoutsThatCannotCombine) {
    // In order: two sizes that differ with neither a single pixel, no lobe, no rotation, and a
    // lobe with one channel where two are needed. The last pair has both names and equal sizes, so
    // only the channel count can be the reason.
    const struct {
        std::string textures;
        const char* message;
    } cases[] = {
        {texture("SpecularLobe", 256, 256, 1, 2, "0.1, 0.2") + "," +
             texture("AnisoRotation", 128, 128, 1, 1, "0"),
         "Roughness and roughness angle texture with different size not supported. Got 256 x 256 and 128 x "
         "128\n"},
        {texture("AnisoRotation", 2, 2, 1, 1, "0"), "Did not find a roughness texture\n"},
        {texture("SpecularLobe", 2, 2, 1, 2, "0, 0"), "Did not find a roughness angle texture\n"},
        {texture("SpecularLobe", 2, 2, 1, 1, "0") + "," + texture("AnisoRotation", 2, 2, 1, 1, "0"),
         "Unexpected roughness and roughness angle texture format\n"},
    };
    for (const auto& c : cases) {
        Wrapped w(R"("profile": "AxFSvbrdfGGX", "textures": [)" + c.textures + "]");
        MessageCapture capture;
        EXPECT_EQ(w.decoder.loadRoughness(nullptr, true), nullptr) << c.message;
        // Exactly one warning is expected, so a missing texture must not also be reported as a
        // size or format mismatch.
        EXPECT_EQ(capture.count(c.message, VORN_MSG_WARNING), 1) << c.message;
    }
}

TEST(AxfDecoder, CarPaintTablesLoadWithTheirNotes) {
    Open open(axf_test::fixture("carpaint.json"));
    axfDecoder decoder(open.decoder());
    MessageCapture capture;
    // The notes counted below are sent at this level, so it has to be set before the tables load.
    vorn_set_verbosity(VORN_MSG_VNOTE);
    VornPtr<axfColorTable> table = decoder.loadColorTable();
    VornPtr<axfFlakes> flakes = decoder.loadFlakes();
    ASSERT_TRUE(table);
    ASSERT_TRUE(flakes);
    EXPECT_EQ(capture.count("CarPaint: Loading 3 x 2 color table\n", VORN_MSG_VNOTE), 1);
    EXPECT_EQ(capture.count("CarPaint: Loading 2 x 2 x 4 flakes\n", VORN_MSG_VNOTE), 1);
    EXPECT_EQ(capture.count("Computing flake sampling lookup table\n", VORN_MSG_VNOTE), 1);
    EXPECT_EQ(flakes->numThetaF(), 2);
    EXPECT_EQ(flakes->lookup_data_size(), 3);
    EXPECT_EQ(flakes->sample_data_view().size(), 2u * 2u * 3u);
    float w = 0, h = 0;
    EXPECT_TRUE(decoder.getSampleSize(w, h));
    EXPECT_EQ(w, 50.0f);
    EXPECT_EQ(h, 40.0f);
}

TEST(AxfDecoder, FlakesNeedTheirPropertiesAndAUsableSliceTable) {
    const std::string flakeTexture = texture("BTFflakes", 2, 2, 4, 3, "1, 1, 1");
    // The texture has 4 slices, and the table 0, 2, 4 stays within them. The failing cases each
    // change the first one: max_thetaI is left out, the table becomes 0, 9 and so points past
    // slice 4, or num_thetaF is 0.
    const struct {
        std::string properties;
        bool flakes;
    } cases[] = {
        {R"({"name": "num_thetaF", "type": 2, "value": 2}, {"name": "max_thetaI", "type": 2, "value": 2},
            {"name": "thetaFI_sliceLUT", "type": 3, "values": [0, 2, 4]})",
         true},
        {R"({"name": "num_thetaF", "type": 2, "value": 2},
            {"name": "thetaFI_sliceLUT", "type": 3, "values": [0, 2, 4]})",
         false},
        {R"({"name": "num_thetaF", "type": 2, "value": 2}, {"name": "max_thetaI", "type": 2, "value": 2},
            {"name": "thetaFI_sliceLUT", "type": 3, "values": [0, 9]})",
         false},
        {R"({"name": "num_thetaF", "type": 2, "value": 0}, {"name": "max_thetaI", "type": 2, "value": 2},
            {"name": "thetaFI_sliceLUT", "type": 3, "values": [0, 2, 4]})",
         false},
    };
    for (const auto& c : cases) {
        Wrapped w(R"("profile": "AxFCarPaint2", "flakes": true, "properties": [)" + c.properties +
                  R"(], "textures": [)" + flakeTexture + "]");
        EXPECT_EQ(static_cast<bool>(w.decoder.loadFlakes()), c.flakes) << c.properties;
    }
    // The properties and the texture are those of the case that succeeds. Only "flakes": true is
    // gone, so that flag alone decides here.
    Wrapped noFlag(R"("profile": "AxFCarPaint2", "properties": [)" + cases[0].properties +
                   R"(], "textures": [)" + flakeTexture + "]");
    EXPECT_FALSE(noFlag.decoder.loadFlakes());
}

TEST(AxfDecoder, LayerDecodersHaveNoName) {
    Wrapped w(R"("profile": "AxFLayering", "layers": [{"profile": "AxFSvbsdfGGX"}, {"profile": "Other"}])",
              "m.axf:Mat", "AxFLayering");
    EXPECT_EQ(w.decoder.layerCount(), 2);
    VornPtr<axfDecoder> layer = w.decoder.layerDecoder(1);
    ASSERT_TRUE(layer);
    // The layer does not take over "m.axf:Mat" from its parent, which is why the message below
    // quotes an empty name.
    EXPECT_EQ(layer->basePath(), "");
    MessageCapture capture;
    EXPECT_EQ(layer->getProfile(), axfProfile::Unknown);
    EXPECT_EQ(capture.count("Unkown axf profile 'Other' for ''\n"), 1);
    // Layers count from 0, so with two of them index 2 is the first one out of range. It gives an
    // empty pointer.
    EXPECT_FALSE(w.decoder.layerDecoder(2));
}

TEST(AxfDecoder, StreamPrinters) {
    // Takes the value by its own enum type, so each call picks the stream operator of that enum.
    auto text = [](auto value) {
        std::ostringstream s;
        s << value;
        return s.str();
    };
    EXPECT_EQ(text(axfFresnel::None), "None");
    EXPECT_EQ(text(axfFresnel::Schlick), "Schlick");
    EXPECT_EQ(text(axfFresnel::Fresnel), "Fresnel");
    // The casts make values without an enumerator. Zero is one of them for axfFresnel and differs
    // from None, so a printer needs a fallback and can't use the value as an index unchecked.
    EXPECT_EQ(text(static_cast<axfFresnel>(0)), "Unknown");
    EXPECT_EQ(text(static_cast<axfFresnel>(9)), "Unknown");
    EXPECT_EQ(text(axfSpecular::Ward), "Ward");
    EXPECT_EQ(text(axfSpecular::GGX), "GGX");
    EXPECT_EQ(text(static_cast<axfSpecular>(-1)), "Unknown");
    EXPECT_EQ(text(axfMaterialType::SVBRDF), "SVBRDF");
    EXPECT_EQ(text(axfMaterialType::SVBRDFRefractedClearCoat), "SVBRDF with refracted clear coat");
    EXPECT_EQ(text(axfMaterialType::CarPaint), "Car paint");
    EXPECT_EQ(text(axfMaterialType::CarPaintRefractingClearCoat), "Car paint with refracting clear coat");
    EXPECT_EQ(text(axfMaterialType::FactorizedBTF), "Factorized BTF");
    EXPECT_EQ(text(axfMaterialType::Volumetric), "Volumetric");
    EXPECT_EQ(text(static_cast<axfMaterialType>(7)), "Unknown");
    EXPECT_EQ(text(static_cast<axfMaterialType>(0)), "Unknown");
}

}  // namespace
