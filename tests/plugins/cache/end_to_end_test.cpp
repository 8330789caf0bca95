// Descriptions of a car paint and an anisotropic SVBRDF through the decoder wrapper into the
// renderer core's images and the material records, prepared for filtered lookups and released.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "axf_decoder.h"
#include "axf_records.h"
#include "axf_test_files.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"

namespace {

using namespace vorn;
using axf_test::Open;

// The description's texture of the first representation that has it.
std::vector<float> described(const std::string& fixture, const std::string& texture) {
    // Reads the fixture as plain JSON, without the decoder, so the expected numbers do not come
    // from the code under test.
    std::ifstream in(axf_test::fixture(fixture));
    const nlohmann::json root = nlohmann::json::parse(in);
    // Representations are searched in order and the first texture of that name wins. One without a
    // "textures" member counts as having none. The texture must list its numbers under "values";
    // no match at all gives an empty vector, which the callers notice by its size.
    for (const auto& rep : root["material"]["representations"])
        for (const auto& t : rep.value("textures", nlohmann::json::array()))
            if (t["name"] == texture) return t["values"].get<std::vector<float>>();
    return {};
}

// Values must arrive unchanged, so they are compared exactly. A failing ASSERT leaves only this
// function; the calling test carries on.
void expectPixels(const vornImage* image, const std::vector<float>& values, int channels) {
    ASSERT_NE(image, nullptr);
    // Checked before the loop, which is bounded by values.size() and would otherwise read past a
    // smaller image. The cast to size_t comes first so that the product is not formed in int.
    ASSERT_EQ(size_t(image->width) * image->height * channels, values.size());
    ASSERT_EQ(image->channels, channels);
    const float* p = static_cast<const float*>(image->data);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(p[i], values[i]) << i;
}

// Counts the blocks allocated since it was made. Counting is switched on before start is read, and
// now() gives the difference, so blocks that were already live do not matter.
struct LiveBlocks {
    long start;
    LiveBlocks() {
        vorn_memory_debug(true);
        start = vorn_memory_live_blocks();
    }
    // Runs also when a failed ASSERT leaves the test early, so the counting does not stay on for
    // the next test.
    ~LiveBlocks() { vorn_memory_debug(false); }
    long now() const { return vorn_memory_live_blocks() - start; }
};

TEST(AxfEndToEnd, CarPaintWithFlakesAndClearCoat) {
    // Declared outside the inner braces on purpose: the decoder, the records and their tables are
    // destroyed at the closing brace, and only then is the count taken.
    LiveBlocks blocks;
    {
        Open open(axf_test::fixture("carpaint.json"));
        VornPtr<axfDecoder> decoder = vornNew<axfDecoder>(open.decoder());
        ASSERT_TRUE(decoder);
        decoder->setTexureBasePath("carpaint.json:Blue metallic");
        ASSERT_EQ(decoder->getProfile(), axfProfile::CarPaint2);

        VornPtr<axfCarPaint2> paint = vornNew<axfCarPaint2>();
        ASSERT_TRUE(decoder->getProperty("CT_diffuse", paint->diffuse));
        EXPECT_EQ(paint->diffuse, 0.125f);
        std::vector<float> coeffs, f0s, spreads;
        ASSERT_TRUE(decoder->getProperty("CT_coeffs", coeffs));
        ASSERT_TRUE(decoder->getProperty("CT_F0s", f0s));
        ASSERT_TRUE(decoder->getProperty("CT_spreads", spreads));
        // The three arrays belong together by index, so f0s and spreads must be at least as long
        // as coeffs. Lobes with a coefficient below 1e-5 are dropped, and indices into
        // paint->lobes can then differ from those in the arrays.
        for (size_t i = 0; i < coeffs.size(); ++i)
            if (coeffs[i] >= 1e-5f) paint->lobes.push_back({f0s[i], coeffs[i], spreads[i]});
        ASSERT_EQ(paint->lobes.size(), 2u);
        EXPECT_EQ(paint->lobes[1].f0, 0.75f);
        paint->colorTable = decoder->loadColorTable();
        paint->flakes = decoder->loadFlakes();
        ASSERT_TRUE(paint->colorTable);
        ASSERT_TRUE(paint->flakes);

        const std::vector<float> colors = described("carpaint.json", "BRDFcolors");
        ASSERT_EQ(colors.size(), 18u);
        for (size_t i = 0; i < colors.size(); ++i) EXPECT_EQ(paint->colorTable->data()[i], colors[i]);
        // The far end of both axes must give the last cell and not run past it. That is cell 5 of
        // the 6, whose blue is 3 * 5 + 2 = 17.
        const vornColor last = paint->colorTable->lookup(1.0f, 1.0f);
        EXPECT_EQ(last.b, colors[17]);
        const std::vector<float> flakes = described("carpaint.json", "BTFflakes");
        // 48 floats are 2 x 2 texels, 4 slices and 3 channels. A slice holds 4 texels, so the
        // texel at offset 1 of slice 1 starts at 3 * (1 + 4 * 1) = 15.
        ASSERT_EQ(flakes.size(), 48u);
        for (size_t i = 0; i < flakes.size(); ++i) EXPECT_EQ(paint->flakes->data()[i], flakes[i]);
        // Slice 1 of texel (1, 0): row 0, offset 1.
        EXPECT_EQ(paint->flakes->at(1, 0, 1, 0).r, flakes[3 * (1 + 4 * 1)]);
        EXPECT_GT(paint->flakes->importance({0.1f, 0.1f}), 0.0f);

        VornPtr<axfCoating> coating = vornNew<axfCoating>();
        ASSERT_TRUE(decoder->hasClearCoat());
        ASSERT_TRUE(decoder->getProperty("IOR", coating->ior));
        int noRefraction = 0;
        // Both parts are needed: a property that is absent, or present with another value, leaves
        // the coating's default transmission in place.
        if (decoder->getProperty("cc_no_refraction", noRefraction) && noRefraction == 1)
            coating->transmission = axfTransmissionModel::NonRefractiveDirac;
        coating->solidAngleCompression = decoder->hasSolidAngleCompression();
        coating->normalTexture = decoder->loadTexture(nullptr, "ClearcoatNormal");
        EXPECT_EQ(coating->transmission, axfTransmissionModel::NonRefractiveDirac);
        EXPECT_TRUE(coating->solidAngleCompression);
        expectPixels(coating->normalTexture, described("carpaint.json", "ClearcoatNormal"), 3);

        EXPECT_TRUE(coating->init_textures(VORN_FILTER_ANISOTROPIC));
        EXPECT_TRUE(coating->normalTexture->flags & VORN_IMAGE_FLAG_MIPMAP);
        // Level 0 is the image itself, so one smaller level has been added.
        EXPECT_EQ(coating->normalTexture->level_count(), 2);
        // The coating holds its image as a plain pointer, so the image is released by this call
        // while the coating still exists. The zero count below includes it.
        coating->free_images(nullptr);
    }
    EXPECT_EQ(blocks.now(), 0);
}

TEST(AxfEndToEnd, AnisotropicSvbrdfWithClearCoat) {
    LiveBlocks blocks;
    {
        Open open(axf_test::fixture("svbrdf_aniso.json"));
        VornPtr<axfDecoder> decoder = vornNew<axfDecoder>(open.decoder());
        ASSERT_EQ(decoder->getProfile(), axfProfile::SvbrdfGGX);
        VornPtr<axfSvbrdf> s = vornNew<axfSvbrdf>();
        s->specularModel = axfSpecular::GGX;
        bool fresnel = false;
        // Writes straight into the record. s->anisotropic must be set before loadRoughness, which
        // uses it to choose between a plain lobe and one combined with the rotation.
        ASSERT_TRUE(decoder->getSpecularVariant(fresnel, s->anisotropic));
        EXPECT_TRUE(fresnel);
        EXPECT_TRUE(s->anisotropic);
        s->diffuseColor = decoder->loadTexture(nullptr, "DiffuseColor");
        s->specularColor = decoder->loadTexture(nullptr, "SpecularColor");
        s->specularLobe = decoder->loadRoughness(nullptr, s->anisotropic);
        s->normal = decoder->loadTexture(nullptr, "Normal");
        // A Fresnel texture that is not one value: a one-channel image.
        ASSERT_FALSE(decoder->textureHasSize("Fresnel", 1, 1, 1));
        // The usual order for a value that may be a texture: try it as one number, and load an
        // image when that fails.
        EXPECT_FALSE(decoder->textureScalarValue("Fresnel", s->fresnel));
        s->fresnelTexture = decoder->loadTexture(nullptr, "Fresnel");
        expectPixels(s->fresnelTexture, described("svbrdf_aniso.json", "Fresnel"), 1);

        expectPixels(s->diffuseColor, described("svbrdf_aniso.json", "DiffuseColor"), 3);
        expectPixels(s->specularColor, described("svbrdf_aniso.json", "SpecularColor"), 3);
        expectPixels(s->normal, described("svbrdf_aniso.json", "Normal"), 3);
        const std::vector<float> lobe = described("svbrdf_aniso.json", "SpecularLobe");
        const std::vector<float> rotation = described("svbrdf_aniso.json", "AnisoRotation");
        std::vector<float> combined;
        // Rebuilds what loadRoughness should give when both textures have the same size: two lobe
        // values and one angle. Pixel 1 is lobe[2], lobe[3], rotation[1].
        for (size_t p = 0; p < 4; ++p)
            combined.insert(combined.end(), {lobe[2 * p], lobe[2 * p + 1], rotation[p]});
        expectPixels(s->specularLobe, combined, 3);

        VornPtr<axfCoating> coating = vornNew<axfCoating>();
        // The index of refraction comes from a texture of one value here, while the car paint
        // above reads it from the property "IOR".
        ASSERT_TRUE(decoder->textureScalarValue("ClearcoatIOR", coating->ior));
        EXPECT_FLOAT_EQ(coating->ior, 1.6f);
        coating->normalTexture = decoder->loadTexture(nullptr, "ClearcoatNormal");
        EXPECT_FALSE(decoder->hasSolidAngleCompression());

        ASSERT_TRUE(s->init_textures(VORN_FILTER_TRILINEAR));
        ASSERT_TRUE(coating->init_textures(VORN_FILTER_ELLIPTIC));
        for (vornImage* image :
             {s->diffuseColor, s->specularColor, s->specularLobe, s->normal, s->fresnelTexture})
            EXPECT_TRUE(image->flags & VORN_IMAGE_FLAG_MIPMAP);
        // A footprint of the whole image reads the 1 x 1 level: the mean of the four pixels.
        const std::vector<float> diffuse = described("svbrdf_aniso.json", "DiffuseColor");
        // On a level of one pixel the position makes no difference, so 0.3 is as good as another
        // value.
        vornTex_area area;
        area.u = area.v = 0.3f;
        area.dudx = area.dvdy = 1.0f;
        vornColor_rgba c;
        ASSERT_TRUE(s->diffuseColor->lookupTrilinear(c, area));
        // Pixels are 3 floats apart: red is at 0, 3, 6 and 9, blue at 2, 5, 8 and 11.
        EXPECT_NEAR(c.r, (diffuse[0] + diffuse[3] + diffuse[6] + diffuse[9]) / 4.0f, 1e-6f);
        EXPECT_NEAR(c.b, (diffuse[2] + diffuse[5] + diffuse[8] + diffuse[11]) / 4.0f, 1e-6f);
        // Unfiltered, the same image reads its own pixels.
        area.u = 0.25f, area.v = 0.75f;  // the centre of the top-left pixel
        // At the centre of a pixel the bilinear weights of its neighbours are zero. The
        // derivatives in area are still 1, so this also shows that lookupBilinear stays on the
        // full image and takes no footprint into account. v = 0.75 for the top row means that v
        // grows upwards while rows are stored from the top.
        ASSERT_TRUE(s->diffuseColor->lookupBilinear(c, area));
        EXPECT_NEAR(c.r, diffuse[0], 1e-6f);

        // The images have to go before the records that point to them, and before the count of
        // live blocks.
        s->free_images(nullptr);
        coating->free_images(nullptr);
    }
    EXPECT_EQ(blocks.now(), 0);
}

}  // namespace
