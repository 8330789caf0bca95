// The material preview through the real renderer core: a small sphere picture of a material.
#include "material_preview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <string>

#include "imported_model.h"
#include "solmere_test_paths.h"
#include "surface_material.h"
#include "vorn/image.h"
#include "vorn/plugin.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

// Rendering needs the material library and a folder to load plug-ins from. The folder is set for
// the whole program, so TearDown takes it back, also after a test that pointed it elsewhere. Tests
// of the plain pixel and request functions do without this fixture.
struct PreviewFixture : ::testing::Test {
    void SetUp() override {
        surface_material_library::initialize();
        vorn_set_program_folder(SOLMERE_BIN_DIR);
    }
    void TearDown() override { vorn_set_program_folder(nullptr); }
};

// Rows follow each other without padding, three bytes a pixel: (40, 40) in a picture 80 wide
// starts at (40 * 80 + 40) * 3 = 9720.
const unsigned char* pixel(const std::vector<unsigned char>& rgb, int width, int x, int y) {
    return rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
}

// Averages over all channel bytes. An empty picture gives 0 instead of a division by zero, so it
// fails the tests that expect more than 0.
double mean(const std::vector<unsigned char>& rgb) {
    double sum = 0;
    for (unsigned char b : rgb) sum += b;
    return rgb.empty() ? 0.0 : sum / rgb.size();
}

TEST(PreviewPixels, ChannelValuesBecomeBytesWithoutToneStep) {
    struct Case {
        float value;
        int byte;
    };
    // A value is scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127. Values outside 0
    // to 1 end at 0 or 255.
    for (const Case& c :
         {Case{0.5f, 127}, Case{1.0001f, 255}, Case{-0.1f, 0}, Case{1.0f, 255}, Case{0.0f, 0}})
        EXPECT_EQ(preview_detail::to_byte(c.value), c.byte) << c.value;
}

TEST(PreviewPixels, PictureOfAnotherFormatLeavesTheBufferAlone) {
    vorn_test::MessageCapture messages;
    vornImage* grey = vorn_image_create_float(2, 2, 1);
    ASSERT_NE(grey, nullptr);
    // Twelve bytes hold 2 x 2 pixels of three channels. The 7 marks them as untouched.
    std::vector<unsigned char> out(12, 7);
    EXPECT_FALSE(preview_detail::copy_picture(grey, 2, 2, out.data()));
    EXPECT_EQ(out, std::vector<unsigned char>(12, 7));
    EXPECT_EQ(messages.count("Incompatible texture (3,1)\n"), 1);
    vorn_image_free(grey);

    vornImage* rgb = vorn_image_create_float(2, 2, 3);
    // One float is set. The 0 expected in the second byte, which held 7 until now, shows that the
    // copy wrote the other channels too.
    static_cast<float*>(rgb->data)[0] = 0.5f;
    EXPECT_TRUE(preview_detail::copy_picture(rgb, 2, 2, out.data()));
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[1], 0);
    vorn_image_free(rgb);
}

TEST(PreviewRequest, ZeroSizeGivesAnEmptyBufferAndNoMaterialGivesShaderZero) {
    material_preview request;
    // The request keeps its default size, and the old bytes must be gone after rendering instead
    // of passing for a picture.
    request.rgb.assign(30, 1);
    request.render();
    EXPECT_TRUE(request.rgb.empty());

    vornScene_api writer;  // the base interface defines nothing
    // 0 stands for no material, so even a material left at its defaults must get a number above
    // it.
    EXPECT_EQ(preview_detail::sphere_shader(writer, nullptr, nullptr, nullptr), 0);
    const surface_material plain;
    EXPECT_GT(preview_detail::sphere_shader(writer, &plain, nullptr, nullptr), 0);
}

TEST_F(PreviewFixture, RedSphereOnTheEnvironment) {
    surface_material red;
    red.colour[0] = 0.8f;
    red.colour[1] = 0.05f;
    red.colour[2] = 0.05f;
    const auto rgb = material_preview::render(&red, nullptr, nullptr, 80, 80);
    ASSERT_EQ(rgb.size(), 80u * 80u * 3u);
    const unsigned char* centre = pixel(rgb, 80, 40, 40);
    EXPECT_GT(centre[0], centre[1]);
    EXPECT_GT(centre[0], centre[2]);
    // A fully saturated centre would say nothing about the material's colour.
    EXPECT_FALSE(centre[0] == 255 && centre[1] == 255 && centre[2] == 255);
    const unsigned char* corner = pixel(rgb, 80, 0, 0);
    // The centre shows the sphere and the corner what lies behind it. The length of 3 is passed
    // explicitly, so a zero byte does not cut the comparison short.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(centre), 3),
              std::string(reinterpret_cast<const char*>(corner), 3));
}

TEST_F(PreviewFixture, WhitePaintIsBrighterThanDarkFloor) {
    const surface_material* white = surface_material_library::find_surface("White paint");
    const surface_material* dark = surface_material_library::find_surface("Dark floor");
    ASSERT_TRUE(white && dark);
    const double bright = mean(material_preview::render(white, nullptr, nullptr, 80, 80));
    const double dim = mean(material_preview::render(dark, nullptr, nullptr, 80, 80));
    // The margin of 10 out of 255 keeps a slight difference from passing.
    EXPECT_GT(bright, dim + 10.0);
}

TEST_F(PreviewFixture, GlassAndImportedMaterialsRenderToo) {
    const float clear[3] = {0.9f, 0.9f, 0.9f};
    // The surface, the glass colour and the imported material are separate arguments, and each
    // call here fills just one of them.
    EXPECT_GT(mean(material_preview::render(nullptr, clear, nullptr, 16, 16)), 0.0);
    imported_material wood;
    wood.kind = imported_material_kind::wood;
    EXPECT_GT(mean(material_preview::render(nullptr, nullptr, &wood, 16, 16)), 0.0);
}

// A program folder that lacks one of the preview's plug-ins: the sphere came out black whatever its
// material (without the materials' nodes a textured one), a picture of a black material. The
// preview is not rendered then, and the log names the plug-in.
TEST_F(PreviewFixture, AMissingPlugInLeavesThePictureUnrenderedAndIsNamed) {
    // The material is textured because a missing materials plug-in shows on textured ones.
    surface_material brick;
    brick.user_defined = true;
    brick.texture_path = SOLMERE_SOURCE_DIR "/tests/data/obj/brick.png";
    for (const char* missing : {"vornbsdf.so", "vornObrant_materials.so"}) {
        SCOPED_TRACE(missing);
        QTemporaryDir bin;
        ASSERT_TRUE(bin.isValid());
        const QDir from(QStringLiteral(SOLMERE_BIN_DIR));
        // The new folder gets links to all files of the real one except the plug-in under test, so
        // nothing else can be the cause.
        for (const QString& name : from.entryList(QDir::Files))
            if (name != QLatin1String(missing)) {
                ASSERT_TRUE(QFile::link(from.filePath(name), bin.filePath(name)));
            }
        vorn_set_program_folder(bin.path().toUtf8().constData());
        vorn_test::MessageCapture log;
        const auto rgb = material_preview::render(&brick, nullptr, nullptr, 16, 16);
        // The buffer still has its full size of 16 * 16 * 3 = 768 bytes, all zero, so a caller
        // can't tell the failure from its size.
        ASSERT_EQ(rgb.size(), 16u * 16u * 3u);
        EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](unsigned char b) { return b == 0; }));
        EXPECT_EQ(log.count(std::string("Could not render the material preview without its plug-in ") +
                            missing + "\n"),
                  1);
    }
}

}  // namespace
