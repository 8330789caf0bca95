// Animations through the RT API: the scene save writes them and a second session opens them
// again, parameter edits of slots 80 and 81 reach the next evaluation, and the offline frame
// loop places the animated square for every frame it renders into the png driver's files.

#include "vorn/animation.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "rt_sessions.h"
#include "scene_file_support.h"
#include "small_disk.h"
#include "vorn/hierarchy.h"
#include "vorn/installer.h"
#include "vorn/output_driver.h"
#include "vorn/render.h"

namespace {

using rt_files_test::read_all;
using rt_files_test::TempDir;

vornGroup_item* item_named(vornScene* scene, const char* name) {
    std::vector<vornGroup_item*> stack{vorn_scene_hierarchy_get(scene)->root};
    while (!stack.empty()) {
        vornGroup_item* it = stack.back();
        stack.pop_back();
        if (it->name && std::strcmp(it->name, name) == 0 && !vorn_item_is_animation_entry(it)) return it;
        for (vornGroup_item* c = it->first_child; c; c = c->next) stack.push_back(c);
    }
    return nullptr;
}

vornAnimation* first_animation(vornGroup_item* item) {
    for (vornGroup_item* e = vorn_item_animation_list(item); e; e = e->next)
        if (vorn_item_is_animation_entry(e)) return e->animation;
    return nullptr;
}

// Records the centre slot 71 answers for the square whenever a frame's image is saved.
struct Frames {
    std::mutex mutex;
    vornRT_api* session = nullptr;
    unsigned square = 0;
    std::vector<std::vector<double>> centres;
};
Frames g_frames;

class CentreDriver : public vornOutput_driver {
public:
    bool init(vornScene*, int, int, float, const char*, int, int) override { return true; }
    void save_image() override {
        double c[3] = {0, 0, 0};
        if (g_frames.session) g_frames.session->object_center_get(g_frames.square, c);
        std::lock_guard<std::mutex> lock(g_frames.mutex);
        g_frames.centres.push_back({c[0], c[1], c[2]});
    }
};
const vorn_test::DriverInstaller<CentreDriver> g_centre_installer;

// A 1 m emitting square at the origin rising one unit over the first second, under the camera
// at (0, 0, 10) looking along -z (60 degrees), 100 x 100 pixels.
struct AnimatedScene {
    rt_test::Owned o;
    bool ready = false;
    explicit AnimatedScene(bool with_animation = true, bool centre_output = false) {
        vornRender* render = o.start_with_bsdf();
        // The test program's folder is not the program folder: the output plug-in the core loads
        // by itself comes from there only when loaded by name.
        if (!render || !render->load_plugin("vornanimation.so") || !render->load_plugin("vornoutput.so"))
            return;
        vorn_register_output(scene(), "centre", &g_centre_installer);
        vornScene_api& api = *render->scene_api();
        vorn_test::emitter(api, "light", 1.0f);
        api.object_begin("square", true);
        api.geometry_begin("triangles");
        const vornVectorf v[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
        const vornPacked_array pv{v, 4}, pi{idx, 6};
        api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api.geometry_end();
        api.material_use("light");
        if (with_animation) {
            api.animation_begin("translation", "rise");
            const float start = 0.0f, duration = 1.0f;
            api.parameter("start_time", VORN_TYPE_FLOAT, &start);
            api.parameter("duration", VORN_TYPE_FLOAT, &duration);
            api.animation_end();
        }
        api.object_end();
        api.camera_begin("view");
        const vornVector p{0, 0, 10}, d{0, 0, -1}, up{0, 1, 0};
        api.parameter("position", VORN_TYPE_VECTOR, &p);
        api.parameter("direction", VORN_TYPE_VECTOR, &d);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        const float fov = 60.0f;
        api.parameter("fov", VORN_TYPE_FLOAT, &fov);
        api.camera_end();
        rt_test::image_size(api, 100, 100, 16);
        if (centre_output) {
            api.output_begin("centres", "centre", "rgb");
            api.output_end();
        }
        api.image_end();
        api.end_scene();
        ready = o.session->setup() == 0;
    }
    vornScene* scene() { return o.s().render_object()->scene(); }
    void run() { o.session->process_updates(false); }
    unsigned square_id() { return static_cast<unsigned>(item_named(scene(), "square")->id); }
    std::vector<double> centre() {
        double c[3] = {-1, -1, -1};
        EXPECT_TRUE(o.session->object_center_get(square_id(), c));
        return {c[0], c[1], c[2]};
    }
};

void expect_centre(const std::vector<double>& c, double y) {
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[0], 0.0, 1e-6);
    EXPECT_NEAR(c[1], y, 1e-6);
    EXPECT_NEAR(c[2], 0.0, 1e-6);
}

TEST(RtAnimation, TimeSetEvaluatesAndEditsReachTheNextEvaluation) {
    AnimatedScene s;
    ASSERT_TRUE(s.ready);
    ASSERT_TRUE(s.o.session->time_set(0.5f));
    s.run();
    expect_centre(s.centre(), 0.5);
    ASSERT_TRUE(s.o.session->time_set(1.0f));
    s.run();
    expect_centre(s.centre(), 1.0);

    vornAnimation* rise = first_animation(item_named(s.scene(), "square"));
    ASSERT_NE(rise, nullptr);
    vornParameter_edit* edit = s.o.session->animation_parameters_get(rise);
    ASSERT_NE(edit, nullptr);
    bool found = false;
    for (auto& e : edit->entries)
        if (std::strcmp(e.name, "translation") == 0) {
            const float up[3] = {0.0f, 2.0f, 0.0f};
            std::memcpy(e.value, up, sizeof up);
            found = true;
        }
    ASSERT_TRUE(found);
    ASSERT_TRUE(s.o.session->animation_edit_set(edit));
    s.run();
    EXPECT_EQ(rise->modified, 1);  // taken back by the next evaluation
    ASSERT_TRUE(s.o.session->animation_eval(255));
    s.run();
    EXPECT_EQ(rise->modified, 0);
    expect_centre(s.centre(), 2.0);
    s.o.session->animation_edit_free(edit);
    s.run();
}

TEST(RtAnimation, SceneSaveWritesTheAnimationAndASecondSessionOpensIt) {
    TempDir dir;
    const std::string path = dir.file("animated.mzl");
    {
        AnimatedScene s;
        ASSERT_TRUE(s.ready);
        ASSERT_TRUE(s.o.session->time_set(0.5f));
        s.run();
        s.o.session->scene_save(path.c_str(), 0x1000, nullptr);
        s.run();
    }
    const std::string text = read_all(path);
    EXPECT_NE(text.find("animation \"translation\" \"rise\""), std::string::npos);
    EXPECT_NE(text.find("parameter \"translation\" color 0 1 0"), std::string::npos);
    // Saved at its placement before the animation: no transform of the half-way position.
    EXPECT_EQ(text.find("transform 1 0 0 0 0 1 0 0 0 0 1 0 0 0.5 0 1"), std::string::npos);

    AnimatedScene again(false);
    ASSERT_TRUE(again.ready);
    ASSERT_EQ(again.o.session->scene_open(path.c_str()), 0);
    again.run();
    vornAnimation* rise = first_animation(item_named(again.scene(), "square"));
    ASSERT_NE(rise, nullptr);
    EXPECT_STREQ(rise->get_name(), "rise");
    EXPECT_STREQ(vorn_animation_type_name(again.scene(), rise), "translation");
    ASSERT_TRUE(vorn_animation_eval(again.scene(), 0.25, 255));
    expect_centre(again.centre(), 0.25);
}

// ---- the frame loop into png files ----------------------------------------------------------

// Radiance-weighted centroid row of a png's green channel; -1 when the file cannot be read.
double png_centroid_row(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return -1.0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    double result = -1.0;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        png_set_strip_16(png);
        png_set_expand(png);
        png_read_update_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        const int channels = png_get_channels(png, info);
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * channels);
        std::vector<png_bytep> rows(h);
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + static_cast<size_t>(y) * w * channels;
        png_read_image(png, rows.data());
        double sum = 0.0, row = 0.0;
        for (png_uint_32 y = 0; y < h; ++y)
            for (png_uint_32 x = 0; x < w; ++x) {
                const double v =
                    pixels[(static_cast<size_t>(y) * w + x) * channels + (channels >= 3 ? 1 : 0)];
                sum += v;
                row += v * (y + 0.5);
            }
        if (sum > 0.0) result = row / sum;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return result;
}

TEST(RtAnimation, FrameLoopPlacesTheSquareForEveryFrameItSaves) {
    AnimatedScene s(true, true);
    ASSERT_TRUE(s.ready);
    {
        std::lock_guard<std::mutex> lock(g_frames.mutex);
        g_frames.session = s.o.session;
        g_frames.square = s.square_id();
        g_frames.centres.clear();
    }
    TempDir dir;
    vornRT_render_options r;
    r.output_driver = "png";
    r.render_width = r.render_height = 100;
    r.render_samples = 4;
    r.render_direct = 1;
    r.animation_rendering = 1;
    r.animation_filenames = "frame%u.png";
    r.animation_begin_time = 0.0f;
    r.animation_end_time = 1.0f;
    r.animation_number_of_frames = 4;
    r.animation_first_frame = 1;
    r.animation_last_frame = 4;
    r.render_folder = dir.path.string();
    ASSERT_TRUE(s.o.session->render_image(r));
    {
        std::lock_guard<std::mutex> lock(g_frames.mutex);
        ASSERT_EQ(g_frames.centres.size(), 4u);
        for (int f = 1; f <= 4; ++f) expect_centre(g_frames.centres[f - 1], f / 4.0);
        g_frames.session = nullptr;
    }
    // After the loop the scene is back at the start.
    expect_centre(s.centre(), 0.0);
    double previous = 1e9;
    for (int f = 1; f <= 4; ++f) {
        const double row = png_centroid_row(dir.file("frame" + std::to_string(f + 1) + ".png"));
        ASSERT_GT(row, 0.0) << f;
        // 10 m away, 60 degrees over 100 pixels: a unit rise is 8.66 pixels.
        EXPECT_NEAR(row, 50.0 - 8.66 * f / 4.0, 0.5) << f;
        EXPECT_LT(row, previous) << f;
        previous = row;
    }
}

// A rendering whose picture cannot be written fails, and the messages name the file and the
// reason (the save's answer was once ignored, and the rendering reported success).
TEST(RtOfflineRender, APictureThatCannotBeWrittenFailsTheRendering) {
    AnimatedScene s(false);
    ASSERT_TRUE(s.ready);
    TempDir dir;
    const std::string picture = dir.file("still.png");
    ASSERT_EQ(::symlink(dir.file("gone/still.png").c_str(), picture.c_str()), 0);  // a link to nothing
    vornRT_render_options r;
    r.output_driver = "png";
    r.render_width = r.render_height = 16;
    r.render_samples = 1;
    r.render_folder = dir.path.string();
    r.render_filename = "still.png";
    {
        vorn_test::MessageCapture messages;
        EXPECT_FALSE(s.o.session->render_image(r));
        EXPECT_EQ(messages.count_containing("Failed to open '" + picture +
                                            "' for writing: it is a symbolic link to nothing"),
                  1);
        EXPECT_EQ(messages.count("Failed saving the rendering \"still\"\n"), 1);
    }
    // With the way clear, the same rendering is written and succeeds.
    ASSERT_EQ(::unlink(picture.c_str()), 0);
    EXPECT_TRUE(s.o.session->render_image(r));
    EXPECT_GT(png_centroid_row(picture), 0.0);
}

// So does one whose file is written as the blocks arrive (float TIFF, EXR, RGBE, the float
// stream) and fails on a full disk: the save finishes those files and answers for them (it once
// answered true, and the rendering reported success).
TEST(RtOfflineRender, AStreamedPictureOnAFullDiskFailsTheRendering) {
    AnimatedScene s(false);
    ASSERT_TRUE(s.ready);
    TempDir dir;
    for (const char* driver : {"tif", "exr", "pic", "float"}) {
        SCOPED_TRACE(driver);
        const std::string name = std::string("still.") + driver;
        vornRT_render_options r;
        r.output_driver = driver;
        r.render_width = r.render_height = 32;
        r.render_samples = 1;
        r.render_folder = dir.path.string();
        r.render_filename = name.c_str();
        vorn_test::MessageCapture messages;
        {
            small_disk::file_size_limit full(0);
            ASSERT_TRUE(full.active());
            EXPECT_FALSE(s.o.session->render_image(r));
        }
        EXPECT_EQ(messages.count_containing("'" + dir.file(name) + "'"), 1);
        EXPECT_EQ(messages.count_containing("File too large"), 1);
        EXPECT_EQ(messages.count("Failed saving the rendering \"still\"\n"), 1);
        EXPECT_FALSE(std::filesystem::exists(dir.file(name)));
        // With room, the same rendering is written and succeeds.
        EXPECT_TRUE(s.o.session->render_image(r));
        EXPECT_TRUE(std::filesystem::exists(dir.file(name)));
    }
}

}  // namespace
