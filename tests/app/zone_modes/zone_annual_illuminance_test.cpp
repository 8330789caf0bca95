// Annual illuminance of zones on the delivered weather file and gendaymtx.

#include "zone_annual_illuminance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "dcm_sky_illuminance.h"
#include "direction_sets.h"
#include "solmere_test_paths.h"

namespace {

class ZoneAnnualIlluminance : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "zone_modes_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        QString text;
        QTextStream out(&text);
        input =
            new ZoneCbdmInput(loadZoneCbdmInput(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw", 0, true, out));
    }
    static void TearDownTestSuite() {
        delete input;
        input = nullptr;
    }
    static AnnualIlluminanceParameters parameters(bool perez) {
        AnnualIlluminanceParameters p;
        p.negatedLongitude = -input->weather.longitude;
        p.latitude = input->weather.latitude;
        p.usePerez = perez;
        return p;
    }
    static std::shared_ptr<const SphericalPointSet> patchCentres() {
        auto set = std::make_shared<SphericalPointSet>();
        set->points = sky_division::patch_centres(3);
        return set;
    }
    static ZoneCbdmInput* input;
};
ZoneCbdmInput* ZoneAnnualIlluminance::input = nullptr;

// The ground is lit by the sun as well as by the sky: a ground coefficient of 1 gives 2 pi times
// the hour's ground luminance, 0.4 times its global horizontal illuminance, and the night stays dark.
TEST_F(ZoneAnnualIlluminance, GroundCoefficientGivesTheSunlitGroundsLight) {
    ASSERT_TRUE(input->ok);
    ASSERT_EQ(input->weather.time_stamps.size(), 8760u);
    DCMData ground;
    ground.directSky[0] = 1.0f;
    ground.directSun.directions = patchCentres();
    ground.directSun.coefficients.assign(145, 0.0f);
    const std::vector<float> series =
        sampleAnnualIlluminance(ground, input->weather, input->skyMatrix, parameters(true));
    ASSERT_EQ(series.size(), 8760u);
    double total = 0.0, global = 0.0, diffuse = 0.0;
    for (std::size_t h = 0; h < series.size(); ++h) {
        const double expected = 2.0 * M_PI * sensor_point_evaluation::groundLuminance(input->skyMatrix[h]);
        ASSERT_NEAR(series[h], expected, 1e-5 * expected + 1e-12) << h;
        if (input->weather.direct_normal_radiation[h] <= 0.0f &&
            input->weather.diffuse_horizontal_radiation[h] <= 0.0f) {
            ASSERT_EQ(series[h], 0.0f) << h;
        }
        total += series[h];
        global += input->weather.global_horizontal_illuminance[h];
        diffuse += input->weather.diffuse_horizontal_illuminance[h];
    }
    // Over the year the ground row comes within a few per cent of the weather's own global
    // horizontal illuminance (5 % below it on this file: the efficacy model and the hours whose sun
    // is below the horizon differ), about twice its diffuse part alone.
    EXPECT_NEAR(total, 0.4 * global, 0.08 * 0.4 * global);
    EXPECT_GT(total, 1.8 * 0.4 * diffuse);
    // No coefficients at all, and no direction sets: zeros, and nothing dereferenced.
    const std::vector<float> none =
        sampleAnnualIlluminance(DCMData(), input->weather, input->skyMatrix, parameters(true));
    EXPECT_EQ(none, std::vector<float>(8760, 0.0f));
}

// Without Perez the sun uses 95 lm/W: every hour with sun is 95 times its direct normal
// irradiance when every sun direction has coefficient 1; hours without direct sun stay dark.
TEST_F(ZoneAnnualIlluminance, FixedEfficacySun) {
    ASSERT_TRUE(input->ok);
    DCMData sun;
    sun.directSun.directions = patchCentres();
    sun.directSun.coefficients.assign(145, 1.0f);
    const std::vector<float> series =
        sampleAnnualIlluminance(sun, input->weather, input->skyMatrix, parameters(false));
    int lit = 0;
    for (std::size_t h = 0; h < series.size(); ++h) {
        const float dni = input->weather.direct_normal_radiation[h];
        if (dni < 1e-6f) {
            ASSERT_EQ(series[h], 0.0f) << h;
        } else if (series[h] > 0.0f) {
            ++lit;
            ASSERT_NEAR(series[h], 95.0 * dni, 1e-5 * 95.0 * dni) << h;
        }
    }
    EXPECT_GT(lit, 1000);
}

TEST_F(ZoneAnnualIlluminance, ZonesAreNumberedAndParallelEqualsSequential) {
    ASSERT_TRUE(input->ok);
    Zone<DCMData> zone;
    zone.name = "Big";
    zone.gridColumns = 25;
    zone.gridRows = 20;
    const auto centres = patchCentres();
    for (int i = 0; i < 500; ++i) {
        ZoneMeasurementSample<DCMData> s;
        s.column = i % 25;
        s.row = i / 25;
        s.inside = (i % 7) != 0;
        for (int p = 0; p < 146; ++p) {
            s.value.directSky[p] = 1e-3f * static_cast<float>((i * 31 + p * 17) % 101);
            s.value.indirectSky[p] = 1e-4f * static_cast<float>((i * 13 + p * 7) % 89);
        }
        s.value.directSun.directions = centres;
        s.value.directSun.coefficients.assign(145, 1e-2f * static_cast<float>(i % 11));
        // The indirect sun of every 50th sample on the rings, each sample a set of its own with
        // the same points (the zone's year plans one per distinct set).
        if (i % 50 == 0) {
            auto rings = std::make_shared<SphericalPointSet>();
            rings->points = hemisphere_ring_directions(28);
            s.value.indirectSun.directions = rings;
            s.value.indirectSun.coefficients.assign(rings->points.size(), 1e-3f * static_cast<float>(i % 5));
        }
        zone.samples.push_back(s);
    }
    auto p = parameters(true);
    const auto perSample = [&](const DCMData& c) {
        return sampleAnnualIlluminance(c, input->weather, input->skyMatrix, p);
    };
    const Zone<std::vector<float>> parallel = convertZone(zone, perSample, true);
    const Zone<std::vector<float>> sequential = convertZone(zone, perSample, false);
    ASSERT_EQ(parallel.samples.size(), 500u);
    EXPECT_EQ(parallel.name, "Big");
    EXPECT_EQ(parallel.gridColumns, 25);
    for (std::size_t i = 0; i < 500; ++i) {
        ASSERT_EQ(parallel.samples[i].value, sequential.samples[i].value) << i;
        EXPECT_EQ(parallel.samples[i].row, zone.samples[i].row);
        EXPECT_EQ(parallel.samples[i].inside, zone.samples[i].inside);
    }
    // The whole zones' pass, with its sun plans made once, gives each sample what it gives alone,
    // the sun blended too.
    const sensor_point_evaluation::SkyLuminanceMatrix luminance(input->skyMatrix, input->weather);
    for (const bool blend : {false, true}) {
        p.interpolateSunPosition = p.fixedDewPoint = blend;
        QString log;
        QTextStream logged(&log);
        const auto whole = computeZoneAnnualIlluminance({zone}, input->weather, input->skyMatrix, p, logged);
        ASSERT_EQ(whole.size(), 1u);
        ASSERT_EQ(whole[0].samples.size(), 500u);
        for (std::size_t i = 0; i < 500; i += 10)
            ASSERT_EQ(whole[0].samples[i].value,
                      sampleAnnualIlluminance(zone.samples[i].value, input->weather, luminance, p))
                << blend << " " << i;
    }
    p = parameters(true);

    std::vector<Zone<DCMData>> zones(3);
    zones[0].name = "A";
    zones[1].name = "B";
    zones[2].name = "C";
    zones[1].samples.resize(2);
    QString text;
    QTextStream out(&text);
    const auto result = computeZoneAnnualIlluminance(zones, input->weather, input->skyMatrix, p, out);
    out.flush();
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[1].samples.size(), 2u);
    EXPECT_EQ(result[1].samples[0].value, std::vector<float>(8760, 0.0f));
    EXPECT_EQ(text,
              "Computed annual illuminance for zone A (1 of 3)\n"
              "Computed annual illuminance for zone B (2 of 3)\n"
              "Computed annual illuminance for zone C (3 of 3)\n");
}

// Writes the bytes to the file at path and loads it as the zone modes' weather, what the loading
// printed in text.
ZoneCbdmInput loadWritten(const QString& path, const QByteArray& bytes, QString& text) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    file.close();
    QTextStream out(&text);
    ZoneCbdmInput input = loadZoneCbdmInput(path, 0, true, out);
    out.flush();
    return input;
}

// What the path is instead of a weather file: a folder given by mistake is not "not found".
TEST(ZoneCbdmInputLoading, AnUnreadableWeatherFileIsReported) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder.epw");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.epw")).constData(), 0600), 0);
    const std::pair<QString, QString> cases[] = {{"none.epw", ": No such file or directory"},
                                                 {"folder.epw", " is a folder, not a file"},
                                                 {"pipe.epw", " is a FIFO, not a file"}};
    for (const auto& [name, reason] : cases) {
        QString text;
        QTextStream out(&text);
        const QString path = dir.filePath(name);
        const ZoneCbdmInput input = loadZoneCbdmInput(path, 0, true, out);
        out.flush();
        EXPECT_FALSE(input.ok);
        EXPECT_TRUE(input.skyMatrix.empty());
        EXPECT_EQ(text, "Error: Weather file " + path + reason + "\nError: Could not read weather file.\n");
    }
}

// A file that is no weather file names its first ten lines, then how many more it did not read,
// and is refused.
TEST(ZoneCbdmInputLoading, AFileOfOtherLinesNamesTheFirstTen) {
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.epw");
    QString text;
    const ZoneCbdmInput input = loadWritten(path, QByteArray("not,a,weather,record\n").repeated(400), text);
    EXPECT_FALSE(input.ok);
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression(", line [0-9]+: ")).size(), 10) << text.toStdString();
    const QStringList more = lines.filter(QStringLiteral(" more lines not read"));
    ASSERT_EQ(more.size(), 1) << text.toStdString();
    EXPECT_TRUE(more[0].startsWith("Warning: Weather file " + path + ": ")) << more[0].toStdString();
    EXPECT_TRUE(lines.last().startsWith(QLatin1String("Error: "))) << text.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Warning: ")).size(), 11) << text.toStdString();
}

// One missing radiation value or one "nan" does not cost the year: the values are filled from the
// neighbouring hours, and one warning names every filled run.
TEST(ZoneCbdmInputLoading, MissingValuesAreFilledAndTheYearIsKept) {
    QFile source(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = source.readAll().split('\n');
    // Lines 1000 and 4000 (from 1): records of the year.
    for (const auto& [line, field, text] : std::vector<std::tuple<int, int, QByteArray>>{
             {1000, 14, "9999"}, {4000, 15, "nan"}, {4000, 7, "nan"}}) {
        QList<QByteArray> fields = lines[line - 1].split(',');
        ASSERT_EQ(fields.size(), 35);
        fields[field] = text;
        lines[line - 1] = fields.join(',');
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("gaps.epw");
    QString text;
    const ZoneCbdmInput input = loadWritten(path, lines.join('\n'), text);
    ASSERT_TRUE(input.ok) << text.toStdString();
    EXPECT_EQ(input.weather.time_stamps.size(), 8760u);
    EXPECT_EQ(text.toStdString(),
              ("Warning: Weather file " + path +
               ": Filled missing values (2 hours): the direct normal radiation at line 1000 (2005-02-11 "
               "07:00 to 2005-02-11 08:00) from the neighbouring hours; the dew point temperature, "
               "diffuse horizontal radiation at line 4000 (2005-06-16 07:00 to 2005-06-16 08:00) from "
               "the neighbouring hours.\n")
                  .toStdString());
}

// Two years of weather give the zones one year's hours, as the window's evaluation takes them
// (the light of both years was once summed as the year's), and the file is named with what was
// left out.
TEST(ZoneCbdmInputLoading, TwoYearsOfWeatherGiveTheFirstYear) {
    QFile source(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = source.readAll().split('\n');
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
    ASSERT_EQ(lines.size(), 8 + 8760);
    for (int i = 8; i < 8 + 8760; ++i) {
        QByteArray next = lines[i];
        ASSERT_TRUE(next.startsWith("2005,"));
        lines << "2006" + next.mid(4);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("two_years.epw");
    QString text;
    const ZoneCbdmInput input = loadWritten(path, lines.join('\n') + '\n', text);
    ASSERT_TRUE(input.ok) << text.toStdString();
    EXPECT_EQ(input.weather.time_stamps.size(), 8760u);
    EXPECT_EQ(input.skyMatrix.size(), 8760u);
    EXPECT_EQ(text.toStdString(),
              ("Warning: Weather file " + path +
               ": The records run on past a year (2005-01-01 00:00 to 2007-01-01 00:00): the first year "
               "(2005-01-01 00:00 to 2006-01-01 00:00) is taken, the 8760 hours from line 8769 on are left "
               "out.\n")
                  .toStdString());
}

}  // namespace
