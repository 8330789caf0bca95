#include "sky_matrix.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>
#include <iterator>
#include <numeric>

#include "epw_reader.h"
#include "sky_division.h"
#include "solmere_test_paths.h"
#include "sun_position.h"

namespace {

QString read_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    return QString::fromUtf8(file.readAll());
}

bool write_text(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(text.toUtf8()) >= 0;
}

weather_data small_weather(int records, uint32_t per_hour) {
    weather_data w;
    w.city = QStringLiteral("Mannheim");
    w.country = QStringLiteral("DEU");
    w.latitude = 49.52f;
    w.longitude = 8.55f;
    w.time_zone = 1.0f;
    w.elevation = 96.0f;
    epw_data_period period;
    period.records_per_hour = per_hour;
    w.data_periods.push_back(period);
    // Each record's time stamp is the start of its interval, as the reader places it.
    for (int i = 0; i < records; ++i) {
        const int hour = i / static_cast<int>(per_hour);
        const int minute = i % static_cast<int>(per_hour) * 60 / static_cast<int>(per_hour);
        w.time_stamps.push_back(QDateTime(QDate(2005, 6, 21), QTime(hour, minute), Qt::OffsetFromUTC, 3600));
        w.direct_normal_radiation.push_back(10.0f * i);
        w.diffuse_horizontal_radiation.push_back(2.5f * i);
    }
    return w;
}

TEST(WeaFile, HeaderAndHourlyRecords) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.wea"));
    ASSERT_TRUE(sky_matrix::writeWeaFile(path, small_weather(3, 1)));
    EXPECT_EQ(read_text(path), QStringLiteral("place Mannheim_DEU\n"
                                              "latitude 49.52\n"
                                              "longitude -8.55\n"
                                              "time_zone -15\n"
                                              "site_elevation 96\n"
                                              "weather_data_file_units 1\n"
                                              "6 21 0.5 0 0\n"
                                              "6 21 1.5 10 2.5\n"
                                              "6 21 2.5 20 5\n"));
}

TEST(WeaFile, SubHourlyRecordsSitInTheMiddleOfTheirIntervals) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.wea"));
    ASSERT_TRUE(sky_matrix::writeWeaFile(path, small_weather(4, 2)));
    const QStringList lines = read_text(path).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 10);
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("6 21 0.25 ")));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("6 21 0.75 ")));
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("6 21 1.25 ")));
    EXPECT_TRUE(lines[9].startsWith(QStringLiteral("6 21 1.75 ")));
}

// A record sits in the middle of its own interval, wherever it stands among the records: an hour
// of a file may hold only its second half hour (each record of the hours after it was once placed
// half an hour off, the sky of one time under the sun of another).
TEST(WeaFile, SubHourlyRecordsArePlacedByTheirTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.wea"));
    weather_data w = small_weather(4, 2);
    w.time_stamps.erase(w.time_stamps.begin());
    w.direct_normal_radiation.erase(w.direct_normal_radiation.begin());
    w.diffuse_horizontal_radiation.erase(w.diffuse_horizontal_radiation.begin());
    ASSERT_TRUE(sky_matrix::writeWeaFile(path, w));
    const QStringList lines = read_text(path).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines.mid(6, 3),
              QStringList({QStringLiteral("6 21 0.75 10 2.5"), QStringLiteral("6 21 1.25 20 5"),
                           QStringLiteral("6 21 1.75 30 7.5")}));
}

TEST(WeaFile, WithoutDataPeriodTheRecordsAreHourly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.wea"));
    weather_data w = small_weather(2, 1);
    w.data_periods.clear();
    ASSERT_TRUE(sky_matrix::writeWeaFile(path, w));
    EXPECT_TRUE(read_text(path).endsWith(QStringLiteral("6 21 1.5 10 2.5\n")));
}

// The file as one text stream writes it, record after record: what the parts written side by
// side must add up to, byte for byte.
QByteArray one_stream_wea(const weather_data& weather) {
    QByteArray bytes;
    QTextStream out(&bytes);
    out << "place " << weather.city << "_" << weather.country << "\n";
    out << "latitude " << weather.latitude << "\n";
    out << "longitude " << weather.longitude * -1.0f << "\n";
    out << "time_zone " << weather.time_zone * -15.0f << "\n";
    out << "site_elevation " << weather.elevation << "\n";
    out << "weather_data_file_units 1\n";
    const uint32_t per_hour =
        weather.data_periods.empty() ? 1 : weather.data_periods.front().records_per_hour;
    for (size_t i = 0; i < sky_matrix::weaRecordCount(weather); ++i) {
        const QDateTime& stamp = weather.time_stamps[i];
        const double offset_minutes = stamp.time().minute() + 30.0 / per_hour;
        out << stamp.date().month() << " " << stamp.date().day() << " "
            << stamp.time().hour() + offset_minutes / 60.0 << " " << weather.direct_normal_radiation[i] << " "
            << weather.diffuse_horizontal_radiation[i] << "\n";
    }
    out.flush();
    return bytes;
}

TEST(WeaFile, AYearReadsAsOneStreamWouldWriteIt) {
    // A year of hours and one of quarter hours, with values of every size and a few digits more
    // than the text keeps, in parts that do not divide the records evenly.
    const QString place[] = {QStringLiteral("Mannheim"), QStringLiteral("Zürich")};
    for (const uint32_t per_hour : {1u, 4u}) {
        weather_data w = small_weather(0, per_hour);
        w.city = place[per_hour == 1 ? 0 : 1];
        uint32_t state = 12345u;
        const auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        };
        const int records = 8760 * static_cast<int>(per_hour) + 7;
        const QDateTime start(QDate(2005, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 3600);
        for (int i = 0; i < records; ++i) {
            w.time_stamps.push_back(start.addSecs(3600 / static_cast<int>(per_hour) * i));
            const float scale = i % 3 == 0 ? 1000.0f : (i % 3 == 1 ? 1.0f : 0.001f);
            w.direct_normal_radiation.push_back(i % 5 == 0 ? 0.0f : next() * scale);
            w.diffuse_horizontal_radiation.push_back(next() * 0.37f * scale);
        }
        // Values at the edges of the fixed and the exponent form, rounding up to the next digit,
        // negative zero, the smallest and the largest floats, and values no reader lets through.
        const float edges[] = {1e6f,      999999.5f,     100000.0f,   123456.7f,     1e-4f,
                               1.5e-5f,   9.9999996e-5f, -0.0f,       -12.5f,        1.17549435e-38f,
                               1e-45f,    3.4028235e38f, 0.1f + 0.2f, std::nanf(""), INFINITY,
                               -INFINITY, 2.5f,          0.015625f,   65536.0f,      7.0e-40f};
        for (std::size_t k = 0; k < std::size(edges); ++k) {
            w.direct_normal_radiation[k * 7] = edges[k];
            w.diffuse_horizontal_radiation[k * 11 + 3] = edges[std::size(edges) - 1 - k];
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("year.wea"));
        ASSERT_TRUE(sky_matrix::writeWeaFile(path, w));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        EXPECT_EQ(written.count('\n'), records + 6);
        const QByteArray expected = one_stream_wea(w);
        const QList<QByteArray> got = written.split('\n'), want = expected.split('\n');
        ASSERT_EQ(got.size(), want.size());
        for (qsizetype l = 0; l < got.size(); ++l)
            ASSERT_EQ(got[l].toStdString(), want[l].toStdString()) << l;
    }
}

TEST(WeaFile, UnwritablePathFails) {
    QTemporaryDir dir;
    EXPECT_FALSE(
        sky_matrix::writeWeaFile(dir.filePath(QStringLiteral("no/such/folder/d.wea")), small_weather(1, 1)));
}

struct ArgumentCase {
    int component;
    float rotation;
    bool visible;
    QStringList expected;
};

TEST(GendaymtxCall, ArgumentList) {
    const ArgumentCase cases[] = {
        {2, 12.7f, true, {"-m", "1", "-c", "1", "1", "1", "-s", "-r", "12", "-O0", "w.wea"}},
        {1, -12.7f, false, {"-m", "1", "-c", "1", "1", "1", "-d", "-r", "-12", "-O1", "w.wea"}},
        {3, -0.9f, true, {"-m", "1", "-c", "1", "1", "1", "-r", "0", "-O0", "w.wea"}},
        {0, 359.99f, true, {"-m", "1", "-c", "1", "1", "1", "-r", "359", "-O0", "w.wea"}},
    };
    for (const ArgumentCase& c : cases) {
        EXPECT_EQ(sky_matrix::gendaymtxArguments(QStringLiteral("w.wea"), c.rotation, c.component, c.visible),
                  c.expected);
    }
}

TEST(GendaymtxCall, ProgramIsTheApplicationFoldersGendaymtx) {
    EXPECT_EQ(sky_matrix::gendaymtxProgram(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/gendaymtx.exe"));
}

TEST(GendaymtxOutput, FirstInteger) {
    EXPECT_EQ(sky_matrix::firstInteger(QStringLiteral("NCOMP=3")), 3);
    EXPECT_EQ(sky_matrix::firstInteger(QStringLiteral("NCOLS=8760")), 8760);
    EXPECT_EQ(sky_matrix::firstInteger(QStringLiteral("FORMAT=ascii")), -1);
    EXPECT_EQ(sky_matrix::firstInteger(QStringLiteral("x-12")), 12);
    EXPECT_EQ(sky_matrix::firstInteger(QStringLiteral("NCOLS=99999999999999")), -1);
}

// An output in gendaymtx's layout; patch p, step t, channel k holds p + t / 10 + k / 100.
QString matrix_text(int rows, int columns, int components, int patches_written) {
    QString text;
    QTextStream out(&text);
    out << "#?RADIANCE\ngendaymtx -m 1\nLATLONG= 49.52 8.55\n";
    out << "NROWS=" << rows << "\nNCOLS=" << columns << "\nNCOMP=" << components << "\nFORMAT=ascii\n\n";
    for (int p = 0; p < patches_written; ++p) {
        for (int t = 0; t < columns; ++t) {
            out << p + t / 10.0 << " " << p + t / 10.0 + 0.01 << " " << p + t / 10.0 + 0.02 << "\n";
        }
        if (columns > 1) out << "\n";
    }
    return text;
}

struct ReadCase {
    const char* name;
    QString text;
    sky_matrix::Status status;
    size_t columns;
};

TEST(GendaymtxOutput, ReadBackStatuses) {
    using sky_matrix::Status;
    const ReadCase cases[] = {
        {"complete", matrix_text(146, 3, 3, 146), Status::Ok, 3},
        {"single step", matrix_text(146, 1, 3, 146), Status::Ok, 1},
        {"no steps", matrix_text(146, 0, 3, 146), Status::Ok, 0},
        {"145 rows", matrix_text(145, 3, 3, 145), Status::BadRowCount, 0},
        {"one component", matrix_text(146, 3, 1, 146), Status::BadComponentCount, 0},
        {"both wrong", matrix_text(145, 3, 1, 145), Status::BadComponentCount, 0},
        {"truncated", matrix_text(146, 3, 3, 100), Status::TruncatedOutput, 0},
        {"garbage value",
         matrix_text(146, 2, 3, 146).replace(QStringLiteral("\n5.1 "), QStringLiteral("\nx ")),
         Status::TruncatedOutput, 0},
        {"huge column count",
         matrix_text(146, 2, 3, 146).replace(QStringLiteral("NCOLS=2"), QStringLiteral("NCOLS=2000000000")),
         Status::TruncatedOutput, 0},
        {"empty", QString(), Status::BadComponentCount, 0},
    };
    QTemporaryDir dir;
    for (const ReadCase& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(write_text(path, c.text));
        const sky_matrix::Result r = sky_matrix::readMatrix(path, true);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.columns.size(), c.columns) << c.name;
    }
}

TEST(GendaymtxOutput, RowsAreStoredAsColumnsWithTheUnitFactor) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.mtx"));
    ASSERT_TRUE(write_text(path, matrix_text(146, 3, 3, 146)));
    for (const bool visible : {true, false}) {
        const sky_matrix::Result r = sky_matrix::readMatrix(path, visible);
        ASSERT_EQ(r.status, sky_matrix::Status::Ok);
        ASSERT_EQ(r.columns.size(), 3u);
        const float factor = visible ? 179.0f : 120.0f;
        for (int p : {0, 1, 77, 145}) {
            for (int t = 0; t < 3; ++t) {
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(r.columns[t][3 * p + k], (p + t / 10.0f + k / 100.0f) * factor,
                                1e-3f * factor);
                }
            }
        }
    }
}

class StubProgram : public ::testing::Test {
protected:
    // A stand-in for gendaymtx that records its arguments and prints a one-step matrix.
    QString stub(int exit_code) {
        const QString path = dir_.filePath(QStringLiteral("stub%1.sh").arg(exit_code));
        QString script =
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '") + args_path() + QStringLiteral("'\n");
        script += QStringLiteral("cat '") + matrix_path() + QStringLiteral("'\nexit ") +
                  QString::number(exit_code) + QStringLiteral("\n");
        EXPECT_TRUE(write_text(matrix_path(), matrix_text(146, 1, 3, 146)));
        EXPECT_TRUE(write_text(path, script));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString args_path() const { return dir_.filePath(QStringLiteral("args.txt")); }
    QString matrix_path() const { return dir_.filePath(QStringLiteral("matrix.txt")); }

    QTemporaryDir dir_;
};

TEST_F(StubProgram, StartedWithTheArgumentListAndReadBack) {
    const QString wea = dir_.filePath(QStringLiteral("with space.wea"));
    const sky_matrix::Result r = sky_matrix::runProgram(stub(0), wea, -45.5f, sky_matrix::SkyOnly, true);
    EXPECT_EQ(r.status, sky_matrix::Status::Ok);
    EXPECT_EQ(r.columns.size(), 1u);
    const QStringList passed = read_text(args_path()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(passed, sky_matrix::gendaymtxArguments(wea, -45.5f, sky_matrix::SkyOnly, true));
    EXPECT_EQ(passed.last(), wea);
}

TEST_F(StubProgram, NonZeroExitFails) {
    const sky_matrix::Result r = sky_matrix::runProgram(stub(3), QStringLiteral("x.wea"), 0.0f, 2, true);
    EXPECT_EQ(r.status, sky_matrix::Status::GendaymtxFailed);
    EXPECT_TRUE(r.columns.empty());
}

TEST_F(StubProgram, MissingProgramGivesBadComponentCount) {
    const sky_matrix::Result r = sky_matrix::runProgram(dir_.filePath(QStringLiteral("gendaymtx.exe")),
                                                        QStringLiteral("x.wea"), 0.0f, 2, true);
    EXPECT_EQ(r.status, sky_matrix::Status::BadComponentCount);
}

TEST(SkyMatrix, LengthsOfMatrixAndWeatherMustAgree) {
    sky_matrix::Result matrix;
    matrix.columns.resize(3);
    EXPECT_TRUE(sky_matrix::matchesWeather(matrix, small_weather(3, 1)));
    EXPECT_FALSE(sky_matrix::matchesWeather(matrix, small_weather(4, 1)));
    // A record without its diffuse radiation is not written, so it has no column either.
    weather_data partial = small_weather(4, 1);
    partial.diffuse_horizontal_radiation.pop_back();
    EXPECT_EQ(sky_matrix::weaRecordCount(partial), 3u);
    EXPECT_TRUE(sky_matrix::matchesWeather(matrix, partial));
}

// The rotation is the model's north angle, as the plan's compass sets it: the degrees clockwise
// from the plan's +y to true north. True north then lies along (sin a, cos a) in the model and
// true east along (cos a, -sin a), as the one-sky renderings turn their sky and sun. The circumsolar
// sky of a clear morning is the matrix's brightest patch: it must lie where the sun stands.
TEST(SkyMatrix, TheNorthAngleTurnsTheSkyAsThePlansCompassDoes) {
    weather_data w = small_weather(1, 1);
    w.time_stamps[0] = QDateTime(QDate(2005, 6, 21), QTime(7, 0), Qt::OffsetFromUTC, 3600);
    w.direct_normal_radiation[0] = 700.0f;
    w.diffuse_horizontal_radiation[0] = 80.0f;
    const render::SunPosition sun =
        render::sun_position(w.latitude, w.longitude, w.time_stamps[0].addSecs(1800));
    const vornVector s = render::direction_from_azimuth_altitude(sun);
    for (float north : {0.0f, 90.0f, 200.0f}) {
        const sky_matrix::Result r = sky_matrix::create(w, north, sky_matrix::SkyOnly, true);
        ASSERT_EQ(r.status, sky_matrix::Status::Ok);
        ASSERT_EQ(r.columns.size(), 1u);
        const sky_matrix::Column& c = r.columns[0];
        int brightest = 1;
        for (int p = 2; p < sky_matrix::PatchCount; ++p)
            if (c[3 * p + 1] > c[3 * brightest + 1]) brightest = p;
        const sky_division::angles a = sky_division::patch_centre(brightest, sky_division::patches_145_dc);
        const vornVector patch = sky_division::direction(a.theta, a.phi);
        const double t = north * 3.14159265358979 / 180.0;
        const vornVector model{s.x * std::cos(t) + s.y * std::sin(t), -s.x * std::sin(t) + s.y * std::cos(t),
                               s.z};
        EXPECT_GT(patch.dot(model), std::cos(12.0 * 3.14159265358979 / 180.0))
            << "north angle " << north << ": brightest patch " << brightest;
    }
}

// TMPDIR naming a folder that does not exist leaves Qt no temporary folder: its files would land
// in the current folder or at the file system's root. The matrix is refused, saying why.
TEST(SkyMatrix, WithoutTheTemporaryFolderNothingIsMadeAndTmpdirIsNamed) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone"));
    const QByteArray before = qgetenv("TMPDIR");
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(missing));
    const sky_matrix::Result made = sky_matrix::create(small_weather(1, 1), 0.0f, sky_matrix::SkyOnly, true);
    const sky_matrix::Result run =
        sky_matrix::runGendaymtx(dir.filePath(QStringLiteral("w.wea")), 0.0f, sky_matrix::SkyOnly, true);
    const QString reason = sky_matrix::failureReason(made.status);
    if (had)
        qputenv("TMPDIR", before);
    else
        qunsetenv("TMPDIR");
    EXPECT_EQ(made.status, sky_matrix::Status::NoTemporaryFile);
    EXPECT_EQ(run.status, sky_matrix::Status::NoOutputFile);
    EXPECT_TRUE(made.columns.empty());
    EXPECT_TRUE(reason.contains(QStringLiteral("TMPDIR"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QDir::toNativeSeparators(missing))) << reason.toStdString();
}

TEST(SkyMatrix, AnnualMatrixOfTheMannheimWeather) {
    const epw_read_result weather =
        read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    ASSERT_EQ(weather.status, 0);
    const sky_matrix::Result r = sky_matrix::create(weather.weather, 0.0f, sky_matrix::SkyOnly, true);
    ASSERT_EQ(r.status, sky_matrix::Status::Ok);
    ASSERT_EQ(r.columns.size(), 8760u);

    // A sky wherever there is diffuse light, except in the few hours that report it with the sun
    // below the horizon: gendaymtx leaves those dark.
    const std::vector<float>& diffuse = weather.weather.diffuse_horizontal_radiation;
    size_t with_diffuse = 0, lit = 0;
    for (size_t t = 0; t < r.columns.size(); ++t) {
        const sky_matrix::Column& c = r.columns[t];
        const float total = std::accumulate(c.begin(), c.end(), 0.0f);
        if (diffuse[t] <= 1e-4f) {
            // No sky; the ground may still reflect the sun.
            EXPECT_EQ(std::accumulate(c.begin() + 3, c.end(), 0.0f), 0.0f) << "hour " << t;
        } else {
            ++with_diffuse;
            if (total > 0.0f) {
                ++lit;
                EXPECT_GT(c[0], 0.0f) << "hour " << t;  // the ground
            }
        }
    }
    EXPECT_GT(lit, 0.95 * with_diffuse);
}

}  // namespace

// A job stopped while its matrix is made ends the program and gets no matrix; the check is asked
// while gendaymtx runs and while its output is read.
TEST(SkyMatrix, AStoppedJobGetsNoMatrix) {
    const epw_read_result weather =
        read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    ASSERT_EQ(weather.status, 0);
    for (int asked_before_stop : {0, 1, 50}) {
        int asked = 0;
        const sky_matrix::Result r = sky_matrix::create(weather.weather, 0.0f, sky_matrix::SkyOnly, true,
                                                        [&] { return asked++ >= asked_before_stop; });
        EXPECT_EQ(r.status, sky_matrix::Status::Stopped) << asked_before_stop;
        EXPECT_TRUE(r.columns.empty());
        EXPECT_GT(asked, asked_before_stop);
    }
}
