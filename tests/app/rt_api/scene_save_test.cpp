// Scene save: text and binary forms, cameras, progress notes, the saved render settings, and
// scenes saved by one session and opened by another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "rt_scene_files.h"
#include "rt_scene_save.h"
#include "scene_file_support.h"
#include "special_targets.h"

namespace {

using namespace rt_files_test;

std::string first_line(const std::string& text) {
    // Without a line break find returns npos, and substr then gives the whole text.
    return text.substr(0, text.find('\n'));
}

// The statements a save writes into a given writer.
Recorder save_into(SmallScene& s, int flags) {
    Recorder r;
    // With a writer given, the path stays null and the statements go to the recorder. The save
    // runs directly and not through the session's queue, so no run() is needed.
    rt_save::scene_save(s.state(), s.scene(), nullptr, nullptr, nullptr, flags, &r, nullptr);
    return r;
}

// Flag 0x1000 gives text, and 0x200 added to it the older text version 8. Flags 0 give the binary
// form, and so does 0x1000 together with 0x4000.
TEST(RtSceneSave, HeaderLineAndFormByFlags) {
    SmallScene s;
    ASSERT_TRUE(s.ready);
    TempDir dir;
    struct Case {
        int flags;
        const char* first;
        // Null marks the binary cases, which are checked by their size and their first content
        // byte instead of by a readable line.
        const char* compatibility;
    };
    const Case cases[] = {
        {0x1000, "//---tarvell:mzl:012---", "compatibility -1"},
        {0x1200, "//---tarvell:mzl:8---", "compatibility 6"},
        {0x5000, "//---tarvell:mzl:020---", nullptr},
        {0x0, "//---tarvell:mzl:020---", nullptr},
    };
    for (const Case& c : cases) {
        // The flags in the file name keep the four results apart, 0x1000 becoming scene_4096.mzl.
        // The count at the end relies on that.
        const std::string path = dir.file("scene_" + std::to_string(c.flags) + ".mzl");
        s.o.session->scene_save(path.c_str(), c.flags, nullptr);
        // scene_save of the session queues the request and returns. The session is busy until
        // run() has written the file.
        EXPECT_TRUE(s.o.session->is_busy());
        s.run();
        EXPECT_FALSE(s.o.session->is_busy());
        const std::string bytes = read_all(path);
        EXPECT_EQ(first_line(bytes).substr(0, std::strlen(c.first)), c.first) << c.flags;
        if (c.compatibility) {
            EXPECT_NE(bytes.find(c.compatibility), std::string::npos) << c.flags;
        }
        if (!c.compatibility) {
            ASSERT_GT(bytes.size(), 128u);
            EXPECT_EQ(static_cast<unsigned char>(bytes[128]), 0x78u) << c.flags;  // the zlib stream
        }
    }
    // Nothing but the saved files is left in the folder.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file();
    // One file for each case. A working file left behind by a save would raise the number.
    EXPECT_EQ(files, 4);
}

TEST(RtSceneSave, FailedSaveKeepsTheOldFileAndSaysWhy) {
    SmallScene s;
    ASSERT_TRUE(s.ready);
    TempDir dir;
    // The subfolder is never created, so the file cannot be opened for writing. The save is called
    // directly to get its result at once.
    const std::string path = dir.file("no folder/scene.mzl");
    EXPECT_FALSE(
        rt_save::scene_save(s.state(), s.scene(), path.c_str(), nullptr, nullptr, 0x1000, nullptr, nullptr));
    EXPECT_EQ(s.messages.count("Cannot open \"" + path + "\"\n"), 1);
}

// A scene file is written as every save is: a pipe or a device in place, a link's file through it,
// a link to anything else refused with the reason, a full disk failing with the old file kept.
TEST(RtSceneSave, DevicesPipesAndLinksAreWrittenWhereTheyLead) {
    SmallScene s;
    ASSERT_TRUE(s.ready);
    TempDir dir;
    // Two saves may fall in different seconds, so the time line is cut out before texts are
    // compared. Its line break stays.
    const auto without_time = [](const std::string& text) {  // the "// Created <time>" line
        const size_t at = text.find("// Created ");
        return at == std::string::npos ? text : text.substr(0, at) + text.substr(text.find('\n', at));
    };
    // The helper chooses the paths and calls the save on each of them. The last argument brings
    // the written texts into a form that can be compared.
    special_targets::expect_kept(
        dir.path.string(), "scene.mzl",
        [&](const std::string& path) {
            return rt_save::scene_save(s.state(), s.scene(), path.c_str(), nullptr, nullptr, 0x1000, nullptr,
                                       nullptr);
        },
        without_time);
    EXPECT_EQ(s.messages.count_containing("it is a symbolic link to a pipe, not to a regular file"), 1);
    EXPECT_EQ(s.messages.count_containing("File too large"), 1);
}

// The cameras stand at z = 1, 2 and 3. A saved "last_active" at z = 1 therefore holds the view of
// "above", the current camera, and not the scene's own camera of that name at z = 3.
TEST(RtSceneSave, ActiveCameraIsSavedAsLastActiveWithTheCurrentPosition) {
    SmallScene s({"floor"}, {"above", "active", "last_active"});
    ASSERT_TRUE(s.ready);
    ASSERT_TRUE(vorn_camera_use(s.scene(), "above"));  // position (0, 0, 1)
    const Recorder r = save_into(s, 0x1000);
    EXPECT_EQ(r.count("camera", "active"), 0);
    EXPECT_EQ(r.count("camera", "last_active"), 1);
    EXPECT_EQ(r.count("camera", "above"), 1);
    // Each camera block has a position of its own, so the path picks the right one.
    const Statement* pos = r.find("parameter", "position", "camera last_active/");
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->values, (std::vector<double>{0, 0, 1}));
}

TEST(RtSceneSave, EqualViewAnglesGiveFovOtherwiseFov4) {
    SmallScene s({"floor"}, {"even", "skewed"});
    ASSERT_TRUE(s.ready);
    vorn_camera_get(s.scene(), "even")->fov = 50.0f;
    vornCamera* skewed = vorn_camera_get(s.scene(), "skewed");
    // The half angles are radians, here 20 degrees. The third is set to 40 degrees, and being the
    // one that differs it shows at which place it is written.
    const float half = static_cast<float>(20.0 * M_PI / 180.0);
    skewed->half_angles[0] = skewed->half_angles[1] = skewed->half_angles[3] = half;
    skewed->half_angles[2] = 2 * half;
    const Recorder r = save_into(s, 0x1000);
    const Statement* fov = r.find("parameter", "fov", "camera even/");
    ASSERT_NE(fov, nullptr);
    EXPECT_DOUBLE_EQ(fov->values[0], 50.0);
    EXPECT_EQ(r.find("parameter", "fov", "camera skewed/"), nullptr);
    const Statement* fov4 = r.find("parameter", "fov4", "camera skewed/");
    ASSERT_NE(fov4, nullptr);
    ASSERT_EQ(fov4->values.size(), 4u);
    // The angles come out in degrees. The tolerance covers the rounding of pi to a float on the
    // way.
    EXPECT_NEAR(fov4->values[3], 40.0, 1e-4);  // the third angle is written last
}

// The single note comes with the 32nd object and carries the share done so far, 32 / 40 = 0.8. The
// eight objects after it bring no further note.
TEST(RtSceneSave, FortyObjectsGiveOneProgressNote) {
    std::vector<std::string> names;
    for (int i = 1; i <= 40; ++i) names.push_back("o" + std::to_string(i));
    SmallScene s(names, {"above"});
    ASSERT_TRUE(s.ready);
    const Recorder r = save_into(s, 0x1000);
    ASSERT_EQ(r.count("progress"), 1);
    const Statement* note = r.find("progress", "o32");
    ASSERT_NE(note, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(note->values[0]), 32.0f / 40.0f);
    EXPECT_EQ(r.count("object"), 40);
}

TEST(RtSavedSettings, JobBlocksFromTheRenderOptions) {
    SmallScene s;
    ASSERT_TRUE(s.ready);
    vornRT_render_options& ro = s.state().render_options;
    ro.render_gi_quality = 4.0f;
    ro.render_anti_aliasing_level = 3.0f;
    ro.indirect_trace_level = -1;
    s.o.s().options()->realtime_trace_level = 300;
    // Flag 0x800 asks for the job form, which takes its options, image and module blocks from the
    // render settings.
    const Recorder r = save_into(s, 0x800);
    // A missing parameter gives -1e9, a value no check expects, so the test reports a failure
    // instead of following a null pointer. The second argument tells apart equal names in
    // different blocks.
    auto value = [&](const char* name, const char* where) {
        const Statement* st = r.find("parameter", name, where);
        return st && !st->values.empty() ? st->values[0] : -1e9;
    };
    EXPECT_DOUBLE_EQ(value("ambient precision", "options"), 2.0);
    EXPECT_DOUBLE_EQ(value("ambient complexity", "options"), 2.0);
    EXPECT_DOUBLE_EQ(value("ambient feature size", "options"), 1.5);
    EXPECT_DOUBLE_EQ(value("ambient trace level", "options"), 2.0);
    // The trace level is held between 1 and 256: 300 is written as 256, and the -5 set below as 1.
    EXPECT_DOUBLE_EQ(value("trace level", "options"), 256.0);
    EXPECT_DOUBLE_EQ(value("feature size", "image"), 0.5);
    EXPECT_DOUBLE_EQ(value("realtime_trace_level", "module vornrtopt.so"), 256.0);
    EXPECT_DOUBLE_EQ(value("render_standalone", "module vornrtopt.so"), 1.0);
    s.o.s().options()->realtime_trace_level = -5;
    // The temporary recorder lives until the end of the full expression, which is long enough for
    // the pointer that find returns.
    EXPECT_DOUBLE_EQ(save_into(s, 0x800).find("parameter", "trace level", "options")->values[0], 1.0);
}

TEST(RtSavedSettings, JpegQualityAndSearchPathsWrittenOnce) {
    SmallScene s;
    ASSERT_TRUE(s.ready);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The folder is put into the scene's own list by hand, and the saved array must still name it
    // exactly once.
    vorn_add_path(s.scene(), cwd, 0);
    Recorder r = save_into(s, 0x1000);
    EXPECT_EQ(r.find("parameter", "jpeg_quality"), nullptr);  // 0.99 is the default
    int cwd_entries = 0;
    // Array elements have no name, so an entry is recognised by the array in its path and by its
    // text.
    for (const Statement& st : r.all)
        if (st.kind == "element" && st.path.find("array vorn_paths") != std::string::npos && st.text == cwd)
            ++cwd_entries;
    EXPECT_EQ(cwd_entries, 1);
    // A quality other than the default has to be written, in contrast to the first save of this
    // test.
    s.state().render_options.jpeg_quality = 0.8f;
    r = save_into(s, 0x1400);  // 0x400: no path array
    ASSERT_NE(r.find("parameter", "jpeg_quality"), nullptr);
    EXPECT_EQ(r.count("array", "vorn_paths"), 0);
}

// The outputs of the saved image block as "name|driver|channels".
std::vector<std::string> image_outputs(const Recorder& r) {
    // Keeps the order of writing, which the tests compare too. The image block has no name, so its
    // part of the path is "image /" with a space.
    std::vector<std::string> out;
    for (const Statement& st : r.all)
        if (st.kind == "output" && st.path.find("image /") != std::string::npos)
            out.push_back(st.name + "|" + st.text + "|" + st.channels);
    return out;
}

// The expected names follow from these values: the main output is folder plus file name,
// "/tmp/out/shot.png", and the final output for the "qtgui" driver is the name without its ending,
// "shot".
void still_image_options(vornRT_render_options& ro) {
    ro.render_folder = "/tmp/out";
    ro.render_filename = "shot.png";
    ro.output_driver = "qtgui";
    ro.output_format = "rgba";
}

TEST(RtSavedSettings, JobImageBlockWritesTheMainPassAndFinalOutputs) {
    SmallScene s;
    ASSERT_TRUE(s.ready);
    vornRT_render_options ro = s.state().render_options;
    still_image_options(ro);
    ro.render_output_type = 5;  // png
    // With alpha on, the png output has the channels "rgba". The table in the next test has the
    // same type with alpha off and expects "rgb".
    ro.render_output_alpha = 1;
    // Each pass adds a file of its own, named after the main one: "shot" becomes "shot_depth.exr"
    // and "shot_gi.exr".
    ro.render_depth = 1;
    ro.gi_pass = 1;
    ASSERT_TRUE(s.o.session->render_options_set(ro));
    TempDir dir;
    const std::string path = dir.file("job.mzl");
    s.o.session->scene_save(path.c_str(), 0x1800, nullptr);  // text, job
    s.run();
    // Read the saved file back: its output statements in order.
    const std::string text = read_all(path);
    // Cuts each output statement from its keyword to the end of the line. The search goes on one
    // character further, so the same place is not found twice.
    std::vector<std::string> lines;
    for (size_t at = text.find("output \""); at != std::string::npos; at = text.find("output \"", at + 1))
        lines.push_back(text.substr(at, text.find('\n', at) - at));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "output \"/tmp/out/shot.png\" \"png\" \"rgba\" {",
                         "output \"/tmp/out/shot_depth.exr\" \"exr\" \"f1-1\" {",
                         "output \"/tmp/out/shot_gi.exr\" \"exr\" \"f2-4\" {",
                         "output \"shot\" \"qtgui\" \"rgba\" {",
                     }));
    // The outputs lie inside the image block, before the options block.
    const size_t image = text.find("image");
    // Searched from the image block on, so the word in an earlier place does not count.
    const size_t options = text.find("options", image);
    ASSERT_NE(image, std::string::npos);
    EXPECT_LT(image, text.find("output \""));
    // The closing quote matters: it matches the final output, which is written last, and none of
    // the file outputs, whose names start with the folder.
    EXPECT_GT(options, text.find("output \"shot\""));
}

// Going by the table, type 0 gives jpeg, 5 png and 7 psd, while 4 leaves just the final output.
// Jpeg stays at "rgb" even when alpha is on.
TEST(RtSavedSettings, JobOutputsByFormatAlphaBloomAndAnimation) {
    struct Case {
        const char* what;
        int output_type, alpha, layer_type;
        bool bloom, animation, tonemap;
        std::vector<std::string> outputs;
        // The alpha mode is expected as a parameter in one case, where the layer type is 7. The
        // same output with layer type 5 has none.
        double alpha_written;  // -1: none
    };
    const Case cases[] = {
        {"jpeg keeps rgb",
         0,
         1,
         5,
         false,
         false,
         false,
         {"/tmp/out/shot.png|jpeg|rgb", "shot|qtgui|rgba"},
         -1},
        {"format 4 leaves out main and pass outputs", 4, 0, 5, false, false, false, {"shot|qtgui|rgba"}, -1},
        {"layered type writes the alpha mode",
         7,
         2,
         7,
         false,
         false,
         false,
         {"/tmp/out/shot.png|psd|rgba", "shot|qtgui|rgba"},
         2},
        {"layer type 5 writes no alpha",
         7,
         2,
         5,
         false,
         false,
         false,
         {"/tmp/out/shot.png|psd|rgba", "shot|qtgui|rgba"},
         -1},
        {"bloom after the main output",
         5,
         0,
         5,
         true,
         false,
         false,
         {"/tmp/out/shot.png|png|rgb", "/tmp/out/shot.png|vorn_bloom|rgb", "shot|qtgui|rgba"},
         -1},
        {"animation numbers the final output",
         5,
         0,
         5,
         false,
         true,
         false,
         {"/tmp/out/frame%03u.png|png|rgb", "frame001 (Animation frame 1 / 11)|qtgui|rgba"},
         -1},
        {"tone map first, under the output name",
         5,
         0,
         5,
         false,
         false,
         true,
         {"shot|tm|rgba", "/tmp/out/shot.png|png|rgb", "shot|qtgui|rgba"},
         -1},
    };
    SmallScene s;
    ASSERT_TRUE(s.ready);
    vornRT_opt& rt = *s.o.s().options();
    for (const Case& c : cases) {
        // One session serves all cases and the options carry over from one to the next, so each
        // field that varies is set in every round, also when it is off.
        vornRT_render_options ro = s.state().render_options;
        still_image_options(ro);
        ro.render_output_type = c.output_type;
        ro.render_output_alpha = static_cast<uint8_t>(c.alpha);
        ro.render_layer_output_type = c.layer_type;
        ro.animation_rendering = c.animation;
        ro.animation_filenames = "frame%03u.png";
        // A last frame of 10 appears as a total of 11 in the final output's name. The main output
        // keeps the pattern "frame%03u.png", and the number is filled in for the final one.
        ro.animation_last_frame = 10;
        ro.tonemap_driver = c.tonemap ? "tm" : nullptr;
        ASSERT_TRUE(s.o.session->render_options_set(ro));
        rt.effects = c.bloom ? 1 : 0;
        // The radius is set in every case and must still be missing from the save when the effect
        // is off.
        rt.bloom_radius = 6.0f;
        const Recorder r = save_into(s, 0x800);
        EXPECT_EQ(image_outputs(r), c.outputs) << c.what;
        const Statement* alpha = r.find("parameter", "alpha", "image /output");
        // A missing parameter counts as -1, the mark for none in the table. Small whole numbers
        // are exact as doubles, so plain equality will do.
        EXPECT_EQ(alpha ? alpha->values[0] : -1.0, c.alpha_written) << c.what;
        // The bloom output has the same name as the main output, so this path matches both blocks.
        // Finding a radius in either shows that bloom was written.
        const Statement* radius = r.find("parameter", "radius", "output /tmp/out/shot.png/");
        EXPECT_EQ(radius != nullptr, c.bloom) << c.what;
        if (radius) {
            EXPECT_DOUBLE_EQ(radius->values[0], 6.0) << c.what;
        }
    }
}

// The large-blocks option wins over the image size, giving 256 even for 640 by 480. Without it the
// size decides: 16 for 1920 by 1080 and 32 for 8000 by 8000.
TEST(RtSavedSettings, SimpleImageBlockTakesTheBlockSizeFromTheImageSize) {
    struct Case {
        int width, height;
        bool large;
        double size;
    } cases[] = {{1920, 1080, false, 16}, {8000, 8000, false, 32}, {640, 480, true, 256}};
    SmallScene s;
    ASSERT_TRUE(s.ready);
    for (const Case& c : cases) {
        vornOptions& so = s.scene()->options;
        so.width = c.width;
        so.height = c.height;
        so.large_blocks = c.large ? 1 : 0;
        // Without 0x800 the simple image block is written, which takes its values from the scene's
        // options.
        const Recorder r = save_into(s, 0x1000);
        const Statement* size = r.find("parameter", "block size", "image /");
        ASSERT_NE(size, nullptr);
        EXPECT_DOUBLE_EQ(size->values[0], c.size) << c.width << "x" << c.height;
    }
}

// An entry is one line, "name: " and the path. A path with a line break would read back as two
// entries, so it is refused with a message, while a space is accepted.
TEST(RtSceneSave, RenderQueueRefusesPathsThatBreakItsLine) {
    TempDir dir;
    vorn_test::MessageCapture messages;
    EXPECT_FALSE(rt_save::render_queue_add(dir.path.c_str(), "a.mzb\nname: /etc/evil"));
    EXPECT_EQ(messages.count("Invalid rendering file name \"a.mzb\nname: /etc/evil\"\n"), 1);
    EXPECT_TRUE(rt_save::render_queue_add(dir.path.c_str(), "/tmp/job one.mzb"));
    // Just the accepted path is in the file, so the refused one wrote nothing.
    EXPECT_EQ(read_all(dir.file("q.ext")), "name: /tmp/job one.mzb\n");
    EXPECT_TRUE(rt_save::render_queue_add(dir.path.c_str(), "/tmp/job two.mzb"));
    // A further call appends its line and keeps the earlier ones.
    EXPECT_EQ(read_all(dir.file("q.ext")), "name: /tmp/job one.mzb\nname: /tmp/job two.mzb\n");
}

// The queue is written as every file is: a pipe or a device in place, a link's file through it
// (after that file's own lines), a link to anything else refused, a full disk keeping the old queue.
TEST(RtSceneSave, TheRenderQueueOnDevicesPipesLinksAndAFullDisk) {
    TempDir dir;
    vorn_test::MessageCapture messages;
    // The queue grows at its end, so lines that were there before would disturb the comparison.
    // "old\nname: /tmp/job.mzb\n" is reduced to "name: /tmp/job.mzb".
    const auto last_line = [](std::string text) {
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);  // the whole text when it has one line
    };
    special_targets::expect_kept(
        dir.path.string(), "q.ext",
        [&](const std::string& path) {
            // render_queue_add takes a folder and adds the file name itself, so the name is cut
            // from the path the helper gives.
            const std::string folder = path.substr(0, path.rfind('/'));
            return rt_save::render_queue_add(folder.c_str(), "/tmp/job.mzb");
        },
        last_line);
    // The file behind the link already had a line of its own, and the new entry must follow it.
    EXPECT_EQ(read_all(dir.file("elsewhere/q.ext")), "old\nname: /tmp/job.mzb\n");
    EXPECT_EQ(messages.count_containing("File too large"), 1);
}

// ---- saved by one session, opened by another ----

TEST(RtSceneRoundTrip, TextSaveOpensWithTheSameNamesAndLastActiveCurrent) {
    // "above" is current at z = 1, while the scene's own "active" stands at z = 2.
    SmallScene a({"floor", "wall"}, {"above", "active"});
    ASSERT_TRUE(a.ready);
    TempDir dir;
    const std::string path = dir.file("saved.mzl");
    a.o.session->scene_save(path.c_str(), 0x1000, nullptr);
    // The save is only queued until here. The file has to exist before the second session opens
    // it.
    a.run();
    ASSERT_TRUE(fs::exists(path));

    SmallScene b({}, {});
    ASSERT_TRUE(b.ready);
    ASSERT_EQ(b.o.session->scene_open(path.c_str()), 0) << b.o.s().render_object()->last_error();
    std::vector<std::string> objects = object_names(b.scene());
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(objects, (std::vector<std::string>{"floor", "wall"}));
    EXPECT_NE(vorn_material_find(b.scene(), "grey"), nullptr);
    // The saved current camera comes back under "last_active" and is made current through the
    // working camera "active".
    EXPECT_EQ(camera_names(b.scene()), (std::vector<std::string>{"above", "active", "last_active"}));
    ASSERT_NE(vorn_camera_get(b.scene()), nullptr);
    EXPECT_STREQ(vorn_camera_get(b.scene())->name, "active");
    // The working camera must have taken over the view of the saved one, not merely its place as
    // current camera.
    EXPECT_EQ(vorn_camera_get(b.scene())->position.z, vorn_camera_get(b.scene(), "last_active")->position.z);
    EXPECT_EQ(b.o.session->last_error_take(), 0u);
}

TEST(RtSceneRoundTrip, GroupsKeepTheirTransforms) {
    SmallScene a({}, {"above"});
    ASSERT_TRUE(a.ready);
    vornScene_api& api = a.api();
    api.group_begin("moved", true);
    vorn_test::quad(api, "seat", "grey", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    api.rotate(0, 0, 30);  // the group's placement
    api.translate(3, 0, 2);
    api.group_end();
    // The constructor has already ended the scene once. The group was added after that, so the
    // scene is ended again before it is saved.
    api.end_scene();
    TempDir dir;
    const std::string path = dir.file("groups.mzl");
    a.o.session->scene_save(path.c_str(), 0x1000, nullptr);
    a.run();
    SmallScene b({}, {});
    ASSERT_TRUE(b.ready);
    ASSERT_EQ(b.o.session->scene_open(path.c_str()), 0) << b.o.s().render_object()->last_error();
    // The transforms are brought up to date from the group placements here, and further down for
    // the first scene, before they are compared.
    vorn_scene_hierarchy_update_locations(b.scene());
    vornObject* seat = vorn_object_find(b.scene(), "seat");
    ASSERT_NE(seat, nullptr);
    ASSERT_NE(seat->item, nullptr);
    ASSERT_NE(seat->item->parent, nullptr);
    EXPECT_STREQ(seat->item->parent->name, "moved");
    vorn_scene_hierarchy_update_locations(a.scene());
    // All 16 matrix entries must agree to within a few units in the last place. The rotation by 30
    // degrees gives values with long fractions, so a text form that shortens numbers would fail.
    for (int k = 0; k < 16; ++k)
        EXPECT_DOUBLE_EQ(seat->transform.e[k], vorn_object_find(a.scene(), "seat")->transform.e[k]) << k;
    EXPECT_EQ(b.messages.count_containing("Transform outside"), 0);
}

TEST(RtSceneRoundTrip, BinarySaveCarriesTheApplicationVersion) {
    SmallScene a({"floor"}, {"above"});
    ASSERT_TRUE(a.ready);
    a.o.session->set_application_version(11, 2, 3);
    TempDir dir;
    const std::string path = dir.file("saved.mzb");
    a.o.session->scene_save(path.c_str(), 0, nullptr);
    a.run();
    int major = 0, minor = 0;
    // The version can be read from the file without opening the scene. It returns major and minor,
    // and the third number set above is not part of it.
    EXPECT_EQ(a.o.session->scene_file_version_get(path.c_str(), &major, &minor), 0);
    EXPECT_EQ(major, 11);
    EXPECT_EQ(minor, 2);
    unsigned version = 0;
    EXPECT_EQ(a.o.session->scene_file_header_read(path.c_str(), &version), 0);
    // For a binary file the header's version is the application's major number.
    EXPECT_EQ(version, 11u);

    SmallScene b({}, {});
    ASSERT_TRUE(b.ready);
    ASSERT_EQ(b.o.session->scene_open(path.c_str()), 0) << b.o.s().render_object()->last_error();
    EXPECT_EQ(object_names(b.scene()), (std::vector<std::string>{"floor"}));
    EXPECT_NE(vorn_material_find(b.scene(), "grey"), nullptr);
    // Flags 0 bring the current view back as "active" without a "last_active", unlike the text
    // save above.
    EXPECT_EQ(camera_names(b.scene()), (std::vector<std::string>{"above", "active"}));
}

TEST(RtSceneRoundTrip, PasswordIsCheckedNotStored) {
    SmallScene a({"floor"}, {"above"});
    ASSERT_TRUE(a.ready);
    // The password belongs to the session and applies to saving as well as opening, so it is set
    // before the save here and before the open below.
    a.o.session->password_set("x");
    TempDir dir;
    const std::string path = dir.file("locked.mzb");
    a.o.session->scene_save(path.c_str(), 0, nullptr);
    a.run();
    const std::string bytes = read_all(path);
    ASSERT_GT(bytes.size(), 128u);
    // Searched with its quotes, as a string parameter would be written, since a lone "x" may occur
    // anywhere in the bytes by chance.
    EXPECT_EQ(bytes.find("\"x\""), std::string::npos);

    SmallScene without({}, {});
    ASSERT_TRUE(without.ready);
    // A missing password and a wrong one give the same status 17, and no object is loaded.
    EXPECT_EQ(without.o.session->scene_open(path.c_str()), 17);
    EXPECT_EQ(vorn_object_find(without.scene(), "floor"), nullptr);
    SmallScene wrong({}, {});
    wrong.o.session->password_set("y");
    EXPECT_EQ(wrong.o.session->scene_open(path.c_str()), 17);
    SmallScene right({}, {});
    right.o.session->password_set("x");
    EXPECT_EQ(right.o.session->scene_open(path.c_str()), 0);
    EXPECT_NE(vorn_object_find(right.scene(), "floor"), nullptr);

    // The text is enciphered: with the password flag cleared the file opens to nothing.
    std::string altered = bytes;
    // Byte 44 holds the header's flags and 0x8 is the bit for the password. Clearing it leaves the
    // other flags and the content as they were.
    altered[44] = static_cast<char>(altered[44] & ~0x8);
    const std::string open_path = dir.file("unlocked.mzb");
    std::ofstream(open_path, std::ios::binary) << altered;
    SmallScene opened({}, {});
    ASSERT_TRUE(opened.ready);
    // Any failure will do here, since the status depends on what the reader makes of the
    // enciphered bytes.
    EXPECT_NE(opened.o.session->scene_open(open_path.c_str()), 0);
    EXPECT_EQ(vorn_object_find(opened.scene(), "floor"), nullptr);
}

}  // namespace

namespace {

TEST(RtSceneLink, LinkWritesTheSceneIntoTheCallersInterfaceWithoutHeader) {
    rt_files_test::SmallScene s({"floor", "wall"}, {"above"});
    ASSERT_TRUE(s.ready);
    rt_files_test::Recorder link;
    // The request keeps the caller's writer until it is carried out, so the recorder has to live
    // until run() has returned.
    s.o.session->scene_link(&link);
    EXPECT_TRUE(s.o.session->is_busy());
    s.run();
    EXPECT_FALSE(s.o.session->is_busy());
    // No line of plain text is sent, which is how the missing header shows in the recorded calls.
    EXPECT_EQ(link.count("text"), 0);
    EXPECT_EQ(link.count("object"), 2);
    EXPECT_EQ(link.count("material", "grey"), 1);
    EXPECT_EQ(link.count("compatibility", "-1"), 1);
    ASSERT_FALSE(link.all.empty());
    // The end of the scene comes last, so the receiving side knows that nothing more follows.
    EXPECT_EQ(link.all.back().kind, "end_scene");
}

}  // namespace
