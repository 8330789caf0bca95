#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>
#include <streambuf>
#include <vector>

#include "gendaymtx_app.h"
#include "sky_column.h"
#include "sky_matrix.h"
#include "sky_patches.h"
#include "solmere_test_paths.h"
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

// The sun's altitude as the program places it for a record.
double sun_altitude(const gendaymtx::WeaRecord& r) {
    gendaymtx::SkyColumn column{};
    return gendaymtx::compute_sky_column({49.52, -8.55, -15.0}, r, {}, column).sun_altitude;
}

// The matrix's numbers are written as printf's "%.3g" writes them, for every kind of float: powers
// of ten and their neighbours, ties of the fourth digit, the smallest and largest, and random bit
// patterns over the whole range.
TEST(Command, ValuesAreWrittenAsThreeSignificantDigits) {
    std::vector<float> values = {0.0f,    -0.0f,     1.0f,    0.5f,    12.25f, 12.35f,
                                 0.125f,  999.5f,    9995.0f, 99.95f,  1e-5f,  9.995e-5f,
                                 0.0001f, 123456.0f, 1.0e38f, 3.4e38f, 1e-38f, 1e-45f};
    for (int k = -45; k <= 38; ++k)
        for (float m : {1.0f, 0.9995f, 1.0005f, 9.995f, 2.5f, 0.1f}) {
            const float v = m * std::pow(10.0f, static_cast<float>(k));
            values.push_back(v);
            values.push_back(std::nextafter(v, 0.0f));
            values.push_back(std::nextafter(v, INFINITY));
        }
    uint32_t x = 12345;
    for (int i = 0; i < 2000000; ++i) {
        x = x * 1664525u + 1013904223u;
        float v;
        const uint32_t bits = x;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    for (int i = 0; i < 200000; ++i) values.push_back(static_cast<float>(i) * 0.001f);
    int mismatches = 0;
    for (const float v : values) {
        char expected[64], got[64];
        std::snprintf(expected, sizeof expected, "%.3g", static_cast<double>(v));
        *gendaymtx::format_3g(got, v) = '\0';
        if (std::strcmp(expected, got) != 0 && ++mismatches <= 10)
            ADD_FAILURE() << "value " << v << ": " << got << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0);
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

struct ErrorCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    const char* message;
};

TEST(Command, RefusesAHeaderItCannotUse) {
    const std::string ok = std::string(mannheim_header) + "6 21 12.5 600 110\n";
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = ok;
        return text.replace(text.find(from), from.size(), to);
    };
    const ErrorCase cases[] = {
        {"unknown option", {"-x"}, ok, "Usage"},
        {"subdivision 2", {"-m", "2"}, ok, "Usage"},
        {"colour needs three values", {"-c", "1", "1"}, ok, "Usage"},
        {"rotation not a number", {"-r", "north"}, ok, "Usage"},
        {"two files", {"a.wea", "b.wea"}, ok, "Usage"},
        {"missing file", {"/nonexistent/w.wea"}, ok, "cannot open weather file /nonexistent/w.wea"},
        {"empty input", {}, "", "line 1: missing header"},
        {"no place line", {}, ok.substr(ok.find('\n') + 1), "line 1: expected \"place\""},
        {"latitude 91", {}, replaced("latitude 49.52", "latitude 91"), "line 2: latitude 91 out of range"},
        {"longitude 1e6",
         {},
         replaced("longitude -8.55", "longitude 1e6"),
         "line 3: longitude 1e+06 out of range"},
        {"time zone 1e6",
         {},
         replaced("time_zone -15", "time_zone 1e6"),
         "line 4: time_zone 1e+06 out of range"},
        {"time zone -211",
         {},
         replaced("time_zone -15", "time_zone -211"),
         "line 4: time_zone -211 out of range"},
        {"elevation text",
         {},
         replaced("site_elevation 96", "site_elevation Csb"),
         "line 5: expected \"site_elevation\""},
        {"irradiance units 2", {}, replaced("units 1", "units 2"), "line 6: only weather_data_file_units 1"},
    };
    for (const ErrorCase& c : cases) {
        const RunResult r = run(c.arguments, c.input);
        EXPECT_EQ(r.exit_code, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
    }
}

// Reads its text, then fails as the standard file buffer does on a failing disk or a folder: by
// throwing.
class FailingRead : public std::streambuf {
public:
    explicit FailingRead(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override { throw std::ios_base::failure("read error"); }

private:
    std::string text_;
};

TEST(Command, AFolderOrAReadErrorIsNamedWithoutAnAbort) {
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();
    const RunResult r = run({path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot open weather file " + path + ": it is a folder"), std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty());

    const std::string record = "6 21 12.5 600 110\n";
    const std::pair<std::string, const char*> cases[] = {
        {"", "standard input, line 1: read error"},
        {std::string(mannheim_header).substr(0, 30), "standard input, line 2: read error"},
        {mannheim_header + record, "standard input, line 8: read error"},
        {mannheim_header + record + "6 21", "standard input, line 8: read error"},
    };
    for (const auto& [text, message] : cases) {
        FailingRead buffer(text);
        std::istream in(&buffer);
        std::ostringstream out, err;
        EXPECT_EQ(gendaymtx::run({}, in, out, err), 1) << message;
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
        EXPECT_TRUE(out.str().empty()) << message;
    }
}

TEST(WeaReader, ElevationIsItsLeadingNumberAndRangesAreInclusive) {
    std::istringstream in(
        "place Somewhere_XYZ\nlatitude -90\nlongitude 180\ntime_zone -210\nsite_elevation 235,Csb\n"
        "weather_data_file_units 1\n1 1 0.5 0 0\n");
    gendaymtx::WeaFile wea;
    std::string error;
    ASSERT_TRUE(gendaymtx::read_wea(in, wea, error)) << error;
    EXPECT_EQ(wea.elevation, 235.0);
    EXPECT_EQ(wea.latitude, -90.0);
    ASSERT_EQ(wea.records.size(), 1u);
    EXPECT_EQ(wea.records[0].line, 7);
}

// West of the date line the clocks of Samoa and Tonga (UTC+13) and of the Line Islands (UTC+14)
// run a day ahead of their longitude: their standard meridians lie 195 and 210 degrees east, and
// their hours are placed where the sun stands then. Fiji (UTC+12) and Baker Island (UTC-12) for
// the other side.
TEST(Sun, PlacesAcrossTheDateLine) {
    const struct {
        const char* name;
        double latitude, longitude_east, utc_offset;
    } places[] = {
        {"Apia", -13.8, -171.78, 13.0},
        {"Kiritimati", 1.87, -157.4, 14.0},
        {"Suva", -18.14, 178.44, 12.0},
        {"Baker Island", 0.19, -176.48, -12.0},
    };
    for (const auto& place : places) {
        char header[256];
        std::snprintf(header, sizeof header,
                      "place %s\nlatitude %g\nlongitude %g\ntime_zone %g\nsite_elevation 2\n"
                      "weather_data_file_units 1\n",
                      place.name, place.latitude, -place.longitude_east, -15.0 * place.utc_offset);
        const Matrix m = run_matrix({"-O1"}, std::string(header) + "1 15 12.5 600 100\n");
        ASSERT_EQ(m.steps, 1u) << place.name;
        EXPECT_GT(m.at(0, 0), 0.0f) << place.name << ": the noon sky is dark";
        const gendaymtx::Site site{place.latitude, -place.longitude_east, -15.0 * place.utc_offset};
        for (int hour = 0; hour < 24; hour += 3) {
            const gendaymtx::WeaRecord record{1, 15, hour + 0.5, 600.0, 100.0, 0, true, {}};
            gendaymtx::SkyColumn column{};
            const gendaymtx::SkyState state = gendaymtx::compute_sky_column(site, record, {}, column);
            const render::SunPosition almanac = render::sun_position_at(
                place.latitude, place.longitude_east, 2001, 1, 15, hour + 0.5, place.utc_offset);
            EXPECT_NEAR(state.sun_altitude, almanac.altitude, 1.0) << place.name << " hour " << hour;
        }
    }
}

TEST(Command, UnusableRecordsAreNamedAndWrittenAsZeros) {
    const std::string good_a = "6 21 11.5 500 100\n";
    const std::string good_b = "6 21 14.5 300 150\n";
    const char* bad[] = {
        "6 21 12.5 600 -1\n",    "6 21 12.5 -3 100\n",   "6 21 12.5 600 1e9\n", "6 21 12.5 1e9 100\n",
        "6 21 12.5 1400 100\n",  "6 21 12.5 600 1400\n", "6 21 12.5 nan 100\n", "6 21 12.5 600 inf\n",
        "6 21 12.5 600\n",       "2 30 12.5 600 110\n",  "6 21 25.5 600 110\n", "six 21 12.5 600 110\n",
        "6 21 12.5 600 110 7\n",
    };
    const std::string too_long = "6 21 12.5 600 110" + std::string(5000, ' ') + "7\n";
    std::string input = std::string(mannheim_header) + good_a;
    for (const char* line : bad) input += line;
    input += too_long + good_b;
    const RunResult r = run({"-O1"}, input);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Matrix m = parse(r.out);
    const size_t n = std::size(bad) + 1;
    ASSERT_EQ(m.steps, n + 2);
    ASSERT_EQ(m.values.size(), patch_count * m.steps * 3);
    // Each bad record named with its line, its column zero; the good hours as if alone.
    for (size_t i = 0; i < n; ++i) {
        const std::string where = "line " + std::to_string(8 + i) + ":";
        EXPECT_NE(r.err.find(where), std::string::npos) << i << r.err;
        for (int p = 0; p < patch_count; ++p) EXPECT_EQ(m.at(p, 1 + i), 0.0f) << i;
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), static_cast<long>(n));
    const Matrix alone = run_matrix({"-O1"}, std::string(mannheim_header) + good_a + good_b);
    for (int p = 0; p < patch_count; ++p) {
        EXPECT_EQ(m.at(p, 0), alone.at(p, 0));
        EXPECT_EQ(m.at(p, n + 1), alone.at(p, 1));
    }
    EXPECT_GT(alone.at(0, 0), 0.0f);
}

TEST(Command, NightAndSunBelowTheHorizonAreZero) {
    // Radiation at 02:30 in June (sun below the horizon) is not turned into a sky.
    const Matrix m = run_matrix({}, std::string(mannheim_header) + "6 21 2.5 300 50\n6 21 12.5 0 0\n");
    ASSERT_EQ(m.steps, 2u);
    for (float v : m.values) EXPECT_EQ(v, 0.0f);
}

TEST(Sun, DirectRadiationWithoutDiffuseKeepsItsSun) {
    const std::string input = std::string(mannheim_header) + "6 21 12.5 800 0\n";
    const Matrix full = run_matrix({"-O1"}, input);
    const gendaymtx::WeaRecord record{6, 21, 12.5, 800.0, 0.0, 0, true, {}};
    const double altitude = sun_altitude(record);
    double direct = 0.0;
    for (int p = 1; p < patch_count; ++p) direct += full.at(p, 0) * sky_patches()[p].solid_angle;
    EXPECT_NEAR(direct, 800.0, 8.0);
    // The sky itself is dark; the ground sees the sun.
    const Matrix sky = run_matrix({"-O1", "-s"}, input);
    for (int p = 1; p < patch_count; ++p) EXPECT_EQ(sky.at(p, 0), 0.0f);
    EXPECT_NEAR(sky.at(0, 0), 0.2 * 800.0 * std::sin(altitude * deg) / pi, 0.01 * sky.at(0, 0));
    // And in visible light, with the beam's efficacy of the clearest skies.
    const Matrix visible = run_matrix({"-O0", "-d"}, input);
    double illuminance = 0.0;
    for (int p = 1; p < patch_count; ++p)
        illuminance += visible.at(p, 0) * 179.0 * sky_patches()[p].solid_angle;
    EXPECT_GT(illuminance, 800.0 * 90.0);
    EXPECT_LT(illuminance, 800.0 * 110.0);
}

// The classic program's outputs for four days of every month of Mannheim.
struct Reference {
    const char* name;
    std::vector<std::string> options;
};

// A gzipped ASCII matrix read back with zlib.
Matrix read_gzipped(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    std::string text;
    if (file) {
        char buffer[1 << 16];
        int n = 0;
        while ((n = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        gzclose(file);
    }
    return parse(text);
}

double horizontal(const Matrix& m, size_t t) {
    double sum = 0.0;
    for (int p = 1; p < patch_count; ++p) {
        const auto& patch = sky_patches()[p];
        sum += m.at(p, t) * patch.solid_angle * patch.direction.z;
    }
    return sum;
}

class ClassicOutputs : public ::testing::TestWithParam<Reference> {};

TEST_P(ClassicOutputs, AgreeHourByHour) {
    const std::string dir = SOLMERE_TEST_DATA_DIR "/gendaymtx/";
    const std::string wea_path = dir + "mannheim_days.wea";
    std::vector<std::string> arguments = GetParam().options;
    arguments.push_back(wea_path);
    const Matrix ours = run_matrix(arguments);
    const Matrix classic = read_gzipped(dir + "classic_" + GetParam().name + ".txt.gz");
    ASSERT_EQ(classic.steps, 1152u);
    ASSERT_EQ(ours.steps, classic.steps);
    ASSERT_EQ(classic.values.size(), ours.values.size());

    std::ifstream in(wea_path);
    gendaymtx::WeaFile wea;
    std::string error;
    ASSERT_TRUE(gendaymtx::read_wea(in, wea, error)) << error;
    ASSERT_EQ(wea.records.size(), classic.steps);

    double ours_total = 0.0, classic_total = 0.0, ours_ground = 0.0, classic_ground = 0.0;
    int sun_up = 0, close = 0, similar_shape = 0, patch_off = 0;
    for (size_t t = 0; t < classic.steps; ++t) {
        if (!(sun_altitude(wea.records[t]) > 0.0)) continue;
        ++sun_up;
        // Every row, the ground and each patch, within 5 % of the hour's brightest value.
        float brightest = 0.0f, off = 0.0f;
        for (int p = 0; p < patch_count; ++p) {
            brightest = std::max(brightest, classic.at(p, t));
            off = std::max(off, std::abs(ours.at(p, t) - classic.at(p, t)));
        }
        if (off > 0.05f * brightest) ++patch_off;
        const double a = horizontal(ours, t), b = horizontal(classic, t);
        ours_total += a;
        classic_total += b;
        ours_ground += ours.at(0, t);
        classic_ground += classic.at(0, t);
        if (std::abs(a - b) <= 0.05 * b) ++close;
        // The sky's shape, not only its level: the plain sum over the patches.
        double sa = 0.0, sb = 0.0;
        for (int p = 1; p < patch_count; ++p) {
            sa += ours.at(p, t);
            sb += classic.at(p, t);
        }
        if (std::abs(sa - sb) <= 0.1 * sb) ++similar_shape;
    }
    EXPECT_GT(sun_up, 550);
    EXPECT_EQ(patch_off, 0);
    EXPECT_NEAR(ours_total, classic_total, 0.02 * classic_total);
    EXPECT_GE(close, 0.97 * sun_up) << close << " of " << sun_up;
    EXPECT_GE(similar_shape, 0.97 * sun_up) << similar_shape << " of " << sun_up;
    EXPECT_NEAR(ours_ground, classic_ground, 0.02 * classic_ground);
}

INSTANTIATE_TEST_SUITE_P(
    Mannheim, ClassicOutputs,
    ::testing::Values(Reference{"both_O0", {"-m", "1", "-c", "1", "1", "1", "-r", "0", "-O0"}},
                      Reference{"both_O1", {"-m", "1", "-c", "1", "1", "1", "-r", "0", "-O1"}},
                      Reference{"sky_O0", {"-m", "1", "-c", "1", "1", "1", "-s", "-r", "0", "-O0"}},
                      Reference{"sky_O1", {"-m", "1", "-c", "1", "1", "1", "-s", "-r", "0", "-O1"}},
                      Reference{"sun_O0", {"-m", "1", "-c", "1", "1", "1", "-d", "-r", "0", "-O0"}},
                      Reference{"sun_O1", {"-m", "1", "-c", "1", "1", "1", "-d", "-r", "0", "-O1"}}),
    [](const ::testing::TestParamInfo<Reference>& info) { return std::string(info.param.name); });

// Half a unit of the third significant digit: the rounding of a printed value.
double half_digit(double value) {
    return value == 0.0 ? 0.0 : 0.5 * std::pow(10.0, std::floor(std::log10(std::abs(value))) - 2.0);
}

TEST(MannheimDays, SunAndSkyAddUpToTheWholeAndTheSkyToTheDiffuse) {
    const std::string wea_path = SOLMERE_TEST_DATA_DIR "/gendaymtx/mannheim_days.wea";
    const Matrix both = run_matrix({"-O1", wea_path});
    const Matrix sun = run_matrix({"-O1", "-d", wea_path});
    const Matrix sky = run_matrix({"-O1", "-s", wea_path});
    std::ifstream in(wea_path);
    gendaymtx::WeaFile wea;
    std::string error;
    ASSERT_TRUE(gendaymtx::read_wea(in, wea, error)) << error;
    int daylight = 0;
    for (size_t t = 0; t < both.steps; ++t) {
        EXPECT_EQ(sun.at(0, t), 0.0f) << "hour " << t;
        for (int p = 0; p < patch_count; ++p) {
            const double a = sun.at(p, t), b = sky.at(p, t), whole = both.at(p, t);
            EXPECT_NEAR(a + b, whole, half_digit(a) + half_digit(b) + half_digit(whole))
                << "hour " << t << " patch " << p;
        }
        const gendaymtx::WeaRecord& r = wea.records[t];
        const double altitude = sun_altitude(r);
        if (altitude <= 0.0) continue;
        ++daylight;
        // Solar radiance: the sky gives the diffuse irradiance on a horizontal plane, the ground
        // reflects 20 % of the global irradiance.
        EXPECT_NEAR(horizontal(sky, t), r.diffuse, 0.006 * r.diffuse + 1e-3) << "hour " << t;
        const double global = r.diffuse + r.direct * std::sin(altitude * deg);
        EXPECT_NEAR(sky.at(0, t), 0.2 * global / pi, 0.006 * global / pi + 1e-3) << "hour " << t;
    }
    EXPECT_GT(daylight, 550);
}

// An endless WEA file of daylight hours.
class EndlessWea : public std::streambuf {
public:
    EndlessWea() {
        header_ = mannheim_header;
        setg(header_.data(), header_.data(), header_.data() + header_.size());
    }

protected:
    int_type underflow() override {
        static char record[] = "6 21 12.5 600 110\n";
        setg(record, record, record + sizeof record - 1);
        return traits_type::to_int_type(record[0]);
    }

private:
    std::string header_;
};

long virtual_memory_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    }
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
#define SOLMERE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOLMERE_ADDRESS_SANITIZER 1
#endif
#endif

TEST(Command, RunningOutOfMemoryEndsWithAMessage) {
#ifdef SOLMERE_ADDRESS_SANITIZER
    // AddressSanitizer reserves terabytes of shadow memory and aborts, rather than throwing, when
    // an address-space limit stops it: there is nothing of the program's own to see then.
    GTEST_SKIP() << "needs an address-space limit, which AddressSanitizer cannot run under";
#endif
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const long limit_kb = virtual_memory_kb() + 256 * 1024;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_ends[0]);
        const rlimit limit{static_cast<rlim_t>(limit_kb) * 1024, static_cast<rlim_t>(limit_kb) * 1024};
        setrlimit(RLIMIT_AS, &limit);
        EndlessWea endless;
        std::istream in(&endless);
        std::ostringstream out, err;
        const int code = gendaymtx::run({"-O1"}, in, out, err);
        const std::string text = err.str();
        if (write(pipe_ends[1], text.data(), text.size()) < 0) _exit(3);
        _exit(code);
    }
    close(pipe_ends[1]);
    std::string message;
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(message.find("out of memory"), std::string::npos) << message;
    EXPECT_NE(message.find(" MB"), std::string::npos) << message;
}

TEST(Sun, OneSunnyHoursDirectLightLandsAroundTheSun) {
    const std::string input = std::string(mannheim_header) + "6 21 14.5 800 100\n";
    const Matrix full = run_matrix({"-O1"}, input);
    const Matrix sky = run_matrix({"-O1", "-s"}, input);
    const Matrix sun = run_matrix({"-O1", "-d"}, input);

    gendaymtx::SkyColumn column{};
    const gendaymtx::SkyState state = gendaymtx::compute_sky_column(
        {49.52, -8.55, -15.0}, {6, 21, 14.5, 800, 100, 0, true, {}}, {}, column);
    const vornVector towards_sun =
        render::direction_from_azimuth_altitude({state.sun_azimuth, state.sun_altitude});
    ASSERT_GT(state.sun_altitude, 40.0);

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
    // The ground belongs to the sky part: the two parts add up to the whole.
    EXPECT_EQ(sun.at(0, 0), 0.0f);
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
        gendaymtx::compute_sky_column(mannheim, {6, 21, 12.5, 0, 150, 0, true, {}}, options, column);
    EXPECT_EQ(overcast.clearness_bin, 0);
    double horizon = 0.0;
    for (int k = 0; k < 30; ++k) horizon += column[3 * (1 + k)] / 30.0;
    EXPECT_GT(column[3 * 145], 1.3 * horizon);

    const gendaymtx::SkyState clear =
        gendaymtx::compute_sky_column(mannheim, {6, 21, 9.5, 750, 90, 0, true, {}}, options, column);
    EXPECT_EQ(clear.clearness_bin, 7);
    int brightest = 1;
    for (int p = 1; p < patch_count; ++p) {
        if (column[3 * p] > column[3 * brightest]) brightest = p;
    }
    const vornVector sun = render::direction_from_azimuth_altitude({clear.sun_azimuth, clear.sun_altitude});
    EXPECT_GT(sky_patches()[brightest].direction.dot(sun), std::cos(15.0 * deg));
}

}  // namespace
