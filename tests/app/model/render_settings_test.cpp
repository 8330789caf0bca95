/*
 * Checks the defaults of render_settings, the switch it takes from configuration, and its binary
 * record in current and older layouts. The configuration reader is set through a static function
 * and so is shared by all tests, which is why ConfigGuard installs one for a scope and clears it
 * afterwards. Save and load work on in-memory streams, and the version handed to load tells it
 * which fields to expect.
 */
#include "render_settings.h"

#include <gtest/gtest.h>

#include <QMap>

#include "binary_stream.h"

namespace {

struct ConfigGuard {
    // The map is captured by value, so the reader stays usable after the constructor's argument is
    // gone. Keys missing from the map give the caller's fallback.
    explicit ConfigGuard(QMap<QString, int> values) {
        render_settings::set_config_reader(
            [values](const QString& key, int fallback) { return values.value(key, fallback); });
    }
    ~ConfigGuard() { render_settings::set_config_reader({}); }
};

TEST(RenderSettings, Defaults) {
    const render_settings s;
    EXPECT_EQ(s.simulation_kind, 0);
    EXPECT_EQ(s.result_type, 0);
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 800);
    EXPECT_EQ(s.range_from_hour, 8);
    EXPECT_EQ(s.range_to_hour, 16);
    EXPECT_EQ(s.frame_rate, 15);
    EXPECT_EQ(s.duration, 10);
    EXPECT_FLOAT_EQ(s.exposure, 0.02f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.sky_types[i], (i == 0 || i == 6 || i == 11) ? 1 : 0) << i;
    EXPECT_EQ(s.include_sunlight, 1);
    EXPECT_EQ(s.new_rendering_method, 1);
    EXPECT_EQ(s.cbdm_sun_pos_approximation, 0);
}

// Only the exact value 1 turns the switch on; 2 and -1 end up as 0, the same as a missing key.
TEST(RenderSettings, SunPositionSwitchFromConfiguration) {
    struct Case {
        QMap<QString, int> config;
        int expected;
    } cases[] = {
        {{}, 0},
        {{{"cbdm_sun_pos_approximation", 1}}, 1},
        {{{"cbdm_sun_pos_approximation", 2}}, 0},
        {{{"cbdm_sun_pos_approximation", -1}}, 0},
    };
    for (const Case& c : cases) {
        // The guard must be a named object: a temporary would clear the reader before the settings
        // on the next line are constructed.
        ConfigGuard guard(c.config);
        EXPECT_EQ(render_settings().cbdm_sun_pos_approximation, c.expected);
    }
}

TEST(RenderSettings, CurrentRecordRoundTripsByteForByte) {
    ConfigGuard guard({{"cbdm_sun_pos_approximation", 1}});
    render_settings s;
    s.simulation_kind = 3;
    s.result_type = 2;
    // The reserved number and text must survive a load and save unchanged.
    s.reserved_value = 77;
    s.width = 640;
    s.height = 480;
    s.range_from_minute = 15;
    s.quality = 7.5f;
    s.movie_file = QString::fromUtf8("/tmp/sommer film.mp4");
    s.frame_rate = 25;
    s.duration = 4;
    s.exposure = 0.5f;
    s.sky_types[3] = 1;
    s.include_sunlight = 0;
    s.reserved_text = QStringLiteral("kept");
    obinarystream out;
    ASSERT_TRUE(s.save(out));
    const std::string bytes = out.str();
    // The path has 20 characters and "kept" has 4, at one byte each, so the record is 154 bytes.
    EXPECT_EQ(bytes.size(), 130u + 20u + 4u);  // fixed fields plus the two texts

    render_settings r;
    ibinarystream in(bytes);
    ASSERT_TRUE(r.load(in, 1001));
    // Nothing may be left over; unread bytes would mean load and save disagree on the layout.
    EXPECT_EQ(in.rdbuf()->in_avail(), 0);
    obinarystream again;
    r.save(again);
    EXPECT_EQ(again.str(), bytes);
    EXPECT_EQ(r.movie_file, s.movie_file);
    EXPECT_EQ(r.reserved_value, 77);
}

// Builds a record as older versions laid it out, each threshold adding fields at the end. Version
// 10 gives ten 4-byte integers, 40 bytes; version 30 adds a float and two integers for 52; version
// 44 adds 1, 4 and 1 more for 58.
std::string old_block(std::int32_t version, std::int32_t illuminance, std::int32_t factor) {
    obinarystream out;
    write_value(out, std::int32_t{1});  // simulation kind
    write_value(out, std::int32_t{9});  // dropped
    write_value(out, illuminance);
    write_value(out, factor);
    for (std::int32_t v : {320, 200, 9, 30, 15, 45}) write_value(out, v);
    if (version >= 11) write_value(out, 3.0f);
    if (version >= 20) {
        write_value(out, std::int32_t{0});
        write_value(out, std::int32_t{30});
    }
    if (version >= 35) write_value(out, std::uint8_t{0});
    if (version >= 37) write_value(out, std::int32_t{0});
    if (version >= 43) write_value(out, std::uint8_t{0});
    return out.str();
}

TEST(RenderSettings, OlderVersions) {
    struct Case {
        // A non-zero factor gives result 2, but a set illuminance flag wins over it and gives 1.
        std::int32_t version, illuminance, factor, result;
    } cases[] = {{10, 0, 0, 0}, {30, 0, 5, 2}, {30, 1, 5, 1}, {44, 0, 0, 0}};
    for (const Case& c : cases) {
        render_settings r;
        ibinarystream in(old_block(c.version, c.illuminance, c.factor));
        ASSERT_TRUE(r.load(in, c.version)) << c.version;
        EXPECT_EQ(in.rdbuf()->in_avail(), 0) << c.version;
        EXPECT_EQ(r.result_type, c.result);
        EXPECT_EQ(r.width, 320);
        EXPECT_EQ(r.range_to_minute, 45);
        EXPECT_EQ(r.new_rendering_method, 1);  // a stored 0 reads back as 1
        EXPECT_EQ(r.sky_types[6], 1);          // not in these versions: defaults stay
        EXPECT_EQ(r.duration, 10);
        // A version 10 block ends before these fields, so frame rate and sunlight keep their
        // defaults.
        if (c.version == 10) {
            EXPECT_EQ(r.quality, 0.0f);
            EXPECT_EQ(r.frame_rate, 15);
            EXPECT_EQ(r.include_sunlight, 1);
        }
    }
    render_settings r;
    // Dropping one byte of 52 leaves the last integer incomplete, and load has to report that.
    const std::string cut = old_block(30, 0, 0);
    ibinarystream in(cut.substr(0, cut.size() - 1));
    EXPECT_FALSE(r.load(in, 30));
}

}  // namespace
