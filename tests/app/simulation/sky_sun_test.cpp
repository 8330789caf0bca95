// Sky and sun of a session: the values passed to the daylight plug-in's shaders, the cloud cover
// of the sun, and the setters that change defined shaders in place.
#include "sky_sun.h"

#include <gtest/gtest.h>

#include <QDate>
#include <cmath>
#include <cstring>

#include "simulation_test_support.h"
#include "sun_illuminance.h"
#include "sun_position.h"
#include "vorn/shader.h"
#include "vorn/sky.h"

using namespace sim_test;

namespace {

struct SunCall {
    int calls = 0;
    double cloud = -1, turbidity = 0, latitude = 0, longitude = 0, hour = 0, zone = 0;
    int year = 0, month = 0, day = 0;
};
SunCall g_call;

float recording_sun(float cloud, float turbidity, float latitude, float longitude, int year, int month,
                    int day, float hour, float zone) {
    g_call = {g_call.calls + 1, cloud, turbidity, latitude, longitude, hour, zone, year, month, day};
    return 80000.0f;
}

class SkySun : public ::testing::Test {
protected:
    SkySun() : model(document, geometry) {
        document.location.latitude = 55.7f;
        document.location.longitude = -12.6f;  // west positive: 12.6 east
        document.location.month = 6;
        document.location.day = 21;
        document.location.hour = 13;
        document.location.minute = 30;
        document.location.second = 36;
        document.location.north_angle = 0;
        previous_ = render::set_sun_illuminance_model(&recording_sun);
        g_call = {};
    }
    ~SkySun() override { render::set_sun_illuminance_model(previous_); }

    scene document;
    TestGeometry geometry;
    render::ExportModel model;
    render::SunIlluminanceModel previous_ = nullptr;
};

TEST_F(SkySun, CloudCoverBySkyType) {
    MessageCapture capture;
    const std::pair<int, double> table[] = {{1, 1.0}, {5, 1.0}, {7, 0.5}, {11, 0.0}, {12, 0.0}, {13, 0.0}};
    for (auto [type, cover] : table) EXPECT_EQ(render::cloud_cover_for_sky_type(type), cover) << type;
    EXPECT_EQ(capture.messages().size(), 0u);
    EXPECT_EQ(render::cloud_cover_for_sky_type(15), 0.5);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].first, VORN_MSG_CRITICAL);
    EXPECT_EQ(capture.messages()[0].second, "Need to set cloudy cover for sky type 15 !\n");
}

TEST_F(SkySun, LocationSunWithAnUnlistedSkyTypeUsesHalfCloudCover) {
    MessageCapture capture;
    Recorder r;
    render::location_sun_light(r, 15, -12.6f, 55.7f, 6, 21, 13, 30, 0, false);
    EXPECT_EQ(capture.count_exact("Need to set cloudy cover for sky type 15 !\n"), 1);
    ASSERT_EQ(g_call.calls, 1);
    EXPECT_EQ(g_call.cloud, 0.5);
    EXPECT_FLOAT_EQ(g_call.turbidity, 2.45f);
    EXPECT_FLOAT_EQ(g_call.latitude, 55.7f);
    EXPECT_FLOAT_EQ(g_call.longitude, -12.6f);
    EXPECT_EQ(g_call.year, QDate::currentDate().year());
    EXPECT_EQ(g_call.month, 6);
    EXPECT_EQ(g_call.day, 21);
    EXPECT_DOUBLE_EQ(g_call.hour, 13.5);
    EXPECT_EQ(g_call.zone, -1.0);
    // The sun is still defined, with emittance E / 100.
    EXPECT_NEAR(r.find("shader sun_light", "emittance")->values[0], 800.0, 1e-3);
    MessageCapture quiet;
    Recorder clear;
    render::location_sun_light(clear, 12, -12.6f, 55.7f, 6, 21, 13, 30, 0, false);
    EXPECT_EQ(g_call.cloud, 0.0);
    EXPECT_EQ(quiet.messages().size(), 0u);
}

TEST_F(SkySun, SunDirectionTurnsWithTheNorthAngleButTheSkyKeepsItInItsTransform) {
    const int year = QDate::currentDate().year();
    const vornVector d = render::direction_from_azimuth_altitude(
        render::sun_position_at(55.7f, 12.6f, year, 6, 21, 13.5, 1.0));
    document.location.north_angle = 90;
    Recorder r;
    render::location_sun_light(r, 12, -12.6f, 55.7f, 6, 21, 13, 30, 90, false);
    const auto& dir = r.find("shader sun_light", "direction")->values;
    // Turned by -90 degrees about z: (x, y) -> (y, -x).
    EXPECT_NEAR(dir[0], d.y, 1e-9);
    EXPECT_NEAR(dir[1], -d.x, 1e-9);
    EXPECT_NEAR(dir[2], d.z, 1e-9);

    Recorder sky;
    CIE2003SkyShader shader(sky, model);
    const auto& sundir = sky.find("shader cie2003_sky", "sundir")->values;
    EXPECT_NEAR(sundir[0], d.x, 1e-9);
    EXPECT_NEAR(sundir[1], d.y, 1e-9);
    EXPECT_NEAR(sundir[2], d.z, 1e-9);
    vornMatrix expected;
    expected.rotate_deg(0, 0, -90);
    const auto& transform = sky.find("shader cie2003_sky", "transform")->values;
    for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(transform[k], expected.e[k]) << k;
    // The sky's year is fixed; its hour carries the seconds.
    EXPECT_EQ(sky.find("shader cie2003_sky", "year")->values[0], 2007);
    EXPECT_NEAR(sky.find("shader cie2003_sky", "hour")->values[0], 13.51, 1e-5);
    EXPECT_FLOAT_EQ(sky.find("shader cie2003_sky", "longitude")->values[0], -12.6f);
    EXPECT_EQ(sky.find("shader cie2003_sky", "illuminance")->values[0], 100);
    EXPECT_EQ(sky.find("shader cie2003_sky", "directly_visible")->values[0], 1);
    EXPECT_EQ(sky.find("shader cie2003_sky", "need_specular")->values[0], 0);
    const auto& ground = sky.find("shader cie2003_sky", "ground_albedo")->values;
    EXPECT_FLOAT_EQ(ground[2], 0.4f);
    EXPECT_EQ(shader.shader(), sky.shader_current());

    // The sky for the illuminance computation is the same sky, sun direction included (daylight
    // factors of renderings are divided by it).
    Recorder plain;
    render::define_cie_sky(plain, model);
    ASSERT_NE(plain.find("shader cie2003_sky", "sundir"), nullptr);
    EXPECT_EQ(plain.find("shader cie2003_sky", "sundir")->values, sundir);
    EXPECT_NE(plain.find("shader cie2003_sky", "sky_type"), nullptr);
}

TEST_F(SkySun, LinkModeTurnsTheSunIntoTheClientsAxes) {
    const int year = QDate::currentDate().year();
    const vornVector d = render::direction_from_azimuth_altitude(
        render::sun_position_at(55.7f, 12.6f, year, 6, 21, 13.5, 1.0));
    Recorder r;
    render::location_sun_light(r, 12, -12.6f, 55.7f, 6, 21, 13, 30, 0, true);
    vornMatrix m;
    m.rotate_deg(0, 0, -90);
    m.rotate_deg(-90, 0, 0);
    vornVector expected;
    m.transform_dir(d, expected);
    const auto& dir = r.find("shader sun_light", "direction")->values;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(dir[k], expected[k], 1e-12);
}

TEST_F(SkySun, ManualAndNoSun) {
    Recorder r;
    render::ManualSunProviderCreator manual({0, 0, 1}, 100000.0f);
    auto holder = manual.create(r, true);
    ASSERT_NE(holder->shader, nullptr);
    EXPECT_EQ(r.find("shader sun_light", "direction")->values, (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(r.find("shader sun_light", "emittance")->values[0], 100000.0);
    EXPECT_EQ(r.find("shader sun_light", "color")->values, (std::vector<double>{1, 1, 1}));
    Recorder none;
    EXPECT_EQ(render::NoSunProviderCreator().create(none, false)->shader, nullptr);
    EXPECT_TRUE(none.lines.empty());
}

TEST_F(SkySun, SunChoice) {
    struct Case {
        int sky, result;
        bool sunlight, sun;
    };
    for (const Case& c : {Case{11, 0, true, true}, Case{16, 1, true, true}, Case{10, 1, true, false},
                          Case{12, 2, true, false}, Case{12, 1, false, false}}) {
        document.location.sky_type = c.sky;
        document.render.result_type = c.result;
        document.render.include_sunlight = c.sunlight;
        EXPECT_EQ(render::wants_location_sun(model), c.sun) << c.sky << " " << c.result;
    }
}

// The sky's ground is lit by the very sun the session renders: the sky gets the sun light's
// emittance as its "sun_illuminance" whenever the location's sun is wanted and above the
// horizon, and none otherwise (sunless skies, daylight factors, sunlight off, night), so that
// those skies are written as before.
TEST_F(SkySun, SkyGroundGetsTheRenderedSunsIlluminance) {
    struct Case {
        int sky, result;
        bool sunlight;
        int hour;
        bool sun;
    };
    for (const Case& c :
         {Case{12, 1, true, 13, true}, Case{15, 0, true, 13, true}, Case{12, 1, true, 23, false},
          Case{1, 1, true, 13, false}, Case{12, 2, true, 13, false}, Case{12, 1, false, 13, false}}) {
        document.location.sky_type = c.sky;
        document.location.hour = c.hour;
        document.render.result_type = c.result;
        document.render.include_sunlight = c.sunlight;
        MessageCapture capture;
        Recorder sun;
        render::sun_provider_for(model)->create(sun, false);
        Recorder sky, plain;
        CIE2003SkyShader shader(sky, model);
        render::define_cie_sky(plain, model);
        // A sky type without a cloud cover is reported by the sun light alone.
        EXPECT_EQ(capture.count_containing("Need to set cloudy cover"), c.sun && c.sky == 15 ? 1 : 0);
        for (const Recorder* r : {&sky, &plain}) {
            const auto* written = r->find("shader cie2003_sky", "sun_illuminance");
            if (!c.sun) {
                EXPECT_EQ(written, nullptr) << c.sky << " " << c.result << " " << c.hour;
                continue;
            }
            ASSERT_NE(written, nullptr);
            const double emittance = sun.find("shader sun_light", "emittance")->values[0];
            EXPECT_NEAR(emittance, 800.0, 1e-3);
            EXPECT_EQ(written->values[0], emittance) << c.sky << " " << c.result;
        }
    }
}

// Setters write into the defined shader's parameter storage.
template <class T>
T stored(vornShader* s, const char* name) {
    const char* n = nullptr;
    int type = 0, offset = -1;
    EXPECT_TRUE(vorn_shader_parameter_data(s, vorn_shader_parameter_find(s, name), &n, &type, &offset));
    T v;
    std::memcpy(&v, reinterpret_cast<char*>(s) + offset, sizeof v);
    return v;
}

TEST_F(SkySun, UniformSkySettersChangeTheDefinedShader) {
    Session s;
    register_stand_ins(s.scene());
    DiscretizedUniformSkyShaderCreator creator(3, -1);
    std::unique_ptr<SkyShader> sky(creator.create(s.api(), model));
    auto* uniform = dynamic_cast<DiscretizedUniformSkyShader*>(sky.get());
    ASSERT_NE(uniform, nullptr);
    ASSERT_NE(uniform->shader(), nullptr);
    vornShader* shader = uniform->shader();
    EXPECT_EQ(stored<int32_t>(shader, "sky_division_scheme"), 3);
    EXPECT_EQ(stored<int32_t>(shader, "patch_index"), -1);

    EXPECT_TRUE(uniform->setGroundPatchIllum(1234.5f, 42.0f));
    EXPECT_EQ(stored<int32_t>(shader, "patch_index"), 0);
    EXPECT_EQ(stored<int32_t>(shader, "use_custom_ground_patch_illum"), 1);
    EXPECT_EQ(stored<float>(shader, "custom_ground_patch_illum"), 1234.5f);
    EXPECT_EQ(stored<float>(shader, "custom_ground_patch_illum_source_emittance"), 42.0f);
    EXPECT_TRUE(uniform->setOnlyIndirect(true));
    EXPECT_EQ(stored<int32_t>(shader, "only_indirect"), 1);
    EXPECT_TRUE(uniform->resetGroundPatch());
    EXPECT_EQ(stored<int32_t>(shader, "patch_index"), -1);
    EXPECT_EQ(stored<int32_t>(shader, "use_custom_ground_patch_illum"), 0);

    vornShader* sun = render::define_sun_light(s.api(), {0, 0, 1}, 5.0f);
    EXPECT_TRUE(render::set_sun_direction(sun, {0.6, 0, 0.8}));
    EXPECT_TRUE(render::set_sun_emittance(sun, 7.5f));
    const vornVector d = stored<vornVector>(sun, "direction");
    EXPECT_EQ(d, vornVector(0.6, 0, 0.8));
    EXPECT_EQ(stored<float>(sun, "emittance"), 7.5f);
}

TEST_F(SkySun, SettersReportAMissingParameterOnceAndStop) {
    Session s;
    register_incomplete_uniform_sky(s.scene());
    DiscretizedUniformSkyShader sky(s.api(), 3, 5);
    ASSERT_NE(sky.shader(), nullptr);
    MessageCapture capture;
    EXPECT_FALSE(sky.resetGroundPatch());
    EXPECT_EQ(stored<int32_t>(sky.shader(), "patch_index"), -1);  // set before the failure
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].second, "Failed to find use_custom_ground_patch_illum parameter\n");

    // Wrong type and null shaders fail too; the direction setter fails silently.
    MessageCapture more;
    EXPECT_FALSE(render::set_sun_emittance(nullptr, 1.0f));
    EXPECT_EQ(more.count_exact("Failed to find emittance parameter\n"), 1);
    EXPECT_FALSE(render::set_sun_direction(sky.shader(), {0, 0, 1}));
    EXPECT_FALSE(render::set_sun_direction(nullptr, {0, 0, 1}));
    EXPECT_EQ(more.messages().size(), 1u);
}

// The sun's emittance comes from the core's IES handbook model for the very position its
// direction shows: E / 100 = Exo exp(-0.21 / sin(altitude)) on a clear day (sky type 12), with
// sin(altitude) the direction's z. This holds only if the program and the core read longitude,
// time and time zone alike.
TEST_F(SkySun, LocationSunEmittanceIsTheCoresIesSunAtItsOwnPosition) {
    render::set_sun_illuminance_model(nullptr);
    ASSERT_EQ(render::sun_illuminance_model(), &vorn_get_sun_illuminance_ies);
    struct Case {
        float longitude, latitude;  // longitude west positive, as the location keeps it
        int month, day, hour, minute;
    };
    const Case cases[] = {
        {-12.6f, 55.7f, 6, 21, 13, 30},  {-12.6f, 55.7f, 3, 2, 8, 15}, {74.0f, 40.7f, 9, 30, 17, 45},
        {-151.2f, -33.9f, 12, 24, 2, 0}, {0.0f, 51.5f, 1, 15, 13, 0},
    };
    const int year = QDate::currentDate().year();
    for (const Case& c : cases) {
        Recorder r;
        render::location_sun_light(r, 12, c.longitude, c.latitude, c.month, c.day, c.hour, c.minute, 0,
                                   false);
        const double emittance = r.find("shader sun_light", "emittance")->values[0];
        const double sin_alt = r.find("shader sun_light", "direction")->values[2];
        const int J = QDate(year, c.month, c.day).dayOfYear();
        const double exo = 127500.0 * (1.0 + 0.034 * std::cos(2.0 * M_PI * (J - 2) / 365.0));
        const double expected = sin_alt > 0.0 ? 0.01 * exo * std::exp(-0.21 / sin_alt) : 0.0;
        EXPECT_NEAR(emittance, expected, 1e-4 * exo * 0.01) << c.longitude << " " << c.month << " " << c.hour;
    }
}

}  // namespace
