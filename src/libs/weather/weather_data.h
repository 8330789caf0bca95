#pragma once
// The program's in-memory weather record, filled from an EnergyPlus weather file.
// Series hold the file's values in its own units; nothing is converted.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct epw_typical_extreme_period {
    QString name;
    int32_t type = 0;  // 0 typical, 1 extreme
    QDate start;
    QDate end;
};

struct epw_ground_temperatures {
    float depth = 0.0f;
    float soil_conductivity = 0.0f;
    float soil_density = 0.0f;
    float soil_specific_heat = 0.0f;
    std::array<float, 12> monthly_mean = {};  // January to December
};

struct epw_holiday {
    QString name;
    QDate date;
};

struct epw_data_period {
    uint32_t records_per_hour = 0;  // as the records hold them where the header says otherwise
    QString name;
    int32_t start_day_of_week = 0;  // 0 Monday ... 6 Sunday
    QDate start;
    QDate end;
};

// Data-source flag of quantity k at 2k, its uncertainty flag at 2k + 1.
struct epw_data_flags {
    std::array<int32_t, 44> flags = {};
};

struct weather_data {
    QString city;
    QString state_province_region;
    QString country;
    QString data_source;
    uint32_t wmo_number = 0;
    float latitude = 0.0f;   // degrees north
    float longitude = 0.0f;  // degrees east
    float time_zone = 0.0f;  // hours from UTC, east positive
    float elevation = 0.0f;  // metres

    std::vector<epw_typical_extreme_period> typical_extreme_periods;
    std::vector<epw_ground_temperatures> ground_temperatures;
    bool leap_year_observed = false;
    QDate daylight_savings_start;
    QDate daylight_savings_end;
    std::vector<epw_holiday> holidays;
    std::vector<epw_data_period> data_periods;

    // Hourly series, one entry per data line taken (of a file that runs on past a year, the first
    // year's), all of the same length. A time stamp holds the start of its interval: the file's
    // hour minus one, in the location's standard time.
    std::vector<QDateTime> time_stamps;
    std::vector<epw_data_flags> data_flags;
    std::vector<float> dry_bulb_temperature;
    std::vector<float> dew_point_temperature;
    std::vector<float> relative_humidity;
    std::vector<float> atmospheric_station_pressure;
    std::vector<float> extraterrestrial_horizontal_radiation;
    std::vector<float> extraterrestrial_direct_normal_radiation;
    std::vector<float> horizontal_infrared_radiation;
    std::vector<float> global_horizontal_radiation;
    std::vector<float> direct_normal_radiation;
    std::vector<float> diffuse_horizontal_radiation;
    std::vector<float> global_horizontal_illuminance;
    std::vector<float> direct_normal_illuminance;
    std::vector<float> diffuse_horizontal_illuminance;
    std::vector<float> zenith_luminance;
    std::vector<float> wind_direction;
    std::vector<float> wind_speed;
    std::vector<float> total_sky_cover;
    std::vector<float> opaque_sky_cover;
    std::vector<float> visibility;
    std::vector<float> ceiling_height;
    std::vector<uint32_t> present_weather_observation;
    std::vector<uint32_t> present_weather_codes;
    std::vector<float> precipitable_water;
    std::vector<float> aerosol_optical_depth;
    std::vector<float> snow_depth;
    std::vector<uint32_t> days_since_last_snowfall;
    std::vector<float> albedo;
    std::vector<float> liquid_precipitation_depth;
    std::vector<float> liquid_precipitation_quantity;

    QString comments_1;
    QString comments_2;
};
