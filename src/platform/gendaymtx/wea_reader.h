#pragma once
// Reader of WEA weather files: six header lines, then "month day hour direct diffuse" records.

#include <iosfwd>
#include <string>
#include <vector>

namespace gendaymtx {

struct WeaRecord {
    int month = 1;
    int day = 1;
    double hour = 0.0;      // local standard time, decimal
    double direct = 0.0;    // direct normal irradiance, W/m2
    double diffuse = 0.0;   // diffuse horizontal irradiance, W/m2
};

struct WeaFile {
    std::string place;
    double latitude = 0.0;        // degrees north
    double longitude = 0.0;       // degrees west
    double time_zone = 0.0;       // standard meridian, degrees west
    double elevation = 0.0;       // metres
    int units = 1;                // 1: direct normal and diffuse horizontal irradiance
    std::vector<WeaRecord> records;
};

// False with a reason when the header or a record cannot be read.
bool read_wea(std::istream& in, WeaFile& wea, std::string& error);

}  // namespace gendaymtx
