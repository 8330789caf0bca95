// The core's side of the output-driver contract: parameters written into drivers, the init
// arguments, the output chain with its filters, failed drivers, the image database and the
// bookkeeping calls drivers use.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vorn/archive.h"
#include "vorn/image.h"
#include "vorn/installer.h"
#include "vorn/memory.h"
#include "vorn/output_driver.h"
#include "vorn/plugin.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

using vorn_test::MessageCapture;
using vorn_test::Session;

namespace {

// ---- parameters at the driver's offset ----

class ParameterDriver : public vornOutput_driver {
public:
    int32_t count = 1;
    float scale = 1.0f;
    int32_t on = 0;
    float tint[3] = {0.1f, 0.2f, 0.3f};
    void* target = nullptr;  // 8-aligned after the colour
    int32_t kept = 77;
};

constexpr vornParameter kParameterTable[] = {
    {VORN_TYPE_INT, "count", ""},
    {VORN_TYPE_FLOAT, "scale", ""},
    {VORN_TYPE_BOOL, "on", ""},
    {VORN_TYPE_COLOR, "tint", ""},
    {VORN_TYPE_POINTER, "target", ""},
    {VORN_TYPE_INT, "kept", ""},
    {},
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr int kFirst = static_cast<int>(offsetof(ParameterDriver, count));
static_assert(vorn_parameter_storage_offset(kParameterTable, 4, kFirst) ==
              static_cast<int>(offsetof(ParameterDriver, target)));
static_assert(vorn_parameter_storage_offset(kParameterTable, 5, kFirst) ==
              static_cast<int>(offsetof(ParameterDriver, kept)));
#pragma GCC diagnostic pop

class ParameterInstaller : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(ParameterDriver); }
    void* construct(vornScene*, void* m) const override {
        return static_cast<vornOutput_driver*>(new (m) ParameterDriver());
    }
    const vornParameter_info* parameter_info() const override { return kParameterTable; }
    int parameter_offset() const override { return kFirst; }
};

void image_block(vornScene_api& api, int w, int h) {
    api.image_begin();
    api.parameter("width", VORN_TYPE_INT, &w);
    api.parameter("height", VORN_TYPE_INT, &h);
    const int32_t samples = 1;
    api.parameter("samples", VORN_TYPE_INT, &samples);
}

TEST(OutputContract, GivenParametersAreWrittenInTableOrderAndOthersKeepTheirDefaults) {
    static const ParameterInstaller installer;
    Session s;
    vorn_register_output(s.scene(), "params", &installer);
    int target_object = 0;
    void* target = &target_object;
    image_block(s.api(), 4, 4);
    s.api().output_begin("p", "params", "rgb");
    const int32_t count = 5, on = 3;
    const float scale = 2.5f, tint[3] = {1.0f, 2.0f, 3.0f};
    s.api().parameter("count", VORN_TYPE_INT, &count);
    s.api().parameter("scale", VORN_TYPE_FLOAT, &scale);
    s.api().parameter("on", VORN_TYPE_INT, &on);
    s.api().parameter("tint", VORN_TYPE_COLOR, tint);
    s.api().parameter("target", VORN_TYPE_POINTER, &target);
    s.api().output_end();
    s.api().output_begin("q", "params", "rgb");  // nothing given: the constructor's values
    s.api().output_end();
    s.api().image_end();
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    auto* p = static_cast<ParameterDriver*>(vorn_output_driver_get(s.scene(), 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 5);
    EXPECT_EQ(p->scale, 2.5f);
    EXPECT_EQ(p->on, 1);
    EXPECT_EQ(p->tint[2], 3.0f);
    EXPECT_EQ(p->target, target);
    EXPECT_EQ(p->kept, 77);
    auto* q = static_cast<ParameterDriver*>(vorn_output_driver_get(s.scene(), 1));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->count, 1);
    EXPECT_EQ(q->scale, 1.0f);
    EXPECT_EQ(q->tint[0], 0.1f);
    EXPECT_EQ(q->target, nullptr);
}

// A scene file cannot give an address: "target" as a number is refused with a warning naming
// the output and the parameter.
TEST(OutputContract, ASceneFileCannotSetAnAddress) {
    static const ParameterInstaller installer;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorn_output_contract";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "scene.mzl").string();
    std::string text;
    {
        Session writer;
        writer.render->set_scene_output(VORN_SCENE_OUTPUT_TEXT, file.c_str(), false);
        image_block(writer.api(), 4, 4);
        writer.api().output_begin("p", "params", "rgb");
        const int32_t address = 4096, count = 9;
        writer.api().parameter("target", VORN_TYPE_INT, &address);
        writer.api().parameter("count", VORN_TYPE_INT, &count);
        writer.api().output_end();
        writer.api().image_end();
        writer.api().end_scene();
    }
    Session s;
    vorn_register_output(s.scene(), "params", &installer);
    MessageCapture log;
    ASSERT_TRUE(s.render->parse(file.c_str(), 0, false, nullptr));
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    auto* p = static_cast<ParameterDriver*>(vorn_output_driver_get(s.scene(), 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->target, nullptr);
    EXPECT_EQ(p->count, 9);
    EXPECT_EQ(log.count_containing("Output \"p\": parameter \"target\""), 1);
    std::filesystem::remove_all(dir);
}

// ---- init arguments, the chain and failed drivers ----

struct Call {
    std::string who, what;
    float value = 0.0f;
};
std::vector<Call>* g_calls = nullptr;

void log_call(const std::string& who, const std::string& what, float value = 0.0f) {
    if (g_calls) g_calls->push_back({who, what, value});
}

struct InitArguments {
    int width = 0, height = 0, first = -1, count = -1;
    float gamma = 0.0f;
    std::string file;
};
InitArguments g_init;

// Logs each call with element 0 of the block's first pixel. "fail" in the name fails init.
class RecordingDriver : public vornOutput_driver {
public:
    bool init(vornScene*, int width, int height, float gamma, const char* file, int first,
              int count) override {
        name_ = file;
        g_init = {width, height, first, count, gamma, file};
        log_call(name_, "init");
        return name_.find("fail") == std::string::npos;
    }
    void save_image() override { log_call(name_, "save"); }
    void exit(vornScene*) override { log_call(name_, "exit"); }
    void output_block(const vornImage_block* b) override { log_call(name_, "block", b->pixels()[0]); }
    void show_block(const vornImage_block* b) const override { log_call(name_, "show", b->pixels()[0]); }
    ~RecordingDriver() override { log_call(name_, "destroy"); }

protected:
    std::string name_;
};

// Doubles element 0 of every pixel in place.
class DoublingFilter : public RecordingDriver {
public:
    void output_block(const vornImage_block* b) override {
        RecordingDriver::output_block(b);
        const_cast<vornImage_block*>(b)->pixels()[0] *= 2.0f;
    }
};

// Takes the drivers behind it over: it clears the link and forwards blocks itself, adding 10.
class TakeOverFilter : public RecordingDriver {
public:
    bool init(vornScene* scene, int width, int height, float gamma, const char* file, int first,
              int count) override {
        own_ = next;
        next = nullptr;
        return RecordingDriver::init(scene, width, height, gamma, file, first, count);
    }
    void output_block(const vornImage_block* b) override {
        RecordingDriver::output_block(b);
        const_cast<vornImage_block*>(b)->pixels()[0] += 10.0f;
        for (vornOutput_driver* d = own_; d; d = d->next) d->output_block(b);
    }

private:
    vornOutput_driver* own_ = nullptr;
};

template <class Driver, unsigned Flags>
class TestInstaller : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(Driver); }
    void* construct(vornScene*, void* m) const override {
        return static_cast<vornOutput_driver*>(new (m) Driver());
    }
    unsigned flags() const override { return Flags; }
};

struct ChainScene {
    std::vector<Call> calls;
    Session s;
    explicit ChainScene(const std::vector<std::pair<const char*, const char*>>& outputs) {
        static const TestInstaller<RecordingDriver, 0> recorder;
        static const TestInstaller<DoublingFilter, VORN_INSTALLER_CHAIN> doubling;
        static const TestInstaller<TakeOverFilter, VORN_INSTALLER_CHAIN> take_over;
        static const TestInstaller<TakeOverFilter, 0> not_a_filter;
        g_calls = &calls;
        vorn_register_output(s.scene(), "record", &recorder);
        vorn_register_output(s.scene(), "double", &doubling);
        vorn_register_output(s.scene(), "take", &take_over);
        vorn_register_output(s.scene(), "unflagged", &not_a_filter);
        image_block(s.api(), 4, 4);
        for (auto& [name, driver] : outputs) {
            s.api().output_begin(name, driver, "rgba");
            s.api().output_end();
        }
        s.api().image_end();
        s.api().end_scene();
    }
    ~ChainScene() {
        s.render->exit(VORN_EXIT_ALL);
        g_calls = nullptr;
    }
    void block(float value) {
        struct {
            vornImage_block header{0, 0, 1, 1};
            float pixel[VORN_PIXEL_FLOATS] = {};
        } b;
        b.pixel[0] = value;
        vorn_output_block(s.scene(), &b.header);
    }
    // What `who` was handed, in order ("block" calls with their element 0).
    std::vector<float> blocks(const std::string& who) const {
        std::vector<float> v;
        for (auto& c : calls)
            if (c.who == who && c.what == "block") v.push_back(c.value);
        return v;
    }
    int count(const std::string& who, const std::string& what) const {
        int n = 0;
        for (auto& c : calls) n += c.who == who && c.what == what;
        return n;
    }
};

TEST(OutputContract, InitGetsTheImageSizeGammaNameAndElements) {
    ChainScene c({});
    c.s.scene()->options.gamma = 2.2f;
    c.s.api().output_begin("/tmp/picture.bin", "record", "f1-3");
    c.s.api().output_end();
    ASSERT_TRUE(vorn_output_init(c.s.scene(), true));
    EXPECT_EQ(g_init.width, 4);
    EXPECT_EQ(g_init.height, 4);
    EXPECT_FLOAT_EQ(g_init.gamma, 2.2f);
    EXPECT_EQ(g_init.file, "/tmp/picture.bin");
    EXPECT_EQ(g_init.first, VORN_PIXEL_EXTRA);
    EXPECT_EQ(g_init.count, 3);
}

TEST(OutputContract, AFilterChangesTheBlockForTheDriversDefinedAfterIt) {
    ChainScene c({{"before", "record"}, {"filter", "double"}, {"after", "record"}});
    ASSERT_TRUE(c.s.render->setup(VORN_SETUP_ALL));
    c.block(1.5f);
    EXPECT_EQ(c.blocks("before"), std::vector<float>{1.5f});
    EXPECT_EQ(c.blocks("filter"), std::vector<float>{1.5f});
    EXPECT_EQ(c.blocks("after"), std::vector<float>{3.0f});
    // Saving and display updates go down the same list.
    vorn_output_save_images(c.s.scene());
    EXPECT_EQ(c.count("after", "save"), 1);
}

TEST(OutputContract, AFilterThatClearsItsLinkTakesTheDriversBehindItOver) {
    ChainScene c({{"front", "record"}, {"filter", "take"}, {"behind", "record"}, {"last", "record"}});
    ASSERT_TRUE(c.s.render->setup(VORN_SETUP_ALL));
    c.block(1.0f);
    vorn_output_save_images(c.s.scene());
    struct {
        vornImage_block header{0, 0, 1, 1};
        float pixel[VORN_PIXEL_FLOATS] = {};
    } shown;
    vorn_output_show_block(c.s.scene(), &shown.header);
    EXPECT_EQ(c.blocks("front"), std::vector<float>{1.0f});
    // Only through the filter, once each.
    EXPECT_EQ(c.blocks("behind"), std::vector<float>{11.0f});
    EXPECT_EQ(c.blocks("last"), std::vector<float>{11.0f});
    EXPECT_EQ(c.count("behind", "save"), 0);
    EXPECT_EQ(c.count("behind", "show"), 0);
    EXPECT_EQ(c.count("front", "show"), 1);
    c.s.render->exit(VORN_EXIT_ALL);
    // Every driver ends once, the filter before the drivers it took over.
    std::vector<std::string> exits;
    for (auto& call : c.calls)
        if (call.what == "exit") exits.push_back(call.who);
    EXPECT_EQ(exits, (std::vector<std::string>{"front", "filter", "behind", "last"}));
    for (const char* who : {"front", "filter", "behind", "last"})
        EXPECT_EQ(c.count(who, "destroy"), 1) << who;
}

// Clearing the link takes nothing over unless the installer says it is a filter.
TEST(OutputContract, OnlyFlaggedInstallersTakeTheChainOver) {
    ChainScene c({{"filter", "unflagged"}, {"behind", "record"}});
    ASSERT_TRUE(c.s.render->setup(VORN_SETUP_ALL));
    c.block(1.0f);
    // Once from the driver itself, once from the core.
    EXPECT_EQ(c.blocks("behind"), (std::vector<float>{11.0f, 11.0f}));
}

TEST(OutputContract, ADriverWhoseInitFailsGetsNoBlocksButEndsOnce) {
    ChainScene c({{"fail here", "record"}, {"fine", "record"}});
    {
        MessageCapture log;
        EXPECT_FALSE(c.s.render->setup(VORN_SETUP_ALL));
        EXPECT_EQ(log.count_containing("failed to start"), 1);
    }
    c.block(1.0f);
    EXPECT_TRUE(c.blocks("fail here").empty());
    EXPECT_EQ(c.blocks("fine"), std::vector<float>{1.0f});
    c.s.render->exit(VORN_EXIT_ALL);
    EXPECT_EQ(c.count("fail here", "exit"), 1);
    EXPECT_EQ(c.count("fail here", "destroy"), 1);
    c.s.render->exit(VORN_EXIT_ALL);
    EXPECT_EQ(c.count("fail here", "exit"), 1);
}

// ---- the image database ----

TEST(ImageDatabase, ImagesAreFoundByNameAndOneNameHoldsOneImage) {
    vorn_memory_debug(true);
    const long start = vorn_memory_live_blocks();
    {
        Session s;
        const long with_session = vorn_memory_live_blocks();
        vornImage* rgb = vorn_image_create_rgb_float(4, 2);
        vornImage* rgba = vorn_image_create_rgba_float(4, 2);
        ASSERT_NE(rgb, nullptr);
        ASSERT_NE(rgba, nullptr);
        EXPECT_EQ(rgb->channels, 3);
        EXPECT_EQ(rgba->channels, 4);
        EXPECT_EQ(vorn_image_query(rgba, VORN_IMAGE_QUERY_KIND), VORN_IMAGE_FLOAT);
        EXPECT_TRUE(vorn_image_db_add(*s.scene(), "sky.hdr", rgb));
        EXPECT_EQ(vorn_image_db_find(s.scene(), "sky.hdr"), rgb);
        EXPECT_EQ(vorn_image_load(s.scene(), "other", true, nullptr), nullptr);
        // Adding the name again gives up the database's use of the earlier image, which is freed.
        EXPECT_TRUE(vorn_image_db_add(s.scene(), "sky.hdr", rgba));
        EXPECT_EQ(vorn_image_db_find(s.scene(), "sky.hdr"), rgba);
        EXPECT_EQ(vorn_memory_live_blocks(), with_session + 2);
        // Each load is a use; its release leaves the database's own.
        EXPECT_EQ(vorn_image_load(s.scene(), "sky.hdr", true, nullptr), rgba);
        EXPECT_EQ(vorn_image_load(s.scene(), "sky.hdr", true, nullptr), rgba);
        vorn_image_free(*s.scene(), rgba, false);
        vorn_image_free(*s.scene(), rgba, false);
        EXPECT_EQ(vorn_image_db_find(s.scene(), "sky.hdr"), rgba);
        EXPECT_EQ(vorn_memory_live_blocks(), with_session + 2);
        // The last use takes it out of the database.
        vorn_image_free(*s.scene(), rgba, false);
        EXPECT_EQ(vorn_image_db_find(s.scene(), "sky.hdr"), nullptr);
        EXPECT_EQ(vorn_memory_live_blocks(), with_session);
        // What the scene still holds goes with it: a named image, and one whose name was taken
        // while a load still held it.
        vorn_image_db_add(s.scene(), "kept", vorn_image_create_float(2, 2));
        vornImage* held = vorn_image_create_float(2, 2);
        vorn_image_db_add(s.scene(), "held", held);
        EXPECT_EQ(vorn_image_load(s.scene(), "held", true, nullptr), held);
        vorn_image_db_add(s.scene(), "held", vorn_image_create_float(2, 2));
        EXPECT_EQ(vorn_memory_live_blocks(), with_session + 6);
    }
    EXPECT_EQ(vorn_memory_live_blocks(), start);
    vorn_memory_debug(false);
}

TEST(ImageDatabase, AnImageWhoseNameWasTakenLivesUntilItsLoadsAreReleased) {
    vorn_memory_debug(true);
    const long start = vorn_memory_live_blocks();
    {
        Session s;
        const long with_session = vorn_memory_live_blocks();
        vornImage* first = vorn_image_create_float(2, 2, 3);
        ASSERT_NE(first, nullptr);
        vorn_image_db_add(s.scene(), "picture", first);
        vornImage* a = vorn_image_load(s.scene(), "picture", true, nullptr);
        vornImage* b = vorn_image_load(s.scene(), "picture", true, nullptr);
        ASSERT_EQ(a, first);
        ASSERT_EQ(b, first);
        vornImage* second = vorn_image_create_float(2, 2, 3);
        vorn_image_db_add(s.scene(), "picture", second);  // a new rendering under the name
        EXPECT_EQ(vorn_image_db_find(s.scene(), "picture"), second);
        *vorn_image_float_pixel(first, 1, 1) = 0.5f;  // still the loads' to read
        vorn_image_free(s.scene(), a, false);
        EXPECT_EQ(vorn_memory_live_blocks(), with_session + 4);
        vorn_image_free(s.scene(), b, false);
        EXPECT_EQ(vorn_memory_live_blocks(), with_session + 2);
        EXPECT_EQ(vorn_image_db_find(s.scene(), "picture"), second);
    }
    EXPECT_EQ(vorn_memory_live_blocks(), start);
    vorn_memory_debug(false);
}

// ---- bookkeeping drivers read ----

TEST(OutputBookkeeping, SavedImagesAnswersAndMinusOneOnlyAsks) {
    Session s;
    EXPECT_FALSE(vorn_saved_images(s.scene(), -1));
    EXPECT_TRUE(vorn_saved_images(s.scene(), 1));
    EXPECT_TRUE(vorn_saved_images(s.scene(), -1));
    EXPECT_EQ(vorn_saved_images_get(s.scene()), 1);
    EXPECT_FALSE(vorn_saved_images(s.scene(), 0));
    EXPECT_FALSE(vorn_saved_images(s.scene(), -1));
}

TEST(OutputBookkeeping, LayersAsAVector) {
    Session s;
    vornOutput_layer a{"rgb", 0, 3, 1}, b{"depth", 4, 1, 3};
    vorn_output_layers_add(s.scene(), a);
    vorn_output_layers_add(s.scene(), b);
    std::vector<vornOutput_layer> layers(5);
    ASSERT_EQ(vorn_output_layers_get(s.scene(), layers), 2);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_STREQ(layers[1].name, "depth");
    EXPECT_EQ(layers[1].first_channel, 4);
}

TEST(OutputBookkeeping, FopenPathOpensFilesOnly) {
    EXPECT_EQ(vorn_fopen_path("", "wb"), nullptr);
    EXPECT_EQ(vorn_fopen_path(nullptr, "wb"), nullptr);
    const std::string file = (std::filesystem::temp_directory_path() / "vorn_fopen_path_test.bin").string();
    FILE* f = vorn_fopen_path(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::filesystem::remove(file);
}

// The core looks for the output plug-in in every new scene; where it is not installed (the
// tests' program folder) that is only noted, and the core's own "texture" serves.
TEST(OutputBookkeeping, AMissingOutputPluginIsOnlyNoted) {
    MessageCapture log;
    vorn_set_verbosity(VORN_MSG_NOTE);
    Session s;
    EXPECT_EQ(log.count("Plug-in \"vornoutput.so\" is not installed\n", VORN_MSG_NOTE), 1);
    for (auto& m : log.messages()) EXPECT_GT(m.first, VORN_MSG_WARNING) << m.second;
    EXPECT_NE(vorn_find_output_installer(s.scene(), "texture"), nullptr);
    EXPECT_EQ(vorn_find_output_installer(s.scene(), "pic"), nullptr);
}

TEST(OutputBookkeeping, TheCoreCanAnswerTheChecksAsAnotherCore) {
    Session s;
    EXPECT_TRUE(vorn_check_signature(*s.scene(), VORN_BUILD_BANNER));
    EXPECT_TRUE(vorn_check_api_version(*s.scene(), 0x40001));
    vorn_set_core_identity("another core", 0x50000);
    EXPECT_FALSE(vorn_check_signature(*s.scene(), VORN_BUILD_BANNER));
    EXPECT_FALSE(vorn_check_api_version(*s.scene(), 0x40001));
    vorn_set_core_identity(nullptr, 0);
    EXPECT_TRUE(vorn_check_signature(*s.scene(), VORN_BUILD_BANNER));
    EXPECT_TRUE(vorn_check_api_version(*s.scene(), 0x40001));
}

}  // namespace
