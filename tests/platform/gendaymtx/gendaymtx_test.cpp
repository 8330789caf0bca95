#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "epw_reader.h"
#include "gendaymtx_app.h"
#include "perez_efficacy.h"
#include "sky_column.h"
#include "sky_matrix.h"
#include "sky_patches.h"
#include "sun_position.h"

namespace {

using gendaymtx::patch_count;
using gendaymtx::sky_patches;
constexpr double pi = std::numbers::pi;
constexpr double deg = pi / 180.0;

// A printed matrix, parsed back.
struct Matrix {
    std::vector<std::string> header;
    size_t steps = 0;
    std::vector<float> values;  // patch-major: (p * steps + t) * 3 + k
    float at(int p, size_t t, int k = 0) const { return values[(p * steps + t) * 3 + k]; }
};

struct RunResult {
    int exit_code = 0;
    std::string out;
    std::string err;
};

RunResult run(const std::vector<std::string>& arguments, const std::string& input = std::string()) {
    std::istringstream in(input);
    std::ostringstream out, err;
    RunResult r;
    r.exit_code = gendaymtx::run(arguments, in, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

Matrix parse(const std::string& text) {
    Matrix m;
    size_t pos = 0;
    for (int i = 0; i < 8; ++i) {
        const size_t end = text.find('\n', pos);
        m.header.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    m.steps = std::stoul(m.header[4].substr(6));
    const char* p = text.data() + pos;
    const char* end = text.data() + text.size();
    while (p < end) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (p >= end) break;
        float v = 0.0f;
        const auto result = std::from_chars(p, end, v);
        if (result.ec != std::errc()) break;
        m.values.push_back(v);
        p = result.ptr;
    }
    return m;
}

Matrix run_matrix(const std::vector<std::string>& arguments, const std::string& input = std::string()) {
    const RunResult r = run(arguments, input);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Matrix m = parse(r.out);
    EXPECT_EQ(m.values.size(), patch_count * m.steps * 3);
    return m;
}

const char mannheim_header[] =
    "place Mannheim_DEU\nlatitude 49.52\nlongitude -8.55\ntime_zone -15\nsite_elevation 96\n"
    "weather_data_file_units 1\n";

double sun_altitude(const gendaymtx::WeaRecord& r, double latitude, double longitude_west,
                    double meridian_west) {
    const int year = (r.month == 2 && r.day == 29) ? 2020 : 2021;
    return render::sun_position_julian(latitude, -longitude_west, QDate(year, r.month, r.day).toJulianDay(),
                                       r.hour + meridian_west / 15.0)
        .altitude;
}

TEST(SkyPatches, OrderOfSkyDivisionScheme3) {
    // The band table of the daylight coefficients' 146-patch scheme: azimuth start, centre zenith
    // angle and patch width, numbered clockwise (direction -1) from +y.
    const double phi0[8] = {84, 84, 82.5, 82.5, 80, 75, 60, 0};
    const double theta[8] = {84, 72, 60, 48, 36, 24, 12, 3};
    const double width[8] = {12, 12, 15, 15, 20, 30, 60, 360};
    const int count[8] = {30, 30, 24, 24, 18, 12, 6, 1};
    const double omega[8] = {0.0435449227, 0.0416418006, 0.0473984151, 0.0406730411,
                             0.0428934136, 0.0445221864, 0.0455168385, 0.0344199465};
    const double two_pi_f = 6.283185005187988;

    const auto& patches = sky_patches();
    EXPECT_NEAR(patches[0].direction.z, -1.0, 1e-12);
    EXPECT_NEAR(patches[0].solid_angle, 2 * pi, 1e-12);
    int p = 1;
    for (int band = 0; band < 8; ++band) {
        for (int k = 0; k < count[band]; ++k, ++p) {
            double phi = std::fmod(-k * width[band] * deg + (width[band] / 2 + phi0[band]) * deg, two_pi_f);
            if (phi < 0) phi += two_pi_f;
            const double th = (p == 145) ? 0.0 : theta[band] * deg;
            const vornVector expected(std::sin(th) * std::cos(phi), std::sin(th) * std::sin(phi),
                                      std::cos(th));
            const vornVector& d = patches[p].direction;
            EXPECT_NEAR((d - expected).length(), 0.0, 1e-6) << "patch " << p;
            EXPECT_NEAR(patches[p].solid_angle, omega[band], 1e-9) << "patch " << p;
        }
    }
    EXPECT_EQ(p, patch_count);
}

TEST(SkyPatches, SolidAnglesCoverTheHemisphere) {
    double solid = 0.0, projected = 0.0;
    for (int p = 1; p < patch_count; ++p) {
        solid += sky_patches()[p].solid_angle;
        projected += sky_patches()[p].projected_solid_angle;
    }
    EXPECT_NEAR(solid, 2 * pi, 1e-9);
    EXPECT_NEAR(projected, pi, 1e-9);
}

TEST(Command, ClassicHeaderAndLayout) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("w.wea")).toStdString();
    {
        std::ofstream wea(path);
        wea << mannheim_header << "6 21 11.5 500 100\n6 21 12.5 600 110\n6 21 13.5 0 0\n";
    }
    const RunResult r = run({"-m", "1", "-c", "1", "1", "1", "-s", "-r", "0", "-O0", path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    ASSERT_EQ(all.size(), 8u + patch_count * 4);
    EXPECT_EQ(all[0], "#?RADIANCE");
    EXPECT_EQ(all[1], "gendaymtx -m 1 -c 1 1 1 -s -r 0 -O0 " + path);
    EXPECT_EQ(all[2], "LATLONG= 49.52000000 8.55000000");
    EXPECT_EQ(all[3], "NROWS=146");
    EXPECT_EQ(all[4], "NCOLS=3");
    EXPECT_EQ(all[5], "NCOMP=3");
    EXPECT_EQ(all[6], "FORMAT=ascii");
    EXPECT_EQ(all[7], "");
    // Per patch one triple per step, then an empty line.
    for (int p = 0; p < patch_count; ++p) {
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(std::count(all[8 + 4 * p + t].begin(), all[8 + 4 * p + t].end(), ' '), 2);
        EXPECT_EQ(all[8 + 4 * p + 3], "");
    }
    EXPECT_EQ(all[8 + 2], "0 0 0");  // the night step of the ground

    // What the simulation engine reads back from it.
    const QString out_path = dir.filePath(QStringLiteral("w.mtx"));
    {
        std::ofstream out(out_path.toStdString());
        out << r.out;
    }
    const sky_matrix::Result back = sky_matrix::readMatrix(out_path, true);
    ASSERT_EQ(back.status, sky_matrix::Status::Ok);
    EXPECT_EQ(back.columns.size(), 3u);
}

TEST(Command, OneStepHasNoEmptyLines) {
    const RunResult r = run({"-O1"}, std::string(mannheim_header) + "6 21 12.5 600 110\n");
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 8 + patch_count);
}

TEST(Command, DarkRecordsAreZero) {
    const Matrix m =
        run_matrix({}, std::string(mannheim_header) + "6 21 12.5 300 0\n6 21 13.5 300 0.00005\n");
    ASSERT_EQ(m.steps, 2u);
    for (float v : m.values) EXPECT_EQ(v, 0.0f);
}

struct ErrorCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    const char* message;
};

TEST(Command, RefusesWhatItCannotRead) {
    const std::string ok = std::string(mannheim_header) + "6 21 12.5 600 110\n";
    const ErrorCase cases[] = {
        {"unknown option", {"-x"}, ok, "Usage"},
        {"subdivision 2", {"-m", "2"}, ok, "Usage"},
        {"colour needs three values", {"-c", "1", "1"}, ok, "Usage"},
        {"rotation not a number", {"-r", "north"}, ok, "Usage"},
        {"two files", {"a.wea", "b.wea"}, ok, "Usage"},
        {"missing file", {"/nonexistent/w.wea"}, ok, "input weather tape format error"},
        {"empty input", {}, "", "input weather tape format error"},
        {"no place line", {}, ok.substr(ok.find('\n') + 1), "input weather tape format error"},
        {"irradiance units 2",
         {},
         std::string(ok).replace(ok.find("units 1"), 7, "units 2"),
         "input weather tape format error"},
        {"short record",
         {},
         std::string(mannheim_header) + "6 21 12.5 600\n",
         "input weather tape format error"},
        {"bad date",
         {},
         std::string(mannheim_header) + "2 30 12.5 600 110\n",
         "input weather tape format error"},
    };
    for (const ErrorCase& c : cases) {
        const RunResult r = run(c.arguments, c.input);
        EXPECT_EQ(r.exit_code, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
    }
}

// The whole Mannheim year, read from the EPW file and written as WEA by the program's own code.
class MannheimSky : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const epw_read_result weather =
            read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
        ASSERT_EQ(weather.status, 0);
        path_ = new std::string(dir_->filePath(QStringLiteral("mannheim.wea")).toStdString());
        ASSERT_TRUE(sky_matrix::writeWeaFile(QString::fromStdString(*path_), weather.weather));
        std::ifstream in(*path_);
        std::string error;
        wea_ = new gendaymtx::WeaFile;
        ASSERT_TRUE(gendaymtx::read_wea(in, *wea_, error)) << error;
        ASSERT_EQ(wea_->records.size(), 8760u);
    }
    static void TearDownTestSuite() {
        delete dir_;
        delete path_;
        delete wea_;
    }
    double altitude(size_t t) const {
        return sun_altitude(wea_->records[t], wea_->latitude, wea_->longitude, wea_->time_zone);
    }

    static QTemporaryDir* dir_;
    static std::string* path_;
    static gendaymtx::WeaFile* wea_;
};

QTemporaryDir* MannheimSky::dir_ = nullptr;
std::string* MannheimSky::path_ = nullptr;
gendaymtx::WeaFile* MannheimSky::wea_ = nullptr;

TEST_F(MannheimSky, EveryHoursSkyIntegratesToTheDiffuseIrradiance) {
    const Matrix m = run_matrix({"-s", "-O1", *path_});
    ASSERT_EQ(m.steps, 8760u);
    int daylight = 0;
    for (size_t t = 0; t < m.steps; ++t) {
        const double diffuse = wea_->records[t].diffuse;
        if (diffuse <= 1e-4) continue;
        ++daylight;
        double exact = 0.0, centres = 0.0;
        for (int p = 1; p < patch_count; ++p) {
            const auto& patch = sky_patches()[p];
            exact += m.at(p, t) * patch.projected_solid_angle;
            centres += m.at(p, t) * patch.direction.z * patch.solid_angle;
        }
        EXPECT_NEAR(exact, diffuse, 0.01 * diffuse) << "hour " << t;
        EXPECT_NEAR(centres, diffuse, 0.01 * diffuse) << "hour " << t;
    }
    EXPECT_GT(daylight, 4000);
}

TEST_F(MannheimSky, EveryHoursVisibleSkyIntegratesToThePerezDiffuseIlluminance) {
    const Matrix m = run_matrix({"-s", "-O0", *path_});
    const float water = render::perez_precipitable_water(11.0f);
    for (size_t t = 0; t < m.steps; ++t) {
        const gendaymtx::WeaRecord& r = wea_->records[t];
        if (r.diffuse <= 1e-4) continue;
        // Diffuse illuminance from the 1990 efficacy model, the sun kept 3 to 90 degrees from the zenith.
        const double z = std::clamp(90.0 - altitude(t), 3.0, 90.0) * deg;
        const double k = 1.041 * z * z * z;
        const double clearness = ((r.diffuse + std::max(r.direct, 0.0)) / r.diffuse + k) / (1 + k);
        const double air_mass = 1.0 / (std::cos(z) + 0.15 * std::pow(93.885 - z / deg, -1.253));
        const int day = QDate(2021, r.month, r.day).dayOfYear();
        const double brightness =
            r.diffuse * air_mass / (1367.0 * (1 + 0.033 * std::cos(2 * pi * day / 365.0)));
        const double expected = r.diffuse * render::perez_diffuse_efficacy(
                                                render::perez_clearness_bin(static_cast<float>(clearness)),
                                                water, static_cast<float>(z), static_cast<float>(brightness));
        double illuminance = 0.0;
        for (int p = 1; p < patch_count; ++p)
            illuminance += m.at(p, t) * 179.0 * sky_patches()[p].projected_solid_angle;
        EXPECT_NEAR(illuminance, expected, 0.01 * expected) << "hour " << t;
    }
}

TEST_F(MannheimSky, GroundIsReflectanceTimesGlobalHorizontalOverPi) {
    const Matrix m = run_matrix({"-O1", *path_});
    for (size_t t = 0; t < m.steps; ++t) {
        const gendaymtx::WeaRecord& r = wea_->records[t];
        const double global = r.diffuse <= 1e-4 ? 0.0
                                                : r.diffuse + std::max(r.direct, 0.0) *
                                                                  std::max(0.0, std::sin(altitude(t) * deg));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m.at(0, t, k), 0.2 * global / pi, 1e-3 * global + 1e-6) << "hour " << t;
    }
}

TEST(Sun, OneSunnyHoursDirectLightLandsAroundTheSun) {
    const std::string input = std::string(mannheim_header) + "6 21 14.5 800 100\n";
    const Matrix full = run_matrix({"-O1"}, input);
    const Matrix sky = run_matrix({"-O1", "-s"}, input);
    const Matrix sun = run_matrix({"-O1", "-d"}, input);

    const int year = 2021;
    const render::SunPosition position =
        render::sun_position_julian(49.52, 8.55, QDate(year, 6, 21).toJulianDay(), 14.5 - 1.0);
    const vornVector towards_sun = render::direction_from_azimuth_altitude(position);
    ASSERT_GT(position.altitude, 40.0);

    double direct = 0.0, nearest_share = 0.0, best_cos = -1.0;
    int lit = 0;
    for (int p = 1; p < patch_count; ++p) {
        const double extra = full.at(p, 0) - sky.at(p, 0);
        // Three printed digits of each.
        EXPECT_NEAR(sun.at(p, 0), extra, 0.006 * full.at(p, 0) + 1e-6) << "patch " << p;
        if (std::abs(extra) <= 0.006 * full.at(p, 0)) continue;
        ++lit;
        const double cos_to_sun = sky_patches()[p].direction.dot(towards_sun);
        EXPECT_GT(cos_to_sun, std::cos(15.0 * deg)) << "patch " << p;
        direct += extra * sky_patches()[p].solid_angle;
        if (cos_to_sun > best_cos) {
            best_cos = cos_to_sun;
            nearest_share = extra * sky_patches()[p].solid_angle;
        }
    }
    EXPECT_GE(lit, 1);
    EXPECT_LE(lit, 4);
    // The patches' radiance times their solid angle gives back the direct normal irradiance,
    // the largest share going to the patch nearest the sun.
    EXPECT_NEAR(direct, 800.0, 8.0);
    EXPECT_GT(nearest_share, 0.25 * 800.0);
    // The sun only: no sky light, the ground unchanged.
    EXPECT_EQ(sun.at(0, 0), full.at(0, 0));
    EXPECT_EQ(sky.at(0, 0), full.at(0, 0));
}

TEST(Rotation, SixtyDegreesTurnsEveryBandByWholePatches) {
    std::string input = mannheim_header;
    for (int h = 5; h < 21; ++h)
        input += "6 21 " + std::to_string(h) + ".5 " + std::to_string(40 * h) + " 120\n";
    const Matrix plain = run_matrix({"-r", "0"}, input);
    const Matrix turned = run_matrix({"-r", "60"}, input);
    for (size_t t = 0; t < plain.steps; ++t) {
        EXPECT_EQ(turned.at(0, t), plain.at(0, t));
        EXPECT_NEAR(turned.at(145, t), plain.at(145, t), 2e-3 * plain.at(145, t));
        for (int band = 0; band < gendaymtx::band_count; ++band) {
            const int n = gendaymtx::band_patches[band];
            const int shift = 60 * n / 360;
            const int first = gendaymtx::first_patch_of_band(band);
            for (int k = 0; k < n; ++k) {
                const float expected = plain.at(first + (k + shift) % n, t);
                EXPECT_NEAR(turned.at(first + k, t), expected, 2e-3 * expected + 1e-6)
                    << "step " << t << " band " << band << " patch " << k;
            }
        }
    }
}

TEST(PerezSky, OvercastZenithAndClearCircumsolarBrightness) {
    const gendaymtx::Site mannheim{49.52, -8.55, -15.0};
    gendaymtx::SkyOptions options;
    options.include_sun = false;
    gendaymtx::SkyColumn column{};

    const gendaymtx::SkyState overcast =
        gendaymtx::compute_sky_column(mannheim, {6, 21, 12.5, 0, 150}, options, column);
    EXPECT_EQ(overcast.clearness_bin, 0);
    double horizon = 0.0;
    for (int k = 0; k < 30; ++k) horizon += column[3 * (1 + k)] / 30.0;
    EXPECT_GT(column[3 * 145], 1.3 * horizon);

    const gendaymtx::SkyState clear =
        gendaymtx::compute_sky_column(mannheim, {6, 21, 9.5, 750, 90}, options, column);
    EXPECT_EQ(clear.clearness_bin, 7);
    int brightest = 1;
    for (int p = 1; p < patch_count; ++p) {
        if (column[3 * p] > column[3 * brightest]) brightest = p;
    }
    const vornVector sun = render::direction_from_azimuth_altitude({clear.sun_azimuth, clear.sun_altitude});
    EXPECT_GT(sky_patches()[brightest].direction.dot(sun), std::cos(15.0 * deg));
}

}  // namespace
