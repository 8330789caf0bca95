// The AxF material cache and the exported material: sharing, reloading, flushing, the shader
// names, the printed description and the log bridge.

#include "axf_cache.h"

#include <gtest/gtest.h>

#include <sstream>

#include "axf_descriptions.h"
#include "vdb_files.h"
#include "vorn/archive.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn;
using namespace axf_desc;
using cache_test::TempDir;
using vorn_test::MessageCapture;
using vorn_test::Session;

// Gives each test a folder and a session of its own. The session is declared last and therefore
// destroyed first, while the folder object still exists.
class AxfCache : public ::testing::Test {
protected:
    const vornScene& scene() { return *session.scene(); }
    TempDir dir;
    Session session;
};

TEST_F(AxfCache, LoadsShareLiveMaterialsAndReloadReleasedOnes) {
    const std::string path = dir.write("paint.axf", file(json::array({carPaint()})));
    MessageCapture messages;
    // The release of a material is reported at the VNOTE level, so the verbosity is raised for the
    // "Releasing" check below.
    vorn_set_verbosity(VORN_MSG_VNOTE);
    const std::string loading = "Loading axf file '" + path + "'\n";

    auto a = axfLoad(scene(), path.c_str());
    auto b = axfLoad(scene(), path.c_str());
    ASSERT_TRUE(a);
    // Both calls must return the same object, not equal copies: the file is read once and the
    // second call is answered from the cache.
    EXPECT_EQ(a, b);
    EXPECT_EQ(messages.count(loading, VORN_MSG_INFO), 1);
    EXPECT_EQ(messages.count("Return cached axf file '" + path + "'\n", VORN_MSG_INFO), 1);

    // Another name of the same path, through the scene's search path.
    vorn_add_path(session.scene(), dir.path().c_str(), 0);
    EXPECT_EQ(axfLoad(scene(), "paint.axf"), a);

    // Both holders have to let go before the material is released, as the cache itself does not
    // keep it alive. The next load must therefore read the file again, bringing the count to 2.
    a.reset();
    b.reset();
    EXPECT_EQ(messages.count("Releasing '" + path + "'\n", VORN_MSG_VNOTE), 1);
    auto c = axfLoad(scene(), path.c_str());
    ASSERT_TRUE(c);
    EXPECT_EQ(messages.count(loading), 2);

    // Flushing makes the cache forget the material while c still holds it. c stays intact, and a
    // new load yields a different object after a third read.
    axfFlush();
    EXPECT_EQ(c->getShaderType(), "bsdf_axf_carpaint");  // a held material keeps working
    EXPECT_EQ(c->carPaint->lobes.size(), 1u);
    auto d = axfLoad(scene(), path.c_str());
    EXPECT_NE(c, d);
    EXPECT_EQ(messages.count(loading), 3);
}

TEST_F(AxfCache, MaterialKindsShaderNamesAndDescription) {
    struct Case {
        json representation;
        int kind;
        const char* shader;
    };
    const Case cases[] = {{svbrdf(false), 0, "bsdf_axf_svbrdf"},
                          {carPaint(), 1, "bsdf_axf_carpaint"},
                          {volumetric(), 2, "bsdf_axf_volumetric"}};
    int i = 0;
    for (const Case& c : cases) {
        // Every case gets its own file name, so none is answered from the cache with the material
        // of an earlier one.
        const std::string path =
            dir.write("m" + std::to_string(i++) + ".axf", file(json::array({c.representation})));
        auto material = axfLoad(scene(), path.c_str());
        ASSERT_TRUE(material) << c.shader;
        EXPECT_EQ(material->kind, c.kind);
        EXPECT_EQ(material->getShaderType(), c.shader);
        EXPECT_EQ(material->metadata, "{}");
        EXPECT_STREQ(material->materialName, "Sample");
        EXPECT_STREQ(material->name, path.c_str());
    }

    const std::string path = dir.write("paint.axf", file(json::array({carPaint()})));
    auto paint = axfLoad(scene(), path.c_str());
    MessageCapture messages;
    paint->print();
    EXPECT_EQ(messages.count("AxF " + path + "\n"), 1);
    EXPECT_EQ(messages.count("  Material: Sample\n"), 1);
    // The default car paint has three coefficients, 0, 0.5 and 1e-6, but one lobe is printed: the
    // two negligible ones are dropped when the file is decoded.
    EXPECT_EQ(messages.count("  Type: Carpaint\n    kd = 0.125\n    Lobe: weight = 0.5 width = 0.5 F0 = 0.2\n"
                             "    flakes: no\n\n"),
              1);
    EXPECT_EQ(messages.count("  No coating\n"), 1);
}

TEST_F(AxfCache, FilesThatDecodeToNothingAreNotCached) {
    MessageCapture messages;
    json noColors = carPaint();
    noColors["textures"] = json::array();
    const std::string path = dir.write("broken.axf", file(json::array({noColors})));
    EXPECT_FALSE(axfLoad(scene(), path.c_str()));
    EXPECT_EQ(messages.count("Unsupported AxF file " + path + "\n", VORN_MSG_CRITICAL), 1);
    // Overwrites the same path with a usable description. Had the failure been remembered under
    // that path, the next load would still return nothing.
    dir.write("broken.axf", file(json::array({carPaint()})));
    EXPECT_TRUE(axfLoad(scene(), path.c_str()));
    EXPECT_FALSE(axfLoad(scene(), dir.file("missing.axf").c_str()));
}

TEST_F(AxfCache, ANameThatIsNotUtf8FailsAndTheCacheStaysUsable) {
    MessageCapture messages;
    // The byte 0xff cannot occur in UTF-8. The load must report this and return nothing rather
    // than let an exception out, and the good file afterwards shows that the cache still works.
    const std::string bad = dir.write("bad\xff.axf", file(json::array({carPaint()})));
    EXPECT_FALSE(axfLoad(scene(), bad.c_str()));
    EXPECT_EQ(
        messages.count("Cannot open AxF file " + bad + ": the name is not valid UTF-8\n", VORN_MSG_CRITICAL),
        1);
    const std::string good = dir.write("good.axf", file(json::array({carPaint()})));
    EXPECT_TRUE(axfLoad(scene(), good.c_str()));
}

TEST_F(AxfCache, SystemFoldersAreSearchedWithASeparator) {
    TempDir system;
    system.write("system.axf", file(json::array({volumetric()})));
    const char* folders[] = {system.path().c_str()};
    vorn_set_system_paths(folders, 1);
    auto material = axfLoad(scene(), "system.axf");
    // The folder list is cleared before the assertion, since a failing ASSERT leaves the test at
    // once and would keep the list set for later tests.
    vorn_set_system_paths(nullptr, 0);
    ASSERT_TRUE(material);
    EXPECT_STREQ(material->name, system.file("system.axf").c_str());
}

TEST(AxfColor, WhiteInAFreshStream) {
    std::ostringstream out;
    axfWriteColor(out, vornColor(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(out.str(), "      RGB(1.00000, 1.00000, 1.00000)");
    // Precision 6 and width 0 are the defaults of a stream. The colour is written with five fixed
    // decimals, so these settings have to be put back; otherwise 0.5 would come out as 0.50000.
    EXPECT_EQ(out.precision(), 6);
    EXPECT_EQ(out.width(), 0);
    out << 0.5;
    EXPECT_EQ(out.str().substr(out.str().size() - 3), "0.5");  // flags restored
}

TEST(AxfLog, LevelsAndChannelsMapToCoreMessages) {
    MessageCapture messages;
    axfLogToVorn(2, 1, L"decoder failed");
    axfLogToVorn(1, 0, L"slow disk");
    // Levels 2, 1 and 0 become critical, warning and info. Channel 7 has no name of its own, so
    // the bare prefix is used, and the wide character U+00E9 must arrive as the two UTF-8 bytes c3
    // a9.
    axfLogToVorn(0, 7, L"hello \u00e9");
    EXPECT_EQ(messages.count("[axf.decoders] decoder failed\n", VORN_MSG_CRITICAL), 1);
    EXPECT_EQ(messages.count("[axf.io] slow disk\n", VORN_MSG_WARNING), 1);
    EXPECT_EQ(messages.count("[axf] hello \xc3\xa9\n", VORN_MSG_INFO), 1);
}

}  // namespace
