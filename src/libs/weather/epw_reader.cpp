#include "epw_reader.h"

#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "NFileCheck.h"
#include "sun_position.h"

// Field-by-field trace, off unless the logging rules ask for it: no program of the project has to
// set rules to keep it quiet.
Q_LOGGING_CATEGORY(lcEpw, "pelk.epw", QtInfoMsg)

namespace {

const QLocale& english_locale() {
    static const QLocale locale(QLocale::English);
    return locale;
}

// The whole field as a number; 0 (and a debug line) when it is missing or no number.
double field_number(int index, const QString& label, const QStringList& fields, bool* ok = nullptr) {
    if (ok) *ok = false;
    if (index < 0 || index >= fields.size()) {
        qCDebug(lcEpw).noquote().nospace() << "Could not read field " << label;
        return 0.0;
    }
    const QString& text = fields[index];
    bool parsed = false;
    const double value = english_locale().toDouble(text.trimmed(), &parsed);
    if (!parsed) {
        qCDebug(lcEpw).noquote().nospace() << "Field " << label << " is not a number: " << text;
        return 0.0;
    }
    qCDebug(lcEpw).noquote().nospace() << "Field " << label << ": " << text;
    if (ok) *ok = true;
    return value;
}

// Truncation toward zero that stays defined for values outside the target's range.
template <typename T>
T truncate_to(double value) {
    if (std::isnan(value)) return 0;
    const double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (value <= lo) return std::numeric_limits<T>::lowest();
    if (value >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// A count of repeated groups: how many of them the line can hold, and whether the field was a
// whole, non-negative number that fits the line.
struct group_count {
    uint64_t readable = 0;  // groups that lie within the line's fields
    bool valid = false;
};

group_count read_count(int index, const QString& label, const QStringList& fields, int first_group_field,
                       int group_size) {
    bool ok = false;
    const double value = field_number(index, label, fields, &ok);
    const qsizetype room = fields.size() > first_group_field ? fields.size() - first_group_field : 0;
    const uint64_t capacity = static_cast<uint64_t>(room / group_size);
    group_count result;
    if (!ok || value < 0.0 || value != std::floor(value)) {
        result.readable = value > 0.0 ? std::min<uint64_t>(truncate_to<uint64_t>(value), capacity) : 0;
        return result;
    }
    const uint64_t wanted = truncate_to<uint64_t>(value);
    result.readable = std::min(wanted, capacity);
    result.valid = wanted <= capacity;
    return result;
}

bool has_field_count(const QStringList& fields, uint64_t expected) {
    return static_cast<uint64_t>(fields.size()) == expected;
}

// The missing-value code of a number field of a data line: a value at or above it (or equal to
// it, for the few codes below the field's real values) stands for "no data".
struct missing_code {
    double code;
    bool exact;
};
constexpr missing_code no_code{0.0, false};

// The 35 fields of a data line, in their order: the label of each number field (for the trace and
// the reader's messages), its missing-value code, and whether field 5 carries its source and
// uncertainty flags (the flags follow the fields' order). Two quantities have a flag name of their
// own, as the flags' description words them.
struct record_field {
    const char* label;  // nullptr for the time stamp and the flags
    missing_code missing;
    bool flagged;
    const char* flag_name = nullptr;  // the label, unless given
};
constexpr record_field record_fields[35] = {
    {nullptr, no_code, false},  // year
    {nullptr, no_code, false},  // month
    {nullptr, no_code, false},  // day
    {nullptr, no_code, false},  // hour
    {nullptr, no_code, false},  // minute
    {nullptr, no_code, false},  // data source and uncertainty flags
    {"dry bulb temperature", {99.9, false}, true},
    {"dew point temperature", {99.9, false}, true},
    {"relative humidity", {999, false}, true},
    {"atmospheric station pressure", {999999, false}, true},
    {"extraterrestrial horizontal radiation", {9999, false}, false},
    {"extraterrestrial direct normal radiation", {9999, false}, false},
    {"horizontal infrared radiation from sky", {9999, false}, true, "horizontal infrared radiation"},
    {"global horizontal radiation", {9999, false}, true},
    {"direct normal radiation", {9999, false}, true},
    {"diffuse horizontal radiation", {9999, false}, true},
    {"global horizontal illuminance", {999900, false}, true},
    {"direct normal illuminance", {999900, false}, true},
    {"diffuse horizontal illuminance", {999900, false}, true},
    {"zenith luminance", {9999, false}, true},
    {"wind direction", {999, false}, true},
    {"wind speed", {999, false}, true},
    {"total sky cover", {99, false}, true},
    {"opaque sky cover", {99, false}, true},
    {"visibility", {9999, false}, true},
    {"ceiling height", {99999, false}, true},
    {"present weather observation", no_code, false},
    {"present weather codes", no_code, false},
    {"precipitable water", {999, false}, true},
    {"aerosol optical depth", {0.999, true}, true, "broadband aerosol optical depth"},
    {"snow depth", {999, false}, true},
    {"days since last snowfall", {99, false}, true},
    {"albedo", {999, false}, false},
    {"liquid precipitation depth", {999, false}, false},
    {"liquid precipitation quantity", {99, false}, false},
};

// The fields whose flags field 5 carries, in its order: quantity k's source flag stands at 2k,
// its uncertainty flag at 2k + 1.
constexpr int flag_quantity_count = 22;
constexpr std::array<int, flag_quantity_count> flagged_fields = [] {
    std::array<int, flag_quantity_count> fields{};
    int k = 0;
    for (int i = 0; i < 35; ++i)
        if (record_fields[i].flagged) fields[static_cast<size_t>(k++)] = i;
    return fields;
}();
static_assert(
    [] {
        int n = 0;
        for (const record_field& f : record_fields) n += f.flagged;
        return n;
    }() == flag_quantity_count,
    "a data line's flags describe 22 quantities");

const char* flag_name(int k) {
    const record_field& f = record_fields[flagged_fields[static_cast<size_t>(k)]];
    return f.flag_name ? f.flag_name : f.label;
}

// Real files carry Latin-1 comment lines; a line that is no valid UTF-8 is read as Latin-1.
QString decode_line(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text;
}

}  // namespace

QStringList epw_split_fields(const QString& line) {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:^"|,")(""|[\w\W]*?)(?=",|"$)|(?:^(?!")|,(?!"))([^,]*?)(?=$|,))"));
    QStringList fields;
    auto it = pattern.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        fields.append(match.captured(match.lastCapturedIndex()));
    }
    return fields;
}

QString epw_field_text(int index, const QString& label, const QStringList& fields) {
    if (index < 0 || index >= fields.size()) {
        qCDebug(lcEpw).noquote().nospace() << "Could not read field " << label;
        return QString();
    }
    return fields[index];
}

int32_t epw_field_int(int index, const QString& label, const QStringList& fields) {
    return truncate_to<int32_t>(field_number(index, label, fields));
}

uint32_t epw_field_uint(int index, const QString& label, const QStringList& fields) {
    return truncate_to<uint32_t>(field_number(index, label, fields));
}

float epw_field_float(int index, const QString& label, const QStringList& fields) {
    return static_cast<float>(field_number(index, label, fields));
}

uint64_t epw_field_count(int index, const QString& label, const QStringList& fields) {
    return truncate_to<uint64_t>(field_number(index, label, fields));
}

QDate epw_parse_date(const QString& text) {
    QString compact = text.simplified();
    compact.remove(QLatin1Char(' '));
    const QStringList parts = compact.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (parts.size() != 2) {
        qCDebug(lcEpw).noquote().nospace() << "Could not parse date: " << text;
        return QDate(2000, 1, 1);
    }
    // A part that is no whole number reads as 0, which leaves the date invalid.
    return QDate(2000, parts[0].toInt(), parts[1].toInt());
}

epw_data_flags epw_read_data_flags(const QString& text) {
    epw_data_flags result;
    for (int k = 0; k < flag_quantity_count; ++k) {
        const QString name = QString::fromLatin1(flag_name(k));
        const QString source_label = name + QStringLiteral(" data source");
        const QString uncertainty_label = k == 20 ? QStringLiteral("snow cover data uncertainty")
                                                  : name + QStringLiteral(" data uncertainty");
        const int source_pos = 2 * k;
        const int uncertainty_pos = 2 * k + 1;

        if (source_pos < text.size()) {
            const QChar c = text[source_pos];
            const char last = (k >= 4 && k <= 11) ? 'I' : 'F';
            result.flags[source_pos] =
                (c >= QLatin1Char('A') && c <= QLatin1Char(last)) ? c.unicode() - 'A' + 1 : 0;
            qCDebug(lcEpw).noquote().nospace() << "Flag " << source_label << ": " << c;
        } else {
            qCDebug(lcEpw).noquote().nospace() << "Could not read flag " << source_label;
        }
        if (uncertainty_pos < text.size()) {
            const QChar c = text[uncertainty_pos];
            result.flags[uncertainty_pos] = static_cast<int32_t>(c.unicode()) - '0';
            qCDebug(lcEpw).noquote().nospace() << "Flag " << uncertainty_label << ": " << c;
        } else {
            qCDebug(lcEpw).noquote().nospace() << "Could not read flag " << uncertainty_label;
        }
    }
    return result;
}

bool epw_read_location(const QStringList& fields, weather_data& weather) {
    qCDebug(lcEpw) << "Reading LOCATION";
    weather.city = epw_field_text(1, QStringLiteral("city"), fields);
    weather.state_province_region = epw_field_text(2, QStringLiteral("state province region"), fields);
    weather.country = epw_field_text(3, QStringLiteral("country"), fields);
    weather.data_source = epw_field_text(4, QStringLiteral("data source"), fields);
    weather.wmo_number = epw_field_uint(5, QStringLiteral("WMO number"), fields);
    // A place that cannot exist is not read: the sun would be computed for nowhere.
    bool numbers = true;
    auto number = [&](int index, const char* label, double low, double high) {
        bool ok = false;
        const double v = field_number(index, QString::fromLatin1(label), fields, &ok);
        if (!ok || !std::isfinite(v) || v < low || v > high) {
            qCDebug(lcEpw).noquote().nospace() << "Field " << label << " is out of range";
            numbers = false;
            return 0.0f;
        }
        return static_cast<float>(v);
    };
    weather.latitude = number(6, "latitude", -90.0, 90.0);
    weather.longitude = number(7, "longitude", -180.0, 180.0);
    weather.time_zone = number(8, "time zone", -12.0, 14.0);
    weather.elevation = number(9, "elevation", -1000.0, 9999.0);
    return fields.size() == 10 && numbers;
}

bool epw_read_typical_extreme_periods(const QStringList& fields, weather_data& weather) {
    qCDebug(lcEpw) << "Reading TYPICAL/EXTREME PERIODS";
    const group_count count =
        read_count(1, QStringLiteral("number of typical/extreme periods"), fields, 2, 4);
    uint64_t appended = 0;
    for (uint64_t i = 0; i < count.readable; ++i) {
        const int base = static_cast<int>(2 + 4 * i);
        epw_typical_extreme_period period;
        period.name = epw_field_text(base, QStringLiteral("typical/extreme period name"), fields);
        const QString type = epw_field_text(base + 1, QStringLiteral("typical/extreme period type"), fields);
        if (type == QLatin1String("Typical")) {
            period.type = 0;
        } else if (type == QLatin1String("Extreme")) {
            period.type = 1;
        } else {
            qCDebug(lcEpw).noquote().nospace() << "Error parsing period type: " << type;
            continue;
        }
        period.start =
            epw_parse_date(epw_field_text(base + 2, QStringLiteral("typical/extreme period start"), fields));
        period.end =
            epw_parse_date(epw_field_text(base + 3, QStringLiteral("typical/extreme period end"), fields));
        weather.typical_extreme_periods.push_back(period);
        ++appended;
    }
    return count.valid && has_field_count(fields, 4 * count.readable + 2) && appended == count.readable;
}

bool epw_read_ground_temperatures(const QStringList& fields, weather_data& weather) {
    qCDebug(lcEpw) << "Reading GROUND TEMPERATURES";
    static const char* const month_names[12] = {"january",   "february", "march",    "april",
                                                "may",       "june",     "july",     "august",
                                                "september", "october",  "november", "december"};
    const group_count count = read_count(1, QStringLiteral("number of ground temperatures"), fields, 2, 16);
    for (uint64_t i = 0; i < count.readable; ++i) {
        const int base = static_cast<int>(2 + 16 * i);
        epw_ground_temperatures set;
        set.depth = epw_field_float(base, QStringLiteral("depth"), fields);
        set.soil_conductivity = epw_field_float(base + 1, QStringLiteral("soil condictivity"), fields);
        set.soil_density = epw_field_float(base + 2, QStringLiteral("soil density"), fields);
        set.soil_specific_heat = epw_field_float(base + 3, QStringLiteral("soil specific heat"), fields);
        for (int m = 0; m < 12; ++m) {
            set.monthly_mean[m] = epw_field_float(
                base + 4 + m,
                QString::fromLatin1(month_names[m]) + QStringLiteral(" average ground temperature"), fields);
        }
        weather.ground_temperatures.push_back(set);
    }
    return count.valid && has_field_count(fields, 16 * count.readable + 2);
}

bool epw_read_holidays_daylight_savings(const QStringList& fields, weather_data& weather) {
    qCDebug(lcEpw) << "Reading HOLIDAY/DAYLIGHT SAVINGS";
    const QString leap = epw_field_text(1, QStringLiteral("leap year observed"), fields).toLower();
    if (leap == QLatin1String("yes")) {
        weather.leap_year_observed = true;
    } else if (leap == QLatin1String("no")) {
        weather.leap_year_observed = false;
    } else {
        qCDebug(lcEpw).noquote().nospace() << "Error parsing leap year observed: " << leap;
        return false;
    }
    weather.daylight_savings_start =
        epw_parse_date(epw_field_text(2, QStringLiteral("daylight savings start"), fields));
    weather.daylight_savings_end =
        epw_parse_date(epw_field_text(3, QStringLiteral("daylight savings end"), fields));
    const group_count count = read_count(4, QStringLiteral("number of holidays"), fields, 5, 2);
    for (uint64_t i = 0; i < count.readable; ++i) {
        const int base = static_cast<int>(5 + 2 * i);
        epw_holiday holiday;
        holiday.name = epw_field_text(base, QStringLiteral("holiday name"), fields);
        holiday.date = epw_parse_date(epw_field_text(base + 1, QStringLiteral("holiday date"), fields));
        weather.holidays.push_back(holiday);
    }
    return count.valid && has_field_count(fields, 2 * count.readable + 5);
}

bool epw_read_comments_1(const QStringList& fields, weather_data& weather) {
    qCDebug(lcEpw) << "Reading COMMENTS 1";
    weather.comments_1 += epw_field_text(1, QStringLiteral("comments 1"), fields);
    return fields.size() == 2;
}

bool epw_read_comments_2(const QStringList& fields, weather_data& weather) {
    qCDebug(lcEpw) << "Reading COMMENTS 2";
    weather.comments_2 += epw_field_text(1, QStringLiteral("comments 2"), fields);
    return fields.size() == 2;
}

bool epw_read_data_periods(const QStringList& fields, weather_data& weather) {
    qCDebug(lcEpw) << "Reading DATA PERIODS";
    static const char* const week_days[7] = {"monday", "tuesday",  "wednesday", "thursday",
                                             "friday", "saturday", "sunday"};
    const group_count count = read_count(1, QStringLiteral("number of data periods"), fields, 2, 5);
    uint64_t appended = 0;
    for (uint64_t i = 0; i < count.readable; ++i) {
        const int base = static_cast<int>(2 + 5 * i);
        epw_data_period period;
        period.records_per_hour = epw_field_uint(base, QStringLiteral("number of records per hour"), fields);
        period.name = epw_field_text(base + 1, QStringLiteral("data period name"), fields);
        const QString day =
            epw_field_text(base + 2, QStringLiteral("data period start day of week"), fields).toLower();
        int day_index = -1;
        for (int d = 0; d < 7; ++d) {
            if (day == QLatin1String(week_days[d])) day_index = d;
        }
        if (day_index < 0) {
            qCDebug(lcEpw).noquote().nospace() << "Error parsing start day of week: " << day;
            continue;
        }
        period.start_day_of_week = day_index;
        period.start = epw_parse_date(epw_field_text(base + 3, QStringLiteral("data period start"), fields));
        period.end = epw_parse_date(epw_field_text(base + 4, QStringLiteral("data period end"), fields));
        weather.data_periods.push_back(period);
        ++appended;
    }
    return count.valid && has_field_count(fields, 5 * count.readable + 2) && appended == count.readable;
}

namespace {

constexpr int direct_normal_field = 14;
constexpr int diffuse_horizontal_field = 15;

// The time stamp: a line whose time does not read is no record of an hour.
bool is_time_field(int index) {
    return index <= 4;
}

bool is_missing(int index, double value) {
    const missing_code& m = record_fields[index].missing;
    if (m.code == 0.0) return false;
    return m.exact ? std::fabs(value - m.code) < 1e-9 : value >= m.code;
}

}  // namespace

namespace {

// Stores one data line whose number fields were read (NaN where a field other than the time
// stamp did not read). False, with the reason, when its time does not exist; then nothing of it
// is stored. `time_text` gives the line's first five fields for that reason.
template <typename TimeText>
bool store_record(weather_data& weather, const double (&values)[35], const epw_data_flags& flags,
                  qsizetype field_count, const TimeText& time_text, QString* why) {
    const auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    const int32_t year = truncate_to<int32_t>(values[0]);
    const int32_t month = truncate_to<int32_t>(values[1]);
    const int32_t day = truncate_to<int32_t>(values[2]);
    const int32_t hour = truncate_to<int32_t>(values[3]);
    const int32_t minute = truncate_to<int32_t>(values[4]);
    // Hour 1 is the hour that ends at 01:00; minute 60 is the end of the hour.
    const QDate date(year, month, day);
    if (!date.isValid() || hour < 1 || hour > 24 || minute < 0 || minute > 60) {
        const QString text = time_text();
        qCDebug(lcEpw).noquote().nospace() << "Record time does not exist: " << text;
        return refuse(QStringLiteral("the time %1 does not exist").arg(text.left(60)));
    }

    // The file's hour ends at h:00; the record keeps the start of its interval.
    const int offset_seconds = truncate_to<int>(static_cast<double>(weather.time_zone * 3600.0f));
    QDateTime stamp(date, QTime(hour - 1, minute % 60, 0, 0), Qt::OffsetFromUTC, offset_seconds);
    // A year beyond what a clock counts (a damaged year field) gives a date but no time.
    if (!stamp.isValid()) {
        const QString text = time_text();
        qCDebug(lcEpw).noquote().nospace() << "Record time does not exist: " << text;
        return refuse(QStringLiteral("the time %1 does not exist").arg(text.left(60)));
    }
    weather.time_stamps.push_back(std::move(stamp));
    weather.data_flags.push_back(flags);

    // Other fields that hold their missing-value code are kept as missing (NaN).
    const auto f = [&](int index) {
        return std::isnan(values[index]) || is_missing(index, values[index])
                   ? std::numeric_limits<float>::quiet_NaN()
                   : static_cast<float>(values[index]);
    };
    const auto u = [&](int index) { return truncate_to<uint32_t>(values[index]); };
    weather.dry_bulb_temperature.push_back(f(6));
    weather.dew_point_temperature.push_back(f(7));
    weather.relative_humidity.push_back(f(8));
    weather.atmospheric_station_pressure.push_back(f(9));
    weather.extraterrestrial_horizontal_radiation.push_back(f(10));
    weather.extraterrestrial_direct_normal_radiation.push_back(f(11));
    weather.horizontal_infrared_radiation.push_back(f(12));
    weather.global_horizontal_radiation.push_back(f(13));
    weather.direct_normal_radiation.push_back(f(14));
    weather.diffuse_horizontal_radiation.push_back(f(15));
    weather.global_horizontal_illuminance.push_back(f(16));
    weather.direct_normal_illuminance.push_back(f(17));
    weather.diffuse_horizontal_illuminance.push_back(f(18));
    weather.zenith_luminance.push_back(f(19));
    weather.wind_direction.push_back(f(20));
    weather.wind_speed.push_back(f(21));
    weather.total_sky_cover.push_back(f(22));
    weather.opaque_sky_cover.push_back(f(23));
    weather.visibility.push_back(f(24));
    weather.ceiling_height.push_back(f(25));
    weather.present_weather_observation.push_back(u(26));
    weather.present_weather_codes.push_back(u(27));
    weather.precipitable_water.push_back(f(28));
    weather.aerosol_optical_depth.push_back(f(29));
    weather.snow_depth.push_back(f(30));
    weather.days_since_last_snowfall.push_back(u(31));
    weather.albedo.push_back(f(32));
    weather.liquid_precipitation_depth.push_back(f(33));
    weather.liquid_precipitation_quantity.push_back(f(34));
    if (field_count != 35) return refuse(QStringLiteral("%1 fields, a record has 35").arg(field_count));
    return true;
}

// The whole text as a number, as QLocale's English reading takes it (white space around it and
// a leading "+" allowed); false when it is no number or beyond a double.
bool parse_number(QByteArrayView text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (first < last && blank(*first)) ++first;
    while (last > first && blank(last[-1])) --last;
    if (first < last && *first == '+') {
        ++first;
        if (first < last && (*first == '+' || *first == '-')) return false;
    }
    if (first == last) return false;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    return error == std::errc() && end == last;
}

// The minute field of a stored record (its time read already): a plain whole number is read
// digit by digit, anything else as a number (the field readers' parse is left inlined where it
// runs 34 times a line).
int minute_field(QByteArrayView text) {
    int value = 0;
    bool digits = !text.isEmpty();
    for (const char c : text) {
        if (c < '0' || c > '9' || value > 1000) {
            digits = false;
            break;
        }
        value = 10 * value + (c - '0');
    }
    if (digits) return value;
    // Rare: white space, a sign or a fraction.
    return truncate_to<int>(text.toByteArray().trimmed().toDouble());
}

// The flags of a data line, as epw_read_data_flags decodes them, without its trace.
epw_data_flags decode_flags(QByteArrayView text) {
    epw_data_flags result;
    for (int k = 0; k < 22; ++k) {
        const int source = 2 * k, uncertainty = 2 * k + 1;
        const char last = (k >= 4 && k <= 11) ? 'I' : 'F';
        if (source < text.size()) {
            const char c = text[source];
            result.flags[source] = (c >= 'A' && c <= last) ? c - 'A' + 1 : 0;
        }
        if (uncertainty < text.size())
            result.flags[uncertainty] = static_cast<unsigned char>(text[uncertainty]) - '0';
    }
    return result;
}

// A data line of plain ASCII without quotes, split at its commas (as epw_split_fields splits
// such a line): read without a QString per field.
bool read_record_bytes(const std::vector<QByteArrayView>& fields, weather_data& weather, QString* why) {
    const auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    if (fields.size() < 35) return refuse(QStringLiteral("%1 fields, a record has 35").arg(fields.size()));
    double values[35] = {};
    for (int i = 0; i < 35; ++i) {
        if (i == 5) continue;
        if (parse_number(fields[static_cast<size_t>(i)], values[i]) && std::isfinite(values[i])) continue;
        if (!is_time_field(i)) {
            values[i] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        return refuse(QStringLiteral("field %1 is not a finite number: \"%2\"")
                          .arg(i + 1)
                          .arg(QString::fromLatin1(fields[static_cast<size_t>(i)]).left(40)));
    }
    const auto time_text = [&fields] {
        QString text;
        for (size_t i = 0; i < 5; ++i)
            text += (i ? QStringLiteral(",") : QString()) + QString::fromLatin1(fields[i]);
        return text;
    };
    return store_record(weather, values, decode_flags(fields[5]), static_cast<qsizetype>(fields.size()),
                        time_text, why);
}

}  // namespace

bool epw_read_record(const QStringList& fields, weather_data& weather, QString* why) {
    qCDebug(lcEpw) << "Reading RECORD";
    if (fields.size() < 35) {
        if (why) *why = QStringLiteral("%1 fields, a record has 35").arg(fields.size());
        return false;
    }

    // Every number field is read before anything is stored: a line whose time stamp is not a
    // finite number or does not exist is not a record, and nothing of it enters the series. Any
    // other field that does not read is missing (NaN); the reader fills the missing values the
    // computations use from the hours around them.
    const bool trace = lcEpw().isDebugEnabled();
    double values[35] = {};
    for (int i = 0; i < 35; ++i) {
        if (i == 5) continue;  // the flags are text
        // The label is made only for the trace: a year of lines would make a third of a million.
        bool ok = false;
        values[i] = trace ? field_number(i, QStringLiteral("field %1").arg(i), fields, &ok)
                          : english_locale().toDouble(fields[i].trimmed(), &ok);
        if (!ok || !std::isfinite(values[i])) {
            qCDebug(lcEpw).noquote().nospace() << "Record field " << i << " is not a number: " << fields[i];
            if (!is_time_field(i)) {
                values[i] = std::numeric_limits<double>::quiet_NaN();  // missing
                continue;
            }
            if (why)
                *why = QStringLiteral("field %1 is not a finite number: \"%2\"")
                           .arg(i + 1)
                           .arg(fields[i].left(40));
            return false;
        }
        if (trace && i >= 6)
            qCDebug(lcEpw).noquote().nospace() << "Field " << record_fields[i].label << ": " << fields[i];
    }
    const epw_data_flags flags =
        epw_read_data_flags(epw_field_text(5, QStringLiteral("data source and uncertainty flags"), fields));
    const auto time_text = [&fields] { return fields.mid(0, 5).join(','); };
    return store_record(weather, values, flags, fields.size(), time_text, why);
}

namespace {

// No irradiance at the ground exceeds the solar constant (W/m2); gendaymtx takes none above it
// and would leave the whole hour dark, while the direct sun would still use the value.
constexpr float highest_irradiance = 1367.0f;

// A series the daylight computations use, with the range its values can take; a value outside it
// counts as missing, as the weather file's missing code does. Light follows the sun: its gaps are
// filled from hours of the same side of sunrise and sunset; a month without most of its
// radiation is not made up.
struct used_series {
    std::vector<float> weather_data::*series;
    int field;  // of a data line, whose label names the series in the reader's messages
    float lowest, highest;
    bool light;
    bool radiation;
    const char* name() const { return record_fields[field].label; }
};
const used_series used_fields[] = {
    {&weather_data::dew_point_temperature, 7, -70.0f, 70.0f, false, false},
    {&weather_data::direct_normal_radiation, direct_normal_field, 0.0f, highest_irradiance, true, true},
    {&weather_data::diffuse_horizontal_radiation, diffuse_horizontal_field, 0.0f, highest_irradiance, true,
     true},
    {&weather_data::diffuse_horizontal_illuminance, 18, 0.0f, 999899.0f, true, false},
};
constexpr size_t used_count = sizeof(used_fields) / sizeof(used_fields[0]);

// The efficacy the diffuse sky is given without Perez (lm/W): the diffuse illuminance where the
// file gives none.
constexpr float diffuse_efficacy = 120.0f;

// How a run of missing values of one series was filled.
enum class filled_from {
    neighbours,            // bridged from the hours around it
    days,                  // from the nearest days at the same hour
    days_then_efficacy,    // days, and where none had the sun up, the diffuse efficacy
    days_then_neighbours,  // days, and where none had the sun up, the hours around it
};

// One run of missing values of one series, and how it was filled.
struct gap {
    size_t first = 0, count = 0;
    filled_from how = filled_from::neighbours;
};

// The hour of local standard time a record's time stamp lies in, counted from the epoch: every
// record of a file has the same offset from UTC.
qint64 local_hour(const QDateTime& t) {
    const qint64 seconds = t.toSecsSinceEpoch() + t.offsetFromUtc();
    return seconds >= 0 ? seconds / 3600 : (seconds - 3599) / 3600;
}

// Records per hour as the records hold them: how many share each of the file's hours (the
// time stamp's date and hour; the file's minutes need not tell the records of an hour apart).
// `hours` receives the number of hours the records lie in.
uint32_t data_records_per_hour(const weather_data& weather, size_t* hours_out = nullptr) {
    const std::vector<QDateTime>& stamps = weather.time_stamps;
    if (hours_out) *hours_out = 0;
    if (stamps.empty()) return 1;
    size_t hours = 1;
    qint64 last = local_hour(stamps.front());
    for (size_t i = 1; i < stamps.size(); ++i) {
        const qint64 hour = local_hour(stamps[i]);
        hours += hour != last;
        last = hour;
    }
    if (hours_out) *hours_out = hours;
    return static_cast<uint32_t>(std::max<size_t>(1, (stamps.size() + hours / 2) / hours));
}

// Whether the sun is above the horizon in the middle of the record's interval.
bool sun_up(const weather_data& weather, size_t i, int record_seconds) {
    return render::sun_position(weather.latitude, weather.longitude,
                                weather.time_stamps[i].addSecs(record_seconds / 2))
               .altitude > 0.0;
}

// The sun's side of the horizon at each record, computed when first asked: a file without gaps
// computes none.
class sun_sides {
public:
    sun_sides(const weather_data& weather, uint32_t per_hour)
        : weather_(weather),
          up_(weather.time_stamps.size(), -1),
          seconds_(3600 / int(std::max(1u, per_hour))) {}
    bool operator()(size_t i) {
        if (up_[i] < 0) up_[i] = sun_up(weather_, i, seconds_) ? 1 : 0;
        return up_[i] == 1;
    }

private:
    const weather_data& weather_;
    std::vector<signed char> up_;
    int seconds_;
};

bool holds_value(const used_series& used, const std::vector<float>& series, size_t i) {
    return i < series.size() && series[i] >= used.lowest && series[i] <= used.highest;
}

// Whether a series holds no value to fill its gaps from: none in any record, or for light, none
// while the sun is up (zeros at night alone say nothing of the day).
bool holds_no_value(const weather_data& weather, const used_series& used, sun_sides& up) {
    const std::vector<float>& series = weather.*used.series;
    const size_t n = weather.time_stamps.size();
    bool any = false, all = true;
    for (size_t i = 0; i < n; ++i) {
        if (holds_value(used, series, i))
            any = true;
        else
            all = false;
    }
    if (!any) return n > 0;
    if (all || !used.light) return false;
    bool daylight = false;
    for (size_t i = 0; i < n; ++i) {
        if (!up(i)) continue;
        if (holds_value(used, series, i)) return false;
        daylight = true;
    }
    return daylight;
}

// Fills the missing values of the used series. A gap of up to epw_bridged_gap_hours is bridged
// linearly between the nearest hours that have a value (before the first or after the last such
// hour, that hour's value); each hour of a longer gap takes the values of the nearest days before
// and after with data at the same hour, weighted by nearness, and for light only days on which
// the sun is on the same side of the horizon then. With no such day a night hour is dark, a day
// hour of the diffuse illuminance takes the diffuse efficacy of its (filled) diffuse radiation and
// one of the radiation the hours around it; the run says so. Gaps go to `gaps` per series; a
// series marked in `no_value` is set missing in every record and named in `empty`.
void fill_missing(weather_data& weather, uint32_t per_hour, sun_sides& is_up,
                  const bool (&no_value)[used_count], std::vector<gap> (&gaps)[used_count],
                  QStringList& empty) {
    const size_t n = weather.time_stamps.size();
    const size_t day = 24 * static_cast<size_t>(per_hour);
    constexpr size_t search_days = 31;
    for (size_t s = 0; s < used_count; ++s) {
        const used_series& used = used_fields[s];
        std::vector<float>& series = weather.*used.series;
        if (series.size() < n) series.resize(n, std::numeric_limits<float>::quiet_NaN());
        if (no_value[s]) {
            series.assign(n, std::numeric_limits<float>::quiet_NaN());
            empty << QString::fromLatin1(used.name());
            continue;
        }
        std::vector<char> valid(n);
        for (size_t i = 0; i < n; ++i) valid[i] = holds_value(used, series, i);
        const bool illuminance = used.series == &weather_data::diffuse_horizontal_illuminance;
        for (size_t first = 0; first < n;) {
            if (valid[first]) {
                ++first;
                continue;
            }
            size_t end = first;
            while (end < n && !valid[end]) ++end;
            gap g{
                first, end - first,
                end - first > epw_bridged_gap_hours * per_hour ? filled_from::days : filled_from::neighbours};
            const size_t before = first > 0 ? first - 1 : n, after = end < n ? end : n;
            const auto bridged = [&](size_t i) {
                if (before == n) return series[after];
                if (after == n) return series[before];
                const float t = float(i - before) / float(after - before);
                return series[before] + t * (series[after] - series[before]);
            };
            for (size_t i = first; i < end; ++i) {
                if (g.how == filled_from::neighbours) {
                    series[i] = bridged(i);
                    continue;
                }
                // The nearest day on either side with a value at the same hour (and for light, the
                // sun on the same side of the horizon).
                float value[2] = {0, 0};
                size_t distance[2] = {0, 0};
                for (int side = 0; side < 2; ++side) {
                    for (size_t k = 1; k <= search_days; ++k) {
                        const size_t step = k * day;
                        if (side == 0 ? i < step : i + step >= n) break;
                        const size_t j = side == 0 ? i - step : i + step;
                        if (!valid[j] || weather.time_stamps[j].time() != weather.time_stamps[i].time())
                            continue;
                        if (used.light && is_up(j) != is_up(i)) continue;
                        value[side] = series[j];
                        distance[side] = k;
                        break;
                    }
                }
                if (distance[0] && distance[1])
                    series[i] = (value[0] * float(distance[1]) + value[1] * float(distance[0])) /
                                float(distance[0] + distance[1]);
                else if (distance[0] || distance[1])
                    series[i] = distance[0] ? value[0] : value[1];
                else if (!used.light)
                    series[i] = bridged(i);
                else if (!is_up(i))
                    series[i] = 0.0f;
                else if (illuminance) {
                    // The diffuse radiation comes first and is filled already.
                    series[i] = diffuse_efficacy * weather.diffuse_horizontal_radiation[i];
                    g.how = filled_from::days_then_efficacy;
                } else {
                    series[i] = bridged(i);
                    g.how = filled_from::days_then_neighbours;
                }
            }
            gaps[s].push_back(g);
            first = end;
        }
    }
}

// The file's own time of a record: "2001-03-01, hour 5" (", minute 30" with several an hour).
QString file_time_text(const QDateTime& stamp, int raw_minute, uint32_t per_hour) {
    QString text = stamp.date().toString(QStringLiteral("yyyy-MM-dd")) +
                   QStringLiteral(", hour %1").arg(stamp.time().hour() + 1);
    if (per_hour > 1) text += QStringLiteral(", minute %1").arg(raw_minute);
    return text;
}

// Whether the sub-hourly minutes of the file give the end of each record's interval (15, 30, 45,
// 60), as weather files write them, rather than its start (0, 15, 30, 45).
bool minutes_give_end(const std::vector<int>& minutes) {
    return std::find(minutes.begin(), minutes.end(), 0) == minutes.end();
}

// Minutes from the start of a leap calendar year (29 February has its place; the year itself is
// not looked at, as typical years take each month from another year) to the end of the record.
qint64 record_end_minute(const QDateTime& stamp, int raw_minute, uint32_t per_hour, bool end_minutes) {
    const QDate date = stamp.date();
    const qint64 day = QDate(2000, date.month(), date.day()).dayOfYear() - 1;
    const qint64 hour_start = day * 1440 + 60 * stamp.time().hour();
    if (per_hour <= 1) return hour_start + 60;  // an hourly file's minutes say nothing
    return hour_start + raw_minute + (end_minutes ? 0 : 60 / static_cast<qint64>(per_hour));
}

// Minutes of local standard time since the epoch to the end of the record: the time stamp's
// hour and the file's minute field. Cheap to compute, and right wherever no year is skipped.
qint64 record_end_local_minute(const QDateTime& stamp, int raw_minute, uint32_t per_hour, bool end_minutes) {
    const qint64 seconds = stamp.toSecsSinceEpoch() + stamp.offsetFromUtc();
    const qint64 hours = seconds >= 0 ? seconds / 3600 : (seconds - 3599) / 3600;
    if (per_hour <= 1) return 60 * hours + 60;
    return 60 * hours + raw_minute + (end_minutes ? 0 : 60 / static_cast<qint64>(per_hour));
}

// The first record that is not later than the one before it by at least its length: a duplicate,
// an overlap or a step back in time, named with its line. The turn of a year (31 December to
// 1 January) is a step forward, and so is a month of a typical year taken from an earlier year.
// Empty when the records follow each other.
QString sequence_fault(const weather_data& weather, const std::vector<int>& minutes,
                       const std::vector<int>& lines, uint32_t per_hour) {
    const std::vector<QDateTime>& stamps = weather.time_stamps;
    if (stamps.size() < 2 || minutes.size() != stamps.size() || lines.size() != stamps.size())
        return QString();
    const bool end_minutes = minutes_give_end(minutes);
    constexpr qint64 year_minutes = 366 * 1440;
    // Compared in minutes times records per hour: a record lasts 60 of those.
    const qint64 scale = static_cast<qint64>(per_hour);
    qint64 previous = record_end_local_minute(stamps[0], minutes[0], per_hour, end_minutes);
    for (size_t i = 1; i < stamps.size(); ++i) {
        const qint64 current = record_end_local_minute(stamps[i], minutes[i], per_hour, end_minutes);
        const qint64 forward = current - previous;
        previous = current;
        if (forward * scale >= 60) continue;
        // Within the calendar year, the year itself not looked at.
        qint64 step = record_end_minute(stamps[i], minutes[i], per_hour, end_minutes) -
                      record_end_minute(stamps[i - 1], minutes[i - 1], per_hour, end_minutes);
        const QDate last = stamps[i - 1].date(), here = stamps[i].date();
        if (step < 0 && last.month() == 12 && last.day() == 31 && here.month() == 1 && here.day() == 1)
            step += year_minutes;
        if (step * scale >= 60) continue;
        const QString these = file_time_text(stamps[i], minutes[i], per_hour);
        const QString those = file_time_text(stamps[i - 1], minutes[i - 1], per_hour);
        if (step == 0)
            return QStringLiteral("Duplicated record: line %1 has the time of line %2 (%3).")
                .arg(lines[i])
                .arg(lines[i - 1])
                .arg(these);
        if (step > 0)
            return QStringLiteral("Overlapping records: line %1 (%2) begins before line %3 (%4) ends.")
                .arg(lines[i])
                .arg(these)
                .arg(lines[i - 1])
                .arg(those);
        return QStringLiteral("Records out of order: line %1 (%2) comes before line %3 (%4).")
            .arg(lines[i])
            .arg(these)
            .arg(lines[i - 1])
            .arg(those);
    }
    // The turn of a year may also lead back to hours already read: a file written twice into one
    // turns from 31 December to the 1 January it began with. No two records share a time.
    std::vector<std::pair<qint64, size_t>> ends(stamps.size());
    for (size_t i = 0; i < stamps.size(); ++i)
        ends[i] = {record_end_local_minute(stamps[i], minutes[i], per_hour, end_minutes), i};
    std::sort(ends.begin(), ends.end());
    size_t first = 0, again = stamps.size();
    for (size_t k = 1, group = 0; k < ends.size(); ++k) {
        if (ends[k].first != ends[k - 1].first) {
            group = k;
            continue;
        }
        if (k == group + 1 && ends[k].second < again) {
            first = ends[group].second;
            again = ends[k].second;
        }
    }
    if (again < stamps.size())
        return QStringLiteral("Duplicated record: line %1 has the time of line %2 (%3).")
            .arg(lines[again])
            .arg(lines[first])
            .arg(file_time_text(stamps[again], minutes[again], per_hour));
    return QString();
}

// A file of several records an hour whose minute fields are all the same tells its records apart
// by their place in the hour alone: the k-th record of an hour ends at k / n of it.
void number_records_of_the_hour(const weather_data& weather, std::vector<int>& minutes, uint32_t per_hour) {
    if (minutes.empty() ||
        std::adjacent_find(minutes.begin(), minutes.end(), std::not_equal_to<>()) != minutes.end())
        return;
    const int length = 60 / static_cast<int>(per_hour);
    int place = 0;
    for (size_t i = 0; i < minutes.size(); ++i) {
        place = i > 0 && local_hour(weather.time_stamps[i]) == local_hour(weather.time_stamps[i - 1])
                    ? place + 1
                    : 1;
        minutes[i] = place * length;
    }
}

// Each time stamp is moved to the start of its record's interval. An hourly record is the hour
// that ends at its hour field, whatever its minute says (some files write 30). With several records
// an hour the minute field gives the end, 60 for the last record of the hour: the records' hours
// keep their order, and the sun of a record is placed in its own interval.
void place_records(weather_data& weather, const std::vector<int>& minutes, uint32_t per_hour) {
    if (per_hour <= 1) {
        for (QDateTime& stamp : weather.time_stamps)
            if (stamp.time().minute() != 0) stamp = stamp.addSecs(-60 * stamp.time().minute());
        return;
    }
    if (minutes.size() != weather.time_stamps.size()) return;
    const bool end_minutes = minutes_give_end(minutes);
    const int length = 60 / static_cast<int>(per_hour);
    for (size_t i = 0; i < minutes.size(); ++i) {
        QDateTime& stamp = weather.time_stamps[i];
        const int start = minutes[i] - (end_minutes ? length : 0);
        stamp = stamp.addSecs(60 * (start - stamp.time().minute()));
    }
}

// "2001-06-15 11:00 to 2001-07-16 11:00": the span of the records first .. first + count - 1.
QString span_text(const weather_data& weather, size_t first, size_t count, uint32_t per_hour = 1) {
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm");
    const QDateTime start = weather.time_stamps[first];
    const QDateTime end = weather.time_stamps[first + count - 1].addSecs(3600 / std::max(1u, per_hour));
    return start.toString(format) + QStringLiteral(" to ") + end.toString(format);
}

// The header sections of a file, in the order the format lists them.
enum Section { Location, Design, Periods, Ground, Holidays, Comments1, Comments2, DataPeriods, SectionCount };
const char* const section_keywords[SectionCount] = {"location",
                                                    "design conditions",
                                                    "typical/extreme periods",
                                                    "ground temperatures",
                                                    "holidays/daylight savings",
                                                    "comments 1",
                                                    "comments 2",
                                                    "data periods"};

// The section a line's first field names (case-insensitive), SectionCount for none.
Section section_of(QByteArrayView keyword) {
    for (int k = 0; k < SectionCount; ++k) {
        const QByteArrayView name(section_keywords[k]);
        if (keyword.size() == name.size() && qstrnicmp(keyword.data(), name.data(), name.size()) == 0)
            return static_cast<Section>(k);
    }
    return SectionCount;
}

// Whether a line is plain ASCII without quotes: its fields are what lies between its commas.
bool is_plain_line(QByteArrayView raw) {
    for (qsizetype i = 0; i < raw.size(); ++i)
        if (raw[i] == '"' || static_cast<unsigned char>(raw[i]) >= 0x80) return false;
    return true;
}

void split_at_commas(QByteArrayView raw, std::vector<QByteArrayView>& split) {
    split.clear();
    qsizetype from = 0;
    for (;;) {
        const qsizetype comma = raw.indexOf(',', from);
        split.push_back(raw.sliced(from, (comma < 0 ? raw.size() : comma) - from));
        if (comma < 0) break;
        from = comma + 1;
    }
}

// Reads the lines of a file into the weather data: the header sections, and the records with
// where they stand in the file. Lines that are not read go to the result's refused lines.
class epw_line_reader {
public:
    bool present[SectionCount] = {};
    bool complete[SectionCount] = {};
    bool records_found = false;
    std::vector<int> invalid_lines;
    std::vector<int> record_lines;    // the line of each record
    std::vector<int> record_minutes;  // the minute field of each record, as the file gives it

    explicit epw_line_reader(epw_read_result& result) : result_(result), weather_(result.weather) {}

    void read(const QByteArray& bytes) {
        const qsizetype estimated_records = bytes.count('\n') + 1;
        record_minutes.reserve(static_cast<size_t>(estimated_records));
        for (std::vector<float>* series : {&weather_.dew_point_temperature, &weather_.direct_normal_radiation,
                                           &weather_.diffuse_horizontal_radiation})
            series->reserve(static_cast<size_t>(estimated_records));

        qsizetype start = 0;
        int line_number = 0;
        while (start < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', start);
            if (end < 0) end = bytes.size();
            QByteArrayView raw(bytes.constData() + start, end - start);
            start = end + 1;
            ++line_number;
            if (raw.endsWith('\r')) raw.chop(1);
            if (raw.isEmpty()) continue;
            read_line(raw, line_number);
        }
    }

private:
    epw_read_result& result_;
    weather_data& weather_;
    const bool trace_ = lcEpw().isDebugEnabled();
    std::vector<QByteArrayView> split_;

    void read_line(QByteArrayView raw, int line_number) {
        // A data line of plain ASCII without quotes is split at its commas as it stands; every
        // other line (and every line while the trace is on) goes through the full field splitter.
        if (!trace_ && is_plain_line(raw)) {
            split_at_commas(raw, split_);
            if (section_of(split_[0]) == SectionCount) {
                QString why;
                const size_t before = weather_.time_stamps.size();
                note_record(read_record_bytes(split_, weather_, &why), before, line_number, why);
                if (weather_.time_stamps.size() > before) record_minutes.push_back(minute_field(split_[4]));
                return;
            }
        }
        read_fields(epw_split_fields(decode_line(raw)), line_number);
    }

    void read_fields(const QStringList& fields, int line_number) {
        const QString keyword = fields.isEmpty() ? QString() : fields[0].toLower();
        if (keyword == QLatin1String("location")) {
            read_section(Location, epw_read_location(fields, weather_));
        } else if (keyword == QLatin1String("design conditions")) {
            qCDebug(lcEpw) << "Reading DESIGN CONDITIONS";
            qCDebug(lcEpw) << "DESIGN CONDITIONS is currently not supported";
            read_section(Design, true);
        } else if (keyword == QLatin1String("typical/extreme periods")) {
            read_section(Periods, epw_read_typical_extreme_periods(fields, weather_));
        } else if (keyword == QLatin1String("ground temperatures")) {
            read_section(Ground, epw_read_ground_temperatures(fields, weather_));
        } else if (keyword == QLatin1String("holidays/daylight savings")) {
            read_section(Holidays, epw_read_holidays_daylight_savings(fields, weather_));
        } else if (keyword == QLatin1String("comments 1")) {
            read_section(Comments1, epw_read_comments_1(fields, weather_));
        } else if (keyword == QLatin1String("comments 2")) {
            read_section(Comments2, epw_read_comments_2(fields, weather_));
        } else if (keyword == QLatin1String("data periods")) {
            read_section(DataPeriods, epw_read_data_periods(fields, weather_));
        } else {
            QString why;
            const size_t before = weather_.time_stamps.size();
            note_record(epw_read_record(fields, weather_, &why), before, line_number, why);
            if (weather_.time_stamps.size() > before)
                record_minutes.push_back(truncate_to<int>(english_locale().toDouble(fields[4].trimmed())));
        }
    }

    void read_section(Section section, bool ok) {
        present[section] = true;
        complete[section] = ok;
    }

    void note_record(bool ok, size_t before, int line_number, const QString& why) {
        if (ok) {
            records_found = true;
            record_lines.push_back(line_number);
            return;
        }
        // A line of too many fields still adds its values: it is a record all the same.
        if (weather_.time_stamps.size() > before) record_lines.push_back(line_number);
        invalid_lines.push_back(line_number);
        result_.refused.push_back({line_number, why});
    }
};

// The records, not the header, say how many there are an hour: the gaps are measured in them.
// Empty when the data periods agree with the records; otherwise the records' count is taken.
QString take_records_per_hour(weather_data& weather, uint32_t per_hour) {
    if (weather.time_stamps.empty() || weather.data_periods.empty() ||
        weather.data_periods.front().records_per_hour == per_hour)
        return QString();
    const QString problem =
        QStringLiteral("Records per hour: the data periods say %1, the records hold %2; %2 is taken.")
            .arg(weather.data_periods.front().records_per_hour)
            .arg(per_hour);
    weather.data_periods.front().records_per_hour = per_hour;
    return problem;
}

// Each record stands for its own stretch of time, once and in order: a duplicated record, one
// copied over the next or records out of order would shift the year by their length. Of
// several, the first is named. Then every hour holds the same number of records. Empty when
// the records follow each other as they should.
QString record_sequence_problem(const weather_data& weather, std::vector<int>& record_minutes,
                                const std::vector<int>& record_lines, uint32_t per_hour, size_t hours_held) {
    const size_t n = weather.time_stamps.size();
    if (per_hour > 1) number_records_of_the_hour(weather, record_minutes, per_hour);
    QString problem = sequence_fault(weather, record_minutes, record_lines, per_hour);
    if (problem.isEmpty() && n != static_cast<size_t>(per_hour) * hours_held)
        problem =
            QStringLiteral(
                "The records make no whole number an hour: %1 records in %2 hours (%3 an hour would be %4).")
                .arg(n)
                .arg(hours_held)
                .arg(per_hour)
                .arg(static_cast<size_t>(per_hour) * hours_held);
    return problem;
}

// Every hourly series of the record cut to its first n entries.
void keep_records(weather_data& w, size_t n) {
    const auto cut = [n](auto& series) {
        if (series.size() > n) series.resize(n);
    };
    cut(w.time_stamps), cut(w.data_flags), cut(w.dry_bulb_temperature), cut(w.dew_point_temperature);
    cut(w.relative_humidity), cut(w.atmospheric_station_pressure);
    cut(w.extraterrestrial_horizontal_radiation), cut(w.extraterrestrial_direct_normal_radiation);
    cut(w.horizontal_infrared_radiation), cut(w.global_horizontal_radiation), cut(w.direct_normal_radiation);
    cut(w.diffuse_horizontal_radiation), cut(w.global_horizontal_illuminance);
    cut(w.direct_normal_illuminance), cut(w.diffuse_horizontal_illuminance), cut(w.zenith_luminance);
    cut(w.wind_direction), cut(w.wind_speed), cut(w.total_sky_cover), cut(w.opaque_sky_cover);
    cut(w.visibility), cut(w.ceiling_height), cut(w.present_weather_observation);
    cut(w.present_weather_codes), cut(w.precipitable_water), cut(w.aerosol_optical_depth);
    cut(w.snow_depth), cut(w.days_since_last_snowfall), cut(w.albedo), cut(w.liquid_precipitation_depth);
    cut(w.liquid_precipitation_quantity);
}

// The annual sums count each time of the year once: of records that run on past a year (a file of
// two years), the first year is taken and the rest left out, named. The records are placed and in
// order; their year is not looked at (a typical year takes each month from another year), so a
// year is measured on the calendar, 29 February included, from the start of the first record.
// Empty when the records lie within a year. The lines from the first record left out on lie in the
// year left out: those that were no record are not named on their own.
QString keep_first_year(weather_data& weather, std::vector<int>& record_lines,
                        std::vector<int>& record_minutes, std::vector<int>& invalid_lines, uint32_t per_hour,
                        const QString& records_word) {
    const std::vector<QDateTime>& stamps = weather.time_stamps;
    if (stamps.size() < 2 || record_lines.size() != stamps.size()) return QString();
    constexpr qint64 year_minutes = 366 * 1440;
    const qint64 length = 60 / static_cast<qint64>(std::max(1u, per_hour));
    const auto calendar_end = [&](const QDateTime& stamp) {
        const QDate date = stamp.date();
        return (QDate(2000, date.month(), date.day()).dayOfYear() - 1) * qint64(1440) +
               60 * stamp.time().hour() + stamp.time().minute() + length;
    };
    qint64 previous = calendar_end(stamps[0]);
    qint64 elapsed = length;  // from the start of the first record to the end of this one
    size_t kept = stamps.size();
    for (size_t i = 1; i < stamps.size(); ++i) {
        const qint64 end = calendar_end(stamps[i]);
        qint64 step = (end - previous) % year_minutes;
        if (step <= 0) step += year_minutes;
        previous = end;
        elapsed += step;
        if (elapsed > year_minutes) {
            kept = i;
            break;
        }
    }
    if (kept == stamps.size()) return QString();
    const size_t left_out = stamps.size() - kept;
    const QString problem =
        QStringLiteral(
            "The records run on past a year (%1): the first year (%2) is taken, the %3 %4 from "
            "line %5 on are left out.")
            .arg(span_text(weather, 0, stamps.size(), per_hour), span_text(weather, 0, kept, per_hour))
            .arg(left_out)
            .arg(records_word)
            .arg(record_lines[kept]);
    const int first_left_out = record_lines[kept];
    invalid_lines.erase(std::remove_if(invalid_lines.begin(), invalid_lines.end(),
                                       [&](int line) { return line > first_left_out; }),
                        invalid_lines.end());
    keep_records(weather, kept);
    record_lines.resize(kept);
    if (record_minutes.size() > kept) record_minutes.resize(kept);
    return problem;
}

// Every record is placed in the file's time zone, the one its last LOCATION line gives, keeping
// its own date and clock time: a record read before a later LOCATION line of another zone would
// otherwise lie hours away from the sky the file's zone gives it. Empty when all agreed.
QString take_the_file_time_zone(weather_data& weather) {
    const int offset = truncate_to<int>(static_cast<double>(weather.time_zone * 3600.0f));
    bool changed = false;
    for (QDateTime& stamp : weather.time_stamps) {
        if (stamp.offsetFromUtc() == offset) continue;
        QDateTime placed(stamp.date(), stamp.time(), Qt::OffsetFromUTC, offset);
        if (!placed.isValid()) continue;  // at the end of what a clock counts: left as it was
        stamp = std::move(placed);
        changed = true;
    }
    if (!changed) return QString();
    const QString zone = QString::number(static_cast<double>(weather.time_zone), 'g', 6);
    return QStringLiteral(
               "Records were read before a LOCATION line of another time zone: the last "
               "LOCATION line's, UTC%1%2, is taken for every record.")
        .arg(weather.time_zone < 0.0f ? QString() : QStringLiteral("+"), zone);
}

// The used series that hold no value to fill their gaps from.
struct series_without_values {
    bool no_value[used_count] = {};
    QStringList night_only;     // light series that hold values only while the sun is down
    bool any_radiation = true;  // without it the file is refused, as it always was
};

series_without_values find_series_without_values(const weather_data& weather, sun_sides& up) {
    const size_t n = weather.time_stamps.size();
    series_without_values found;
    for (size_t s = 0; s < used_count; ++s) {
        found.no_value[s] = holds_no_value(weather, used_fields[s], up);
        if (found.no_value[s] && used_fields[s].radiation) found.any_radiation = false;
        if (found.no_value[s])
            for (size_t i = 0; i < n; ++i)
                if (holds_value(used_fields[s], weather.*used_fields[s].series, i)) {
                    found.night_only << QString::fromLatin1(used_fields[s].name());
                    break;
                }
    }
    return found;
}

bool radiation_missing(const weather_data& weather, size_t i) {
    for (const used_series& used : used_fields)
        if (used.radiation && !holds_value(used, weather.*used.series, i)) return true;
    return false;
}

// The records that lie in a gap of the radiation too long to be bridged from its neighbours
// (empty when no radiation is missing): at a site where the sun barely rises, two missing hours
// were once all of a month's daylight.
std::vector<char> long_radiation_gaps(const weather_data& weather, uint32_t per_hour) {
    const size_t n = weather.time_stamps.size();
    std::vector<char> long_gap;
    for (size_t first = 0; first < n;) {
        if (!radiation_missing(weather, first)) {
            ++first;
            continue;
        }
        if (long_gap.empty()) long_gap.assign(n, 0);
        size_t end = first;
        while (end < n && radiation_missing(weather, end)) ++end;
        if (end - first > epw_bridged_gap_hours * per_hour)
            std::fill(long_gap.begin() + first, long_gap.begin() + end, 1);
        first = end;
    }
    return long_gap;
}

// "lines 10 to 20 (2001-01-01 09:00 to 2001-01-01 20:00)" for each run of missing radiation
// among the records first .. end - 1.
QStringList missing_radiation_spans(const weather_data& weather, const std::vector<int>& record_lines,
                                    size_t first, size_t end, uint32_t per_hour) {
    QStringList spans;
    for (size_t i = first; i < end;) {
        if (!radiation_missing(weather, i)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < end && radiation_missing(weather, j)) ++j;
        spans << QStringLiteral("lines %1 to %2 (%3)")
                     .arg(record_lines[i])
                     .arg(record_lines[j - 1])
                     .arg(span_text(weather, i, j - i, per_hour));
        i = j;
    }
    return spans;
}

// A month whose radiation is missing for more than the stated share of its daylight hours:
// filling it would make up the light of most of a month. Refused, with its gaps named. Missing
// night hours are dark whatever fills them; the sun is placed only in a month with a gap.
QStringList refuse_months_missing_radiation(const weather_data& weather, const std::vector<int>& record_lines,
                                            uint32_t per_hour, sun_sides& up, bool any_radiation,
                                            const QString& records_word) {
    const size_t n = weather.time_stamps.size();
    const std::vector<char> long_gap = long_radiation_gaps(weather, per_hour);
    QStringList refusals;
    for (size_t first = 0; first < n;) {
        const QDate month = weather.time_stamps[first].date();
        size_t end = first, lacking = 0;
        while (end < n && weather.time_stamps[end].date().month() == month.month() &&
               weather.time_stamps[end].date().year() == month.year()) {
            lacking += !long_gap.empty() && long_gap[end];
            ++end;
        }
        size_t daylight = 0, lacking_daylight = 0;
        if (any_radiation && lacking > 0)
            for (size_t i = first; i < end; ++i)
                if (up(i)) {
                    ++daylight;
                    lacking_daylight += long_gap[i];
                }

        if (static_cast<double>(lacking_daylight) >
            epw_largest_missing_month_share * static_cast<double>(daylight)) {
            const QStringList spans = missing_radiation_spans(weather, record_lines, first, end, per_hour);
            refusals << QStringLiteral(
                            "The radiation is missing for %1 of the %2 daylight %7 of %3 (%4 %): a month "
                            "with more than %5 % of it missing is not filled in. Missing: %6.")
                            .arg(lacking_daylight)
                            .arg(daylight)
                            .arg(month.toString(QStringLiteral("yyyy-MM")))
                            .arg(
                                100.0 * static_cast<double>(lacking_daylight) / static_cast<double>(daylight),
                                0, 'f', 1)
                            .arg(100.0 * epw_largest_missing_month_share, 0, 'f', 0)
                            .arg(spans.join(QStringLiteral(", ")))
                            .arg(records_word);
        }
        first = end;
    }
    return refusals;
}

// One run of filled records, the series that share it named together.
struct filled_run {
    size_t first, count;
    filled_from how;
    QStringList names;
};

// The gaps of all series as one list of runs, in file order.
std::vector<filled_run> join_filled_runs(const std::vector<gap> (&gaps)[used_count]) {
    std::vector<filled_run> runs;
    for (size_t s = 0; s < used_count; ++s)
        for (const gap& g : gaps[s]) {
            auto same = std::find_if(runs.begin(), runs.end(), [&](const filled_run& r) {
                return r.first == g.first && r.count == g.count && r.how == g.how;
            });
            if (same == runs.end()) same = runs.insert(runs.end(), filled_run{g.first, g.count, g.how, {}});
            same->names << QString::fromLatin1(used_fields[s].name());
        }
    std::sort(runs.begin(), runs.end(),
              [](const filled_run& a, const filled_run& b) { return a.first < b.first; });
    return runs;
}

// The filled runs as the message names them, and how many records they fill.
struct filled_text {
    QStringList named;
    // Records filled, each once (a run of one series may cover another's, filled another way).
    size_t filled_hours = 0;
};

// Names each filled run, and lists it in `filled` with its lines.
filled_text name_filled_runs(const weather_data& weather, const std::vector<gap> (&gaps)[used_count],
                             const std::vector<int>& record_lines, uint32_t per_hour,
                             std::vector<epw_filled_range>& filled) {
    filled_text text;
    std::vector<char> filled_record;
    for (const filled_run& r : join_filled_runs(gaps)) {
        if (r.first + r.count > record_lines.size()) continue;
        const int first_line = record_lines[r.first], last_line = record_lines[r.first + r.count - 1];
        static const char* const hows[] = {
            "the neighbouring hours",
            "the nearest days at the same hour",
            "the nearest days at the same hour, and where no day had the sun up then, 120 lm/W of the "
            "diffuse "
            "horizontal radiation",
            "the nearest days at the same hour, and where no day had the sun up then, the neighbouring hours",
        };
        const QString how = QString::fromLatin1(hows[static_cast<int>(r.how)]);
        const QString what = r.names.join(QStringLiteral(", "));
        filled.push_back(
            {first_line, last_line, r.count, QStringLiteral("the missing %1 filled from %2").arg(what, how)});
        if (filled_record.empty()) filled_record.assign(weather.time_stamps.size(), 0);
        for (size_t i = r.first; i < r.first + r.count; ++i) {
            text.filled_hours += filled_record[i] == 0;
            filled_record[i] = 1;
        }
        const QString lines = first_line == last_line
                                  ? QStringLiteral("line %1").arg(first_line)
                                  : QStringLiteral("lines %1 to %2").arg(first_line).arg(last_line);
        text.named << QStringLiteral("the %1 at %2 (%3) from %4")
                          .arg(what, lines, span_text(weather, r.first, r.count, per_hour), how);
    }
    return text;
}

// The header sections that are missing or could not be read; without a location the file is
// refused.
void name_header_problems(const epw_line_reader& lines, QStringList& problems, bool& fatal) {
    if (!lines.present[Location]) {
        problems << QStringLiteral("Location is missing.");
        fatal = true;
    } else if (!lines.complete[Location]) {
        problems << QStringLiteral("Could not read location.");
        fatal = true;
    }
    if (!lines.present[Design]) problems << QStringLiteral("Design conditions are missing.");
    struct Check {
        Section section;
        const char* missing;
        const char* unreadable;
    };
    static const Check checks[] = {
        {Periods, "Typical/extreme periods are missing.", "Could not read typical/extreme periods."},
        {Ground, "Ground temperatures are missing.", "Could not read ground temperatures."},
        {Holidays, "Holidays/daylight savings are missing.", "Could not read holidays/daylight savings."},
        {Comments1, "Comments 1 is missing.", "Could not read comments 1."},
        {Comments2, "Comments 2 is missing.", "Could not read comments 2."},
        {DataPeriods, "Periods are missing.", "Could not read periods."},
    };
    for (const Check& check : checks) {
        if (!lines.present[check.section]) {
            problems << QString::fromLatin1(check.missing);
        } else if (!lines.complete[check.section]) {
            problems << QString::fromLatin1(check.unreadable);
        }
    }
}

// No record at all refuses the file; the first few lines that were no record are named.
void name_record_problems(const epw_line_reader& lines, QStringList& problems, bool& fatal) {
    if (!lines.records_found) {
        problems << QStringLiteral("Records are missing.");
        fatal = true;
    } else if (!lines.invalid_lines.empty()) {
        const std::vector<int>& invalid_lines = lines.invalid_lines;
        QStringList numbers;
        for (size_t i = 0; i < invalid_lines.size() && i < 5; ++i)
            numbers << QString::number(invalid_lines[i]);
        QString list = numbers.join(QStringLiteral(", "));
        if (invalid_lines.size() > 5) list += QStringLiteral("...");
        problems << QStringLiteral("Found %1 invalid records: %2").arg(invalid_lines.size()).arg(list);
    }
}

// A series missing in every record (for light, in every record with the sun up) is named
// once. Without radiation there is no sky; the sun's light takes the fixed dew point of 11
// degrees Celsius; the diffuse illuminance is taken as the diffuse efficacy of the radiation.
void name_empty_series(weather_data& weather, const QStringList& empty, const QStringList& night_only,
                       QStringList& problems, bool& fatal) {
    for (const QString& name : empty) {
        // Given only at night, it is missing where it counts.
        const QString where =
            night_only.contains(name)
                ? QStringLiteral("in every record with the sun up (it is given only at night)")
                : QStringLiteral("in every record");
        if (name.endsWith(QLatin1String("radiation"))) {
            problems << QStringLiteral("The %1 is missing %2.").arg(name, where);
            fatal = true;
        } else if (name.startsWith(QLatin1String("dew point"))) {
            problems << QStringLiteral(
                            "The %1 is missing in every record: the fixed dew point of 11 C is taken.")
                            .arg(name);
        } else {
            std::vector<float>& illuminance = weather.diffuse_horizontal_illuminance;
            for (size_t i = 0; i < illuminance.size() && i < weather.diffuse_horizontal_radiation.size(); ++i)
                illuminance[i] = diffuse_efficacy * weather.diffuse_horizontal_radiation[i];
            problems << QStringLiteral(
                            "The %1 is missing %2: 120 lm/W of the diffuse horizontal radiation is taken.")
                            .arg(name, where);
        }
    }
}

}  // namespace

uint32_t weather_records_per_hour(const weather_data& weather) {
    if (!weather.data_periods.empty() && weather.data_periods.front().records_per_hour > 0)
        return weather.data_periods.front().records_per_hour;
    return data_records_per_hour(weather);
}

epw_read_result read_epw_file(const QString& path) {
    epw_read_result result;
    QFile file(path);
    // A FIFO or a device would block the read or never end.
    if (!NFileCheck::isRegularFile(path) || !file.open(QIODevice::ReadOnly)) {
        result.status = 2;
        result.error_kind = 1;
        result.message = QStringLiteral("Could not find: ") + path;
        return result;
    }

    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);

    weather_data& weather = result.weather;
    epw_line_reader lines(result);
    lines.read(bytes);

    const QString time_zone_problem = take_the_file_time_zone(weather);
    bool fatal = false;
    size_t hours_held = 0;
    const uint32_t per_hour = data_records_per_hour(weather, &hours_held);
    const QString per_hour_problem = take_records_per_hour(weather, per_hour);
    const QString sequence_problem =
        record_sequence_problem(weather, lines.record_minutes, lines.record_lines, per_hour, hours_held);
    // Counts of records are hours in an hourly file.
    const QString records_word = per_hour == 1 ? QStringLiteral("hours") : QStringLiteral("records");
    QString year_problem;
    if (!sequence_problem.isEmpty()) {
        fatal = true;
    } else {
        place_records(weather, lines.record_minutes, per_hour);
        year_problem = keep_first_year(weather, lines.record_lines, lines.record_minutes, lines.invalid_lines,
                                       per_hour, records_word);
    }

    sun_sides up(weather, per_hour);
    const series_without_values without = find_series_without_values(weather, up);
    const QStringList refusals = refuse_months_missing_radiation(weather, lines.record_lines, per_hour, up,
                                                                 without.any_radiation, records_word);
    if (!refusals.isEmpty()) fatal = true;

    std::vector<gap> gaps[used_count];
    QStringList empty;
    fill_missing(weather, per_hour, up, without.no_value, gaps, empty);
    const filled_text filled = name_filled_runs(weather, gaps, lines.record_lines, per_hour, result.filled);

    QStringList problems;
    name_header_problems(lines, problems, fatal);
    if (!time_zone_problem.isEmpty()) problems << time_zone_problem;
    if (!per_hour_problem.isEmpty()) problems << per_hour_problem;
    if (!sequence_problem.isEmpty()) problems << sequence_problem;
    if (!year_problem.isEmpty()) problems << year_problem;
    name_record_problems(lines, problems, fatal);
    problems << refusals;

    // A refused file is filled by nobody: its gaps are named above.
    if (!filled.named.isEmpty() && refusals.isEmpty())
        problems << QStringLiteral("Filled missing values (%1 %2): %3.")
                        .arg(filled.filled_hours)
                        .arg(filled.filled_hours != 1 ? records_word
                             : per_hour == 1          ? QStringLiteral("hour")
                                                      : QStringLiteral("record"))
                        .arg(filled.named.join(QStringLiteral("; ")));
    name_empty_series(weather, empty, without.night_only, problems, fatal);

    if (fatal) {
        result.status = 2;
        result.error_kind = 2;
    } else if (!problems.isEmpty()) {
        result.status = 1;
        result.error_kind = 2;
    }
    result.message = problems.join(QLatin1Char('\n'));
    return result;
}
