/*
 * Exercises the scene as the hub between pointer input, edit modes, view coordinates and the
 * binary block a project is stored in. The mode tests install a factory before they create a
 * scene, send it input and compare a shared call log. The block tests write a scene to a string,
 * sometimes patch or cut the bytes, and read them into a fresh scene together with a version
 * number that selects the record layout. Patches are placed by searching for a known byte pattern,
 * so they do not depend on fixed offsets.
 */
#include "scene.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <string>
#include <vector>

#include "binary_stream.h"
#include "diagnostics.h"
#include "opening.h"
#include "wall.h"

namespace {

// An edit mode that writes down every call it gets.
struct recording_mode : base_edit {
    // The log belongs to the fixture and must outlive the mode, because the destructor still
    // writes to it.
    recording_mode(scene* s, int n, std::vector<std::string>* log) : base_edit(s), number(n), calls(log) {}
    ~recording_mode() override { calls->push_back("delete " + std::to_string(number)); }
    void note(const std::string& what) { calls->push_back(std::to_string(number) + " " + what); }
    void activate() override { note("activate"); }
    void on_mouse_left_down(float, float, unsigned) override { note("down"); }
    void on_mouse_left_up(float, float, unsigned) override { note("up"); }
    void on_mouse_move(float, float, unsigned) override { note("move"); }
    void on_mouse_double_click(float, float, unsigned) override { note("double"); }
    void on_key_command(int code) override { note("key " + std::to_string(code)); }
    void copy() override { note("copy"); }
    void paste() override { note("paste"); }
    void update_toolbox() override { note("refresh"); }
    int number;
    std::vector<std::string>* calls;
};

class SceneModes : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory is shared by all scenes, so it has to be in place before a test constructs
        // one. TearDown removes it again: the lambda holds this fixture, and tests outside the
        // fixture expect the default modes.
        scene::set_edit_mode_factory(
            [this](int n, scene* s) { return std::make_unique<recording_mode>(s, n, &calls); });
    }
    void TearDown() override { scene::set_edit_mode_factory({}); }
    std::vector<std::string> calls;
};

void send_everything(scene& s) {
    s.mouse_left_down(1, 2, 0);
    s.mouse_left_up(1, 2, 0);
    s.mouse_move(1, 2, 16);
    s.mouse_double_click(1, 2, 0);
    s.key_press(128);
    s.copy();
    s.paste();
    s.refresh_tool_box();
}

TEST(Scene, FreshSceneDefaults) {
    scene s;
    EXPECT_EQ(s.edit_mode_number, 1);
    EXPECT_EQ(s.visible_width, 20.0f);
    EXPECT_EQ(s.project_path, QStringLiteral("untitled.vuo"));
    EXPECT_EQ(s.project_name(), QStringLiteral("untitled"));
    EXPECT_EQ(s.saved_views, nullptr);
    EXPECT_EQ(s.step_flags(), 0);
    EXPECT_EQ(s.drawing_view, 0);
    EXPECT_EQ(s.section_lines_shown, 1);
    EXPECT_EQ(s.render.result_type, 1);  // a plan-view camera shows illuminance
    for (int n = 1; n <= 9; ++n) EXPECT_NE(s.edit_mode(n), nullptr) << n;
    EXPECT_EQ(s.edit_mode(10), nullptr);
}

TEST(Scene, ProjectName) {
    // The name is the file part of the path up to its first dot, so house.final.vuo gives house.
    // If nothing is left, as with an empty path or a file called .vuo, the name falls back to
    // untitled.
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"house.final.vuo", "house"},
        {"/home/anna/projects/villa.vuo", "villa"},
        {"", "untitled"},
        {"/home/anna/.vuo", "untitled"},
    };
    scene s;
    for (const Case& c : cases) {
        s.project_path = QString::fromUtf8(c.path);
        EXPECT_EQ(s.project_name(), QString::fromUtf8(c.name)) << c.path;
    }
}

TEST(Scene, SnapToGrid) {
    // Values go to the nearest multiple of the step, and halves go up rather than away from zero:
    // 0.75 / 0.5 = 1.5 becomes 2 steps, or 1.0, while -2.5 at step 1 becomes -2, not -3.
    struct Case {
        float step, x, y, sx, sy;
    } cases[] = {
        {0.5f, 0.74f, -0.26f, 0.5f, -0.5f},
        {0.5f, 0.75f, 0.25f, 1.0f, 0.5f},
        {1.0f, 2.49f, -2.5f, 2.0f, -2.0f},
        {0.1f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    scene s;
    for (const Case& c : cases) {
        s.plan.grid_step = c.step;
        float x = c.x, y = c.y;
        s.snap_to_grid(x, y);
        EXPECT_FLOAT_EQ(x, c.sx);
        EXPECT_FLOAT_EQ(y, c.sy);
    }
}

TEST(Scene, ScreenToModel) {
    scene s;
    // Canvas sizes are in device pixels but the pointer is in logical ones, so with a ratio of 2
    // the 800 by 400 canvas spans 400 by 200 pointer units. Screen y grows downwards: 200 maps to
    // y_offset 4, and 0 maps to 4 + 10 = 14.
    s.set_pixel_ratio_source([] { return 2.0; });
    s.canvas_width = 800;  // device pixels
    s.canvas_height = 400;
    s.visible_width = 20;
    s.visible_height = 10;
    s.x_offset = -3;
    s.y_offset = 4;
    float x = 0, y = 0;
    s.screen_to_model(0, 400 / 2.0f, x, y);  // lower left corner
    EXPECT_FLOAT_EQ(x, -3);
    EXPECT_FLOAT_EQ(y, 4);
    s.screen_to_model(400, 0, x, y);  // upper right corner
    EXPECT_FLOAT_EQ(x, 17);
    EXPECT_FLOAT_EQ(y, 14);
}

TEST(Scene, MarkerSizeAndBounds) {
    scene s;
    s.visible_width = 40;
    s.plan.marker_factor_y = 0.1f;
    EXPECT_FLOAT_EQ(s.update_marker_size(), 0.2f);
    EXPECT_FLOAT_EQ(s.marker_size_y, 0.4f);

    float centre[3], size[3];
    s.building.the_roof.type = 0;
    // A house without walls still yields a usable box. Its centre height 2.25 is half of the
    // height 4.5, so it stands on z = 0.
    s.bounding_box(centre, size);
    EXPECT_FLOAT_EQ(centre[0], 10);
    EXPECT_FLOAT_EQ(centre[2], 2.25f);
    EXPECT_FLOAT_EQ(size[2], 4.5f);
}

TEST_F(SceneModes, ForwardsToTheCurrentMode) {
    {
        scene s;
        s.set_edit_mode(4);
        send_everything(s);
        const std::vector<std::string> expected = {"4 activate", "4 down", "4 up",    "4 move",   "4 double",
                                                   "4 key 128",  "4 copy", "4 paste", "4 refresh"};
        EXPECT_EQ(calls, expected);

        // While the section or preview paints, pointer input is dropped; the refresh still arrives.
        calls.clear();
        // Key commands, copy and paste are held back as well, not just the pointer events.
        s.drawing_view = 3;
        send_everything(s);
        EXPECT_EQ(calls, std::vector<std::string>{"4 refresh"});

        // A number without a mode: no activation, an arrow cursor and nothing forwarded.
        calls.clear();
        // Cleared first, since a view still being drawn would also swallow the input and hide what
        // the missing mode does. The cursor starts at 13 so that the reset to 0 can be seen.
        s.drawing_view = 0;
        s.cursor_shape = 13;
        s.set_edit_mode(10);
        send_everything(s);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(s.cursor_shape, 0);
    }
    // The log was empty when the inner block ended, so these nine entries are the deletions of
    // modes 1 to 9. They happen even though the current number, 10, has no mode.
    EXPECT_EQ(calls.size(), 9u);  // every mode deleted with the scene
}

TEST(Scene, DefaultModesIgnoreInput) {
    scene s;
    // No factory is installed here, so the scene runs on its default modes; the whole round of
    // input must pass without changing the mode.
    s.set_edit_mode(2);
    send_everything(s);
    EXPECT_EQ(s.edit_mode_number, 2);
}

TEST(Scene, StepFlags) {
    scene s;
    int refreshed = 0;
    s.set_step_flags(1);
    EXPECT_EQ(refreshed, 0);  // no main window yet
    // The pointer only has to be non-null and must never be dereferenced, because it really
    // addresses a scene. Setting the window does not call the callback itself, so the count is 1
    // after the next flag change.
    s.set_main_window(reinterpret_cast<main_frame*>(&s), [&refreshed] { ++refreshed; });
    s.set_step_flags(31);
    EXPECT_EQ(s.step_flags(), 31);
    EXPECT_EQ(refreshed, 1);
    // A reset goes to 3, which differs from the 0 a new scene starts with.
    s.reset_step_flags();
    EXPECT_EQ(s.step_flags(), 3);
}

std::string scene_block(const scene& s) {
    obinarystream out;
    EXPECT_TRUE(s.write(out, 1001));
    return out.str();
}

TEST(SceneBlock, RoundTrip) {
    scene s;
    s.edit_mode_number = 6;
    s.drawing_view = 0;
    s.visible_width = 31.5f;
    s.visible_height = 17.25f;
    s.x_offset = -2;
    s.y_offset = 3;
    s.set_step_flags(11);
    s.render.quality = 4;
    s.render.movie_file = QStringLiteral("walk.mp4");
    s.building.wall_height = 2.8f;
    s.building.the_roof.type = 2;
    s.building.the_roof.ridge = {{0, 2, 4}, {10, 2, 4}};
    s.saved_views = std::make_shared<QMap<QString, camera>>();
    s.saved_views->insert(QStringLiteral("Süd"), camera());
    s.saved_views->insert(QStringLiteral("Nord"), camera());
    const std::string bytes = scene_block(s);

    scene r;
    ibinarystream in(bytes);
    ASSERT_TRUE(r.read(in, 1001));
    EXPECT_EQ(in.rdbuf()->in_avail(), 0);
    EXPECT_EQ(r.edit_mode_number, 6);  // the current numbering stays
    EXPECT_EQ(r.visible_width, 31.5f);
    EXPECT_EQ(r.visible_height, 17.25f);
    EXPECT_EQ(r.step_flags(), 11);
    EXPECT_EQ(r.render.movie_file, QStringLiteral("walk.mp4"));
    EXPECT_EQ(r.building.the_roof.ridge.size(), 2u);
    ASSERT_NE(r.saved_views, nullptr);
    // The views were inserted as Süd, then Nord; QMap keeps its keys sorted, so Nord comes first.
    EXPECT_EQ(r.saved_views->keys(), (QStringList{"Nord", QStringLiteral("Süd")}));
    EXPECT_EQ(r.creator_version[0], 3);
    EXPECT_EQ(r.creator_version[1], 1);
    // Writing the copy again and comparing all bytes also covers the stored fields that have no
    // check of their own above.
    EXPECT_EQ(scene_block(r), bytes);
}

TEST(SceneBlock, RaiseWallIsFoundAgainByPosition) {
    scene s;
    const float corners[5][2] = {{0, 0}, {0, 4}, {10, 4}, {10, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* w = new wall(corners[i][0], corners[i][1], 2.5f);
        w->end_x = corners[i + 1][0];
        w->end_y = corners[i + 1][1];
        s.building.append_outer_wall(w);
    }
    s.building.the_roof.type = 1;
    // The third wall, from (10, 4) to (10, 0). A pointer cannot be stored, so the block holds the
    // wall's coordinates and reading looks for the wall in the new list that has them.
    s.building.the_roof.raise_wall = s.building.outer_walls->next->next;
    const std::string bytes = scene_block(s);

    scene r;
    ibinarystream in(bytes);
    ASSERT_TRUE(r.read(in, 1001));
    ASSERT_NE(r.raise_wall, nullptr);
    EXPECT_EQ(r.raise_wall, r.building.outer_walls->next->next);
    EXPECT_EQ(r.building.the_roof.raise_wall, r.raise_wall);

    // Stored coordinates that no wall matches within 1 mm: the roof keeps no raise wall.
    std::string moved_bytes = bytes;
    // The stored order is start x, end x, start y, end y. Moving the first value by 2 mm exceeds
    // the tolerance; the read still succeeds, but both raise wall pointers stay null.
    const float stored[4] = {10, 10, 4, 0};
    const std::size_t at = moved_bytes.find(std::string(reinterpret_cast<const char*>(stored), 16));
    ASSERT_NE(at, std::string::npos);
    const float shifted = 10.002f;
    std::memcpy(&moved_bytes[at], &shifted, 4);
    scene moved;
    ibinarystream moved_in(moved_bytes);
    ASSERT_TRUE(moved.read(moved_in, 1001));
    EXPECT_EQ(moved.raise_wall, nullptr);
    EXPECT_EQ(moved.building.the_roof.raise_wall, nullptr);
}

TEST(Scene, ResetStepFlagsRemovesProducts) {
    scene s;
    auto* outer = new wall(0, 0, 2.5f);
    outer->end_x = 4;
    auto* inner = new wall(1, 0, 2.5f);
    inner->end_y = 3;
    s.building.append_outer_wall(outer);
    s.building.append_inner_wall(inner);
    auto* window = new opening;
    outer->add_opening(window);
    inner->add_opening(new opening);
    s.building.the_roof.openings = new opening;
    s.current_opening = window;
    // Products go from the outer walls and the roof. The current opening is one of those removed,
    // so its pointer has to be cleared too or it would dangle.
    s.reset_step_flags();
    EXPECT_EQ(outer->openings, nullptr);
    EXPECT_NE(inner->openings, nullptr);  // inner walls keep theirs
    EXPECT_EQ(s.building.the_roof.openings, nullptr);
    EXPECT_EQ(s.current_opening, nullptr);
}

// A scene block as a version-40 program wrote it (empty house, no creator, views, scale or weather).
std::string version40_block(std::int32_t mode) {
    obinarystream out;
    // The order and the types of these writes are the format: a value added, dropped or of another
    // width shifts everything after it, and the reader must end exactly at the last byte.
    write_value(out, mode);
    write_value(out, std::int32_t{0});
    for (float v : {20.0f, 10.0f, 0.0f, 0.0f}) write_value(out, v);
    write_value(out, std::int32_t{1});
    write_value(out, std::uint8_t{0});
    plan_settings().write(out, 40);  // the same record in every version
    house h;
    h.write(out, 1001);  // an empty house has the same record at version 40
    // Location of version 40: no site flag.
    for (float v : {12.6f, 55.7f, 0.0f}) write_value(out, v);
    for (std::int32_t v : {21, 6, 12, 0, 12}) write_value(out, v);
    // Camera of version 40: no output areas.
    write_value(out, std::int32_t{0});
    for (float v : {0.0f, 0.0f, 1.5f, 0.028f, 0.0f, 0.0f, 0.0f, 0.0f}) write_value(out, v);
    write_value(out, std::int32_t{1});
    for (float v : {0.85f, 0.85f, 0.85f}) write_value(out, v);
    // Render settings of version 40.
    for (std::int32_t v : {0, 0, 0, 0, 1280, 800, 8, 0, 16, 0}) write_value(out, v);
    write_value(out, 0.0f);
    write_value(out, std::int32_t{0});
    write_value(out, std::int32_t{15});
    write_value(out, std::uint8_t{1});
    write_value(out, std::int32_t{0});
    for (float v : {0.0f, 0.0f, 0.0f, 0.0f}) write_value(out, v);
    return out.str();
}

TEST(SceneBlock, OlderModeNumbers) {
    // Old mode 6 now sits at 3, which moves the old 3, 4 and 5 up by one; the other numbers stay.
    // This applies to old versions only: a current block with mode 6 opens as 6.
    struct Case {
        std::int32_t stored, opened;
    } cases[] = {{6, 3}, {3, 4}, {4, 5}, {5, 6}, {1, 1}, {2, 2}, {7, 7}, {8, 8}, {9, 9}};
    for (const Case& c : cases) {
        scene s;
        ibinarystream in(version40_block(c.stored));
        ASSERT_TRUE(s.read(in, 40)) << c.stored;
        EXPECT_EQ(in.rdbuf()->in_avail(), 0);
        EXPECT_EQ(s.edit_mode_number, c.opened) << c.stored;
        EXPECT_EQ(s.step_flags(), 1);
        EXPECT_EQ(s.colour_scale.maximum(false_color_settings::luminance), 500.0);  // by the result type
    }
}

TEST(SceneBlock, NewerCreatorIsRefused) {
    std::vector<QString> shown;
    // The hook keeps a reference to the local list, so it is removed at the end of the test.
    set_message_hook([&shown](message_kind, const QString& title, const QString& text, void*) {
        shown.push_back(title + "|" + text);
    });
    const std::string current = scene_block(scene());
    // Three little-endian 32-bit numbers, 3, 1 and 3. The length is given because the text
    // contains zero bytes and would otherwise end after the first character.
    const std::string creator("\x03\0\0\0\x01\0\0\0\x03\0\0\0", 12);
    const std::size_t at = current.find(creator);
    ASSERT_NE(at, std::string::npos);
    struct Case {
        // Major decides first, then minor, and patch is ignored: 3.1.9 opens although its patch is
        // higher, 3.2.0 does not, and 2.9.9 opens despite its larger minor number.
        std::int32_t major, minor, patch;
        bool opens;
        const char* required;
    } cases[] = {{3, 1, 9, true, ""}, {3, 2, 0, false, "3.2"}, {4, 0, 0, false, "4.0"}, {2, 9, 9, true, ""}};
    for (const Case& c : cases) {
        std::string bytes = current;
        std::memcpy(&bytes[at], &c.major, 4);
        std::memcpy(&bytes[at + 4], &c.minor, 4);
        std::memcpy(&bytes[at + 8], &c.patch, 4);
        shown.clear();
        scene s;
        ibinarystream in(bytes);
        EXPECT_EQ(s.read(in, 1001), c.opens) << c.major << "." << c.minor;
        if (c.opens) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0],
                      QStringLiteral("Incompatible Project File|Requires at least version %1 of Solmere to "
                                     "open this project file!")
                          .arg(c.required));
        }
    }
    set_message_hook({});
}

TEST(SceneBlock, DamagedBlocksFail) {
    const std::string bytes = scene_block(scene());
    // Every cut through the block fails the read instead of leaving zeros behind.
    for (std::size_t keep :
         {std::size_t{0}, std::size_t{3}, std::size_t{29}, bytes.size() / 2, bytes.size() - 1}) {
        scene s;
        // Keeping 0 or 3 bytes cuts inside the very first 32-bit number, while dropping a single
        // byte at the end checks that the last field is tested as well.
        ibinarystream in(bytes.substr(0, keep));
        EXPECT_FALSE(s.read(in, 1001)) << keep;
    }
    // A view count far beyond the data.
    scene s;
    s.saved_views = std::make_shared<QMap<QString, camera>>();
    s.saved_views->insert("a", camera());
    std::string with_view = scene_block(s);
    const std::string count_and_name("\x01\0\0\0\x01\0\0\0a", 9);
    const std::size_t at = with_view.find(count_and_name);
    ASSERT_NE(at, std::string::npos);
    // The pattern is a count of 1, a name length of 1 and the letter a. Offset 3 is the high byte
    // of the little-endian count, which turns 1 into 0x7f000001, over two billion views.
    with_view[at + 3] = '\x7f';
    scene r;
    ibinarystream in(with_view);
    EXPECT_FALSE(r.read(in, 1001));
}

}  // namespace
