/*
 * Checks project settings objects by writing them to bytes, reading those bytes back and
 * comparing, and checks camera geometry and weather import by their results. Bytes come from
 * record_of or are built by hand, often cut short to stand for an older project, then go to read
 * with the version number they stand for. Values set before a read show which fields the read
 * leaves alone. Two pieces of state outlive an object, the list of colour map names and the
 * message hook, so the tests that set them clear them again. For weather, read takes in only the
 * stored path and import_stored then opens the file, so the two calls must come in that order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <tuple>

#include "binary_stream.h"
#include "camera.h"
#include "diagnostics.h"
#include "false_color_settings.h"
#include "location_settings.h"
#include "plan_settings.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "wall.h"
#include "weather.h"

namespace {

// Writes in the 1001 layout whatever version a test goes on to read; tests of older versions cut
// the result to length. The check is an EXPECT because gtest's ASSERT macros need a function that
// returns void.
template <typename Record>
std::string record_of(const Record& r) {
    obinarystream out;
    EXPECT_TRUE(r.write(out, 1001));
    return out.str();
}

// Between the limits the angle is 2 * atan(0.0216 / focal): 0.075 gives 2 * atan(0.288), about
// 32.18 degrees. The lengths 0.1 and 0.005 both give 63.44, the angle the same formula yields for
// 0.035, while focal_length still returns the value that was set. A new camera has the angle of a
// 0.028 lens.
TEST(Camera, FieldOfView) {
    EXPECT_NEAR(camera().field_of_view(), 75.3806f, 1e-3f);
    struct Case {
        float focal, fov;
    } cases[] = {
        {0.075f, 32.1798f}, {0.01f, 130.3825f}, {0.1f, 63.44f}, {0.005f, 63.44f}, {0.028f, 75.3806f}};
    camera c;
    for (const Case& k : cases) {
        c.set_focal_length(k.focal);
        EXPECT_NEAR(c.field_of_view(), k.fov, 1e-3f) << k.focal;
        EXPECT_EQ(c.focal_length(), k.focal);
    }
}

TEST(Camera, RecordAndVersions) {
    camera c;
    c.type = 2;
    c.rotation = 30;
    c.set_height(1.7f);
    c.set_focal_length(0.05f);
    c.set_position_x(3);
    c.section_direction = 3;
    c.third_height = 1.1f;
    c.plan_area = {1, 1, 2, 3, 4};
    const std::string bytes = record_of(c);
    // Thirteen four-byte values make 52 bytes and the two output areas 17 each, 86 in all. The
    // shorter records below are cut at these borders, so a new or moved field shifts them.
    EXPECT_EQ(bytes.size(), 13u * 4 + 2 * 17);

    camera r;
    ibinarystream in(bytes);
    ASSERT_TRUE(r.read(in, 1001));
    // Writing the copy again compares each stored field at once. It can't show a field that write
    // leaves out, so the viewing angle, which must follow the focal length just read, is compared
    // on its own.
    EXPECT_EQ(record_of(r), bytes);
    EXPECT_NEAR(r.field_of_view(), c.field_of_view(), 1e-6);

    // Version 5 ends after the position; version 100 before the output areas.
    camera v5;
    v5.section_area.set = 1;
    ibinarystream in5(bytes.substr(0, 7 * 4));
    ASSERT_TRUE(v5.read(in5, 5));
    EXPECT_EQ(v5.section_x, 0.0f);
    EXPECT_EQ(v5.section_direction, 1);
    EXPECT_EQ(v5.plan_view_height, 0.85f);
    EXPECT_EQ(v5.third_height, 0.85f);
    EXPECT_EQ(v5.section_height, 0.85f);
    camera v100;
    // The nines are there before the read. They must still be there after it, because a version
    // 100 record holds no output areas and the read has to leave them alone.
    v100.section_area = {1, 9, 9, 9, 9};
    ibinarystream in100(bytes.substr(0, 13 * 4));
    ASSERT_TRUE(v100.read(in100, 100));
    EXPECT_EQ(v100.section_area.x1, 9.0f);
    EXPECT_EQ(v100.plan_area.set, 0);
    EXPECT_EQ(v100.third_height, 1.1f);

    camera cut;
    // Twenty bytes are five values, fewer than the seven that even version 5 needs, so the read
    // must report failure.
    ibinarystream cut_in(bytes.substr(0, 20));
    EXPECT_FALSE(cut.read(cut_in, 1001));

    // reset keeps the output areas; the constructor clears them.
    r.reset();
    EXPECT_EQ(r.plan_area.set, 1);
    EXPECT_EQ(r.type, 0);
    EXPECT_NEAR(r.field_of_view(), 75.3806f, 1e-3f);
}

// For an area from (0, 0) to (4, 2) the edges count 0 left, 1 right, 2 bottom, 3 top, and -1 means
// no hit. The hits here lie at or near the middle of an edge; the corner (0, 0) touches two edges
// and yet gives -1.
TEST(Camera, Picking) {
    const output_area a{1, 0, 0, 4, 2};
    struct Case {
        float x, y;
        int edge;
    } cases[] = {{0, 1, 0}, {4, 1, 1}, {2, 0, 2}, {2, 2, 3}, {2, 1, -1}, {0.05f, 1.05f, 0}, {0, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(camera::pick_output_area_edge(a, c.x, c.y, 0.1f), c.edge) << c.x << "," << c.y;

    scene s;
    s.visible_width = 20;
    s.canvas_width = 1000;  // ten pixels are 0.2 m
    s.current_camera.set_position_x(5);
    s.current_camera.set_position_y(5);
    // The reach holds for each axis by itself. This point is 0.19 off in both x and y, about 0.27
    // away in a straight line, and still counts as a hit; 0.21 along x alone does not.
    EXPECT_TRUE(s.current_camera.hit_position(5.19f, 4.81f, s));
    EXPECT_FALSE(s.current_camera.hit_position(5.21f, 5, s));
}

// The starting values of -1 are ones no expected result below has, so an output that view_frame
// leaves unset shows up in a comparison of near, fov or kind.
struct Frame {
    vornVector eye, dir, up;
    float w = 0, h = 0, near = -1, fov = -1;
    int kind = -1;
};

Frame frame_of(const scene& s) {
    Frame f;
    s.current_camera.view_frame(s, f.eye, f.dir, f.up, f.w, f.h, f.near, f.fov, f.kind);
    return f;
}

// Compares with an absolute tolerance, since directions worked out from angles such as 90 degrees
// leave tiny remainders where the exact result is 0.
void expect_near(const vornVector& a, const vornVector& b) {
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

TEST(Camera, ViewFrames) {
    scene s;
    s.render.width = 200;
    s.render.height = 100;
    // A 10 x 4 m house with walls 0.3 m thick and a flat roof.
    const float corners[5][2] = {{0, 0}, {0, 4}, {10, 4}, {10, 0}, {0, 0}};
    // The fifth corner repeats the first, so corners[i + 1] closes the ring at the last wall. The
    // walls run clockwise seen from above.
    for (int i = 0; i < 4; ++i) {
        auto* w = new wall(corners[i][0], corners[i][1], 2.5f);
        w->end_x = corners[i + 1][0];
        w->end_y = corners[i + 1][1];
        w->end_height = 2.5f;
        w->thickness = 0.3f;
        s.building.append_outer_wall(w);
    }
    s.building.the_roof.type = 0;
    s.building.the_roof.rise = 0.5f;

    // Plan: the 10 x 4 box and twice the wall thickness about it, widened to the picture's 2:1,
    // so that a metre spans as many pixels across as up.
    Frame plan = frame_of(s);
    EXPECT_EQ(plan.kind, 2);
    // Width is 10 + 2 * 0.3 = 10.6. The depth 4 + 2 * 0.3 = 4.6 is less than the 5.3 that a 2:1
    // picture needs, so the height grows to 5.3 and the width stays.
    EXPECT_FLOAT_EQ(plan.w, 10.6f);
    EXPECT_FLOAT_EQ(plan.h, 5.3f);
    EXPECT_FLOAT_EQ(plan.w / plan.h, float(s.render.width) / float(s.render.height));
    // The eye stands over the middle of the box, raised by 0.9 times its longer side without the
    // wall margin: 0.9 * 10 = 9.
    expect_near(plan.eye, {5, 2, 1.5 + 9});
    expect_near(plan.dir, {0, 0, -1});
    expect_near(plan.up, {0, 1, 0});

    // An output area given with its corners swapped frames the same rectangle.
    s.current_camera.plan_area = {1, 4, 1, 2, 3};
    const Frame a = frame_of(s);
    s.current_camera.plan_area = {1, 2, 3, 4, 1};
    const Frame b = frame_of(s);
    EXPECT_EQ(a.w, b.w);
    expect_near(a.eye, b.eye);
    // Both areas span x 2 to 4 and y 1 to 3, so the centre is (3, 2) and the longer side 2, which
    // raises the eye by 0.9 * 2 = 1.8.
    expect_near(a.eye, {3, 2, 1.5 + 0.9 * 2});

    // Section looking along +y through y = 1: the box's x extent and height.
    s.current_camera.plan_area.set = 0;
    s.current_camera.type = 1;
    s.current_camera.section_direction = 2;
    s.current_camera.section_y = 1;
    const Frame sec = frame_of(s);
    EXPECT_EQ(sec.kind, 1);
    expect_near(sec.dir, {0, 1, 0});
    EXPECT_FLOAT_EQ(sec.w, 10.0f);
    EXPECT_FLOAT_EQ(sec.h, 5.0f);
    // The eye stands 5 m in front of the cut, at y = -4, and the near distance of 5 puts the start
    // of the view exactly on y = 1. The two must change together, or the section cuts the house
    // elsewhere. The width is the bare 10 m, without the margin the plan adds.
    expect_near(sec.eye, {5, 1 - 5, 1.5});
    EXPECT_FLOAT_EQ(sec.near, 5.0f);

    // Perspective: rotation 90 looks along +x; tilt 90 looks straight up.
    s.current_camera.type = 2;
    s.current_camera.rotation = 90;
    Frame p = frame_of(s);
    // The camera's type and the kind of the frame count in opposite directions: type 0 gives kind
    // 2 (plan), 1 gives 1 (section) and 2 gives 0 (perspective).
    EXPECT_EQ(p.kind, 0);
    expect_near(p.dir, {1, 0, 0});
    expect_near(p.eye, {0, 0, 1.5});
    EXPECT_NEAR(p.fov, 75.3806f, 1e-3f);
    s.current_camera.tilt = 90;
    p = frame_of(s);
    expect_near(p.dir, {0, 0, 1});
}

TEST(Location, RecordAndSkyTypes) {
    location_settings l;
    l.second = 30;
    const std::string bytes = record_of(l);
    EXPECT_EQ(bytes.size(), 36u);
    location_settings r;
    // Set to a value other than the 30 in l, so that a read which did bring the seconds back would
    // be noticed.
    r.second = 0;
    ibinarystream in(bytes);
    ASSERT_TRUE(r.read(in, 1001));
    EXPECT_EQ(r.second, 0);  // never stored
    EXPECT_EQ(record_of(r), bytes);

    // Every type the sky list offers comes back as chosen (15, the last, once read back as none).
    struct Case {
        std::int32_t version, stored, read;
    } cases[] = {{30, 2, 12}, {30, 1, 7}, {34, 3, 3}, {40, 15, 15}, {40, 2, 2}, {1001, 1, 1}, {1001, 15, 15}};
    // The sky numbers change meaning with the version: at version 30 a stored 2 reads as 12 and a
    // 1 as 7, while from 34 on the cases here read back unchanged.
    for (const Case& c : cases) {
        location_settings s;
        s.sky_type = c.stored;
        s.site_flag = 9;
        std::string b = record_of(s);
        // The site flag takes the last four of the 36 bytes and is absent before version 41.
        // Reading such a record must give 1, not the 9 set above.
        if (c.version < 41) b.resize(32);
        location_settings t;
        ibinarystream tin(b);
        ASSERT_TRUE(t.read(tin, c.version));
        EXPECT_EQ(t.sky_type, c.read) << c.version << " " << c.stored;
        EXPECT_EQ(t.site_flag, c.version < 41 ? 1 : 9);
    }
}

TEST(PlanSettings, Record) {
    plan_settings p;
    p.grid_step = 0.25f;
    p.colours[9] = {0.1f, 0.2f, 0.3f};
    p.colours[10] = {0, 0, 0};  // not stored
    const std::string bytes = record_of(p);
    // The record is 41 four-byte values. The grid step comes first and the third component of
    // colours[9] last, at byte 160, so colours[10] has no place in it and keeps its default of 0.7
    // after the read, despite the zeros set here.
    ASSERT_EQ(bytes.size(), 164u);
    float first, last;
    std::memcpy(&first, bytes.data(), 4);
    std::memcpy(&last, bytes.data() + 160, 4);
    EXPECT_EQ(first, 0.25f);
    EXPECT_EQ(last, 0.3f);
    plan_settings r;
    ibinarystream in(bytes);
    ASSERT_TRUE(r.read(in, 9));
    EXPECT_EQ(r.grid_step, 0.25f);
    EXPECT_EQ(r.colours[9].g, 0.2f);
    EXPECT_EQ(r.colours[10].r, 0.7f);
    EXPECT_EQ(r.value_12, 0.6f);
}

TEST(FalseColor, RecordAndMapNames) {
    using fc = false_color_settings;
    // The names are shared by all false_color_settings objects, so they are set before the first
    // one is made and emptied at the end of the test. A stored name that isn't in the list, such
    // as Sepia, reads back as Rainbow.
    false_color_settings::set_predefined_map_names([] { return QStringList{"Rainbow", "Grey"}; });
    false_color_settings f;
    EXPECT_EQ(f.map_name(), QStringLiteral("Rainbow"));
    EXPECT_EQ(f.maximum(fc::illuminance), 500.0);
    EXPECT_EQ(f.maximum(fc::daylight_factor), 8.0);
    EXPECT_EQ(f.maximum(fc::daylight_autonomy), 100.0);
    EXPECT_FALSE(f.range_of(fc::total_annual_illuminance).set) << "fitted to the data until set";

    // The scene block's one range belongs to the render type it is read for, and only to that.
    struct Case {
        QString stored, read;
        fc::scale shown;
    } cases[] = {{"Grey", "Grey", fc::illuminance}, {"Sepia", "Rainbow", fc::daylight_factor}};
    for (const Case& c : cases) {
        obinarystream out;
        write_value(out, 1.0);
        write_value(out, 20.0);
        write_utf8(out, c.stored);
        false_color_settings r;
        ibinarystream in(out.str());
        ASSERT_TRUE(r.read(in, 106, c.shown));
        EXPECT_EQ(r.map_name(), c.read);
        EXPECT_EQ(r.minimum(c.shown), 1.0);
        EXPECT_EQ(r.maximum(c.shown), 20.0);
        // A range that spilled over to another kind would replace that kind's own scale, so each
        // of the others must still count as not set.
        for (int k = 0; k < fc::scale_count; ++k)
            if (k != c.shown) {
                EXPECT_EQ(r.range_of(fc::scale(k)).set, false) << k;
            }
    }

    // Version 105 held four values that are dropped; older versions hold nothing.
    false_color_settings v105;
    // The 32 bytes are the four dropped values of eight bytes each. Exactly "rest" must remain
    // unread, because whatever follows in a project file is read from that point.
    ibinarystream in105(std::string(32, '\x01') + "rest");
    ASSERT_TRUE(v105.read(in105, 105, fc::illuminance));
    EXPECT_EQ(in105.rdbuf()->in_avail(), 4);
    EXPECT_EQ(v105.maximum(fc::illuminance), 500.0);
    false_color_settings::set_predefined_map_names({});
}

// Older programs stored their one range after resetting it to 0..100 for the annual tab: on a
// daylight factor that is never a designer's scale, and the daylight factor keeps its own.
TEST(FalseColor, OlderAnnualResetDoesNotBecomeTheDaylightFactorScale) {
    using fc = false_color_settings;
    struct Case {
        fc::scale shown;
        double maximum;
    } cases[] = {{fc::daylight_factor, 8.0}, {fc::illuminance, 100.0}};
    // The same stored 0 to 100 is dropped for the daylight factor, which stays at 8, but taken for
    // illuminance. The test above shows that another range, 1 to 20, is kept for the daylight
    // factor.
    for (const Case& c : cases) {
        obinarystream out;
        write_value(out, 0.0);
        write_value(out, 100.0);
        write_utf8(out, QString());
        false_color_settings r;
        ibinarystream in(out.str());
        ASSERT_TRUE(r.read(in, 1001, c.shown));
        EXPECT_EQ(r.maximum(c.shown), c.maximum) << c.shown;
    }
}

TEST(FalseColor, RangesBlockKeepsEveryKindAndRefusesWhatItDoesNotKnow) {
    using fc = false_color_settings;
    false_color_settings a;
    a.set_range(fc::daylight_factor, 0.0, 6.0);
    a.set_range(fc::illuminance, 100.0, 2000.0);
    a.set_range(fc::total_annual_illuminance, 0.0, 850.0);
    obinarystream out;
    ASSERT_TRUE(a.write_ranges(out));
    false_color_settings b;
    ibinarystream in(out.str());
    ASSERT_TRUE(b.read_ranges(in));
    // Runs over every kind, including those not set in a, so that an unset range must come back
    // unset and not as a fixed copy of its default.
    for (int k = 0; k < fc::scale_count; ++k) {
        EXPECT_EQ(b.minimum(fc::scale(k)), a.minimum(fc::scale(k))) << k;
        EXPECT_EQ(b.maximum(fc::scale(k)), a.maximum(fc::scale(k))) << k;
        EXPECT_EQ(b.range_of(fc::scale(k)).set, a.range_of(fc::scale(k)).set) << k;
    }

    // A range of no width (the controls allow it) keeps the kind's range; the rest is read.
    struct entry {
        std::int32_t kind;
        std::uint8_t set;
        double minimum, maximum;
    };
    // Builds a block by hand so that it can hold what write_ranges would not write. The header is
    // 8 bytes, layout and count; each entry is 4 + 1 + 8 + 8 = 21 bytes. The first entry thus
    // starts at byte 8 and the second at 29, which gives the positions expected below: the first
    // entry's set mark is at 12 and the second one's minimum at 34.
    const auto block = [](std::int32_t layout, std::vector<entry> entries) {
        obinarystream o;
        write_value(o, layout);
        write_value(o, static_cast<std::int32_t>(entries.size()));
        for (const entry& e : entries) {
            write_value(o, e.kind);
            write_value(o, e.set);
            write_value(o, e.minimum);
            write_value(o, e.maximum);
        }
        return o.str();
    };
    false_color_settings c;
    // Kind 2 is the daylight factor, whose 5 to 5 is passed over, and kind 1 is illuminance. The
    // flat entry comes first to show that reading goes on after it.
    ibinarystream flat(block(1, {{2, 1, 5.0, 5.0}, {1, 1, 0.0, 750.0}}));
    ASSERT_TRUE(c.read_ranges(flat));
    EXPECT_EQ(c.maximum(fc::daylight_factor), 8.0);
    EXPECT_EQ(c.maximum(fc::illuminance), 750.0);

    // Everything else that a program never writes is refused with the reason and the byte, and
    // changes nothing.
    obinarystream later;
    write_value(later, std::int32_t{2});
    write_value(later, 1234.5);
    obinarystream cut;
    write_value(cut, std::int32_t{1});
    // Announces 1000 entries and holds none. The count is refused at its own position, byte 4,
    // before any entry is looked at.
    write_value(cut, std::int32_t{1000});
    const struct {
        std::string bytes;
        std::int64_t at;
        const char* says;
    } cases[] = {
        {later.str(), 0,
         "it is stored in layout 2, which this program does not read (a later program wrote it)"},
        {cut.str(), 4, "its count of entries does not fit its length"},
        {block(1, {{1, 1, 0.0, 10.0}, {99, 1, 0.0, 1.0}}), 29,
         "entry 2 of 2 is of kind 99, which this program does not know (0 to 5)"},
        {block(1, {{-1, 1, 0.0, 1.0}}), 8,
         "entry 1 of 1 is of kind -1, which this program does not know (0 to 5)"},
        {block(1, {{1, 1, 0.0, 10.0}, {2, 1, 5.0, 1.0}}), 34,
         "entry 2 of 2 runs backwards, from 5 down to 1"},
        {block(1, {{1, 7, 0.0, 10.0}}), 12,
         "entry 1 of 1 marks its range with 7, neither 0 (not set) nor 1 (set)"},
        {block(1, {{1, 1, 0.0, 10.0}, {1, 1, 0.0, 20.0}}), 29, "entry 2 of 2 holds kind 1 a second time"},
    };
    // The expected messages spell out "0 to 5", so a new kind must change them as well; this stops
    // the test with a clear cause first.
    ASSERT_EQ(fc::scale_count, 6);
    for (const auto& k : cases) {
        false_color_settings d;
        ibinarystream kin(k.bytes);
        QString why;
        std::int64_t at = -1;
        EXPECT_FALSE(d.read_ranges(kin, &why, &at)) << k.says;
        EXPECT_EQ(why.toStdString(), k.says);
        EXPECT_EQ(at, k.at) << k.says;
        // In several cases the first entry is a good illuminance range of 0 to 10. That it isn't
        // taken shows that a refused block has no effect at all, not even through the entries
        // before the bad one.
        EXPECT_EQ(d.maximum(fc::illuminance), fc::default_range(fc::illuminance).maximum) << k.says;
    }
}

// Catches messages in a list, as title, a bar and the text, so that tests can compare what the
// user would be told. The hook holds a pointer to the fixture, so TearDown has to remove it before
// the fixture goes away.
class WeatherRecord : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_hook([this](message_kind, const QString& title, const QString& text, void*) {
            shown.push_back(title + "|" + text);
        });
    }
    void TearDown() override { set_message_hook({}); }
    std::vector<QString> shown;
    QTemporaryDir dir;
    const QString epw = QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw");
};

// The record is a length prefix of four bytes followed by the path, so an empty path leaves just a
// length of 0.
TEST_F(WeatherRecord, EmptyPathIsFourZeroBytes) {
    weather w;
    EXPECT_FALSE(w.has_weather_file());
    EXPECT_EQ(record_of(w), std::string(4, '\0'));
}

TEST_F(WeatherRecord, ReadImportsTheFileAgain) {
    weather w;
    ASSERT_TRUE(w.import_epw(epw, nullptr));
    EXPECT_TRUE(w.has_weather_file());
    EXPECT_FALSE(w.data().time_stamps.empty());
    const std::string bytes = record_of(w);

    weather r;
    ibinarystream in(bytes);
    EXPECT_TRUE(r.read(in, 1001));
    EXPECT_EQ(r.path(), w.path());
    EXPECT_TRUE(r.data().time_stamps.empty()) << "the record alone reads no file";
    r.import_stored();
    EXPECT_EQ(r.path(), w.path());
    EXPECT_EQ(r.data().time_stamps.size(), w.data().time_stamps.size());

    // Older projects have no weather record.
    weather old;
    ibinarystream old_in(bytes);
    // The stream does hold a path, but at version 999 no weather record is expected, so read
    // succeeds without taking it.
    EXPECT_TRUE(old.read(old_in, 999));
    EXPECT_FALSE(old.has_weather_file());
    EXPECT_TRUE(shown.empty());
}

TEST_F(WeatherRecord, MissingFileOpensWithoutWeatherOrMessage) {
    weather w;
    obinarystream out;
    write_length_prefixed_string(out, dir.filePath("deleted.epw").toStdString());
    ibinarystream in(out.str());
    EXPECT_TRUE(w.read(in, 1001));
    w.import_stored();
    EXPECT_FALSE(w.has_weather_file());
    EXPECT_TRUE(w.data().time_stamps.empty());
    EXPECT_TRUE(shown.empty());

    // A damaged record never fails the load either.
    weather d;
    // Taken as a little-endian length, these bytes announce 2147483647 characters, and none
    // follow. The explicit size of 4 fixes how many bytes go into the string.
    ibinarystream damaged(std::string("\xff\xff\xff\x7f", 4));
    EXPECT_TRUE(d.read(damaged, 1001));
    d.import_stored();
    EXPECT_FALSE(d.has_weather_file());
}

TEST_F(WeatherRecord, FailedImportKeepsTheFormerWeather) {
    weather w;
    ASSERT_TRUE(w.import_epw(epw, nullptr));
    const std::string before = w.path();
    QFile junk(dir.filePath("junk.epw"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a weather file\n");
    junk.close();
    // Only the address matters: a parent that isn't null makes import_epw report a failure through
    // the hook, and the hook ignores the pointer. With nullptr the failure is silent, which is why
    // three failed imports leave two messages.
    int parent = 0;
    EXPECT_FALSE(w.import_epw(junk.fileName(), &parent));
    EXPECT_FALSE(w.import_epw(dir.filePath("nowhere.epw"), &parent));
    EXPECT_FALSE(w.import_epw(dir.filePath("quiet.epw"), nullptr));
    EXPECT_EQ(w.path(), before);
    EXPECT_EQ(shown, (std::vector<QString>{
                         "Import failed|The weather file \"" + QDir::toNativeSeparators(junk.fileName()) +
                             "\" was not imported.\n\nFile is not a valid EPW file.\n\nLocation is missing.\n"
                             "Design conditions are missing.\nTypical/extreme periods are missing.\n"
                             "Ground temperatures are missing.\nHolidays/daylight savings are "
                             "missing.\nComments 1 is missing.\nComments 2 is missing.\nPeriods are "
                             "missing.\nRecords are missing.",
                         "Import failed|The weather file \"" +
                             QDir::toNativeSeparators(dir.filePath("nowhere.epw")) +
                             "\" was not imported.\n\nFile not found."}));
}

}  // namespace

namespace {

// Mannheim's file with each line passed through `edit` (a line it makes empty is left out).
QString edited_weather(const QTemporaryDir& dir, const QString& name,
                       const std::function<QByteArray(const QByteArray&)>& edit) {
    QFile in(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray out;
    // Carriage returns stay on the lines that edit receives. The piece after the file's last line
    // break is empty and goes through edit as well, so an edit must cope with an empty line.
    for (const QByteArray& line : in.readAll().split('\n')) {
        const QByteArray edited = edit(line);
        if (!edited.isEmpty()) out += edited + '\n';
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(out);
    return path;
}

// Tells the hourly records, which begin with the year, from the heading lines, which begin with a
// word. The test for an empty line must come first, as line[0] needs a character.
bool is_record(const QByteArray& line) {
    return !line.isEmpty() && line[0] >= '0' && line[0] <= '9';
}

}  // namespace

TEST_F(WeatherRecord, FileReadWithProblemsIsTakenAndTheUserToldWhat) {
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray&)> edit;
        const char* problem;
    };
    const Case cases[] = {
        {"no_design.epw", [](const QByteArray& l) { return l.startsWith("DESIGN") ? QByteArray() : l; },
         "Design conditions are missing."},
        // A spreadsheet's empty row after the last record: no hour is lost.
        {"trailing_row.epw",
         [](const QByteArray& l) {
             return l.startsWith("2005,12,31,24") ? l + "\n" + QByteArray(34, ',') : l;
         },
         "Line 8769: field 1 is not a finite number"},
    };
    for (const Case& c : cases) {
        shown.clear();
        weather w;
        const QString path = edited_weather(dir, c.name, c.edit);
        int parent = 0;
        ASSERT_TRUE(w.import_epw(path, &parent)) << c.name;
        EXPECT_EQ(w.data().time_stamps.size(), 8760u) << c.name;
        EXPECT_TRUE(w.problems().contains(c.problem)) << w.problems().toStdString();
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_TRUE(shown[0].startsWith("Weather file imported with problems|")) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QDir::toNativeSeparators(path))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(c.problem)) << shown[0].toStdString();
    }
    // Without problems nothing is said.
    shown.clear();
    weather w;
    // Any pointer that isn't null serves as the parent. One is passed here so that a message would
    // be shown if there were one; with nullptr the empty list would prove nothing.
    ASSERT_TRUE(w.import_epw(epw, &shown));
    EXPECT_TRUE(w.problems().isEmpty());
    EXPECT_TRUE(shown.empty());
}

// What decides is whether an hour is left uncovered: the same kind of unreadable line that is
// tolerated after the last record refuses the file here.
TEST_F(WeatherRecord, LinesNotReadThatLeaveHoursOutRefuseTheFile) {
    weather w;
    ASSERT_TRUE(w.import_epw(epw, nullptr));
    const std::string before = w.path();
    // Hours counted 0 to 23: the reader drops every hour 0, and the others would read an hour
    // early. A record cut short in the middle of the year loses its hour.
    const QString early = edited_weather(dir, "hours_from_0.epw", [](const QByteArray& l) {
        if (!is_record(l)) return l;
        QList<QByteArray> f = l.split(',');
        // Field 3 is the hour, and hour h covers the time from h - 1 to h. Moved from 1..24 to
        // 0..23, a day loses its hour 0 to the reader and has no record for 23:00 to 24:00, the
        // first gap the message names.
        f[3] = QByteArray::number(f[3].toInt() - 1);
        return f.join(',');
    });
    const QString cut = edited_weather(
        dir, "cut.epw", [](const QByteArray& l) { return l.startsWith("2005,6,1,12,") ? l.left(40) : l; });
    for (const auto& [path, skip] :
         {std::pair{early, QString("no record covers 2005-01-01 23:00 to 2005-01-02 00:00")},
          std::pair{cut, QString("no record covers 2005-06-01 11:00 to 2005-06-01 12:00")}}) {
        shown.clear();
        int parent = 0;
        EXPECT_FALSE(w.import_epw(path, &parent));
        // The same object goes through both failures, so path and data must survive each of them
        // in full.
        EXPECT_EQ(w.path(), before);
        EXPECT_EQ(w.data().time_stamps.size(), 8760u);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].startsWith("Import failed|The weather file \"" + QDir::toNativeSeparators(path) +
                                        "\" was not imported."))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(skip)) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains("Line ")) << shown[0].toStdString();

        // Stored in a project, it is not used either; its path stays.
        weather stored;
        // Repeats the refusal by way of a project, where the path comes from a record and
        // import_stored takes no parent. The outcome is kept in the object instead: the path moves
        // to refused_path and the reason to refusal, while has_weather_file turns false.
        obinarystream out;
        write_length_prefixed_string(out, path.toStdString());
        ibinarystream in(out.str());
        stored.read(in, 1001);
        stored.import_stored();
        EXPECT_FALSE(stored.has_weather_file());
        EXPECT_EQ(stored.refused_path(), path.toStdString());
        EXPECT_TRUE(stored.refusal().contains(skip)) << stored.refusal().toStdString();
    }
}
