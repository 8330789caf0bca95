#pragma once
// Site and moment of the simulated daylight.

#include <cstdint>
#include <istream>
#include <ostream>

class location_settings {
public:
    location_settings() { reset(); }
    void reset();
    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    float longitude;    // degrees, west positive
    float latitude;     // degrees, north positive
    float north_angle;  // orientation of the plan against north, degrees
    std::int32_t day;
    std::int32_t month;
    std::int32_t hour;
    std::int32_t minute;
    std::int32_t second;  // passed to the sky with hour and minute; never stored
    std::int32_t sky_type;
    std::int32_t site_flag;  // flag of the chosen city; 1 for a custom site
};
