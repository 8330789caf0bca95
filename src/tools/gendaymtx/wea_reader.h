#pragma once
// Reader of WEA weather files: six header lines, then one "month day hour direct diffuse" record a
// line. The header must be sound; a record that cannot be used is kept, marked, with the reason, so
// that the matrix still has one column per record.

#include <iosfwd>
#include <string>
#include <vector>

namespace gendaymtx {

// Above the solar constant no irradiance at the ground is physical.
constexpr double solar_constant = 1367.0;

struct WeaRecord {
    int month = 1;
    int day = 1;
    double hour = 0.0;     // local standard time, decimal
    double direct = 0.0;   // direct normal irradiance, W/m2
    double diffuse = 0.0;  // diffuse horizontal irradiance, W/m2
    int line = 0;          // line number in the file, from 1
    bool usable = true;
    std::string problem;  // why the record is not usable
};

struct WeaFile {
    std::string place;
    double latitude = 0.0;   // degrees north
    double longitude = 0.0;  // degrees west
    double time_zone = 0.0;  // standard meridian, degrees west
    double elevation = 0.0;  // metres
    int units = 1;           // 1: direct normal and diffuse horizontal irradiance
    std::vector<WeaRecord> records;
};

// Reads the six header lines into `wea` (records untouched). False with a reason naming the line
// when the header cannot be used. `line_number` counts the lines read so far.
bool read_wea_header(std::istream& in, WeaFile& wea, int& line_number, std::string& error);

// Reads the next record after the header, skipping blank lines. False at the end of the input or
// on a read error (`in.bad()`); an unreadable or implausible record is returned unusable.
bool read_wea_record(std::istream& in, int& line_number, WeaRecord& record);

// The whole file: false with a reason when the header cannot be used or the input cannot be read.
bool read_wea(std::istream& in, WeaFile& wea, std::string& error);

}  // namespace gendaymtx
