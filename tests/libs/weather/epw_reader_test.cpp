#include "epw_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDate>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>

#include "solmere_test_paths.h"
#include "sun_position.h"

namespace {

const QString mannheim_path = QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw");

QStringList header_lines() {
    return {
        QStringLiteral("LOCATION,Testville,TS,TST,Synthetic,123456,48.5,-9.25,-5.0,120.0"),
        QStringLiteral("DESIGN CONDITIONS,0"),
        QStringLiteral(
            "TYPICAL/EXTREME PERIODS,1,Summer - Week Nearest Max Temperature For Period,Extreme,7/ 3,7/ 9"),
        QStringLiteral("GROUND TEMPERATURES,1,.5,,,,1,2,3,4,5,6,7,8,9,10,11,12"),
        QStringLiteral("HOLIDAYS/DAYLIGHT SAVINGS,No,0,0,0"),
        QStringLiteral("COMMENTS 1,Synthetic test file"),
        QStringLiteral("COMMENTS 2,\"Quoted, with a comma\""),
        QStringLiteral("DATA PERIODS,1,1,Data,Sunday, 1/ 1,12/31"),
    };
}

// One hourly data line with the given number of fields (35 is a valid record).
QString record_line(const QDate& date, int hour, int minute = 0, int field_count = 35) {
    QStringList fields = {
        QStringLiteral("2001"),      QString::number(date.month()),
        QString::number(date.day()), QString::number(hour),
        QString::number(minute),     QStringLiteral("?9?9?9?9E0?9?9?9?9*9?9?9?9?9?9?9?9?9*9*9*9*9C9*9*9")};
    // Dry bulb, dew point, ..., numbered so that each series can be told apart.
    for (int i = 6; i < 35; ++i) fields << QString::number(i + hour / 100.0);
    while (fields.size() > field_count) fields.removeLast();
    while (fields.size() < field_count) fields << QStringLiteral("0");
    return fields.join(QLatin1Char(','));
}

// Whether the sun is up in the middle of the file's hour at the header's place (48.5 N, 9.25 W,
// UTC-5), as the reader places it.
bool header_sun_up(const QDate& d, int hour) {
    const QDateTime middle(d, QTime(hour - 1, 30), Qt::OffsetFromUTC, -5 * 3600);
    return render::sun_position(48.5, -9.25, middle).altitude > 0.0;
}

QStringList year_of_records() {
    QStringList lines;
    for (QDate d(2001, 1, 1); d.year() == 2001; d = d.addDays(1)) {
        for (int h = 1; h <= 24; ++h) lines << record_line(d, h);
    }
    return lines;
}

class EpwFiles : public ::testing::Test {
protected:
    QString write(const QStringList& lines) {
        const QString path = dir_.filePath(QStringLiteral("test%1.epw").arg(++count_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
        file.write("\n");
        return path;
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

// Every hourly series has the given length.
void expect_series_length(const weather_data& w, size_t n) {
    const std::vector<size_t> sizes = {w.time_stamps.size(),
                                       w.data_flags.size(),
                                       w.dry_bulb_temperature.size(),
                                       w.dew_point_temperature.size(),
                                       w.relative_humidity.size(),
                                       w.atmospheric_station_pressure.size(),
                                       w.extraterrestrial_horizontal_radiation.size(),
                                       w.extraterrestrial_direct_normal_radiation.size(),
                                       w.horizontal_infrared_radiation.size(),
                                       w.global_horizontal_radiation.size(),
                                       w.direct_normal_radiation.size(),
                                       w.diffuse_horizontal_radiation.size(),
                                       w.global_horizontal_illuminance.size(),
                                       w.direct_normal_illuminance.size(),
                                       w.diffuse_horizontal_illuminance.size(),
                                       w.zenith_luminance.size(),
                                       w.wind_direction.size(),
                                       w.wind_speed.size(),
                                       w.total_sky_cover.size(),
                                       w.opaque_sky_cover.size(),
                                       w.visibility.size(),
                                       w.ceiling_height.size(),
                                       w.present_weather_observation.size(),
                                       w.present_weather_codes.size(),
                                       w.precipitable_water.size(),
                                       w.aerosol_optical_depth.size(),
                                       w.snow_depth.size(),
                                       w.days_since_last_snowfall.size(),
                                       w.albedo.size(),
                                       w.liquid_precipitation_depth.size(),
                                       w.liquid_precipitation_quantity.size()};
    ASSERT_EQ(sizes.size(), 31u);
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], n) << "series " << i;
}

TEST_F(EpwFiles, FullYearReadsWithoutProblems) {
    const epw_read_result r = read_epw_file(write(header_lines() + year_of_records()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error_kind, 0);
    EXPECT_EQ(r.message, QString());
    expect_series_length(r.weather, 8760);

    const weather_data& w = r.weather;
    EXPECT_EQ(w.city, QStringLiteral("Testville"));
    EXPECT_EQ(w.state_province_region, QStringLiteral("TS"));
    EXPECT_EQ(w.country, QStringLiteral("TST"));
    EXPECT_EQ(w.data_source, QStringLiteral("Synthetic"));
    EXPECT_EQ(w.wmo_number, 123456u);
    EXPECT_FLOAT_EQ(w.latitude, 48.5f);
    EXPECT_FLOAT_EQ(w.longitude, -9.25f);
    EXPECT_FLOAT_EQ(w.time_zone, -5.0f);
    EXPECT_FLOAT_EQ(w.elevation, 120.0f);

    ASSERT_EQ(w.typical_extreme_periods.size(), 1u);
    EXPECT_EQ(w.typical_extreme_periods[0].type, 1);
    EXPECT_EQ(w.typical_extreme_periods[0].start, QDate(2000, 7, 3));
    EXPECT_EQ(w.typical_extreme_periods[0].end, QDate(2000, 7, 9));
    ASSERT_EQ(w.ground_temperatures.size(), 1u);
    EXPECT_FLOAT_EQ(w.ground_temperatures[0].depth, 0.5f);
    EXPECT_FLOAT_EQ(w.ground_temperatures[0].soil_conductivity, 0.0f);
    EXPECT_FLOAT_EQ(w.ground_temperatures[0].monthly_mean[11], 12.0f);
    EXPECT_FALSE(w.leap_year_observed);
    EXPECT_EQ(w.daylight_savings_start, QDate(2000, 1, 1));  // "0"
    EXPECT_TRUE(w.holidays.empty());
    EXPECT_EQ(w.comments_1, QStringLiteral("Synthetic test file"));
    EXPECT_EQ(w.comments_2, QStringLiteral("Quoted, with a comma"));
    ASSERT_EQ(w.data_periods.size(), 1u);
    EXPECT_EQ(w.data_periods[0].records_per_hour, 1u);
    EXPECT_EQ(w.data_periods[0].start_day_of_week, 6);
    EXPECT_EQ(w.data_periods[0].start, QDate(2000, 1, 1));
    EXPECT_EQ(w.data_periods[0].end, QDate(2000, 12, 31));

    // The file's hour 1 is kept as the start of its interval, in the location's standard time.
    EXPECT_EQ(w.time_stamps[0].date(), QDate(2001, 1, 1));
    EXPECT_EQ(w.time_stamps[0].time(), QTime(0, 0));
    EXPECT_EQ(w.time_stamps[0].offsetFromUtc(), -5 * 3600);
    EXPECT_EQ(w.time_stamps[8759].time(), QTime(23, 0));
    EXPECT_FLOAT_EQ(w.dry_bulb_temperature[0], 6.01f);
    EXPECT_FLOAT_EQ(w.direct_normal_radiation[0], 14.01f);
    EXPECT_FLOAT_EQ(w.liquid_precipitation_quantity[0], 34.01f);
    EXPECT_EQ(w.present_weather_observation[0], 26u);
}

// Six hours of 1 March in records of a quarter of an hour (minutes 15, 30, 45 and 60).
QStringList quarter_hours() {
    QStringList records;
    for (int h = 1; h <= 6; ++h)
        for (int m = 15; m <= 60; m += 15) records << record_line(QDate(2001, 3, 1), h, m);
    return records;
}

struct ProblemCase {
    const char* name;
    std::function<void(QStringList& header, QStringList& records)> change;
    int status;
    int error_kind;
    const char* message;  // whole message, or its start when starts_with is set
    bool starts_with = false;
};

void PrintTo(const ProblemCase& c, std::ostream* os) {
    *os << c.name;
}

class EpwProblems : public EpwFiles, public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(EpwProblems, AreGradedAndListed) {
    const ProblemCase& c = GetParam();
    QStringList header = header_lines();
    QStringList records;
    for (int h = 1; h <= 24; ++h) records << record_line(QDate(2001, 3, 1), h);
    c.change(header, records);
    const epw_read_result r = read_epw_file(write(header + records));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error_kind, c.error_kind);
    if (c.starts_with) {
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.message))) << r.message.toStdString();
    } else {
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    }
}

const ProblemCase problem_cases[] = {
    {"Clean", [](QStringList&, QStringList&) {}, 0, 0, ""},
    {"NoDesignConditions", [](QStringList& h, QStringList&) { h.removeAt(1); }, 1, 2,
     "Design conditions are missing."},
    {"CommentWithBareComma",
     [](QStringList& h, QStringList&) { h[5] = QStringLiteral("COMMENTS 1,first, second"); }, 1, 2,
     "Could not read comments 1."},
    {"NoLocation", [](QStringList& h, QStringList&) { h.removeAt(0); }, 2, 2, "Location is missing.", true},
    {"LocationWithElevenFields", [](QStringList& h, QStringList&) { h[0] += QStringLiteral(",extra"); }, 2, 2,
     "Could not read location."},
    {"LowerCaseKeywords",
     [](QStringList& h, QStringList&) {
         for (QString& line : h) {
             const int comma = line.indexOf(QLatin1Char(','));
             line = line.left(comma).toLower() + line.mid(comma);
         }
     },
     0, 0, ""},
    {"LowerCasePeriodType",
     [](QStringList& h, QStringList&) { h[2].replace(QStringLiteral("Extreme"), QStringLiteral("extreme")); },
     1, 2, "Could not read typical/extreme periods."},
    {"PeriodCountBeyondLine",
     [](QStringList& h, QStringList&) {
         h[2].replace(QStringLiteral("PERIODS,1,"), QStringLiteral("PERIODS,99999999999,"));
     },
     1, 2, "Could not read typical/extreme periods."},
    {"NegativeGroundCount",
     [](QStringList& h, QStringList&) {
         h[3].replace(QStringLiteral("TEMPERATURES,1,"), QStringLiteral("TEMPERATURES,-1,"));
     },
     1, 2, "Could not read ground temperatures."},
    {"FractionalHolidayCount",
     [](QStringList& h, QStringList&) { h[4] = QStringLiteral("HOLIDAYS/DAYLIGHT SAVINGS,No,0,0,0.5"); }, 1,
     2, "Could not read holidays/daylight savings."},
    {"BadLeapYearFlag",
     [](QStringList& h, QStringList&) { h[4] = QStringLiteral("HOLIDAYS/DAYLIGHT SAVINGS,Maybe,0,0,0"); }, 1,
     2, "Could not read holidays/daylight savings."},
    {"UnknownWeekDay",
     [](QStringList& h, QStringList&) { h[7].replace(QStringLiteral("Sunday"), QStringLiteral("Sun")); }, 1,
     2, "Could not read periods."},
    {"AllHeaderSectionsMissing", [](QStringList& h, QStringList&) { h = QStringList{h[0]}; }, 1, 2,
     "Design conditions are missing.\nTypical/extreme periods are missing.\nGround temperatures are "
     "missing.\n"
     "Holidays/daylight savings are missing.\nComments 1 is missing.\nComments 2 is missing.\nPeriods are "
     "missing."},
    {"AllRecordsShort",
     [](QStringList&, QStringList& r) {
         for (int i = 0; i < r.size(); ++i) r[i] = record_line(QDate(2001, 3, 1), i + 1, 0, 34);
     },
     2, 2, "Records are missing."},
    {"SevenShortRecords",
     [](QStringList&, QStringList& r) {
         for (int i = 0; i < 7; ++i) r[i] = record_line(QDate(2001, 3, 1), i + 1, 0, 20);
     },
     1, 2, "Found 7 invalid records: 9, 10, 11, 12, 13..."},
    {"LongRecord", [](QStringList&, QStringList& r) { r[2] += QStringLiteral(",36"); }, 1, 2,
     "Found 1 invalid records: 11"},
    // The records say how many there are an hour; a header that disagrees is named.
    {"HourlyRecordsUnderFourPerHour",
     [](QStringList& h, QStringList&) {
         h[7].replace(QStringLiteral("PERIODS,1,1,"), QStringLiteral("PERIODS,1,4,"));
     },
     1, 2, "Records per hour: the data periods say 4, the records hold 1; 1 is taken."},
    {"QuarterHoursUnderFourPerHour",
     [](QStringList& h, QStringList& r) {
         h[7].replace(QStringLiteral("PERIODS,1,1,"), QStringLiteral("PERIODS,1,4,"));
         r = quarter_hours();
     },
     0, 0, ""},
    {"QuarterHoursUnderOnePerHour", [](QStringList&, QStringList& r) { r = quarter_hours(); }, 1, 2,
     "Records per hour: the data periods say 1, the records hold 4; 4 is taken."},
    // Each record once and in order (the records start at line 9); the first fault is named.
    {"DuplicatedRecord", [](QStringList&, QStringList& r) { r.insert(6, r[5]); }, 2, 2,
     "Duplicated record: line 15 has the time of line 14 (2001-03-01, hour 6)."},
    {"RecordCopiedOverTheNextHour",
     [](QStringList&, QStringList& r) {
         r[6] = r[5];
         r[9] = r[8];
     },
     2, 2, "Duplicated record: line 15 has the time of line 14 (2001-03-01, hour 6)."},
    {"ReversedOrder", [](QStringList&, QStringList& r) { std::reverse(r.begin(), r.end()); }, 2, 2,
     "Records out of order: line 10 (2001-03-01, hour 23) comes before line 9 (2001-03-01, hour 24)."},
    {"TwoHoursSwapped", [](QStringList&, QStringList& r) { r.swapItemsAt(3, 4); }, 2, 2,
     "Records out of order: line 13 (2001-03-01, hour 4) comes before line 12 (2001-03-01, hour 5)."},
    {"QuarterHourOverlappingTheOneBefore",
     [](QStringList& h, QStringList& r) {
         h[7].replace(QStringLiteral("PERIODS,1,1,"), QStringLiteral("PERIODS,1,4,"));
         r = quarter_hours();
         r[1] = record_line(QDate(2001, 3, 1), 1, 20);
     },
     2, 2,
     "Overlapping records: line 10 (2001-03-01, hour 1, minute 20) begins before line 9 (2001-03-01, hour "
     "1, minute 15) ends."},
    {"QuarterHourMissing",
     [](QStringList& h, QStringList& r) {
         h[7].replace(QStringLiteral("PERIODS,1,1,"), QStringLiteral("PERIODS,1,4,"));
         r = quarter_hours();
         r.removeAt(3);
     },
     2, 2, "The records make no whole number an hour: 23 records in 6 hours (4 an hour would be 24)."},
    // Minutes that do not tell the records of an hour apart: their place in the hour does.
    {"HalfHoursOfOneMinute",
     [](QStringList& h, QStringList& r) {
         h[7].replace(QStringLiteral("PERIODS,1,1,"), QStringLiteral("PERIODS,1,2,"));
         r.clear();
         for (int hour = 1; hour <= 6; ++hour) {
             const QString line = record_line(QDate(2001, 3, 1), hour, 60);
             r << line << line;
         }
     },
     0, 0, ""},
    // A year read twice (a file written twice into one) turns from 31 December to 1 January as
    // a year does, but its hours have been counted already.
    {"YearReadTwice",
     [](QStringList&, QStringList& r) {
         r.clear();
         for (const QDate& d : {QDate(2001, 1, 1), QDate(2001, 12, 31), QDate(2001, 1, 1)})
             for (int h = 1; h <= 24; ++h) r << record_line(d, h);
     },
     2, 2, "Duplicated record: line 57 has the time of line 9 (2001-01-01, hour 1)."},
    // The turn of the year and the months of a typical year, each from another year, go on.
    {"YearTurnAndMonthsOfOtherYears",
     [](QStringList&, QStringList& r) {
         r = {record_line(QDate(2001, 12, 31), 23), record_line(QDate(2001, 12, 31), 24),
              record_line(QDate(2002, 1, 1), 1), record_line(QDate(2002, 1, 31), 24),
              record_line(QDate(1995, 2, 1), 1)};
     },
     0, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, EpwProblems, ::testing::ValuesIn(problem_cases),
                         [](const ::testing::TestParamInfo<ProblemCase>& info) { return info.param.name; });

TEST_F(EpwFiles, LongRecordStillFillsEverySeries) {
    QStringList records = {record_line(QDate(2001, 3, 1), 1), record_line(QDate(2001, 3, 1), 2) + ",36"};
    const epw_read_result r = read_epw_file(write(header_lines() + records));
    expect_series_length(r.weather, 2);
}

TEST_F(EpwFiles, CommentWithBareCommaKeepsItsFirstPart) {
    QStringList header = header_lines();
    header[5] = QStringLiteral("COMMENTS 1,first, second");
    const epw_read_result r = read_epw_file(write(header + QStringList{record_line(QDate(2001, 3, 1), 1)}));
    EXPECT_EQ(r.weather.comments_1, QStringLiteral("first"));
}

// An hourly record stands for the hour that ends at its hour field, whatever its minute says (0,
// 60, or 30, which once put the record's sun at the end of its hour rather than in its middle).
TEST_F(EpwFiles, AnHourlyRecordStartsAtItsHourWhateverItsMinute) {
    for (const int minute : {0, 30, 60}) {
        QStringList records;
        for (int h = 1; h <= 24; ++h) records << record_line(QDate(2001, 5, 4), h, minute);
        const epw_read_result r = read_epw_file(write(header_lines() + records));
        EXPECT_EQ(r.status, 0) << minute << r.message.toStdString();
        ASSERT_EQ(r.weather.time_stamps.size(), 24u);
        for (int h = 0; h < 24; ++h) {
            const QDateTime& t = r.weather.time_stamps[size_t(h)];
            EXPECT_EQ(t.date(), QDate(2001, 5, 4)) << minute;
            EXPECT_EQ(t.time().toString(), QTime(h, 0).toString()) << minute;
            EXPECT_EQ(t.offsetFromUtc(), -18000);
        }
    }
}

// Every record lies in the file's one time zone, the last LOCATION line's: the records read before
// a later LOCATION line of another zone once kept the earlier zone, an hour of the same night
// shared with another record, and their sun and sky stood hours apart.
TEST_F(EpwFiles, RecordsTakeTheTimeZoneOfTheFile) {
    QStringList records;
    for (int h = 1; h <= 3; ++h) records << record_line(QDate(2001, 5, 4), h);
    records << QStringLiteral("LOCATION,Testville,TS,TST,Synthetic,123456,48.5,-9.25,1.0,120.0");
    for (int h = 4; h <= 6; ++h) records << record_line(QDate(2001, 5, 4), h);
    const epw_read_result r = read_epw_file(write(header_lines() + records));
    EXPECT_EQ(r.status, 1) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("Records were read before a LOCATION line of another time zone: the "
                                        "last LOCATION line's, UTC+1, is taken for every record."));
    EXPECT_FLOAT_EQ(r.weather.time_zone, 1.0f);
    ASSERT_EQ(r.weather.time_stamps.size(), 6u);
    for (int h = 0; h < 6; ++h) {
        EXPECT_EQ(r.weather.time_stamps[size_t(h)].offsetFromUtc(), 3600) << h;
        EXPECT_EQ(r.weather.time_stamps[size_t(h)].time(), QTime(h, 0)) << h;
    }
}

TEST_F(EpwFiles, MissingFileIsNotFound) {
    const QString path = dir_.filePath(QStringLiteral("absent.epw"));
    const epw_read_result r = read_epw_file(path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.error_kind, 1);
    EXPECT_EQ(r.message, QStringLiteral("Could not find: ") + path);
    EXPECT_TRUE(r.weather.time_stamps.empty());
}

TEST(EpwFields, SplitKeepsQuotedCommasAndEmptyFields) {
    EXPECT_EQ(epw_split_fields(QStringLiteral("A,\"b, c\",,d ,")), (QStringList{"A", "b, c", "", "d ", ""}));
    EXPECT_EQ(epw_split_fields(QStringLiteral(",x")), (QStringList{"", "x"}));
    EXPECT_EQ(epw_split_fields(QStringLiteral("\"say \"\"hi\"\"\",2")), (QStringList{"say \"\"hi\"\"", "2"}));
}

TEST(EpwFields, DatesOfTheHeaderSections) {
    EXPECT_EQ(epw_parse_date(QStringLiteral("7/ 3")), QDate(2000, 7, 3));
    EXPECT_EQ(epw_parse_date(QStringLiteral(" 1/ 1")), QDate(2000, 1, 1));
    EXPECT_EQ(epw_parse_date(QStringLiteral("0")), QDate(2000, 1, 1));
    EXPECT_FALSE(epw_parse_date(QStringLiteral("x/3")).isValid());
    EXPECT_FALSE(epw_parse_date(QStringLiteral("2/30")).isValid());
}

TEST(EpwFields, MissingAndBadNumbersReadAsZero) {
    const QStringList fields = {"1.5", " 2.5 ", "abc", "-3.7", "4e9"};
    EXPECT_FLOAT_EQ(epw_field_float(0, "f", fields), 1.5f);
    EXPECT_FLOAT_EQ(epw_field_float(1, "f", fields), 2.5f);
    EXPECT_FLOAT_EQ(epw_field_float(2, "f", fields), 0.0f);
    EXPECT_EQ(epw_field_int(3, "f", fields), -3);
    EXPECT_EQ(epw_field_uint(4, "f", fields), 4000000000u);
    EXPECT_EQ(epw_field_count(0, "f", fields), 1u);
    EXPECT_EQ(epw_field_int(9, "f", fields), 0);
    EXPECT_EQ(epw_field_text(9, "f", fields), QString());
}

TEST(EpwFields, DataFlagsDecodeSourceAndUncertainty) {
    // Dry bulb "A7", dew point "F0", relative humidity "G3" (beyond F), pressure "?9",
    // infrared "I5" (radiation goes to I), global "J2" (beyond I).
    const epw_data_flags f = epw_read_data_flags(QStringLiteral("A7F0G3?9I5J2"));
    const int expected[12] = {1, 7, 6, 0, 0, 3, 0, 9, 9, 5, 0, 2};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(f.flags[i], expected[i]) << "flag " << i;
    for (int i = 12; i < 44; ++i) EXPECT_EQ(f.flags[i], 0) << "flag " << i;
}

TEST(Mannheim, RealFileReadsWithoutProblems) {
    const epw_read_result r = read_epw_file(mannheim_path);
    EXPECT_EQ(r.status, 0) << r.message.toStdString();
    EXPECT_EQ(r.error_kind, 0);
    EXPECT_EQ(r.message, QString());
    expect_series_length(r.weather, 8760);

    const weather_data& w = r.weather;
    EXPECT_EQ(w.city, QStringLiteral("Mannheim"));
    EXPECT_EQ(w.country, QStringLiteral("DEU"));
    EXPECT_FLOAT_EQ(w.latitude, 49.52f);
    EXPECT_FLOAT_EQ(w.longitude, 8.55f);
    EXPECT_FLOAT_EQ(w.time_zone, 1.0f);
    EXPECT_FLOAT_EQ(w.elevation, 96.0f);
    EXPECT_EQ(w.typical_extreme_periods.size(), 6u);
    EXPECT_EQ(w.ground_temperatures.size(), 3u);
    EXPECT_FALSE(w.leap_year_observed);
    ASSERT_EQ(w.data_periods.size(), 1u);
    EXPECT_EQ(w.data_periods[0].records_per_hour, 1u);
    // Its Latin-1 comment keeps its umlauts.
    EXPECT_TRUE(w.comments_1.contains(QStringLiteral("f\u00fcr Bau-, Stadt-"))) << w.comments_1.toStdString();
    EXPECT_EQ(w.time_stamps.front(), QDateTime(QDate(2005, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 3600));
    EXPECT_EQ(w.time_stamps.back(), QDateTime(QDate(2005, 12, 31), QTime(23, 0), Qt::OffsetFromUTC, 3600));
}

// The year begun in July reads whole; the year written twice into one file is refused where it
// begins again (its 17,520 hours were once all taken, twice the annual light).
TEST(Mannheim, AYearBegunInJulyReadsAndAYearReadTwiceIsRefused) {
    QFile file(mannheim_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QList<QByteArray> header = lines.mid(0, 8), records = lines.mid(8);
    while (!records.isEmpty() && records.back().isEmpty()) records.removeLast();
    ASSERT_EQ(records.size(), 8760);
    const auto read = [&](const QList<QByteArray>& data) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("m.epw"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write((header + data).join('\n') + '\n');
        out.close();
        return read_epw_file(path);
    };
    const qsizetype july = 181 * 24;
    const epw_read_result begun_in_july = read(records.mid(july) + records.mid(0, july));
    EXPECT_EQ(begun_in_july.status, 0) << begun_in_july.message.toStdString();
    EXPECT_EQ(begun_in_july.weather.time_stamps.size(), 8760u);
    EXPECT_EQ(begun_in_july.weather.time_stamps.front().date(), QDate(2005, 7, 1));

    const epw_read_result twice = read(records + records);
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.message, "Duplicated record: line 8769 has the time of line 9 (2005-01-01, hour 1).");
}

// Records of the given years, one after the other, hourly (or in halves of an hour).
QStringList records_of_years(std::initializer_list<int> years, int per_hour = 1) {
    QStringList lines;
    for (const int year : years)
        for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1))
            for (int h = 1; h <= 24; ++h)
                for (int k = 1; k <= per_hour; ++k) {
                    QString line = record_line(d, h, 60 * k / per_hour);
                    lines << QString::number(year) + line.mid(4);
                }
    return lines;
}

// A file of two years counts each time of the year once: the first year is taken, and what is
// left out is named (two years' hours were once all taken, twice the annual light).
TEST_F(EpwFiles, RecordsOfTwoYearsKeepTheFirstYear) {
    struct Case {
        std::initializer_list<int> years;
        int per_hour;
        size_t kept;
        QDateTime last;
        const char* problem;
    };
    const Case cases[] = {
        {{2001, 2002},
         1,
         8760,
         QDateTime(QDate(2001, 12, 31), QTime(23, 0), Qt::OffsetFromUTC, -5 * 3600),
         "The records run on past a year (2001-01-01 00:00 to 2003-01-01 00:00): the first year "
         "(2001-01-01 00:00 to 2002-01-01 00:00) is taken, the 8760 hours from line 8769 on are left out."},
        {{2004, 2005, 2006},
         1,
         8784,
         QDateTime(QDate(2004, 12, 31), QTime(23, 0), Qt::OffsetFromUTC, -5 * 3600),
         "The records run on past a year (2004-01-01 00:00 to 2007-01-01 00:00): the first year "
         "(2004-01-01 00:00 to 2005-01-01 00:00) is taken, the 17520 hours from line 8793 on are left out."},
        {{2001, 2002},
         2,
         17520,
         QDateTime(QDate(2001, 12, 31), QTime(23, 30), Qt::OffsetFromUTC, -5 * 3600),
         "The records run on past a year (2001-01-01 00:00 to 2003-01-01 00:00): the first year "
         "(2001-01-01 00:00 to 2002-01-01 00:00) is taken, the 17520 records from line 17529 on are left "
         "out."},
    };
    for (const Case& c : cases) {
        QStringList header = header_lines();
        header.last() = QStringLiteral("DATA PERIODS,1,%1,Data,Sunday, 1/ 1,12/31").arg(c.per_hour);
        const epw_read_result r = read_epw_file(write(header + records_of_years(c.years, c.per_hour)));
        EXPECT_EQ(r.status, 1) << r.message.toStdString();
        EXPECT_EQ(r.message, QString::fromUtf8(c.problem));
        expect_series_length(r.weather, c.kept);
        if (r.weather.time_stamps.size() == c.kept) {
            EXPECT_EQ(r.weather.time_stamps.back(), c.last);
        }
    }
    // Of the lines that are no record, only those among the records taken are named: the rest lie
    // in the year left out, which is named as a whole.
    for (const bool in_first_year : {true, false}) {
        QStringList records = records_of_years({2001, 2002});
        if (in_first_year) records.insert(100, QStringLiteral("2001,1,5,5"));  // line 109
        records.insert(9000, QStringLiteral("2002,1,10"));
        records.insert(9500, QStringLiteral("2002,1,30"));
        const epw_read_result r = read_epw_file(write(header_lines() + records));
        EXPECT_EQ(r.status, 1) << r.message.toStdString();
        const std::string year =
            QStringLiteral(
                "The records run on past a year (2001-01-01 00:00 to 2003-01-01 00:00): the "
                "first year (2001-01-01 00:00 to 2002-01-01 00:00) is taken, the 8760 hours "
                "from line %1 on are left out.")
                .arg(in_first_year ? 8770 : 8769)
                .toStdString();
        EXPECT_EQ(r.message.toStdString(), in_first_year ? year + "\nFound 1 invalid records: 109" : year);
        expect_series_length(r.weather, 8760);
    }
    // A single year begun in July keeps all its hours (the Mannheim test above), and a year and a
    // day of a typical year, its months taken from other years, ends where the year does.
    QStringList typical = records_of_years({2001}) + records_of_years({2002}).mid(0, 24);
    for (int i = 744; i < 8760; ++i) typical[i] = QStringLiteral("1995") + typical[i].mid(4);
    const epw_read_result r = read_epw_file(write(header_lines() + typical));
    EXPECT_EQ(r.status, 1) << r.message.toStdString();
    expect_series_length(r.weather, 8760);
}
}  // namespace

namespace {

TEST(WeatherData, StartsEmptyAndMovesCheaply) {
    static_assert(std::is_nothrow_move_constructible_v<weather_data>);
    static_assert(std::is_nothrow_move_assignable_v<weather_data>);
    const weather_data empty;
    EXPECT_TRUE(empty.city.isEmpty());
    EXPECT_EQ(empty.latitude, 0.0f);
    EXPECT_EQ(empty.longitude, 0.0f);
    EXPECT_EQ(empty.time_zone, 0.0f);
    EXPECT_EQ(empty.elevation, 0.0f);
    EXPECT_FALSE(empty.daylight_savings_start.isValid());
    EXPECT_FALSE(empty.daylight_savings_end.isValid());
    EXPECT_TRUE(empty.time_stamps.empty());
    EXPECT_TRUE(empty.data_periods.empty());

    weather_data filled;
    filled.city = QStringLiteral("Mannheim");
    filled.direct_normal_radiation = {1.0f, 2.0f};
    const weather_data copy = filled;
    const weather_data moved = std::move(filled);
    EXPECT_EQ(moved.city, copy.city);
    EXPECT_EQ(moved.direct_normal_radiation, copy.direct_normal_radiation);
}

}  // namespace

namespace {

// A data line with one field replaced.
QString record_with(int field, const QString& text) {
    QStringList fields = record_line(QDate(2001, 3, 1), 5).split(QLatin1Char(','));
    fields[field] = text;
    return fields.join(QLatin1Char(','));
}

TEST_F(EpwFiles, ATimeThatDoesNotReadOrExistMakesTheRecordInvalid) {
    const struct {
        int field;
        const char* text;
    } bad[] = {
        {0, "abc"},
        {1, "13"},
        {1, "0"},
        {2, "32"},
        {2, "0"},
        {3, "0"},
        {3, "25"},
        {4, "61"},
        {2, "x"},
        {4, "nan"},
        // Years no clock reaches: the record would hold no time at all.
        {0, "9999999999"},
        {0, "-2147483648"},
    };
    for (const auto& b : bad) {
        const QStringList records = {record_line(QDate(2001, 3, 1), 1), record_with(b.field, b.text),
                                     record_line(QDate(2001, 3, 1), 2)};
        const epw_read_result r = read_epw_file(write(header_lines() + records));
        const QString what = QStringLiteral("field %1 = %2").arg(b.field).arg(b.text);
        EXPECT_EQ(r.status, 1) << what.toStdString();
        EXPECT_EQ(r.message, QStringLiteral("Found 1 invalid records: 10")) << what.toStdString();
        // Nothing of the line is used: no zeros made up in its place.
        expect_series_length(r.weather, 2);
        EXPECT_EQ(r.weather.time_stamps[1].time(), QTime(1, 0)) << what.toStdString();
    }
    // Hour 24 is the last hour of the day.
    const epw_read_result r =
        read_epw_file(write(header_lines() + QStringList{record_line(QDate(2001, 3, 1), 24)}));
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.weather.time_stamps.size(), 1u);
    EXPECT_EQ(r.weather.time_stamps[0].time(), QTime(23, 0));
}

// A missing value (the field's missing code, a value the field cannot take, or no number) in a
// field the computations use is filled from the neighbouring hours, and the line is named.
TEST_F(EpwFiles, MissingValuesOfUsedFieldsAreFilledFromTheNeighbouringHours) {
    const struct {
        int field;
        const char* text;
        std::vector<float> weather_data::*series;
        const char* name;
    } missing[] = {
        {14, "9999", &weather_data::direct_normal_radiation, "direct normal radiation"},
        {14, "abc", &weather_data::direct_normal_radiation, "direct normal radiation"},
        {14, "-5", &weather_data::direct_normal_radiation, "direct normal radiation"},
        // Above the solar constant: no irradiance at the ground, and no sky for gendaymtx.
        {14, "5000", &weather_data::direct_normal_radiation, "direct normal radiation"},
        {15, "1400", &weather_data::diffuse_horizontal_radiation, "diffuse horizontal radiation"},
        {15, "9999", &weather_data::diffuse_horizontal_radiation, "diffuse horizontal radiation"},
        {15, "1e999", &weather_data::diffuse_horizontal_radiation, "diffuse horizontal radiation"},
        {7, "nan", &weather_data::dew_point_temperature, "dew point temperature"},
        {7, "99.9", &weather_data::dew_point_temperature, "dew point temperature"},
        {18, "inf", &weather_data::diffuse_horizontal_illuminance, "diffuse horizontal illuminance"},
        {18, "999999", &weather_data::diffuse_horizontal_illuminance, "diffuse horizontal illuminance"},
    };
    for (const auto& m : missing) {
        const QString what = QStringLiteral("field %1 = %2").arg(m.field).arg(m.text);
        // Hours 1, 2 (the missing value) and 3: the value of field i at hour h is i + h / 100.
        const QStringList records = {record_line(QDate(2001, 3, 1), 1),
                                     record_with(m.field, m.text).replace(",5,0,", ",2,0,"),
                                     record_line(QDate(2001, 3, 1), 3)};
        const epw_read_result r = read_epw_file(write(header_lines() + records));
        EXPECT_EQ(r.status, 1) << what.toStdString();
        EXPECT_EQ(r.message,
                  QStringLiteral("Filled missing values (1 hour): the %1 at line 10 (2001-03-01 01:00 to "
                                 "2001-03-01 02:00) from the neighbouring hours.")
                      .arg(m.name))
            << what.toStdString() << r.message.toStdString();
        expect_series_length(r.weather, 3);
        EXPECT_NEAR((r.weather.*m.series)[1], m.field + 0.02, 1e-4) << what.toStdString();
        ASSERT_EQ(r.filled.size(), 1u) << what.toStdString();
        EXPECT_EQ(r.filled[0].line, 10);
        EXPECT_EQ(r.filled[0].reason,
                  QStringLiteral("the missing %1 filled from the neighbouring hours").arg(m.name));
        EXPECT_TRUE(r.refused.empty());
    }
    // At the ends the nearest hour stands in; two fields of one line are named in one note.
    QStringList first = record_line(QDate(2001, 3, 1), 1).split(',');
    first[14] = "9999";
    first[7] = "nan";
    const epw_read_result r = read_epw_file(
        write(header_lines() + QStringList{first.join(','), record_line(QDate(2001, 3, 1), 2)}));
    EXPECT_FLOAT_EQ(r.weather.direct_normal_radiation[0], 14.02f);
    EXPECT_FLOAT_EQ(r.weather.dew_point_temperature[0], 7.02f);
    ASSERT_EQ(r.filled.size(), 1u);
    EXPECT_EQ(r.filled[0].reason,
              "the missing dew point temperature, direct normal radiation filled from the "
              "neighbouring hours");
}

// A used field missing in every record is named once: the dew point and the diffuse illuminance
// have stand-ins, the radiation that makes the sky has none. Light that is given only at night
// (zeros in the dark hours) is missing all the same: it says nothing of the day.
TEST_F(EpwFiles, AFieldMissingInEveryRecordIsNamedOnce) {
    const struct {
        int field;
        const char* code;
        const char* night;  // the value of the hours with the sun down; null: the code
        int status;
        const char* problem;
    } cases[] = {
        {7, "99.9", nullptr, 1,
         "The dew point temperature is missing in every record: the fixed dew point of 11 C is taken."},
        {18, "999999", nullptr, 1,
         "The diffuse horizontal illuminance is missing in every record: 120 lm/W of the diffuse horizontal "
         "radiation is taken."},
        {14, "9999", nullptr, 2, "The direct normal radiation is missing in every record."},
        {15, "9999", nullptr, 2, "The diffuse horizontal radiation is missing in every record."},
        {18, "999999", "0", 1,
         "The diffuse horizontal illuminance is missing in every record with the sun up (it is given only at "
         "night): 120 lm/W of the diffuse horizontal radiation is taken."},
        {15, "9999", "0", 2,
         "The diffuse horizontal radiation is missing in every record with the sun up (it is given only at "
         "night)."},
    };
    for (const auto& c : cases) {
        QStringList records;
        for (int h = 1; h <= 48; ++h) {
            const QDate d = QDate(2001, 3, 1).addDays((h - 1) / 24);
            QStringList fields = record_line(d, (h - 1) % 24 + 1).split(',');
            fields[c.field] = c.night && !header_sun_up(d, (h - 1) % 24 + 1) ? c.night : c.code;
            records << fields.join(',');
        }
        const epw_read_result r = read_epw_file(write(header_lines() + records));
        EXPECT_EQ(r.status, c.status) << c.field;
        EXPECT_EQ(r.message, QString::fromLatin1(c.problem)) << c.field << r.message.toStdString();
        EXPECT_TRUE(r.filled.empty()) << c.field;
        if (c.field == 18) {
            for (size_t i = 0; i < 48; ++i)
                EXPECT_FLOAT_EQ(r.weather.diffuse_horizontal_illuminance[i],
                                120.0f * r.weather.diffuse_horizontal_radiation[i])
                    << i;
        }
        if (c.field == 7) {
            EXPECT_TRUE(std::isnan(r.weather.dew_point_temperature[0]));
        }
    }
}

// A field the computations never use cannot cost the record: what does not read is missing.
TEST_F(EpwFiles, BadNumbersInUnusedFieldsReadAsMissing) {
    QStringList fields = record_line(QDate(2001, 3, 1), 5).split(QLatin1Char(','));
    fields[6] = "nan";     // dry bulb temperature
    fields[13] = "inf";    // global horizontal radiation
    fields[20] = "nan";    // wind direction
    fields[21] = "1e999";  // wind speed
    fields[26] = "abc";    // present weather observation
    const epw_read_result r = read_epw_file(write(header_lines() + QStringList{fields.join(',')}));
    EXPECT_EQ(r.status, 0) << r.message.toStdString();
    const weather_data& w = r.weather;
    expect_series_length(w, 1);
    EXPECT_TRUE(std::isnan(w.dry_bulb_temperature[0]));
    EXPECT_TRUE(std::isnan(w.global_horizontal_radiation[0]));
    EXPECT_TRUE(std::isnan(w.wind_direction[0]));
    EXPECT_TRUE(std::isnan(w.wind_speed[0]));
    EXPECT_EQ(w.present_weather_observation[0], 0u);
    EXPECT_FLOAT_EQ(w.direct_normal_radiation[0], 14.05f);
}

TEST_F(EpwFiles, MissingValueCodesReadAsMissing) {
    QStringList fields = record_line(QDate(2001, 3, 1), 5).split(QLatin1Char(','));
    fields[6] = "99.9";     // dry bulb temperature
    fields[16] = "999999";  // global horizontal illuminance
    fields[24] = "9999";    // visibility
    fields[29] = ".999";    // aerosol optical depth
    fields[32] = "999";     // albedo
    const epw_read_result r = read_epw_file(write(header_lines() + QStringList{fields.join(',')}));
    EXPECT_EQ(r.status, 0) << r.message.toStdString();
    const weather_data& w = r.weather;
    expect_series_length(w, 1);
    EXPECT_TRUE(std::isnan(w.dry_bulb_temperature[0]));
    EXPECT_TRUE(std::isnan(w.global_horizontal_illuminance[0]));
    EXPECT_TRUE(std::isnan(w.visibility[0]));
    EXPECT_TRUE(std::isnan(w.aerosol_optical_depth[0]));
    EXPECT_TRUE(std::isnan(w.albedo[0]));
    EXPECT_FLOAT_EQ(w.direct_normal_radiation[0], 14.05f);
    EXPECT_FLOAT_EQ(w.wind_speed[0], 21.05f);
}

// The Mannheim year written to `path` with the radiation of the records `blank` picks (0-based)
// set to its missing code, and with `illuminance` the diffuse illuminance too; at another latitude
// where one is given.
QString mannheim_with_radiation_missing(const QString& path, const std::function<bool(size_t)>& blank,
                                        double latitude = std::nan(""), bool illuminance = false) {
    QFile in(mannheim_path);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = in.readAll().split('\n');
    size_t record = 0;
    for (QByteArray& line : lines) {
        QList<QByteArray> fields = line.split(',');
        if (fields.value(0) == "LOCATION" && !std::isnan(latitude)) {
            fields[6] = QByteArray::number(latitude);
            line = fields.join(',');
        }
        if (fields.size() < 35 || !std::isdigit(static_cast<unsigned char>(fields[0].front()))) continue;
        if (blank(record)) {
            fields[14] = fields[15] = "9999";
            if (illuminance) fields[18] = "999999";
        }
        line = fields.join(',');
        ++record;
    }
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.join('\n'));
    return path;
}

// The same with the radiation of `count` records from `first` missing.
QString with_radiation_missing(const QString& folder, size_t first, size_t count) {
    return mannheim_with_radiation_missing(folder + QStringLiteral("/gap%1-%2.epw").arg(first).arg(count),
                                           [=](size_t r) { return r >= first && r < first + count; });
}

// Whether the sun is up in the middle of each record's hour.
std::vector<bool> sun_up_of(const weather_data& w) {
    std::vector<bool> up;
    for (const QDateTime& t : w.time_stamps)
        up.push_back(render::sun_position(w.latitude, w.longitude, t.addSecs(1800)).altitude > 0.0);
    return up;
}

// A gap longer than a few hours takes each hour from the nearest days with data at the same hour,
// never a night hour from a day hour: the light of a night stays dark, a day's comes from days.
// One problem line names the run.
TEST_F(EpwFiles, ALongGapIsFilledFromTheNearestDaysAtTheSameHour) {
    const epw_read_result clean = read_epw_file(mannheim_path);
    ASSERT_EQ(clean.status, 0);
    const size_t first = (31 + 28 + 31 + 30 + 31 + 14) * 24 + 11;  // 15 June, 11:00
    const epw_read_result r = read_epw_file(with_radiation_missing(dir_.path(), first, 72));
    ASSERT_EQ(r.status, 1) << r.message.toStdString();
    const weather_data& w = r.weather;
    ASSERT_EQ(w.time_stamps.size(), 8760u);
    ASSERT_EQ(r.filled.size(), 1u);
    EXPECT_EQ(r.filled[0].records, 72u);
    EXPECT_EQ(r.filled[0].reason,
              "the missing direct normal radiation, diffuse horizontal radiation filled from "
              "the nearest days at the same hour");
    const QStringList problems = r.message.split('\n');
    EXPECT_EQ(problems.filter("Filled").size(), 1);
    EXPECT_TRUE(problems.contains(
        QStringLiteral("Filled missing values (72 hours): the direct normal radiation, diffuse horizontal "
                       "radiation at lines %1 "
                       "to %2 (2005-06-15 11:00 to 2005-06-18 11:00) from the nearest days at the same hour.")
            .arg(r.filled[0].line)
            .arg(r.filled[0].line + 71)))
        << r.message.toStdString();
    const std::vector<float>* series[] = {&w.direct_normal_radiation, &w.diffuse_horizontal_radiation};
    const std::vector<float>* clean_series[] = {&clean.weather.direct_normal_radiation,
                                                &clean.weather.diffuse_horizontal_radiation};
    int nights = 0;
    for (size_t i = first; i < first + 72; ++i) {
        // The nearest days with data: the last before the gap, the first after it.
        const size_t before = i - 24 * ((i - first) / 24 + 1), after = i + 24 * ((first + 72 - i + 23) / 24);
        ASSERT_EQ(w.time_stamps[before].time(), w.time_stamps[i].time());
        // A dark hour between dark hours stays dark (the file's night radiation is 0 but its direct
        // normal radiation, which holds odd night values: those come from nights too).
        const bool night = clean_series[1]->at(i) == 0.0f && clean_series[1]->at(before) == 0.0f &&
                           clean_series[1]->at(after) == 0.0f;
        nights += night;
        if (night) {
            EXPECT_EQ(series[1]->at(i), 0.0f) << i;
        }
        for (int k = 0; k < 2; ++k) {
            const float low = std::min(clean_series[k]->at(before), clean_series[k]->at(after));
            const float high = std::max(clean_series[k]->at(before), clean_series[k]->at(after));
            EXPECT_GE(series[k]->at(i), low - 1e-3f) << i;
            EXPECT_LE(series[k]->at(i), high + 1e-3f) << i;
        }
    }
    EXPECT_GT(nights, 15);
}

// Where the sun rises or sets within an hour from one day to the next, the nearest day at the same
// hour may be night where the gap's hour is day: such a day is passed over. Day hours of the
// file hold 100 W/m2 of diffuse radiation, night hours 1000, so a value taken across shows.
TEST_F(EpwFiles, AGapIsNeverFilledAcrossNightAndDay) {
    const auto up = header_sun_up;
    // A day on which one hour's side of the horizon changes.
    QDate flip;
    int flip_hour = 0;
    for (QDate d(2001, 3, 10); !flip.isValid() && d.month() <= 4; d = d.addDays(1))
        for (int h = 1; h <= 24; ++h)
            if (up(d, h) != up(d.addDays(-1), h)) flip = d, flip_hour = h;
    ASSERT_TRUE(flip.isValid());
    const QDate gap_first = flip.addDays(-2), gap_last = flip.addDays(3);  // 144 hours
    QStringList records;
    for (QDate d(2001, 2, 1); d.month() <= 5; d = d.addDays(1))
        for (int h = 1; h <= 24; ++h) {
            QStringList fields = record_line(d, h).split(',');
            fields[15] = d >= gap_first && d <= gap_last ? QStringLiteral("9999")
                                                         : QString::number(up(d, h) ? 100 : 1000);
            records << fields.join(',');
        }
    const epw_read_result r = read_epw_file(write(header_lines() + records));
    ASSERT_EQ(r.status, 1) << r.message.toStdString();
    ASSERT_EQ(r.filled.size(), 1u);
    const weather_data& w = r.weather;
    int checked = 0;
    for (size_t i = 0; i < w.time_stamps.size(); ++i) {
        const QDate d = w.time_stamps[i].date();
        if (d < gap_first || d > gap_last) continue;
        const int hour = w.time_stamps[i].time().hour() + 1;
        EXPECT_EQ(w.diffuse_horizontal_radiation[i], up(d, hour) ? 100.0f : 1000.0f)
            << d.toString(Qt::ISODate).toStdString() << " hour " << hour;
        ++checked;
    }
    EXPECT_EQ(checked, 144);
    EXPECT_NE(up(flip, flip_hour), up(flip.addDays(-1), flip_hour));
}

// A month whose radiation is missing for more than half of its daylight hours is refused, its gap
// named: a whole month (744 hours of July) would otherwise be made up of the days around it.
TEST_F(EpwFiles, AMonthMostlyWithoutRadiationIsRefusedNamingTheGap) {
    const size_t july = (31 + 28 + 31 + 30 + 31 + 30) * 24;
    const std::vector<bool> up = sun_up_of(read_epw_file(mannheim_path).weather);
    const size_t daylight = static_cast<size_t>(std::count(up.begin() + july, up.begin() + july + 744, true));
    ASSERT_GT(daylight, 400u);
    const epw_read_result r = read_epw_file(with_radiation_missing(dir_.path(), july, 744));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.error_kind, 2);
    const QStringList problems = r.message.split('\n');
    const QStringList refused = problems.filter("The radiation is missing");
    ASSERT_EQ(refused.size(), 1) << r.message.toStdString();
    EXPECT_TRUE(problems.filter("Filled").isEmpty()) << "a refused file is filled by nobody";
    EXPECT_EQ(refused[0],
              QStringLiteral(
                  "The radiation is missing for %1 of the %1 daylight hours of 2005-07 (100.0 %): a month "
                  "with more than 50 % of it missing is not filled in. Missing: lines %2 to %3 "
                  "(2005-07-01 00:00 to 2005-08-01 00:00).")
                  .arg(daylight)
                  .arg(july + 9)
                  .arg(july + 9 + 743));
    // Half of its daylight is filled; one daylight hour more is refused.
    size_t half = 0;
    for (size_t seen = 0; seen + up[july + half] <= daylight / 2; ++half) seen += up[july + half];
    ASSERT_TRUE(up[july + half]);
    const epw_read_result filled = read_epw_file(with_radiation_missing(dir_.path(), july, half));
    EXPECT_EQ(filled.status, 1) << filled.message.toStdString();
    const epw_read_result over = read_epw_file(with_radiation_missing(dir_.path(), july, half + 1));
    EXPECT_EQ(over.status, 2);
    // The share to one decimal: just over half is not "(50 %)".
    const QString share =
        QStringLiteral("(%1 %)").arg(100.0 * double(daylight / 2 + 1) / double(daylight), 0, 'f', 1);
    EXPECT_TRUE(over.message.contains(QStringLiteral("%1 of the %2 daylight hours of 2005-07 %3")
                                          .arg(daylight / 2 + 1)
                                          .arg(daylight)
                                          .arg(share)))
        << over.message.toStdString() << " " << share.toStdString();
}

// With several records an hour each record's time stamp is the start of its own interval, the
// minute field giving its end (60 the end of the hour) or, where a file counts from 0, its start.
TEST_F(EpwFiles, SubHourlyRecordsStartWhereTheirIntervalStarts) {
    for (const bool from_zero : {false, true}) {
        QStringList records;
        for (int h = 1; h <= 6; ++h)
            for (int m = 15; m <= 60; m += 15)
                records << record_line(QDate(2001, 3, 1), h, from_zero ? m - 15 : m);
        QStringList header = header_lines();
        header[7].replace(QStringLiteral("PERIODS,1,1,"), QStringLiteral("PERIODS,1,4,"));
        const epw_read_result r = read_epw_file(write(header + records));
        EXPECT_EQ(r.status, 0) << r.message.toStdString();
        ASSERT_EQ(r.weather.time_stamps.size(), 24u);
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(r.weather.time_stamps[size_t(i)].time(), QTime(i / 4, 15 * (i % 4))) << i << from_zero;
        EXPECT_EQ(weather_records_per_hour(r.weather), 4u);
        weather_data no_period = r.weather;
        no_period.data_periods.clear();
        EXPECT_EQ(weather_records_per_hour(no_period), 4u);
    }
}

// A month is measured by its daylight: with the radiation of every daylight hour missing December
// is refused though two thirds of its hours, the nights, are whole; with only its nights missing
// it is filled, and its nights stay as dark as the file's.
TEST_F(EpwFiles, AMonthIsMeasuredByItsDaylightHours) {
    const epw_read_result clean = read_epw_file(mannheim_path);
    const std::vector<bool> up = sun_up_of(clean.weather);
    const size_t december = 8760 - 31 * 24;
    const size_t daylight = static_cast<size_t>(std::count(up.begin() + december, up.end(), true));
    ASSERT_LT(daylight, 300u);
    float darkest_nights = 0.0f;  // the file's brightest diffuse radiation with the sun down
    for (size_t i = 0; i < 8760; ++i)
        if (!up[i]) darkest_nights = std::max(darkest_nights, clean.weather.diffuse_horizontal_radiation[i]);
    for (const bool days : {true, false}) {
        const epw_read_result r = read_epw_file(
            mannheim_with_radiation_missing(dir_.filePath(days ? "days.epw" : "nights.epw"),
                                            [&](size_t i) { return i >= december && up[i] == days; }));
        const QStringList refused = r.message.split('\n').filter("The radiation is missing");
        if (days) {
            EXPECT_EQ(r.status, 2);
            ASSERT_EQ(refused.size(), 1) << r.message.toStdString();
            EXPECT_TRUE(refused[0].startsWith(
                QStringLiteral(
                    "The radiation is missing for %1 of the %1 daylight hours of 2005-12 (100.0 %): a "
                    "month with more than 50 % of it missing is not filled in. Missing: lines ")
                    .arg(daylight)))
                << refused[0].toStdString();
            EXPECT_EQ(refused[0].count(QStringLiteral("lines ")), 31);  // one run a day
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.message.toStdString();
        EXPECT_TRUE(refused.isEmpty()) << r.message.toStdString();
        EXPECT_FALSE(r.filled.empty());
        for (size_t i = december; i < 8760; ++i) {
            const float diffuse = r.weather.diffuse_horizontal_radiation[i];
            if (up[i]) {
                EXPECT_EQ(diffuse, clean.weather.diffuse_horizontal_radiation[i]) << i;
            } else {
                EXPECT_LE(diffuse, darkest_nights) << i;
            }
        }
    }
}

// Where the sun barely rises, a gap short enough to be bridged is no month without its light (two
// missing hours of late February at 81.8 N refused the year); and a stretch filled two ways (the
// radiation from the days, the illuminance partly from its efficacy) counts its hours once.
TEST_F(EpwFiles, ShortGapsNeverRefuseAMonthAndFilledHoursCountOnce) {
    const epw_read_result arctic = read_epw_file(mannheim_with_radiation_missing(
        dir_.filePath("arctic.epw"), [](size_t) { return false; }, 81.8));
    const std::vector<bool> up = sun_up_of(arctic.weather);
    const size_t february = 31 * 24, march = february + 28 * 24;
    std::vector<size_t> days;
    for (size_t i = february; i < march; ++i)
        if (up[i]) days.push_back(i);
    ASSERT_GE(days.size(), 1u);
    ASSERT_LT(days.size(), 4u) << "two missing hours are most of the month's daylight";
    const size_t first = days.front();
    const epw_read_result gap = read_epw_file(mannheim_with_radiation_missing(
        dir_.filePath("arctic_gap.epw"), [&](size_t i) { return i == first || i == first + 1; }, 81.8));
    EXPECT_EQ(gap.status, 1) << gap.message.toStdString();
    EXPECT_TRUE(gap.message.contains("Filled missing values (2 hours)")) << gap.message.toStdString();

    const size_t june15 = (31 + 28 + 31 + 30 + 31 + 14) * 24;
    const epw_read_result week = read_epw_file(mannheim_with_radiation_missing(
        dir_.filePath("week.epw"), [&](size_t i) { return i >= june15 && i < june15 + 168; }, 58.2, true));
    EXPECT_EQ(week.status, 1) << week.message.toStdString();
    EXPECT_TRUE(week.message.contains("Filled missing values (168 hours)")) << week.message.toStdString();
}

// A day hour of the diffuse illuminance that no day within the search holds with the sun up is not
// bridged from the dark hours around it: it takes 120 lm/W of its diffuse radiation, and the run
// says so. The radiation so missing is a month mostly without it: refused.
TEST_F(EpwFiles, ADayHourNoDayHoldsIsNotFilledFromTheNight) {
    const QDate first(2001, 3, 1);
    int kept = 1;  // the first day's first hour with the sun up keeps its value
    while (!header_sun_up(first, kept)) ++kept;
    const QString efficacy = QStringLiteral(
        "the nearest days at the same hour, and where no day had the sun up then, 120 lm/W of the diffuse "
        "horizontal radiation");
    for (const int field : {18, 15}) {
        QStringList records;
        for (QDate d = first; d < first.addDays(3); d = d.addDays(1))
            for (int h = 1; h <= 24; ++h) {
                QStringList fields = record_line(d, h).split(',');
                if (!header_sun_up(d, h))
                    fields[field] = QStringLiteral("0");
                else if (d != first || h != kept)
                    fields[field] = field == 18 ? QStringLiteral("999999") : QStringLiteral("9999");
                records << fields.join(',');
            }
        const epw_read_result r = read_epw_file(write(header_lines() + records));
        if (field == 15) {
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(r.message.startsWith("The radiation is missing for ")) << r.message.toStdString();
            continue;
        }
        ASSERT_EQ(r.status, 1) << r.message.toStdString();
        ASSERT_EQ(r.filled.size(), 3u) << r.message.toStdString();  // one run of daylight a day
        for (const epw_filled_range& f : r.filled)
            EXPECT_EQ(f.reason, "the missing diffuse horizontal illuminance filled from " + efficacy);
        EXPECT_TRUE(r.message.startsWith("Filled missing values (")) << r.message.toStdString();
        EXPECT_EQ(r.message.count(efficacy), 3) << r.message.toStdString();
        const weather_data& w = r.weather;
        int taken = 0;
        for (size_t i = 0; i < w.time_stamps.size(); ++i) {
            const int hour = w.time_stamps[i].time().hour() + 1;
            if (!header_sun_up(w.time_stamps[i].date(), hour)) continue;
            if (hour == kept) {
                EXPECT_FLOAT_EQ(w.diffuse_horizontal_illuminance[i], 18.0f + kept / 100.0f) << i;
            } else {
                EXPECT_FLOAT_EQ(w.diffuse_horizontal_illuminance[i],
                                120.0f * w.diffuse_horizontal_radiation[i])
                    << i;
                ++taken;
            }
        }
        EXPECT_GT(taken, 25);
    }
}

// A header that says 4 records an hour over hourly records: the gaps are measured in the records'
// hours (a 10-hour gap takes the nearest days, as in an hourly file) and the header is corrected.
TEST_F(EpwFiles, TheRecordsSayHowManyThereAreAnHour) {
    QStringList header = header_lines();
    header[7].replace(QStringLiteral("PERIODS,1,1,"), QStringLiteral("PERIODS,1,4,"));
    QStringList records;
    const QDate gap_day(2001, 3, 2);
    int gap_hours = 0;
    for (QDate d(2001, 3, 1); d < QDate(2001, 3, 4); d = d.addDays(1))
        for (int h = 1; h <= 24; ++h) {
            QStringList fields = record_line(d, h).split(',');
            if (d == gap_day && header_sun_up(d, h) && gap_hours < 10) {
                fields[15] = QStringLiteral("9999");
                ++gap_hours;
            }
            records << fields.join(',');
        }
    ASSERT_EQ(gap_hours, 10);
    const epw_read_result r = read_epw_file(write(header + records));
    EXPECT_EQ(r.status, 1);
    const QStringList problems = r.message.split('\n');
    ASSERT_EQ(problems.size(), 2) << r.message.toStdString();
    EXPECT_EQ(problems[0], "Records per hour: the data periods say 4, the records hold 1; 1 is taken.");
    ASSERT_EQ(r.filled.size(), 1u);
    EXPECT_EQ(r.filled[0].records, 10u);
    EXPECT_EQ(r.filled[0].reason,
              "the missing diffuse horizontal radiation filled from the nearest days at the same hour");
    EXPECT_EQ(r.weather.data_periods[0].records_per_hour, 1u);
}

// Plain data lines are read without the field splitter and the locale; what they give is what the
// full reading (the one the trace takes) gives, bit for bit, quoted and odd fields included.
TEST_F(EpwFiles, PlainLinesReadAsTheFullReadingReadsThem) {
    QStringList records;
    for (QDate d(2001, 3, 1); d.month() == 3; d = d.addDays(1))
        for (int h = 1; h <= 24; ++h) records << record_line(d, h);
    QStringList odd = record_line(QDate(2001, 4, 1), 1).split(',');
    odd[6] = " +5.5 ";
    odd[7] = "1e999";
    odd[8] = "-";
    odd[9] = "inf";
    odd[10] = "\t7.25";
    odd[11] = ".5";
    odd[12] = "5.";
    odd[13] = "++1";
    odd[14] = "0x10";
    records << odd.join(',') << record_line(QDate(2001, 4, 1), 2).replace(",2,0,", ",\"2\",0,")
            << record_line(QDate(2001, 4, 1), 3) + ",extra" << record_line(QDate(2001, 4, 1), 4, 0, 30)
            << QStringLiteral("2001,4,1,x,0,") + odd.mid(5).join(',');
    const QString path = write(header_lines() + records);
    const epw_read_result fast = read_epw_file(path);
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& c, const QString& m) {
        if (type != QtDebugMsg) previous(type, c, m);
    });
    QLoggingCategory::setFilterRules(QStringLiteral("pelk.epw.debug=true"));
    const epw_read_result traced = read_epw_file(path);
    QLoggingCategory::setFilterRules(QStringLiteral("pelk.epw.debug=false"));
    qInstallMessageHandler(previous);

    EXPECT_EQ(fast.status, traced.status);
    EXPECT_EQ(fast.message, traced.message);
    ASSERT_EQ(fast.refused.size(), traced.refused.size());
    for (size_t i = 0; i < fast.refused.size(); ++i)
        EXPECT_EQ(fast.refused[i].reason, traced.refused[i].reason);
    const weather_data &a = fast.weather, &b = traced.weather;
    EXPECT_EQ(a.time_stamps, b.time_stamps);
    ASSERT_EQ(a.data_flags.size(), b.data_flags.size());
    for (size_t i = 0; i < a.data_flags.size(); ++i) EXPECT_EQ(a.data_flags[i].flags, b.data_flags[i].flags);
    const auto same = [](const std::vector<float>& x, const std::vector<float>& y) {
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
    };
    for (auto series :
         {&weather_data::dry_bulb_temperature, &weather_data::dew_point_temperature,
          &weather_data::relative_humidity, &weather_data::atmospheric_station_pressure,
          &weather_data::extraterrestrial_horizontal_radiation,
          &weather_data::extraterrestrial_direct_normal_radiation,
          &weather_data::horizontal_infrared_radiation, &weather_data::global_horizontal_radiation,
          &weather_data::direct_normal_radiation, &weather_data::diffuse_horizontal_radiation,
          &weather_data::diffuse_horizontal_illuminance, &weather_data::albedo})
        EXPECT_TRUE(same(a.*series, b.*series));
    EXPECT_EQ(a.present_weather_codes, b.present_weather_codes);
    EXPECT_FLOAT_EQ(a.dry_bulb_temperature[31 * 24], 5.5f);
    EXPECT_TRUE(std::isnan(a.relative_humidity[31 * 24])) << "a field that is no number is missing";
    EXPECT_TRUE(std::isfinite(a.dew_point_temperature[31 * 24]))
        << "and filled where the computations use it";
}

TEST_F(EpwFiles, APlaceThatCannotExistIsNotRead) {
    for (const char* location :
         {"LOCATION,T,TS,TST,S,1,999,-9.25,-5.0,120.0", "LOCATION,T,TS,TST,S,1,48,-181,-5.0,120.0",
          "LOCATION,T,TS,TST,S,1,48,9,-15,120.0", "LOCATION,T,TS,TST,S,1,north,9,1,120.0",
          "LOCATION,T,TS,TST,S,1,nan,9,1,120.0"}) {
        QStringList header = header_lines();
        header[0] = QString::fromLatin1(location);
        const epw_read_result r =
            read_epw_file(write(header + QStringList{record_line(QDate(2001, 3, 1), 1)}));
        EXPECT_EQ(r.status, 2) << location;
        EXPECT_TRUE(r.message.startsWith("Could not read location.")) << location;
    }
}

TEST_F(EpwFiles, AFifoIsRefusedAtOnce) {
    const QString fifo = dir_.filePath(QStringLiteral("pipe.epw"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const epw_read_result r = read_epw_file(fifo);  // would block without the check
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.error_kind, 1);
}

}  // namespace
