#pragma once
// Reader of EnergyPlus weather files (EPW). Lenient: it keeps what it can read, lists every
// problem in its message and grades the file with a status.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "weather_data.h"

// A line of the file (its number, from 1) and what is said of it: why it is neither a header nor a
// record, or which of its values were filled in.
struct epw_refused_line {
    int line = 0;
    QString reason;
};

// A run of hours whose missing values were filled in: its first and last line and what was done.
// A gap of up to epw_bridged_gap_hours is bridged from the hours around it; a longer one is filled
// hour by hour from the nearest days with data at the same hour (never a night hour from a day
// hour or the other way round; a day hour no such day holds is named in the reason).
struct epw_filled_range {
    int line = 0;       // first line
    int last_line = 0;  // last line
    size_t records = 0;
    QString reason;  // "the missing diffuse horizontal radiation filled from the neighbouring hours"
};

// The longest gap bridged from its neighbouring hours; longer ones take the nearest days' values.
constexpr size_t epw_bridged_gap_hours = 6;
// A month whose radiation is missing for more than this share of its daylight hours (its records
// with the sun up) is not made up: the file is refused, naming the gap.
constexpr double epw_largest_missing_month_share = 0.5;

struct epw_read_result {
    int32_t status = 0;      // 0 read; 1 read with problems (usable); 2 failed
    int32_t error_kind = 0;  // 0 none; 1 file not found; 2 not a valid EPW file
    QString message;         // problem lines joined by "\n"
    weather_data weather;
    std::vector<epw_refused_line> refused;  // every line that was not read, in file order
    // Every run of records with missing values filled in, in file order (one problem line of the
    // message names them all).
    std::vector<epw_filled_range> filled;
};

epw_read_result read_epw_file(const QString& path);

// Records per hour of a weather record: its first data period's (the reader makes it what the
// records hold), or without one what its time stamps hold. Each record stands for 1/n of an hour:
// the sums over a year weigh its records by that.
uint32_t weather_records_per_hour(const weather_data& weather);

// Splits one line into its comma-separated fields; quoted fields lose their enclosing quotes.
QStringList epw_split_fields(const QString& line);

// Section readers: true when the line was read completely.
bool epw_read_location(const QStringList& fields, weather_data& weather);
bool epw_read_typical_extreme_periods(const QStringList& fields, weather_data& weather);
bool epw_read_ground_temperatures(const QStringList& fields, weather_data& weather);
bool epw_read_holidays_daylight_savings(const QStringList& fields, weather_data& weather);
bool epw_read_comments_1(const QStringList& fields, weather_data& weather);
bool epw_read_comments_2(const QStringList& fields, weather_data& weather);
bool epw_read_data_periods(const QStringList& fields, weather_data& weather);
// why (when given) receives the reason a line is no record.
bool epw_read_record(const QStringList& fields, weather_data& weather, QString* why = nullptr);

// Field accessors: a missing field reads as empty text or 0, a text that is no number as 0.
QString epw_field_text(int index, const QString& label, const QStringList& fields);
int32_t epw_field_int(int index, const QString& label, const QStringList& fields);
uint32_t epw_field_uint(int index, const QString& label, const QStringList& fields);
float epw_field_float(int index, const QString& label, const QStringList& fields);
uint64_t epw_field_count(int index, const QString& label, const QStringList& fields);
QDate epw_parse_date(const QString& text);
epw_data_flags epw_read_data_flags(const QString& text);
