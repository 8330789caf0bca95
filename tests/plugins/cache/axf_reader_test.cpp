// The AxF reader on descriptions of the AxF layer: opening, the representation choice and the
// records of each profile.

#include "axf_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "axf_descriptions.h"
#include "vdb_files.h"
#include "vorn/memory.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn;
using namespace axf_desc;
using cache_test::TempDir;
using vorn_test::MessageCapture;

class AxfReader : public ::testing::Test {
protected:
    // A decoded reader of a description.
    std::unique_ptr<axfReader> decoded(const json& representations, const std::string& name = "m.axf") {
        // path is kept in the fixture because the expected messages contain it. It names the file
        // of the latest call, so messages have to be checked before the next reader is made.
        path = dir.write(name, file(representations));
        auto reader = std::make_unique<axfReader>(path, nullptr);
        EXPECT_TRUE(reader->validFile());
        // EXPECT_TRUE does not end the function, so an invalid file has to be kept away from
        // decode() here.
        if (reader->validFile()) reader->decode();
        return reader;
    }

    TempDir dir;
    std::string path;
};

TEST_F(AxfReader, AMissingFileIsAFileError) {
    axfReader reader(dir.file("missing.axf"), nullptr);
    // The constructor does not throw for a missing file; it records the failure in the status. A
    // name that is not UTF-8 is different and throws, as the last test shows.
    EXPECT_EQ(reader.status(), axfReader::FileError);
    EXPECT_FALSE(reader.validFile());
}

TEST_F(AxfReader, AClearCoatOrSvbsdfProfileAloneIsUnsupported) {
    for (const char* profile : {"CCRefract", "AxFSvbsdfGGX"}) {
        // The representation holds nothing but its profile and version. These profiles serve as a
        // coating over something else, so alone they must yield no record.
        auto reader = decoded(json::array({{{"profile", profile}, {"version", 1}}}));
        EXPECT_EQ(reader->status(), axfReader::Unsupported) << profile;
        EXPECT_FALSE(reader->getSvBrdf() || reader->getCarPaint2() || reader->getVolumetric());
    }
}

TEST_F(AxfReader, SvbrdfFresnel) {
    MessageCapture messages;
    // Fresnel in the variant, a 1 x 1 texture that is not stored as floats.
    json withFresnel = svbrdf(true);
    // Data type 2 makes the scalar unreadable. The file still decodes: the Fresnel value falls
    // back to 1 and a warning names the file.
    withFresnel["textures"].push_back(texture("Fresnel", 1, {0.04}, 1, 1, 2));
    auto reader = decoded(json::array({withFresnel}));
    ASSERT_EQ(reader->status(), axfReader::Ok);
    ASSERT_TRUE(reader->getSvBrdf());
    EXPECT_EQ(reader->getSvBrdf()->fresnel, 1.0f);
    EXPECT_EQ(messages.count("Failed to load scalar fresnel texture in " + path + "\n", VORN_MSG_WARNING), 1);
    EXPECT_EQ(reader->getSvBrdf()->specularModel, axfSpecular::GGX);
    EXPECT_NE(reader->getSvBrdf()->diffuseColor, nullptr);

    // A readable scalar.
    withFresnel["textures"].back() = texture("Fresnel", 1, {0.04});
    reader = decoded(json::array({withFresnel}), "readable.axf");
    EXPECT_FLOAT_EQ(reader->getSvBrdf()->fresnel, 0.04f);

    // No Fresnel in the variant: neither value nor texture, though the texture exists.
    json without = svbrdf(false);
    // The flag of the variant decides: with it off, even a 2 x 1 texture that could be used as an
    // image must be ignored and the value must be 0.
    without["textures"].push_back(texture("Fresnel", 1, {0.1, 0.2}, 2, 1));
    reader = decoded(json::array({without}), "without.axf");
    EXPECT_EQ(reader->getSvBrdf()->fresnel, 0.0f);
    EXPECT_EQ(reader->getSvBrdf()->fresnelTexture, nullptr);
    reader->getSvBrdf();
    // Taking the record moves it out of the reader, so its images have to be freed by hand here.
    // Records left in the reader are freed by it, which a later test checks.
    auto taken = reader->takeSvBrdf();
    taken->free_images(nullptr);
}

TEST_F(AxfReader, CarPaintLobes) {
    struct Case {
        json coeffs, f0s, spreads;
        size_t lobes;
    };
    // The shortest of the three arrays limits the number of lobes: 5, 4 and 3 entries give 3. In
    // the first case all lengths are 3, but the weights 0 and 1e-6 are too small to count, which
    // leaves 1.
    const Case cases[] = {
        {{0.0, 0.5, 1e-6}, {0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}, 1},
        {{0.5, 0.5, 0.5, 0.5, 0.5}, {0.1, 0.2, 0.3, 0.4}, {0.4, 0.5, 0.6}, 3},
        {{0.5, 0.5, 0.5}, {0.1, 0.2, 0.3, 0.4, 0.5}, {0.4, 0.5, 0.6, 0.7}, 3},
    };
    int i = 0;
    for (const Case& c : cases) {
        // These names have no extension, so the reader must go by the content of the file.
        auto reader = decoded(json::array({carPaint(c.coeffs, c.f0s, c.spreads)}), "p" + std::to_string(i++));
        ASSERT_EQ(reader->status(), axfReader::Ok);
        const axfCarPaint2* paint = reader->getCarPaint2();
        ASSERT_TRUE(paint);
        EXPECT_EQ(paint->lobes.size(), c.lobes);
        EXPECT_FLOAT_EQ(paint->diffuse, 0.125f);
    }
    auto reader = decoded(json::array({carPaint()}), "one.axf");
    // The surviving lobe has to take its F0 and spread from index 1 as well. Compacting the
    // weights alone would pair 0.5 with 0.1 and 0.4.
    const axfCarPaintLobe lobe = reader->getCarPaint2()->lobes.at(0);
    EXPECT_FLOAT_EQ(lobe.weight, 0.5f);
    EXPECT_FLOAT_EQ(lobe.f0, 0.2f);
    EXPECT_FLOAT_EQ(lobe.spread, 0.5f);
    EXPECT_FALSE(reader->getCarPaint2()->flakes);
}

TEST_F(AxfReader, CarPaintWithoutColourTableOrCoatingIor) {
    MessageCapture messages;
    json noColors = carPaint();
    // The colour table is essential: without it the whole car paint is refused, not returned with
    // a default colour.
    noColors["textures"] = json::array();
    auto reader = decoded(json::array({noColors}));
    EXPECT_EQ(reader->status(), axfReader::Unsupported);
    EXPECT_FALSE(reader->getCarPaint2());
    EXPECT_EQ(messages.count("Failed loading CarPaint from '" + path + "'\n", VORN_MSG_CRITICAL), 1);

    json coated = carPaint();
    // A coating without an index of refraction is dropped, yet the paint beneath still loads and
    // the status stays Ok. Adding the IOR property below is enough to get the coating.
    coated["clearCoat"] = true;
    reader = decoded(json::array({coated}), "coated.axf");
    EXPECT_EQ(reader->status(), axfReader::Ok);
    EXPECT_TRUE(reader->getCarPaint2());
    EXPECT_FALSE(reader->getClearCoat());

    coated["properties"].push_back(floatProperty("IOR", 1.6f));
    reader = decoded(json::array({coated}), "coated_ior.axf");
    ASSERT_TRUE(reader->getClearCoat());
    EXPECT_FLOAT_EQ(reader->getClearCoat()->ior, 1.6f);
    EXPECT_EQ(reader->getClearCoat()->transmission, axfTransmissionModel::RefractiveDirac);
}

TEST_F(AxfReader, LayeredMaterials) {
    MessageCapture messages;
    // Three layers are refused as a whole, with a warning that gives the number found; the reader
    // does not fall back to the first two.
    auto reader = decoded(json::array({layered({svbsdf(), svbrdf(false), svbrdf(false)})}));
    EXPECT_EQ(
        messages.count("Only layered axf materials with 2 layers supported. Found 3\n", VORN_MSG_WARNING), 1);
    EXPECT_EQ(reader->status(), axfReader::Unsupported);

    // Two layers are not enough by themselves: the first must be a coating, and an SVBRDF in its
    // place makes the file unsupported, with no record at all.
    reader = decoded(json::array({layered({svbrdf(false), svbrdf(false)})}), "svbrdf_on_top.axf");
    EXPECT_EQ(reader->status(), axfReader::Unsupported);
    EXPECT_FALSE(reader->getSvBrdf() || reader->getClearCoat() || reader->getCarPaint2());

    reader = decoded(json::array({layered({svbsdf(), svbrdf(false)})}), "two.axf");
    ASSERT_EQ(reader->status(), axfReader::Ok);
    ASSERT_TRUE(reader->getSvBrdf());
    ASSERT_TRUE(reader->getClearCoat());
    // The three values come from the 1 x 1 textures of the top layer, while the SVBRDF record
    // comes from the layer below.
    EXPECT_FLOAT_EQ(reader->getClearCoat()->ior, 1.4f);
    EXPECT_FLOAT_EQ(reader->getClearCoat()->internalReflection, 0.5f);
    EXPECT_FLOAT_EQ(reader->getClearCoat()->specularRoughness, 0.2f);
    EXPECT_EQ(reader->getClearCoat()->transmission, axfTransmissionModel::RefractiveDirac);
}

TEST_F(AxfReader, VolumetricWithoutIorHasIorOne) {
    auto reader = decoded(json::array({volumetric()}));
    ASSERT_EQ(reader->status(), axfReader::Ok);
    const axfVolumetric* v = reader->getVolumetric();
    ASSERT_TRUE(v);
    // The description has no IOR texture, and 1 means that light is not bent at the surface.
    EXPECT_EQ(v->ior, 1.0f);
    EXPECT_FLOAT_EQ(v->g, 0.25f);
    EXPECT_FLOAT_EQ(v->sigmaS.b, 3.0f);
}

TEST_F(AxfReader, RecordsLeftInTheReaderAreFreedWithTheirImages) {
    // Block counting is switched on before the first count is taken, so that both counts are made
    // under the same conditions.
    vorn_memory_debug(true);
    const long start = vorn_memory_live_blocks();
    {
        json withCoat = svbrdf(false);
        withCoat["clearCoat"] = true;
        // Two texels, so the normals are kept as an image. That gives the coating record an image
        // of its own to be freed, besides those of the SVBRDF.
        withCoat["textures"].push_back(texture("ClearcoatNormal", 3, {0, 0, 1, 0, 0, 1}, 2, 1));
        auto reader = decoded(json::array({withCoat}));
        ASSERT_TRUE(reader->getSvBrdf());
        ASSERT_TRUE(reader->getClearCoat());
        ASSERT_NE(reader->getClearCoat()->normalTexture, nullptr);
    }
    // The reader was destroyed at the end of the inner block with both records still in it, so the
    // count must be back at its starting value.
    EXPECT_EQ(vorn_memory_live_blocks(), start);
    vorn_memory_debug(false);
}

TEST_F(AxfReader, ANameThatIsNotUtf8IsRefused) {
    // The constructor throws here, so code that makes a reader directly must be ready for it.
    // axfLoad turns the same case into a message and an empty result.
    EXPECT_THROW(axfReader(std::string("bad\xff.axf"), nullptr), std::range_error);
}

}  // namespace
