// Render options, output formats and render layers, offline image and animation rendering.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "rt_output_formats.h"
#include "rt_sessions.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/installer.h"
#include "vorn/output_driver.h"
#include "vorn/render.h"

namespace {

using rt_outputs::output_format_names;

// ---- output formats -------------------------------------------------------------------------

struct FormatCase {
    int number;
    bool alpha;
    bool valid;
    // Null for a number that has no format; the driver name is then left unchecked, while channels
    // and extension are still compared.
    const char* name;
    const char* channels;
    const char* extension;
};

// The return value says whether the number is known, but channels and extension are filled either
// way: 4 fails, yet gives "tif" with "rgb", or with "rgba" when alpha is asked for. Alpha does not
// always win: format 0 is given alpha here and still answers "rgb".
TEST(OutputFormats, NumbersGiveNamesChannelsAndExtensions) {
    const FormatCase cases[] = {
        {0, true, true, "jpeg", "rgb", "jpg"},    {1, false, true, "tiff8", "rgb", "tif"},
        {2, true, true, "exr", "rgba", "exr"},    {3, false, true, "tiff", "rgb", "tif"},
        {4, false, false, nullptr, "rgb", "tif"}, {4, true, false, nullptr, "rgba", "tif"},
        {5, true, true, "png", "rgba", "png"},    {6, false, true, "psd8", "rgb", "psd8"},
        {7, false, true, "psd", "rgb", "psd"},    {8, false, true, "psd16", "rgb", "psd16"},
        {9, false, false, nullptr, "rgb", "tif"}, {-1, false, false, nullptr, "rgb", "tif"},
    };
    for (const FormatCase& c : cases) {
        // Starting from null makes an output that was left unwritten fail the string comparisons
        // below.
        const char* name = nullptr;
        const char* channels = nullptr;
        const char* extension = nullptr;
        EXPECT_EQ(output_format_names(c.number, c.alpha, &name, &channels, &extension), c.valid) << c.number;
        if (c.name) {
            EXPECT_STREQ(name, c.name) << c.number;
        }
        EXPECT_STREQ(channels, c.channels) << c.number;
        EXPECT_STREQ(extension, c.extension) << c.number;
    }
}

// Both functions must agree on the number of floats: the text names the channels and the count
// sizes them. A JPEG drops the alpha it was asked for, so type 0 gives 3 and type 2 gives 4.
TEST(OutputFormats, AlphaOfAJpegImageGivesThreeChannels) {
    vornRT_render_options r;
    r.render_output_alpha = 1;
    r.render_output_type = 0;
    EXPECT_EQ(rt_outputs::output_channel_count(nullptr, r), 3);
    EXPECT_EQ(rt_outputs::output_channel_text(nullptr, r), "rgb");
    r.render_output_type = 2;
    EXPECT_EQ(rt_outputs::output_channel_count(nullptr, r), 4);
    r.render_output_alpha = 0;
    // Alpha is switched off at this point, so the fourth channel comes from the tonemap driver
    // alone.
    r.tonemap_driver = "tonemap";
    EXPECT_EQ(rt_outputs::output_channel_text(nullptr, r), "rgba");
}

// A scene interface that records what it is given.
struct Recorder : vornScene_api {
    // One text line per recorded call, in call order, so a test can compare a whole sequence at
    // once. Calls without an override here, such as output_end, leave no line.
    std::vector<std::string> lines;
    bool shader_define(const char* type, int id) override {
        lines.push_back(std::string("shader ") + type + " " + std::to_string(id));
        return true;
    }
    // The value arrives as an untyped pointer that is read according to type; for a string it
    // points to the char pointer, not to the characters. Types other than string, int and bool are
    // recorded as "name=" with nothing behind it.
    void parameter(const char* name, int type, const void* value) override {
        std::string v;
        if (type == VORN_TYPE_STRING)
            v = *static_cast<const char* const*>(value);
        else if (type == VORN_TYPE_INT || type == VORN_TYPE_BOOL)
            v = std::to_string(*static_cast<const int32_t*>(value));
        lines.push_back(std::string(name) + "=" + v);
    }
    void array_begin(const char* name) override { lines.push_back(std::string("array ") + name); }
    // Reads the element as a string whatever type is passed, so this recorder must be used with
    // string arrays only.
    void array_element(int, const void* value) override {
        lines.push_back(std::string("element ") + *static_cast<const char* const*>(value));
    }
    void array_end() override { lines.push_back("array end"); }
    void shader_end() override { lines.push_back("shader end"); }
    bool output_begin(const char* name, const char* driver, const char* channels) override {
        lines.push_back(std::string("output ") + name + " " + driver + " " + channels);
        return true;
    }
};

// Passes share one run of extra floats counted from 1: depth takes one (f1-1), indirect light the
// next three (f2-4). The channel text joins them to "rgbf1-4", and the count is 3 + 4 = 7.
TEST(OutputFormats, DepthAndIndirectPassesShareTheirChannels) {
    vornRT_render_options r;
    r.render_depth = 1;
    r.gi_pass = 1;
    EXPECT_TRUE(rt_outputs::any_pass_enabled(r));
    Recorder rec;
    const int id = rt_outputs::pixel_buffer_shader_define(nullptr, rec, r);
    ASSERT_GT(id, 0);
    // The shader id is chosen by the function, so the expected first line is built from the
    // returned value.
    const std::vector<std::string> want = {"shader pixel_buffer " + std::to_string(id), "depth_buffer=f1-1",
                                           "indirect_lighting_buffer=f2-4", "shader end"};
    EXPECT_EQ(rec.lines, want);
    EXPECT_EQ(rt_outputs::output_channel_text(nullptr, r), "rgbf1-4");
    EXPECT_EQ(rt_outputs::output_channel_count(nullptr, r), 7);
    vornRT_render_options none;
    EXPECT_FALSE(rt_outputs::any_pass_enabled(none));
    // With no pass enabled there is nothing to define, and -1 stands in for an id.
    EXPECT_EQ(rt_outputs::pixel_buffer_shader_define(nullptr, rec, none), -1);
}

TEST(OutputFormats, LayeredOutputTypeWritesEveryPassAsXyz) {
    vornRT_render_options r;
    r.render_layer_output_type = 7;
    // Six passes are switched on, which is why six output lines are expected below.
    r.render_depth = r.render_normals = r.diffuse_pass = r.ao_pass = r.render_clown = r.raw_pass = 1;
    Recorder rec;
    rt_outputs::pass_outputs_write(nullptr, rec, "/tmp/out/shot.png", nullptr, r, nullptr);
    ASSERT_EQ(rec.lines.size(), 6u);
    for (const std::string& line : rec.lines) EXPECT_NE(line.find(".xyz none "), std::string::npos) << line;
    EXPECT_EQ(rec.lines[0], "output /tmp/out/shot_depth.xyz none f1-1");
    // Separate files: EXR passes, PNG clown images, no-output passes kept out of the files.
    r.render_layer_output_type = 5;
    r.render_normals = 0;
    // A pass kept out of the files still owns its floats: normals stay at f2-4 under the driver
    // "none", so the passes behind them keep their channel numbers and the clown image still ends
    // at f15-17.
    r.render_normals_no_output = 1;
    rec.lines.clear();
    rt_outputs::pass_outputs_write(nullptr, rec, "/tmp/out/shot.png", nullptr, r, nullptr);
    EXPECT_EQ(rec.lines[0], "output /tmp/out/shot_depth.exr exr f1-1");
    EXPECT_EQ(rec.lines[1], "output /tmp/out/shot_normals.noo none f2-4");
    EXPECT_EQ(rec.lines.back(), "output /tmp/out/shot_clown.png png f15-17");
}

// Layers 0, 1 and 2 hold one object each and layer 1 is switched off. The shader array is indexed
// by layer, so the inactive one needs an empty element; leaving it out would move layer 2 to index
// 1. Floats are given to active layers only: f1-4 for layer 0, f5-8 for layer 2.
TEST(OutputFormats, InactiveRenderLayersKeepTheirPlaceButGetNoChannels) {
    vorn_test::Session core;
    ASSERT_TRUE(core.loaded);
    vornScene_api& api = core.api();
    vorn_test::quad(api, "a", "m", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    vorn_test::quad(api, "b", "m", {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}});
    vorn_test::quad(api, "c", "m", {{4, 0, 0}, {5, 0, 0}, {5, 1, 0}, {4, 1, 0}});
    api.end_scene();
    vornScene* scene = core.scene();
    const char* names[] = {"a", "b", "c"};
    for (int layer = 0; layer < 3; ++layer) {
        vornObject* o = vorn_object_find(scene, names[layer]);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(vorn_object_render_layer_set(scene, o->id, layer));
    }
    // Switched off after the objects have their layers, so layer 1 is in use but inactive, which
    // differs from a layer that has no objects.
    vorn_object_render_layer_active(scene, 1, false);
    vornRT_render_options r;
    r.render_render_layers = 1;
    Recorder rec;
    ASSERT_GT(rt_outputs::pixel_buffer_shader_define(scene, rec, r), 0);
    const std::vector<std::string> want = {"array render_layers", "element f1-4", "element ",
                                           "element f5-8",        "array end",    "shader end"};
    // The first line carries the shader id and is skipped.
    EXPECT_EQ(std::vector<std::string>(rec.lines.begin() + 1, rec.lines.end()), want);
    EXPECT_EQ(rt_outputs::output_channel_text(scene, r), "rgbf1-8");
    // As files: one image per used layer, named from the real-time options where they have a name.
    char first[] = "wall/s";
    // The list holds a name for layer 0 alone, so layer 2 falls back to "layer2". The slash in the
    // name becomes an underscore, as it would otherwise read as a folder in the file path.
    char* list[] = {first};
    vornRT_text_list layer_names{list, 1};
    rec.lines.clear();
    rt_outputs::pass_outputs_write(scene, rec, "/r/view.png", &layer_names, r, nullptr);
    const std::vector<std::string> files = {"output /r/view_wall_s.png png f1-4",
                                            "output /r/view_layer2.png png f5-8"};
    EXPECT_EQ(rec.lines, files);

    // Names too long for a file name or a layer are cut between characters, never inside one.
    std::string long_name = std::string(119, 'a') + "\xc3\xbc";  // ü across the 120-byte limit
    char* long_list[] = {long_name.data()};
    vornRT_text_list long_names{long_list, 1};
    rec.lines.clear();
    rt_outputs::pass_outputs_write(scene, rec, "/r/view.png", &long_names, r, nullptr);
    ASSERT_FALSE(rec.lines.empty());
    EXPECT_EQ(rec.lines[0], "output /r/view_" + std::string(119, 'a') + ".png png f1-4");
    // "Raum 1234 Wohnzimmer K" is 22 bytes and the next character takes two, so 23 bytes would end
    // inside it and the name stops at 22. The literal is split because the hex escape would
    // otherwise take the following "c" as one more digit.
    std::string room =
        "Raum 1234 Wohnzimmer K\xc3\xbc"
        "che";  // ü across the 23 bytes of a layer name
    char* room_list[] = {room.data()};
    vornRT_text_list room_names{room_list, 1};
    // Emptied first, so the two layers counted below come from the next call, the one that is
    // given a counter.
    vorn_output_layers_clear(scene);
    int counter = 4;
    rt_outputs::pass_outputs_write(scene, rec, "/r/view.png", &room_names, r, &counter);
    std::vector<vornOutput_layer> layers;
    vorn_output_layers_get(scene, layers);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_STREQ(layers[0].name, "Raum 1234 Wohnzimmer K");
    EXPECT_STREQ(layers[1].name, "layer2");
}

// ---- names and blocks -----------------------------------------------------------------------

TEST(OutputNames, FrameNumbersComeFromTheOneIntegerConversion) {
    vornRT_render_options still;
    // Frame arguments are the index from zero and the last index, while names count from one:
    // index 4 gives "005", and index 2 of 9 reads "3 / 10".
    EXPECT_EQ(rt_outputs::frame_output_name("shot%03u", still, 4, 9), "shot005");
    // Folders are cut off at either kind of slash, whatever system the test runs on.
    EXPECT_EQ(rt_outputs::frame_output_name("C:\\renders\\view.png", still, 4, 9), "view");
    EXPECT_EQ(rt_outputs::frame_output_name("/renders/view", still, 0, 0), "view");
    vornRT_render_options anim;
    anim.animation_rendering = 1;
    // The number goes together with the extension here: "frame.3.png" is reduced to "frame",
    // whereas "walk03.png" keeps its digits because they stand before the dot.
    EXPECT_EQ(rt_outputs::frame_output_name("frame.%d.png", anim, 2, 9), "frame (Animation frame 3 / 10)");
    EXPECT_EQ(rt_outputs::frame_output_name("walk%02u.png", anim, 2, 9), "walk03 (Animation frame 3 / 10)");
    anim.render_queue = 1;
    // A queued animation keeps "%u" in the place of the frame number, so the text is still a
    // pattern and not a finished name.
    EXPECT_EQ(rt_outputs::frame_output_name("walk.png", anim, 2, 9), "walk (Animation frame %u / 10)");
}

// A pattern gets one number, so just its first integer conversion is replaced: "%d-%d" with 7
// becomes "7-%d". Conversions such as %s and %n have no argument to read and must come through as
// text; "%%" gives one percent sign, and a lone one at the end stays.
TEST(OutputNames, OtherConversionsStayPlainText) {
    struct {
        const char* pattern;
        const char* want;
    } cases[] = {
        {"shot%03u", "shot007"}, {"a%s%n%x", "a%s%n%x"}, {"%d-%d", "7-%d"},  {"100%%", "100%"},
        {"%5u", "    7"},        {"end%", "end%"},       {"%99999999u", ""}, {"x%0u", "x7"},
    };
    for (auto& c : cases) {
        const std::string got = rt_outputs::format_frame_number(c.pattern, 7);
        // The huge width has no exact expected text, only a limit on its length; the empty string
        // in its row is not compared.
        if (std::strcmp(c.pattern, "%99999999u") == 0)
            EXPECT_LE(got.size(), 64u);  // widths are bounded
        else
            EXPECT_EQ(got, c.want) << c.pattern;
    }
}

// The flag selects much larger blocks for the same image, 256 against 16. Without it the size
// grows with the image, from 16 for small ones to 128 for the largest tried here.
TEST(OutputNames, BlockSizeFollowsTheImageSize) {
    EXPECT_EQ(rt_outputs::block_size(false, 1920, 1080), 16);
    EXPECT_EQ(rt_outputs::block_size(false, 8000, 8000), 32);
    EXPECT_EQ(rt_outputs::block_size(true, 1920, 1080), 256);
    EXPECT_EQ(rt_outputs::block_size(false, 16, 16), 16);
    // This image has 10^10 pixels, more than a 32-bit integer holds, so a pixel count kept in an
    // int would overflow.
    EXPECT_EQ(rt_outputs::block_size(false, 100000, 100000), 128);
}

// 75.5 seconds split into 1 minute and 15.50 seconds; under a minute the minutes part is left out
// instead of reading "0 min".
TEST(OutputNames, RenderTimeIsReportedInMinutesAndSeconds) {
    EXPECT_EQ(rt_outputs::render_time_text("view", 75.5), "view: 1 min 15.50 secs\n");
    EXPECT_EQ(rt_outputs::render_time_text("view", 12.25), "view: 12.25 secs\n");
}

// A separator is added only where one is missing, and an empty folder adds none, since "/a.png"
// would point at the root folder.
TEST(OutputNames, PathsJoinWithTheSystemSeparator) {
    EXPECT_EQ(rt_outputs::join_path("/tmp/renders", "a.png"), "/tmp/renders/a.png");
    EXPECT_EQ(rt_outputs::join_path("/tmp/renders/", "a.png"), "/tmp/renders/a.png");
    EXPECT_EQ(rt_outputs::join_path("", "a.png"), "a.png");
    EXPECT_EQ(rt_outputs::file_name_part("C:\\x\\y.png"), "y.png");
}

// ---- a driver the tests register ------------------------------------------------------------

struct Capture {
    // Guards the names, the pixels and the sizes, which drivers write while blocks come in. The
    // counters are atomic and are raised outside the lock.
    std::mutex mutex;
    std::vector<std::string> names;  // outputs started, in order
    std::vector<float> red;          // width x height, last value per pixel
    int width = 0;
    // Blocks delivered, images saved, and blocks whose x is 1234, the mark that the client output
    // test puts on its own.
    std::atomic<int> blocks{0}, saves{0}, marked{0};
    // Blocks that arrived while the render thread's state was flagged as parked; this stays 0
    // unless state is set.
    std::atomic<int> parked_blocks{0};
    int stride = VORN_PIXEL_FLOATS;   // of the blocks, as the drivers were started with
    std::vector<float> centre_pixel;  // the pixel at (8, 8), every float
    // Set by a test that wants parked blocks counted, after the scene exists and before rendering.
    // It points into the session, so OfflineScene clears it when it ends.
    rt_thread_state* state = nullptr;
    // Prepares for a square image of w by w pixels. The red values start at -1, which rendered
    // light cannot reach, so a pixel that was not delivered remains visible in min_red. Stride,
    // centre_pixel and state keep their values.
    void reset(int w) {
        std::lock_guard<std::mutex> lock(mutex);
        names.clear();
        width = w;
        red.assign(static_cast<size_t>(w * w), -1.0f);
        blocks = saves = marked = parked_blocks = 0;
    }
    float min_red() {
        std::lock_guard<std::mutex> lock(mutex);
        return red.empty() ? -1.0f : *std::min_element(red.begin(), red.end());
    }
    // Mean red of the 4 x 4 pixels around the middle, which evens out sampling noise. For width 16
    // these are columns and rows 6 to 9, hence the division by 16; the width must be at least 4.
    double centre() {
        std::lock_guard<std::mutex> lock(mutex);
        double sum = 0.0;
        for (int y = width / 2 - 2; y < width / 2 + 2; ++y)
            for (int x = width / 2 - 2; x < width / 2 + 2; ++x)
                sum += red[static_cast<size_t>(y * width + x)];
        return sum / 16.0;
    }
};
// Global because the drivers are created through an installer, so a test has no driver object of
// its own to ask.
Capture g_capture;

class CaptureDriver : public vornOutput_driver {
public:
    // The pixel stride has to be taken here, before the first block: enabled passes widen the
    // pixel, and output_block steps through the floats with this value.
    bool init(vornScene* scene, int, int, float, const char* file_name, int, int) override {
        std::lock_guard<std::mutex> lock(g_capture.mutex);
        g_capture.names.emplace_back(file_name);
        g_capture.stride = scene->options.floats_per_pixel;
        return true;
    }
    void save_image() override { ++g_capture.saves; }
    void output_block(const vornImage_block* b) override {
        ++g_capture.blocks;
        // Counted before the pixels are clipped, as a block at x 1234 lies outside the small test
        // images and leaves no pixel behind.
        if (b->x == 1234) ++g_capture.marked;
        if (g_capture.state && g_capture.state->parked.load()) ++g_capture.parked_blocks;
        std::lock_guard<std::mutex> lock(g_capture.mutex);
        for (int y = 0; y < b->height; ++y)
            for (int x = 0; x < b->width; ++x) {
                const int px = b->x + x, py = b->y + y;
                // Blocks may reach over the image edge; without this test their pixels would be
                // written outside the red array.
                if (px < 0 || py < 0 || px >= g_capture.width || py >= g_capture.width) continue;
                // Pixels lie row by row in the block, each stride floats long. In a block 16 wide,
                // pixel (2, 1) starts at float 18 * stride.
                const float* p = b->pixels() + static_cast<size_t>(y * b->width + x) * g_capture.stride;
                if (px == 8 && py == 8) g_capture.centre_pixel.assign(p, p + g_capture.stride);
                // A later block over the same pixel replaces the earlier value, so the last one
                // delivered is what the tests read.
                g_capture.red[static_cast<size_t>(py * g_capture.width + px)] = p[0];
            }
    }
};

// Registered with each scene by address, so it has to outlive the scenes; static storage ensures
// that.
const vorn_test::DriverInstaller<CaptureDriver> g_capture_installer;

// Drivers that cannot write their picture: one fails to start, one fails its save (each says why,
// as the core's drivers do).
class UnstartedDriver : public vornOutput_driver {
public:
    bool init(vornScene*, int, int, float, const char* file_name, int, int) override {
        vorn_critical("Failed to open '%s' for writing: refused by the test\n", file_name);
        return false;
    }
};
// Takes blocks like the capture driver and fails at the save alone, so the rendering itself runs
// to its end first.
class UnsavedDriver : public CaptureDriver {
public:
    void save_image() override {
        vorn_critical("Failed writing 'unsaved' (writing): refused by the test\n");
        // save_image returns nothing, so the failure can reach the rendering only through the
        // scene.
        vorn_output_save_failed(scene_);
    }
    // Keeps the scene, because save_image is called without one and has to report to it.
    bool init(vornScene* scene, int w, int h, float g, const char* file_name, int o, int c) override {
        scene_ = scene;
        return CaptureDriver::init(scene, w, h, g, file_name, o, c);
    }

private:
    vornScene* scene_ = nullptr;
};
const vorn_test::DriverInstaller<UnstartedDriver> g_unstarted_installer;
const vorn_test::DriverInstaller<UnsavedDriver> g_unsaved_installer;

// The plane scene of the real-time tests (diffuse 0.5 under an environment of radiance 1), with
// the capture driver registered and, when asked, an output of it in the scene.
struct OfflineScene {
    // Declared before the session, so it is constructed first and destroyed last and outlives
    // everything the session does.
    vorn_test::MessageCapture messages;
    rt_test::Owned o;
    // Stays false when any step of the setup fails; tests have to check it before they use the
    // scene.
    bool ready = false;

    // The driver is registered before the scene is described, so that an output naming "capture"
    // can find it, and the engine mode is set before setup runs. With start, real-time rendering
    // begins too and its result decides ready; without it no render thread takes work from the
    // queue.
    explicit OfflineScene(int mode, bool scene_output = false, bool start = false) {
        vornRender* render = o.start_with_bsdf();
        if (!render) return;
        vorn_register_output(scene(), "capture", &g_capture_installer);
        vornScene_api& api = *render->scene_api();
        rt_test::grey_plane(api);
        rt_test::sky_and_camera_above(api);
        rt_test::image_size(api, 16, 16, 8);
        if (scene_output) {
            api.output_begin("client", "capture", "rgb");
            api.output_end();
        }
        api.image_end();
        api.end_scene();
        o.s().options()->render_engine = mode;
        ready = o.session->setup() == 0;
        if (ready && start) ready = o.session->render_begin();
    }
    ~OfflineScene() {
        // Skipped when setup failed or when a test has stopped the session itself and cleared
        // ready.
        if (ready) o.session->render_stop();
        g_capture.state = nullptr;
    }
    vornScene* scene() { return o.s().render_object()->scene(); }
    rt_thread_state& state() { return *o.s().state(); }
};

// A small still image through the capture driver.
vornRT_render_options still(int samples, int size = 16) {
    vornRT_render_options r;
    // The name under which OfflineScene registers its driver, so these options need a scene made
    // by it.
    r.output_driver = "capture";
    r.render_folder = ::testing::TempDir();
    r.render_filename = "still.png";
    r.render_width = r.render_height = size;
    r.render_samples = samples;
    return r;
}

// ---- render options -------------------------------------------------------------------------

TEST(RenderOptions, ImageRenderRaisesTheSizeButOptionsSetKeepsIt) {
    OfflineScene s(1);
    ASSERT_TRUE(s.ready);
    // Asks for 8 pixels, below the 16 that render_image raises the size to. The raise happens in
    // the session's copy of the record, and render_options_set stores 8 as it is.
    vornRT_render_options r = still(1, 8);
    r.prepare_only = 1;
    EXPECT_TRUE(s.o.session->render_image(r));
    vornRT_render_options got;
    ASSERT_TRUE(s.o.session->render_options_get(got));
    EXPECT_EQ(got.render_width, 16);
    EXPECT_EQ(got.render_height, 16);
    EXPECT_EQ(r.render_width, 8);                      // the caller's record keeps its value
    EXPECT_EQ(vorn_rendering_done_get(s.scene()), 0);  // prepared, not rendered
    ASSERT_TRUE(s.o.session->render_options_set(still(1, 8)));
    ASSERT_TRUE(s.o.session->render_options_get(got));
    EXPECT_EQ(got.render_width, 8);
    EXPECT_EQ(s.state().output_path, rt_outputs::join_path(::testing::TempDir(), "still.png"));
}

// With a real-time level of 3 the render takes 3 in place of the record's -1; with -1 there is
// nothing to take and the record's own value stays. The caller's record is unchanged in both
// rounds.
TEST(RenderOptions, IndirectLevelTakesTheRealTimeOptionUnlessThatIsNegative) {
    OfflineScene s(1);
    ASSERT_TRUE(s.ready);
    for (int realtime : {-1, 3}) {
        s.o.s().options()->indirect_trace_level = realtime;
        vornRT_render_options r = still(1);
        r.prepare_only = 1;
        ASSERT_TRUE(s.o.session->render_image(r));
        EXPECT_EQ(s.state().render_options.indirect_trace_level, realtime);
        EXPECT_EQ(r.indirect_trace_level, -1);
    }
}

TEST(RenderOptions, DirectRenderNeitherPostsNorDerivesThePath) {
    OfflineScene s(1);
    ASSERT_TRUE(s.ready);
    // A marker value: a render that derived its path from folder and file name would overwrite it.
    s.state().output_path = "unchanged";
    g_capture.reset(16);
    vornRT_render_options r = still(2);
    // A direct render runs inside the call, so when it returns the blocks have arrived, the done
    // flag is set and the queue is still empty.
    r.render_direct = 1;
    EXPECT_TRUE(s.o.session->render_image(r));
    EXPECT_EQ(s.state().output_path, "unchanged");
    EXPECT_TRUE(s.state().queue().empty());
    EXPECT_GT(g_capture.blocks.load(), 0);
    EXPECT_EQ(vorn_rendering_done_get(s.scene()), 1);
}

// The scene is not started, so nothing empties the queue: the posted render stays there, the state
// stays busy and the image is not done. That makes the posted state observable without a race.
TEST(RenderOptions, QueuedRenderIsPostedAndMarksTheStateBusy) {
    OfflineScene s(1);
    ASSERT_TRUE(s.ready);
    vornRT_render_options r = still(1);
    r.render_queue = 1;
    EXPECT_TRUE(s.o.session->render_image(r));
    EXPECT_TRUE(s.state().busy.load());
    EXPECT_TRUE(s.o.session->is_busy());
    EXPECT_FALSE(s.state().queue().empty());
    EXPECT_EQ(vorn_rendering_done_get(s.scene()), 0);
}

// A path of one character counts as unset, and the path comes from folder and file name instead; a
// longer one is used as given. Each output_begin is closed before the options change, so the next
// one opens with the new path.
TEST(RenderOptions, OneCharacterOutputPathIsIgnored) {
    OfflineScene s(1, true);
    ASSERT_TRUE(s.ready);
    vornRT_render_options r = still(1);
    r.output_path = "x";
    ASSERT_TRUE(s.o.session->render_options_set(r));
    ASSERT_TRUE(s.o.session->output_begin());
    EXPECT_EQ(s.state().output_path, rt_outputs::join_path(::testing::TempDir(), "still.png"));
    s.o.session->output_end();
    r.output_path = "/tmp/elsewhere.png";
    ASSERT_TRUE(s.o.session->render_options_set(r));
    ASSERT_TRUE(s.o.session->output_begin());
    EXPECT_EQ(s.state().output_path, "/tmp/elsewhere.png");
    s.o.session->output_end();
}

TEST(RenderOptions, ImageInfoDescribesTheComingImage) {
    OfflineScene s(1);
    ASSERT_TRUE(s.ready);
    vornRT_render_options r = still(1);
    r.render_depth = 1;
    // Only the left edge is given. The right and bottom edges are reported as the full 16 pixels,
    // so an open region reaches to the image border.
    r.region_sx = 2;
    r.animation_first_frame = 3;
    r.animation_last_frame = 5;
    ASSERT_TRUE(s.o.session->render_options_set(r));
    vornRT_image_info info;
    ASSERT_TRUE(s.o.session->render_image_info_get(info));
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.region_left, 2);
    EXPECT_EQ(info.region_right, 16);
    EXPECT_EQ(info.region_bottom, 16);
    // Three colour channels and one float of depth.
    EXPECT_EQ(info.channels, 4);
    // Frame numbers are reported as given, from zero; the step to counting from one belongs to the
    // file names.
    EXPECT_EQ(info.first_frame, 3);
    EXPECT_EQ(info.last_frame, 5);
    EXPECT_EQ(info.interior, 1);
}

TEST(RenderOptions, SlotsWithoutAStateReportIt) {
    // Created but not started, so the session has no state behind it. Each of the four calls must
    // fail with its own message, which gives the count of 4.
    rt_test::Owned o;
    vorn_test::MessageCapture m;
    vornRT_render_options r;
    EXPECT_FALSE(o.session->render_image(r));
    EXPECT_FALSE(o.session->render_options_get(r));
    EXPECT_FALSE(o.session->render_options_set(r));
    EXPECT_FALSE(o.session->output_begin());
    EXPECT_EQ(m.count("API not initialized\n"), 4);
}

// ---- client-delivered blocks ----------------------------------------------------------------

TEST(ClientOutput, BlocksReachTheDriverBetweenBeginAndEnd) {
    OfflineScene s(1, true);
    ASSERT_TRUE(s.ready);
    g_capture.reset(16);
    ASSERT_TRUE(s.o.session->render_options_set(still(1)));
    ASSERT_TRUE(s.o.session->output_begin());
    // This flag is set while the client's output is open and is gone again after output_end.
    EXPECT_TRUE(s.scene()->options.interface_flags & 0x200);
    // One pixel with its floats placed behind the header, as the driver is handed just the
    // header's address. The x of 1234 is the mark the capture driver counts.
    struct {
        vornImage_block header{1234, 0, 1, 1};
        float pixel[VORN_PIXEL_FLOATS] = {};
    } block;
    s.o.session->output_block(&block.header);
    s.o.session->output_block(&block.header);
    EXPECT_TRUE(s.o.session->output_end());
    EXPECT_EQ(g_capture.marked.load(), 2);
    EXPECT_EQ(g_capture.saves.load(), 1);
    EXPECT_FALSE(s.scene()->options.interface_flags & 0x200);
    s.o.session->output_block(&block.header);  // closed: nothing arrives
    EXPECT_EQ(g_capture.marked.load(), 2);
}

// ---- offline rendering ----------------------------------------------------------------------

TEST(OfflineRender, AnimationFramesAreNumberedFromOneAndWaitOnlyAtTheEnd) {
    OfflineScene s(1);
    ASSERT_TRUE(s.ready);
    g_capture.reset(16);
    std::vector<std::string> checked;
    // Stands in for the wait for user input and notes the file name current at each call. One
    // entry, the last frame's name, shows that the frames before it did not wait.
    s.state().output_input_check = [&](vornScene*, const std::vector<std::string>&) {
        checked.push_back(s.state().output_file_name);
        return true;
    };
    vornRT_render_options r = still(1);
    r.animation_rendering = 1;
    r.animation_filenames = "walk%u.png";
    // Frames 3 to 5 count from zero, so the files are walk4, walk5 and walk6.
    r.animation_first_frame = 3;
    r.animation_last_frame = 5;
    r.animation_begin_time = 0.0f;
    r.animation_end_time = 2.0f;
    // Without a frame count the time range is not divided, and the shutter spans 2.0 - 0.0 = 2.0.
    r.animation_number_of_frames = 0;
    r.render_direct = 1;
    ASSERT_TRUE(s.o.session->render_image(r));
    const std::string dir = ::testing::TempDir();
    const std::vector<std::string> want = {rt_outputs::join_path(dir, "walk4.png"),
                                           rt_outputs::join_path(dir, "walk5.png"),
                                           rt_outputs::join_path(dir, "walk6.png")};
    EXPECT_EQ(g_capture.names, want);
    EXPECT_EQ(checked, std::vector<std::string>{want.back()});
    EXPECT_FLOAT_EQ(s.scene()->options.shutter, 2.0f);  // no frame count: one step over the range
}

TEST(OfflineRender, FilterWidthFollowsTheAntiAliasingLevel) {
    OfflineScene s(1);
    ASSERT_TRUE(s.ready);
    // The widths fit 2 divided by the level, with the level held between 0.01 and 10: 2 / 1 = 2,
    // 20 counts as 10 and gives 0.2, and 0 counts as 0.01 and gives 200 instead of a division by
    // zero.
    for (auto [level, width] : {std::pair{1.0f, 2.0f}, {20.0f, 0.2f}, {0.0f, 200.0f}}) {
        vornRT_render_options r = still(1);
        r.render_anti_aliasing_level = level;
        r.render_direct = 1;
        ASSERT_TRUE(s.o.session->render_image(r));
        EXPECT_FLOAT_EQ(s.scene()->options.filter_width, width) << level;
    }
}

TEST(OfflineRender, ARecordWithoutSizeKeepsTheSceneImageSize) {
    OfflineScene s(1);
    ASSERT_TRUE(s.ready);
    g_capture.reset(16);
    // Built without the still helper, because that would set a size; this record leaves width and
    // height at their defaults.
    vornRT_render_options r;
    r.output_driver = "capture";
    r.render_samples = 1;
    r.render_direct = 1;
    EXPECT_TRUE(s.o.session->render_image(r));
    EXPECT_GE(g_capture.min_red(), 0.0f);  // every pixel of the 16 x 16 image arrived
    EXPECT_EQ(s.scene()->options.width, 16);
}

// A picture that could not be written fails the rendering, which says so after its driver's reason
// (the rendering once reported success whatever its drivers wrote).
TEST(OfflineRender, APictureNotWrittenFailsTheRendering) {
    for (const char* driver : {"unstarted", "unsaved"}) {
        SCOPED_TRACE(driver);
        OfflineScene s(1);
        ASSERT_TRUE(s.ready);
        // Both failing drivers are registered in each round, and the option below picks one. The
        // first fails before any block, the second after the last.
        vorn_register_output(s.scene(), "unstarted", &g_unstarted_installer);
        vorn_register_output(s.scene(), "unsaved", &g_unsaved_installer);
        g_capture.reset(16);
        vornRT_render_options r = still(1);
        r.output_driver = driver;
        vorn_test::MessageCapture m;
        EXPECT_FALSE(s.o.session->render_image(r));
        // Exactly one reason from the driver and one message from the rendering: a second copy
        // would mean the failure is reported twice.
        EXPECT_EQ(m.count_containing("refused by the test"), 1);
        EXPECT_EQ(m.count_containing("Failed saving the rendering \""), 1);
        // Nothing stays behind: the next rendering into a driver that writes succeeds.
        r.output_driver = "capture";
        EXPECT_TRUE(s.o.session->render_image(r));
    }
}

// Depth, normals and the light of the plane seen from 1 m above under a uniform environment of
// radiance 1: depth 1, normal +z, direct and indirect irradiance together pi.
TEST(OfflineRender, PassesCarryDepthNormalsAndLight) {
    OfflineScene s(0);
    ASSERT_TRUE(s.ready);
    g_capture.reset(16);
    vornRT_render_options r = still(64);
    r.render_direct = 1;
    // These passes need 1 float for depth and 3 each for normals, direct light, indirect light and
    // occlusion, 13 in all, which is the stride expected below.
    r.render_depth = r.render_normals = r.lighting_pass = r.gi_pass = r.ao_pass = 1;
    ASSERT_TRUE(s.o.session->render_image(r));
    ASSERT_EQ(g_capture.stride, VORN_PIXEL_EXTRA + 13);
    ASSERT_EQ(g_capture.centre_pixel.size(), static_cast<size_t>(g_capture.stride));
    // Channel names count from 1 and this pointer from 0, so f5 is extra[4].
    const float* extra = g_capture.centre_pixel.data() + VORN_PIXEL_EXTRA;
    EXPECT_NEAR(extra[0], 1.0, 0.01);  // f1: depth (the pixel lies a little off the axis)
    EXPECT_NEAR(extra[1], 0.0, 1e-3);  // f2-4: normal
    EXPECT_NEAR(extra[3], 1.0, 1e-3);
    // The sum is checked because the light may be divided between the direct and indirect passes
    // in different ways, while their total is fixed at pi.
    const double light = extra[4] + extra[7];  // f5-7 direct, f8-10 indirect (red)
    EXPECT_NEAR(light, M_PI, 0.05 * M_PI);
    EXPECT_EQ(extra[10], 0.0f);                                         // f11-13: occlusion is not computed
    EXPECT_EQ(s.scene()->options.floats_per_pixel, VORN_PIXEL_FLOATS);  // back to the real-time pixel
}

TEST(OfflineRender, AStopSetBeforehandEndsTheRenderAndIsCleared) {
    OfflineScene s(1);
    ASSERT_TRUE(s.ready);
    g_capture.reset(16);
    vornRT_render_options r = still(4);
    r.render_direct = 1;
    // The request is made before the render starts, so no block may arrive. The render has to
    // clear it on its way out, or the next one would end at once too.
    vorn_stop_request(s.scene());
    EXPECT_FALSE(s.o.session->render_image(r));
    EXPECT_FALSE(vorn_stop_requested(s.scene()));
    EXPECT_EQ(g_capture.blocks.load(), 0);
}

TEST(OfflineRender, WrittenFilesLeaveOutPreviewDrivers) {
    OfflineScene s(1);
    ASSERT_TRUE(s.ready);
    vornRT_render_options r = still(1);
    // This driver is not registered here, which costs one message but does not fail the render.
    // Neither it nor the tonemap driver leaves a file, so the depth pass is the one entry in
    // written_files.
    r.output_driver = "qtgui";
    r.tonemap_driver = "gfx";
    r.render_depth = 1;
    r.render_filename = "view.png";
    ASSERT_TRUE(s.o.session->render_options_set(r));
    vorn_test::MessageCapture m;
    // The time line that starts with "view: " is counted below, so messages of this level have to
    // be let through.
    vorn_set_verbosity(VORN_MSG_INFO);
    // Called on the state directly, so the render works from the options stored by
    // render_options_set.
    ASSERT_TRUE(s.state().render_offline(s.scene(), s.o.session->ray_get()));
    EXPECT_EQ(s.state().written_files,
              std::vector<std::string>{rt_outputs::join_path(::testing::TempDir(), "view_depth.exr")});
    EXPECT_EQ(m.count("Cannot initialize output driver \"qtgui\"\n"), 1);
    EXPECT_EQ(m.count_containing("view: "), 1);
}

TEST(OfflineRender, GraphicsModesFailInTheCustomPathAndRestoreTheScene) {
    OfflineScene s(1);
    ASSERT_TRUE(s.ready);
    // Size and samples differ from the scene's 16 and 1 on purpose: otherwise the checks at the
    // end could not tell a restored scene from an untouched one.
    vornRT_render_options r = still(4, 32);
    r.offline_render_engine = 3;
    r.render_direct = 1;
    vorn_test::MessageCapture m;
    EXPECT_FALSE(s.o.session->render_image(r));
    EXPECT_EQ(m.count("Cannot use custom rendering for GPU ray tracing\n"), 1);
    EXPECT_EQ(s.scene()->options.width, 16);
    EXPECT_EQ(s.scene()->options.samples, 1);
}

// The still image of the plane reads the diffuse albedo times the environment, and the scene gets
// its real-time settings back.
class OfflinePlane : public ::testing::TestWithParam<int> {};

// Runs an image in the middle of real-time rendering. The render thread has to be parked while the
// image uses the scene, and afterwards size, samples, blend, trace depth and sampler must be the
// real-time ones again, since the next pass reads them.
TEST_P(OfflinePlane, ReadsHalfTheEnvironmentAndRestoresTheRealTimeSettings) {
    OfflineScene s(GetParam(), false, true);
    ASSERT_TRUE(s.ready);
    const rt_thread_state& st = s.state();
    // Waits for more than two passes, at most about 60 seconds, so the image really interrupts a
    // running render thread.
    for (int i = 0; i < 6000 && st.pass_count.load() <= 2; ++i) vorn_sleep(10);
    ASSERT_GT(st.pass_count.load(), 2);
    g_capture.reset(16);
    // Lets the driver see the parked flag, so blocks delivered during parking are counted.
    g_capture.state = &s.state();
    vornRT_render_options r = still(64);
    r.render_mode = 0;
    ASSERT_TRUE(s.o.session->render_image(r));
    // Albedo 0.5 times radiance 1; 64 samples and the mean of 16 pixels keep the noise within
    // 0.01.
    EXPECT_NEAR(g_capture.centre(), 0.5, 0.01);
    EXPECT_GT(g_capture.parked_blocks.load(), 0);  // the render thread was parked meanwhile
    EXPECT_FALSE(s.state().parked.load());
    EXPECT_FALSE(s.state().image_in_progress.load());
    const vornOptions& so = s.scene()->options;
    EXPECT_EQ(so.width, 16);
    EXPECT_EQ(so.height, 16);
    EXPECT_EQ(so.samples, 1);
    EXPECT_FLOAT_EQ(so.progressive_blend, 0.2f);
    EXPECT_EQ(so.trace_depth, static_cast<uint32_t>(s.o.s().options()->realtime_trace_level));
    EXPECT_EQ(vorn_get_image_sampler(s.scene()), s.o.s().realtime_sampler());  // real-time sampler again
    // The real-time passes go on.
    const int before = st.pass_count.load();
    // The pass counter may start again after the image, so a value below the earlier one also ends
    // the wait. Either way a changed count shows that passes are running.
    for (int i = 0; i < 6000 && st.pass_count.load() <= before + 2 && st.pass_count.load() >= before; ++i)
        vorn_sleep(10);
    EXPECT_NE(st.pass_count.load(), before);
}

// The values are the engine modes passed to OfflineScene, so the whole sequence is checked in
// both.
INSTANTIATE_TEST_SUITE_P(Modes, OfflinePlane, ::testing::Values(1, 0));

TEST(OfflineRender, StopDuringTheImageReturnsOnceItIsOver) {
    OfflineScene s(1, false, true);
    ASSERT_TRUE(s.ready);
    g_capture.reset(16);
    // Many samples keep the image going long enough for the stop to arrive in the middle of it.
    vornRT_render_options r = still(256);
    std::thread client([&] { s.o.session->render_image(r); });
    // render_image blocks its caller, so it runs on a thread of its own, and the stop waits here
    // until the image is under way.
    for (int i = 0; i < 6000 && !s.state().image_in_progress.load(); ++i) vorn_sleep(1);
    ASSERT_TRUE(s.state().image_in_progress.load());
    s.o.session->render_stop();
    // Checked before the join, so it is render_stop itself that has waited for the image to end,
    // not the client thread.
    EXPECT_FALSE(s.state().image_in_progress.load());
    client.join();
    s.ready = false;  // stopped already
}

}  // namespace
