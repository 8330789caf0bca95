// Loading plug-ins by file name from the program folder.

#include "vorn/plugin.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "solmere_test_paths.h"
#include "vorn/installer.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

using vorn_test::MessageCapture;
using vorn_test::Session;

namespace {

// The expected folder is worked out independently of the library: the kernel's link to the running
// executable gives its path, and the parent of that path must equal what vorn_program_folder
// reports.
TEST(Plugins, ProgramFolderIsTheExecutablesFolder) {
    char buf[4096];
    // readlink writes no terminating zero and returns the length or -1, so failure stops at the
    // assertion and the string is built from n bytes.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    const std::string exe(buf, static_cast<size_t>(n));
    EXPECT_EQ(std::string(vorn_program_folder()), std::filesystem::path(exe).parent_path().string());
}

// A failed load returns false and leaves one message naming the file. That message must also be
// the first one captured, with error severity.
TEST(Plugins, MissingPluginIsLoggedAndNotFatal) {
    Session s;
    MessageCapture capture;
    EXPECT_FALSE(s.render->load_plugin("vornbsdf.so"));
    EXPECT_EQ(capture.count_containing("vornbsdf.so"), 1);
    EXPECT_EQ(capture.messages().at(0).first, VORN_MSG_ERROR);
    // Names that could leave the plug-in folders are refused.
    EXPECT_FALSE(vorn_load_shared_library(s.scene(), "../vorntest_plugin.so", false));
    EXPECT_FALSE(vorn_load_shared_library(s.scene(), "/tmp/vorntest_plugin.so", false));
}

// The capture outlives both sessions, so its counts add up: 1 after two loads in the first
// session, 2 after the load in the second.
TEST(Plugins, TestPluginIsInitialisedOncePerSessionAndServesItsShader) {
    MessageCapture capture;
    {
        Session s;
        ASSERT_TRUE(s.render->load_plugin("vorntest_plugin.so"));
        // Loading the same file again in one session succeeds but must not run the initialisation
        // a second time.
        ASSERT_TRUE(s.render->load_plugin("vorntest_plugin.so"));
        EXPECT_EQ(capture.count_containing("test plug-in initialised"), 1);
        ASSERT_NE(vorn_find_shader_installer(s.scene(), "test_constant"), nullptr);

        const int id = s.api().shader_new("test_constant");
        const float half = 0.5f;
        // color is left at its default. Its green component is 0.5, as checked below, and with
        // scale 0.5 the expected green is 0.25.
        s.api().parameter("scale", VORN_TYPE_FLOAT, &half);
        s.api().shader_end();
        vornShader* shader = vorn_shader_from_id(s.scene(), id);
        ASSERT_NE(shader, nullptr);
        vornRay ray;
        ray.scene = s.scene();
        vornColor c;
        EXPECT_EQ(vorn_call_shader(&ray, shader, &c), 1);
        EXPECT_FLOAT_EQ(c.r, 0.125f);
        EXPECT_FLOAT_EQ(c.g, 0.25f);
        EXPECT_FLOAT_EQ(c.b, 0.375f);
        EXPECT_EQ(vorn_call_info_shader(&ray, shader, VORN_QUERY_IS_LIGHT, nullptr), 1);
        const vornParameter_info* color =
            vorn_parameter_record(vorn_find_shader_installer(s.scene(), "test_constant"), 0);
        ASSERT_NE(color, nullptr);
        EXPECT_STREQ(color->name, "color");
        EXPECT_EQ(color->default_value.v[1], 0.5);
    }
    Session again;
    ASSERT_TRUE(again.render->load_plugin("vorntest_plugin.so"));
    EXPECT_EQ(capture.count_containing("test plug-in initialised"), 2);
}

// The unload call takes no scene and runs after the session has ended. A repeated unload finds
// nothing left, so the count stays at 1 until another load and unload raise it to 2.
TEST(Plugins, UnloadingCallsEachPluginsExitOnceAndAllowsALaterLoad) {
    MessageCapture capture;
    {
        Session s;
        ASSERT_TRUE(s.render->load_plugin("vorntest_plugin.so"));
    }
    vorn_unload_shared_libraries();
    EXPECT_EQ(capture.count("test plug-in exit\n"), 1);
    vorn_unload_shared_libraries();
    EXPECT_EQ(capture.count("test plug-in exit\n"), 1);
    {
        Session s;
        ASSERT_TRUE(s.render->load_plugin("vorntest_plugin.so"));
        EXPECT_NE(vorn_find_shader_installer(s.scene(), "test_constant"), nullptr);
    }
    vorn_unload_shared_libraries();
    EXPECT_EQ(capture.count("test plug-in exit\n"), 2);
}

// The program folder is set without naming a scene, so a changed value would outlast the session.
// Each change is therefore undone with a null pointer before the test moves on.
TEST(Plugins, ProgramFolderCanBePointedElsewhere) {
    Session s;
    MessageCapture capture;
    vorn_set_program_folder("/nonexistent-folder");
    EXPECT_FALSE(s.render->load_plugin("vorntest_plugin.so"));
    vorn_set_program_folder(nullptr);
    // The scene's search paths come after the program folder.
    Session t;
    vorn_set_program_folder("/nonexistent-folder");
    // With the program folder pointing nowhere, this added path is what lets the load below
    // succeed.
    vorn_add_path(t.scene(), SOLMERE_BIN_DIR "/../test_bin", 0);
    EXPECT_TRUE(t.render->load_plugin("vorntest_plugin.so"));
    vorn_set_program_folder(nullptr);
}

// The accepted and refused numbers fit one rule: the upper part must match and the lower part may
// not exceed the core's. So 0x40000 passes against 0x40001, while 0x40002 and 0x50001 fail.
TEST(Plugins, VersionChecks) {
    Session s;
    EXPECT_TRUE(vorn_check_signature(*s.scene(), VORN_BUILD_BANNER));
    EXPECT_FALSE(vorn_check_signature(*s.scene(), "other"));
    EXPECT_TRUE(vorn_check_api_version(*s.scene(), 0x40001));
    EXPECT_TRUE(vorn_check_api_version(*s.scene(), 0x40000));
    EXPECT_FALSE(vorn_check_api_version(*s.scene(), 0x40002));
    EXPECT_FALSE(vorn_check_api_version(*s.scene(), 0x50001));
}

}  // namespace

namespace {

// A node whose construct hands back a record of its own instead of the memory it was given.
struct SharedRecord {
    int32_t value = 0;
    // Raised by build on whichever record it receives, which shows whether the core passed on the
    // returned record or its own memory.
    int32_t builds = 0;
};

class RecordInstaller : public vornInstaller {
public:
    // The core still allocates this much although construct leaves it unused; the test later reads
    // that memory as a SharedRecord.
    size_t instance_size() const override { return sizeof(SharedRecord); }
    void* construct(vornScene* scene, void* memory) const override {
        seen_scene = scene;
        handed = memory;
        return &record;
    }
    void* build(vornScene*, void* instance) const override {
        built = instance;
        ++static_cast<SharedRecord*>(instance)->builds;
        return instance;
    }
    // These members are mutable because the overridden installer methods are const, yet the test
    // needs them to record what they were given.
    mutable SharedRecord record;
    mutable vornScene* seen_scene = nullptr;
    mutable void* handed = nullptr;
    mutable void* built = nullptr;
};

// Registration alone must run construct and then build, since the checks follow it with no other
// call in between.
TEST(Plugins, NodeIsTheRecordConstructHandsBack) {
    Session s;
    RecordInstaller installer;
    ASSERT_TRUE(vorn_register_dso_installer(s.scene(), &installer));
    EXPECT_EQ(installer.seen_scene, s.scene());
    ASSERT_NE(installer.handed, nullptr);
    EXPECT_NE(installer.handed, &installer.record);
    EXPECT_EQ(installer.built, &installer.record);
    EXPECT_EQ(installer.record.builds, 1);
    // The memory handed over stays as the core made it: zeroed.
    EXPECT_EQ(static_cast<SharedRecord*>(installer.handed)->builds, 0);
}

}  // namespace
