// The plug-in loaded by file name through the real core: its notes, its installers and tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patterns/smoky.h"
#include "solmere_test_paths.h"
#include "vorn/installer.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::MessageCapture;
using vorn_test::Session;

// Loads the plug-in library into a fresh session and checks what the core then sees: the messages
// sent during the load, the installer behind each shader name, and a shader built through one.
// Each test makes its own Session and loads first, because the lookups go through that session's
// scene. The program folder points at the test binaries just for the load and is reset to null
// even when loading fails; the result is returned so that a test can stop there.
bool load(Session& s) {
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    const bool ok = s.render->load_plugin("vorntextures2.so");
    vorn_set_program_folder(nullptr);
    return ok;
}

// Aliases sit in pairs at an even index and the one after it, such as 2 and 3 for the smoky
// texture; the ninth name has no partner. The loops below rely on this order.
const char* const kNames[] = {"vorn_granite", "granite",     "vorn_smoky", "vorn_fractal_noise", "vorn_noise",
                              "noise",        "vorn_marble", "marble",     "vorn_leather_tex"};

TEST(TextureEntry, PrintsTheEightGroupNotesInOrder) {
    Session s;
    MessageCapture capture;
    // The capture and the verbosity must be in place before the load, since the notes are sent
    // while it runs.
    vorn_set_verbosity(VORN_MSG_VNOTE);
    ASSERT_TRUE(load(s));
    std::vector<std::string> notes;
    for (const auto& m : capture.messages())
        if (m.second.rfind("Installing ", 0) == 0) notes.push_back(m.second);
    const std::vector<std::string> expected = {
        "Installing vorntextures2.so\n",   "Installing Vantor 5.0 shaders\n",
        "Installing Vantor 5.1 shaders\n", "Installing Vantor 6 shaders\n",
        "Installing Vantor 7 shaders\n",   "Installing Vantor 8 shaders\n",
        "Installing Vantor 9 shaders\n",   "Installing experimental shaders\n"};
    EXPECT_EQ(notes, expected);
}

TEST(TextureEntry, AliasesShareOneInstallerAcrossSessions) {
    // Filled in the first session but read after it has ended, so the installers must outlive the
    // session that found them.
    const vornInstaller* first[9] = {};
    {
        Session s;
        ASSERT_TRUE(load(s));
        for (int i = 0; i < 9; ++i) {
            first[i] = vorn_find_shader_installer(s.scene(), kNames[i]);
            ASSERT_NE(first[i], nullptr) << kNames[i];
        }
    }
    for (int i = 0; i < 8; i += 2) {
        EXPECT_EQ(first[i], first[i + 1]) << kNames[i];
        EXPECT_EQ(first[i]->parameter_info(), first[i + 1]->parameter_info());
    }
    // Compares the first name of each pair and the unpaired ninth with one another, so that
    // distinct textures cannot share an installer.
    for (int i = 0; i < 9; i += 2)
        for (int j = i + 2; j < 9; j += 2) EXPECT_NE(first[i], first[j]);
    Session again;
    ASSERT_TRUE(load(again));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(vorn_find_shader_installer(again.scene(), kNames[i]), first[i]);
}

TEST(TextureEntry, InstallersAnswerTypeFlagsAvailabilityAndTables) {
    Session s;
    ASSERT_TRUE(load(s));
    // A default-constructed installer supplies the core's own availability, so the expected value
    // is not fixed here.
    const vornInstaller core_default;
    const struct {
        const char* name;
        int parameters;
    } cases[] = {{"vorn_granite", 6},
                 {"vorn_leather_tex", 7},
                 {"vorn_marble", 10},
                 {"vorn_noise", 8},
                 {"vorn_smoky", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vornInstaller* in = vorn_find_shader_installer(s.scene(), c.name);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->return_type(), 1);
        EXPECT_EQ(in->flags(), 0x800u);
        EXPECT_EQ(in->availability(), core_default.availability());
        const vornParameter_info* t = in->parameter_info();
        EXPECT_EQ(vorn_parameter_count(t), c.parameters);
        // The count leaves out the closing entry, so index c.parameters is the terminator: type 0
        // with empty strings.
        const vornParameter_info& end = t[c.parameters];
        EXPECT_EQ(end.type, 0);
        EXPECT_STREQ(end.name, "");
        EXPECT_STREQ(end.description, "");
    }
}

TEST(TextureEntry, SmokyConstructWritesItsDefaults) {
    Session s;
    ASSERT_TRUE(load(s));
    const vornInstaller* in = vorn_find_shader_installer(s.scene(), "vorn_fractal_noise");
    ASSERT_NE(in, nullptr);
    // The installer constructs into memory the caller provides, so the size has to come from the
    // installer itself.
    void* memory = vorn_malloc_aligned(in->instance_size(), 16);
    auto* shader = static_cast<vornShader*>(in->construct(s.scene(), memory));
    ASSERT_EQ(shader, memory);
    // The alias leads to the same installer as vorn_smoky, which is what makes this downcast
    // valid.
    auto* smoky = static_cast<vorn::tex::Smoky*>(shader);
    EXPECT_FLOAT_EQ(smoky->fall_off, 1.2f);
    EXPECT_EQ(smoky->levels, 5);
    EXPECT_TRUE(smoky->transform_obj_to_uv.is_identity());
    EXPECT_EQ(smoky->projector, nullptr);
    // The object was built in a raw block, so it is destroyed by hand and the block freed
    // separately; delete would not match the allocation.
    shader->~vornShader();
    vorn_free_aligned(memory);
}

}  // namespace
