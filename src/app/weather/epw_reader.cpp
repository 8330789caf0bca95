#include "epw_reader.h"

#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>
#include <cmath>
#include <limits>

#include "NFileCheck.h"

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

// Names of the 22 quantities whose source and uncertainty flags a data line carries.
const char* const flag_quantities[22] = {
    "dry bulb temperature",
    "dew point temperature",
    "relative humidity",
    "atmospheric station pressure",
    "horizontal infrared radiation",
    "global horizontal radiation",
    "direct normal radiation",
    "diffuse horizontal radiation",
    "global horizontal illuminance",
    "direct normal illuminance",
    "diffuse horizontal illuminance",
    "zenith luminance",
    "wind direction",
    "wind speed",
    "total sky cover",
    "opaque sky cover",
    "visibility",
    "ceiling height",
    "precipitable water",
    "broadband aerosol optical depth",
    "snow depth",
    "days since last snowfall",
};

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
    for (int k = 0; k < 22; ++k) {
        const QString name = QString::fromLatin1(flag_quantities[k]);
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

// The missing-value code of each number field of a data line: a value at or above it (or equal
// to it, for the few codes below the field's real values) stands for "no data".
struct missing_code {
    double code;
    bool exact;
};
constexpr missing_code no_code{0.0, false};
constexpr missing_code missing_codes[35] = {
    no_code,         no_code, no_code, no_code, no_code, no_code,  // time stamp and flags
    {99.9, false},                                                 // dry bulb temperature
    {99.9, false},                                                 // dew point temperature
    {999, false},                                                  // relative humidity
    {999999, false},                                               // atmospheric station pressure
    {9999, false},                                                 // extraterrestrial horizontal radiation
    {9999, false},                                                 // extraterrestrial direct normal radiation
    {9999, false},                                                 // horizontal infrared radiation
    {9999, false},                                                 // global horizontal radiation
    {9999, false},                                                 // direct normal radiation
    {9999, false},                                                 // diffuse horizontal radiation
    {999900, false},                                               // global horizontal illuminance
    {999900, false},                                               // direct normal illuminance
    {999900, false},                                               // diffuse horizontal illuminance
    {9999, false},                                                 // zenith luminance
    {999, false},                                                  // wind direction
    {999, false},                                                  // wind speed
    {99, false},                                                   // total sky cover
    {99, false},                                                   // opaque sky cover
    {9999, false},                                                 // visibility
    {99999, false},                                                // ceiling height
    no_code,                                                       // present weather observation
    no_code,                                                       // present weather codes
    {999, false},                                                  // precipitable water
    {0.999, true},                                                 // aerosol optical depth
    {999, false},                                                  // snow depth
    {99, false},                                                   // days since last snowfall
    {999, false},                                                  // albedo
    {999, false},                                                  // liquid precipitation depth
    {99, false},                                                   // liquid precipitation quantity
};
constexpr int direct_normal_field = 14;
constexpr int diffuse_horizontal_field = 15;

// The time stamp: a line whose time does not read is no record of an hour.
bool is_time_field(int index) {
    return index <= 4;
}

bool is_missing(int index, double value) {
    const missing_code& m = missing_codes[index];
    if (m.code == 0.0) return false;
    return m.exact ? std::fabs(value - m.code) < 1e-9 : value >= m.code;
}

}  // namespace

bool epw_read_record(const QStringList& fields, weather_data& weather, QString* why) {
    qCDebug(lcEpw) << "Reading RECORD";
    const auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    if (fields.size() < 35) return refuse(QStringLiteral("%1 fields, a record has 35").arg(fields.size()));

    // Every number field is read before anything is stored: a line whose time stamp is not a
    // finite number or does not exist is not a record, and nothing of it enters the series. Any
    // other field that does not read is missing (NaN); the reader fills the missing values the
    // computations use from the neighbouring hours.
    double values[35] = {};
    for (int i = 0; i < 35; ++i) {
        if (i == 5) continue;  // the flags are text
        bool ok = false;
        values[i] = field_number(i, QStringLiteral("field %1").arg(i), fields, &ok);
        if (!ok || !std::isfinite(values[i])) {
            qCDebug(lcEpw).noquote().nospace() << "Record field " << i << " is not a number: " << fields[i];
            if (!is_time_field(i)) {
                values[i] = std::numeric_limits<double>::quiet_NaN();  // missing
                continue;
            }
            return refuse(
                QStringLiteral("field %1 is not a finite number: \"%2\"").arg(i + 1).arg(fields[i].left(40)));
        }
    }
    const int32_t year = truncate_to<int32_t>(values[0]);
    const int32_t month = truncate_to<int32_t>(values[1]);
    const int32_t day = truncate_to<int32_t>(values[2]);
    const int32_t hour = truncate_to<int32_t>(values[3]);
    const int32_t minute = truncate_to<int32_t>(values[4]);
    // Hour 1 is the hour that ends at 01:00; minute 60 is the end of the hour.
    const QDate date(year, month, day);
    if (!date.isValid() || hour < 1 || hour > 24 || minute < 0 || minute > 60) {
        qCDebug(lcEpw).noquote().nospace() << "Record time does not exist: " << fields.mid(0, 5).join(',');
        return refuse(QStringLiteral("the time %1 does not exist").arg(fields.mid(0, 5).join(',').left(60)));
    }

    // The file's hour ends at h:00; the record keeps the start of its interval.
    const int offset_seconds = truncate_to<int>(static_cast<double>(weather.time_zone * 3600.0f));
    weather.time_stamps.push_back(
        QDateTime(date, QTime(hour - 1, minute % 60, 0, 0), Qt::OffsetFromUTC, offset_seconds));
    weather.data_flags.push_back(
        epw_read_data_flags(epw_field_text(5, QStringLiteral("data source and uncertainty flags"), fields)));

    // Other fields that hold their missing-value code are kept as missing (NaN).
    auto f = [&](int index, const char* label) {
        qCDebug(lcEpw).noquote().nospace() << "Field " << label << ": " << fields[index];
        return std::isnan(values[index]) || is_missing(index, values[index])
                   ? std::numeric_limits<float>::quiet_NaN()
                   : static_cast<float>(values[index]);
    };
    auto u = [&](int index, const char*) { return truncate_to<uint32_t>(values[index]); };
    weather.dry_bulb_temperature.push_back(f(6, "dry bulb temperature"));
    weather.dew_point_temperature.push_back(f(7, "dew point temperature"));
    weather.relative_humidity.push_back(f(8, "relative humidity"));
    weather.atmospheric_station_pressure.push_back(f(9, "atmosheric station pressure"));
    weather.extraterrestrial_horizontal_radiation.push_back(f(10, "extraterrestrial horizontal radiation"));
    weather.extraterrestrial_direct_normal_radiation.push_back(
        f(11, "extraterrestrial direct normal radiation"));
    weather.horizontal_infrared_radiation.push_back(f(12, "horizontal infrared radiation from sky"));
    weather.global_horizontal_radiation.push_back(f(13, "global horizontal radiation"));
    weather.direct_normal_radiation.push_back(f(14, "direct normal radiation"));
    weather.diffuse_horizontal_radiation.push_back(f(15, "diffuse horizontal radiation"));
    weather.global_horizontal_illuminance.push_back(f(16, "global horizontal illuminance"));
    weather.direct_normal_illuminance.push_back(f(17, "direct normal illuminance"));
    weather.diffuse_horizontal_illuminance.push_back(f(18, "diffuse horizontal illuminance"));
    weather.zenith_luminance.push_back(f(19, "zenith luminance"));
    weather.wind_direction.push_back(f(20, "wind direction"));
    weather.wind_speed.push_back(f(21, "wind speed"));
    weather.total_sky_cover.push_back(f(22, "total sky cover"));
    weather.opaque_sky_cover.push_back(f(23, "opaque sky cover"));
    weather.visibility.push_back(f(24, "visibility"));
    weather.ceiling_height.push_back(f(25, "ceiling height"));
    weather.present_weather_observation.push_back(u(26, "present weather observation"));
    weather.present_weather_codes.push_back(u(27, "present weather codes"));
    weather.precipitable_water.push_back(f(28, "precipitable water"));
    weather.aerosol_optical_depth.push_back(f(29, "aerosol optical depth"));
    weather.snow_depth.push_back(f(30, "snow depth"));
    weather.days_since_last_snowfall.push_back(u(31, "days since last snowfall"));
    weather.albedo.push_back(f(32, "albedo"));
    weather.liquid_precipitation_depth.push_back(f(33, "liquid precipitation depth"));
    weather.liquid_precipitation_quantity.push_back(f(34, "liquid precipitation quantity"));
    if (fields.size() != 35) return refuse(QStringLiteral("%1 fields, a record has 35").arg(fields.size()));
    return true;
}

namespace {

// A series the daylight computations use, with the range its values can take; a value outside it
// counts as missing, as the weather file's missing code does.
struct used_series {
    std::vector<float> weather_data::*series;
    const char* name;
    float lowest, highest;
};
const used_series used_fields[] = {
    {&weather_data::dew_point_temperature, "dew point temperature", -70.0f, 70.0f},
    {&weather_data::direct_normal_radiation, "direct normal radiation", 0.0f, 9998.0f},
    {&weather_data::diffuse_horizontal_radiation, "diffuse horizontal radiation", 0.0f, 9998.0f},
    {&weather_data::diffuse_horizontal_illuminance, "diffuse horizontal illuminance", 0.0f, 999899.0f},
};

// Fills the missing values of the used series the way the weather file's convention allows: from
// the neighbouring hours (linearly between the nearest hours that have a value; before the first
// or after the last such hour, that hour's value). filled[record] receives the names of what was
// filled in that record; a series missing in every record is left as it is and named in `empty`.
void fill_missing(weather_data& weather, std::vector<QStringList>& filled, QStringList& empty) {
    const size_t n = weather.time_stamps.size();
    filled.assign(n, {});
    for (const used_series& used : used_fields) {
        std::vector<float>& series = weather.*used.series;
        const auto valid = [&](size_t i) {
            return i < series.size() && series[i] >= used.lowest && series[i] <= used.highest;
        };
        size_t before = n;  // the last hour with a value so far
        bool any = false;
        size_t after = 0;  // the next hour with a value, found once for the whole gap
        for (size_t i = 0; i < n; ++i) {
            if (valid(i)) {
                before = i;
                any = true;
                continue;
            }
            if (after <= i) {
                after = i + 1;
                while (after < n && !valid(after)) ++after;
            }
            if (before == n && after == n) break;  // nothing to fill from
            float value;
            if (before == n) {
                value = series[after];
            } else if (after == n) {
                value = series[before];
            } else {
                const float t = float(i - before) / float(after - before);
                value = series[before] + t * (series[after] - series[before]);
            }
            if (i >= series.size()) series.resize(n, std::numeric_limits<float>::quiet_NaN());
            series[i] = value;
            filled[i] << QString::fromLatin1(used.name);
        }
        if (!any && n > 0) {
            series.assign(n, std::numeric_limits<float>::quiet_NaN());
            empty << QString::fromLatin1(used.name);
        }
    }
}

}  // namespace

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
    enum Section {
        Location,
        Design,
        Periods,
        Ground,
        Holidays,
        Comments1,
        Comments2,
        DataPeriods,
        SectionCount
    };
    bool present[SectionCount] = {};
    bool complete[SectionCount] = {};
    bool records_found = false;
    std::vector<int> invalid_lines;
    std::vector<int> record_lines;  // the line of each record

    auto read_section = [&](Section section, bool ok) {
        present[section] = true;
        complete[section] = ok;
    };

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

        const QStringList fields = epw_split_fields(decode_line(raw));
        const QString keyword = fields.isEmpty() ? QString() : fields[0].toLower();
        if (keyword == QLatin1String("location")) {
            read_section(Location, epw_read_location(fields, weather));
        } else if (keyword == QLatin1String("design conditions")) {
            qCDebug(lcEpw) << "Reading DESIGN CONDITIONS";
            qCDebug(lcEpw) << "DESIGN CONDITIONS is currently not supported";
            read_section(Design, true);
        } else if (keyword == QLatin1String("typical/extreme periods")) {
            read_section(Periods, epw_read_typical_extreme_periods(fields, weather));
        } else if (keyword == QLatin1String("ground temperatures")) {
            read_section(Ground, epw_read_ground_temperatures(fields, weather));
        } else if (keyword == QLatin1String("holidays/daylight savings")) {
            read_section(Holidays, epw_read_holidays_daylight_savings(fields, weather));
        } else if (keyword == QLatin1String("comments 1")) {
            read_section(Comments1, epw_read_comments_1(fields, weather));
        } else if (keyword == QLatin1String("comments 2")) {
            read_section(Comments2, epw_read_comments_2(fields, weather));
        } else if (keyword == QLatin1String("data periods")) {
            read_section(DataPeriods, epw_read_data_periods(fields, weather));
        } else {
            QString why;
            const size_t before = weather.time_stamps.size();
            if (epw_read_record(fields, weather, &why)) {
                records_found = true;
                record_lines.push_back(line_number);
            } else {
                // A line of too many fields still adds its values: it is a record all the same.
                if (weather.time_stamps.size() > before) record_lines.push_back(line_number);
                invalid_lines.push_back(line_number);
                result.refused.push_back({line_number, why});
            }
        }
    }

    std::vector<QStringList> filled;
    QStringList empty;
    fill_missing(weather, filled, empty);
    std::vector<int> filled_lines;
    for (size_t i = 0; i < filled.size() && i < record_lines.size(); ++i) {
        if (filled[i].isEmpty()) continue;
        filled_lines.push_back(record_lines[i]);
        result.filled.push_back(
            {record_lines[i], QStringLiteral("the missing %1 filled from the neighbouring hours")
                                  .arg(filled[i].join(QStringLiteral(", ")))});
    }

    QStringList problems;
    bool fatal = false;
    if (!present[Location]) {
        problems << QStringLiteral("Location is missing.");
        fatal = true;
    } else if (!complete[Location]) {
        problems << QStringLiteral("Could not read location.");
        fatal = true;
    }
    if (!present[Design]) problems << QStringLiteral("Design conditions are missing.");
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
        if (!present[check.section]) {
            problems << QString::fromLatin1(check.missing);
        } else if (!complete[check.section]) {
            problems << QString::fromLatin1(check.unreadable);
        }
    }
    if (!records_found) {
        problems << QStringLiteral("Records are missing.");
        fatal = true;
    } else if (!invalid_lines.empty()) {
        QStringList numbers;
        for (size_t i = 0; i < invalid_lines.size() && i < 5; ++i)
            numbers << QString::number(invalid_lines[i]);
        QString list = numbers.join(QStringLiteral(", "));
        if (invalid_lines.size() > 5) list += QStringLiteral("...");
        problems << QStringLiteral("Found %1 invalid records: %2").arg(invalid_lines.size()).arg(list);
    }

    if (!filled_lines.empty()) {
        QStringList numbers;
        for (size_t i = 0; i < filled_lines.size() && i < 5; ++i) numbers << QString::number(filled_lines[i]);
        QString list = numbers.join(QStringLiteral(", "));
        if (filled_lines.size() > 5) list += QStringLiteral("...");
        problems << QStringLiteral("Filled missing values of %1 records from the neighbouring hours: %2")
                        .arg(filled_lines.size())
                        .arg(list);
    }
    // A series missing in every record is named once. Without radiation there is no sky; the
    // sun's light takes the fixed dew point of 11 degrees Celsius; the diffuse illuminance is
    // taken as 120 lm/W of the diffuse radiation, the efficacy the sky is given without Perez.
    for (const QString& name : empty) {
        if (name.endsWith(QLatin1String("radiation"))) {
            problems << QStringLiteral("The %1 is missing in every record.").arg(name);
            fatal = true;
        } else if (name.startsWith(QLatin1String("dew point"))) {
            problems << QStringLiteral(
                            "The %1 is missing in every record: the fixed dew point of 11 C is taken.")
                            .arg(name);
        } else {
            std::vector<float>& illuminance = weather.diffuse_horizontal_illuminance;
            for (size_t i = 0; i < illuminance.size() && i < weather.diffuse_horizontal_radiation.size(); ++i)
                illuminance[i] = 120.0f * weather.diffuse_horizontal_radiation[i];
            problems
                << QStringLiteral(
                       "The %1 is missing in every record: 120 lm/W of the diffuse horizontal radiation is "
                       "taken.")
                       .arg(name);
        }
    }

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
