// The plug-in's entry as the core loads it: the checks of the core, the names it registers,
// their installers, tables and flags.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "output_session.h"

namespace {

using namespace output_test;

// Sets the core's answers to its checks for one scope.
struct CoreIdentity {
    CoreIdentity(const char* banner, int api) { vorn_set_core_identity(banner, api); }
    ~CoreIdentity() { vorn_set_core_identity(nullptr, 0); }
};

const char* const kNames[] = {"pic",   "fpic", "float",          "raw", "rgb", "texture",
                              "gamma", "none", "vorn_output_raw"};

const vornInstaller* find(CoreSession& s, const char* name) {
    return vorn_find_output_installer(s.scene(), name);
}

TEST(PluginEntry, EveryNameResolvesAndAliasesShareTheirInstaller) {
    CoreSession s;
    for (const char* name : kNames) EXPECT_NE(find(s, name), nullptr) << name;
    EXPECT_EQ(find(s, "fpic"), find(s, "pic"));
    EXPECT_EQ(find(s, "raw"), find(s, "float"));
    EXPECT_EQ(find(s, "rgb"), find(s, "float"));
    EXPECT_NE(find(s, "pic"), find(s, "float"));
}

TEST(PluginEntry, TablesAndFlags) {
    CoreSession s;
    const struct {
        const char* name;
        unsigned flags;
        int type;  // of the one parameter; 0 = none
        const char* parameter;
        const char* description;
    } cases[] = {
        {"pic", 0, VORN_TYPE_BOOL, "flush", "flush on|off"},
        {"float", 0, 0, "", ""},
        {"texture", 0, VORN_TYPE_BOOL, "temporary", "do not keep texture in memory"},
        {"gamma", VORN_INSTALLER_CHAIN, VORN_TYPE_FLOAT, "gamma", "gamma correction"},
        {"none", VORN_INSTALLER_CHAIN, 0, "", ""},
        {"vorn_output_raw", 0, VORN_TYPE_POINTER, "buffer", "raw buffer"},
    };
    EXPECT_EQ(VORN_INSTALLER_CHAIN, 4096u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vornInstaller* installer = find(s, c.name);
        ASSERT_NE(installer, nullptr);
        EXPECT_EQ(installer->flags(), c.flags);
        const vornParameter* table = installer->parameter_info();
        ASSERT_NE(table, nullptr);
        int n = 0;
        if (c.type) {
            EXPECT_EQ(table[0].type, c.type);
            EXPECT_STREQ(table[0].name, c.parameter);
            EXPECT_STREQ(table[0].description, c.description);
            EXPECT_EQ(table[0].default_value.v[0], 0.0);
            n = 1;
        }
        // The terminator: type 0 with an empty name and description.
        EXPECT_EQ(table[n].type, VORN_TYPE_NONE);
        EXPECT_STREQ(table[n].name, "");
        EXPECT_STREQ(table[n].description, "");
        EXPECT_GE(installer->instance_size(), sizeof(vornOutput_driver));
        // A parameter block starts behind the core's base.
        if (c.type) {
            EXPECT_GE(installer->parameter_offset(), static_cast<int>(sizeof(vornOutput_driver)));
        }
    }
}

TEST(PluginEntry, ABannerMismatchAloneStillRegistersEverything) {
    MessageCapture log;
    CoreIdentity other("vornrender 3.9.9 (elsewhere)", 0x40001);
    CoreSession s;
    EXPECT_EQ(log.count("Loading module \"vornoutput.so\"with different version number\n", VORN_MSG_WARNING),
              1);
    for (const char* name : kNames) EXPECT_NE(find(s, name), nullptr) << name;
}

TEST(PluginEntry, AnIncompatibleApiRegistersNothing) {
    MessageCapture log;
    CoreIdentity other(VORN_BUILD_BANNER, 0x50000);
    CoreSession s;
    EXPECT_EQ(log.count("Cannot load module \"vornoutput.so\" with an incompatible API\n", VORN_MSG_CRITICAL),
              1);
    for (const char* name : kNames) {
        if (std::strcmp(name, "texture") == 0) continue;  // the core's own
        EXPECT_EQ(find(s, name), nullptr) << name;
    }
    // "texture" is still the core's driver, without the plug-in's parameter.
    ASSERT_NE(find(s, "texture"), nullptr);
    EXPECT_EQ(vorn_parameter_find(find(s, "texture"), "temporary"), -1);
}

// The plug-in's "texture" replaces the core's own when the core loads the plug-in.
TEST(PluginEntry, ThePluginsTextureServes) {
    CoreSession s;
    EXPECT_EQ(vorn_parameter_find(find(s, "texture"), "temporary"), 0);
}

// The image formats' writers come from a module beside the plug-in, loaded on the first image
// file: without it an image output fails at init, naming the file and the module. In a process
// of its own, since the plug-in looks for the module once.
TEST(PluginEntry, WithoutTheImageWriterModuleAnImageOutputFailsWithTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("vornoutput_no_images_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::error_code error;
        std::filesystem::create_symlink(SOLMERE_BIN_DIR "/vornoutput.so", folder / "vornoutput.so", error);
        int code = error ? 2 : 0;
        if (!code) {
            MessageCapture log;
            CoreSession s({}, folder.c_str());
            Driver d(s.scene(), "png");
            const std::string file = (folder / "x.png").string();
            if (!d)
                code = 3;
            else if (d->init(s.scene(), 4, 4, 1.0f, file.c_str(), 0, 3))
                code = 4;
            else if (log.count_containing(
                         "Failed to open '" + file + "' for writing: the image writer module \"" +
                         (folder / "vornoutput_images.so").string() + "\" could not be loaded") != 1)
                code = 5;
            else if (std::filesystem::exists(file))
                code = 6;
        }
        std::filesystem::remove_all(folder, error);
        std::_Exit(code);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

}  // namespace
