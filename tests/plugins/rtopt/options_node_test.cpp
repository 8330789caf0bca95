// The real-time options node: its table, its record and the module block that builds it.

#include "options_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "solmere_test_paths.h"
#include "vorn/plugin.h"
#include "vorn/render.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

using vorn_test::MessageCapture;
using vorn_test::Session;

namespace {

vornRT_opt* stored_record(vornScene* scene) {
    vornRepository* entry = vorn_repository_open(scene, "vornRT_opt");
    auto* record = static_cast<vornRT_opt*>(vorn_repository_get_pointer(entry));
    vorn_repository_close(entry);
    return record;
}

// Points the core at the delivered plug-ins while a test builds its scene.
struct ProgramFolder {
    ProgramFolder() { vorn_set_program_folder(SOLMERE_BIN_DIR); }
    ~ProgramFolder() { vorn_set_program_folder(nullptr); }
};

TEST(OptionsNode, TableHasTheOptionsInOrderWithTheirLabels) {
    const vornParameter_info* t = vorn::rtopt::option_table();
    EXPECT_EQ(vorn_parameter_count(t), 148);
    EXPECT_STREQ(t[0].name, "fast_ambient");
    EXPECT_STREQ(t[147].name, "revision");
    EXPECT_EQ(t[148].type, VORN_TYPE_NONE);
    EXPECT_STREQ(t[148].name, "");
    EXPECT_STREQ(t[148].description, "");
    int empty = 0, meter = -1;
    for (int i = 0; i < 148; ++i) {
        ASSERT_NE(t[i].description, nullptr);
        if (!*t[i].description) ++empty;
        if (std::string(t[i].name) == "meter_scale") meter = i;
    }
    EXPECT_EQ(empty, 75);
    ASSERT_EQ(meter, 61);
    EXPECT_STREQ(t[meter].description, "scale of one meter in this scene");
    EXPECT_EQ(t[5].type, VORN_TYPE_ARRAY | VORN_TYPE_STRING);
    EXPECT_EQ(t[89].type, VORN_TYPE_ARRAY | VORN_TYPE_INT);
    EXPECT_EQ(t[14].type, VORN_TYPE_MATRIX);
}

TEST(OptionsNode, FirstConstructGivesEveryDefaultAndStoresTheRecord) {
    Session s;
    const vorn::rtopt::OptionsInstaller* in = vorn::rtopt::options_installer();
    EXPECT_EQ(in->instance_size(), 912u);
    EXPECT_EQ(in->parameter_offset(), 0);
    alignas(16) unsigned char memory[912];
    std::memset(memory, 0xab, sizeof memory);
    auto* o = static_cast<vornRT_opt*>(in->construct(s.scene(), memory));
    ASSERT_EQ(static_cast<void*>(o), memory);
    EXPECT_EQ(stored_record(s.scene()), o);
    EXPECT_EQ(o->render_samples, 16);
    EXPECT_EQ(o->fps, 30.0f);
    EXPECT_EQ(o->jpeg_quality, 0.99f);
    EXPECT_STREQ(o->video_filename, "default.mp4");
    EXPECT_STREQ(o->render_folder, "");
    EXPECT_STREQ(o->animation_filenames, "frame.%d.jpg");
    EXPECT_EQ(o->use_envmap, nullptr);
    EXPECT_EQ(o->material_mapping.items, nullptr);
    EXPECT_EQ(o->material_mapping.count, 0u);
    EXPECT_EQ(o->render_layers.items, nullptr);
    EXPECT_EQ(o->render_layers.count, 0u);
    EXPECT_EQ(o->meter_scale, 0.0f);
    EXPECT_EQ(o->offline_render_engine, -1);
    EXPECT_EQ(o->last, 0u);
    // The first private bytes are the node's own: left as handed over.
    EXPECT_EQ(o->node_private[0], 0xab);
    vornRepository* entry = vorn_repository_open(s.scene(), "vornRT_opt");
    vorn_repository_set_pointer(entry, nullptr);
    vorn_repository_close(entry);
}

TEST(OptionsNode, ARecordTheProgramMadeFirstIsUsedAsItIs) {
    Session s;
    vornRT_opt mine;
    mine.render_samples = 99;
    vornRepository* entry = vorn_repository_open(s.scene(), "vornRT_opt");
    vorn_repository_set_pointer(entry, &mine);
    vorn_repository_close(entry);
    alignas(16) unsigned char memory[912] = {};
    EXPECT_EQ(vorn::rtopt::options_installer()->construct(s.scene(), memory), &mine);
    EXPECT_EQ(mine.render_samples, 99);
    for (unsigned char b : memory) ASSERT_EQ(b, 0);
    entry = vorn_repository_open(s.scene(), "vornRT_opt");
    vorn_repository_set_pointer(entry, nullptr);
    vorn_repository_close(entry);
}

// A module block of the scene as the program writes it.
void module_block(vornScene_api& api, const char* name, int type, const void* value) {
    api.module_begin("vornrtopt.so");
    if (name) api.parameter(name, type, value);
    api.module_end();
}

TEST(OptionsNode, ModuleBlocksShareOneRecordAndHandTheMeterScaleOver) {
    ProgramFolder folder;
    Session s;
    const int32_t engine = 1;
    module_block(s.api(), "render_engine", VORN_TYPE_INT, &engine);
    vornRT_opt* o = stored_record(s.scene());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->render_engine, 1);
    // A scene that sets no meter scale hands over 0.
    EXPECT_EQ(s.scene()->options.meter_scale, 0.0f);
    const float scale = 100.0f;
    module_block(s.api(), "meter_scale", VORN_TYPE_FLOAT, &scale);
    EXPECT_EQ(stored_record(s.scene()), o);
    EXPECT_EQ(o->meter_scale, 100.0f);
    EXPECT_EQ(o->render_engine, 1);
    EXPECT_EQ(s.scene()->options.meter_scale, 100.0f);
    // Booleans are stored as 0/1, texts as the node's own copies.
    const int32_t yes = 7;
    module_block(s.api(), "ground_indirect_illumination", VORN_TYPE_BOOL, &yes);
    EXPECT_EQ(o->ground_indirect_illumination, 1);
    std::string folder_name = "renders";
    const char* text = folder_name.c_str();
    module_block(s.api(), "render_folder", VORN_TYPE_STRING, &text);
    folder_name = "changed";
    EXPECT_STREQ(o->render_folder, "renders");
}

TEST(OptionsNode, SettingsThatAreNotEnabledKeepTheirMeterScale) {
    ProgramFolder folder;
    Session s;
    vornOptions*& settings = s.render->render_settings();
    ASSERT_EQ(settings, &s.scene()->options);
    settings->render_settings_enabled = 0;
    const float scale = 100.0f;
    module_block(s.api(), "meter_scale", VORN_TYPE_FLOAT, &scale);
    EXPECT_EQ(stored_record(s.scene())->meter_scale, 100.0f);
    EXPECT_EQ(s.scene()->options.meter_scale, 1.0f);
}

TEST(OptionsNode, UnknownOrMistypedParametersAreReportedAndSkipped) {
    ProgramFolder folder;
    Session s;
    module_block(s.api(), nullptr, 0, nullptr);
    vornRT_opt* o = stored_record(s.scene());
    ASSERT_NE(o, nullptr);
    const vornRT_opt before = *o;
    MessageCapture capture;
    const float f = 3.0f;
    module_block(s.api(), "render_samples", VORN_TYPE_FLOAT, &f);
    module_block(s.api(), "no_such_option", VORN_TYPE_FLOAT, &f);
    EXPECT_EQ(capture.count_containing("render_samples"), 1);
    EXPECT_EQ(capture.count_containing("no_such_option"), 1);
    EXPECT_EQ(std::memcmp(&before, o, sizeof before), 0);
}

TEST(OptionsNode, EntryChecksTheCoreItServes) {
    {
        Session s;
        MessageCapture capture;
        vorn_set_core_identity("another core", 0);
        vorn_rtopt_initialize(s.scene());
        vorn_set_core_identity(nullptr, 0);
        EXPECT_EQ(capture.count("Loading module \"vornrtopt.so\"with different version number\n"), 1);
        EXPECT_EQ(vorn_find_dso_installer(s.scene(), "vornrtopt.so"), vorn::rtopt::options_installer());
    }
    {
        Session s;
        MessageCapture capture;
        vorn_set_core_identity(nullptr, 0x50001);
        vorn_rtopt_initialize(s.scene());
        vorn_set_core_identity(nullptr, 0);
        EXPECT_EQ(capture.count("Cannot load module \"vornrtopt.so\" with an incompatible API\n",
                                VORN_MSG_CRITICAL),
                  1);
        EXPECT_EQ(vorn_find_dso_installer(s.scene(), "vornrtopt.so"), nullptr);
    }
}

}  // namespace
