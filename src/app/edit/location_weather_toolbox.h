#pragma once

#include <QString>

// Look-ups of the location and weather tool box that other parts of the program share.
class location_weather_toolbox {
public:
    // The first built-in city within 0.001 degrees in both coordinates, else "Custom".
    static QString city_name_at(double latitude, double longitude);
    // The translated name of month 1 to 12, "Unknown" for any other number.
    static QString month_name(int month);
};
