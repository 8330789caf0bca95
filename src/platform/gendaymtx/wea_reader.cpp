/*
 * Parses a weather tape strictly by line: a place line, five numeric header fields in fixed order,
 * then records until the input ends. The first fault stops the reading and fills error with its
 * line number. Records are appended as they pass, so after a failure wea may be partly filled.
 */
#include "wea_reader.h"

#include <cmath>
#include <istream>
#include <sstream>

namespace gendaymtx {

namespace {

// One header line "<keyword> <number>"; nothing may follow the number.
bool header_number(const std::string& line, const char* keyword, double& value) {
    std::istringstream fields(line);
    std::string word;
    if (!(fields >> word) || word != keyword) return false;
    if (!(fields >> value) || !std::isfinite(value)) return false;
    std::string rest;
    // Succeeds when no further word can be read, so "latitude 42.4 N" is refused.
    return !(fields >> rest);
}

bool valid_date(int month, int day) {
    static const int days_in_month[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it is used as an index. With no year to go by, 29 February is
    // accepted.
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month[month - 1];
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t\r\f\v") == std::string::npos; }

}  // namespace

bool read_wea(std::istream& in, WeaFile& wea, std::string& error) {
    std::string line;
    int line_number = 0;
    auto next_line = [&]() {
        if (!std::getline(in, line)) return false;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(line_number) + ": " + what;
        return false;
    };

    if (!next_line()) return fail("missing header");
    // The character after the word must be a separator, so "placebo" is refused while a bare
    // "place" passes.
    if (line.rfind("place", 0) != 0 || (line.size() > 5 && line[5] != ' ' && line[5] != '\t')) {
        return fail("expected \"place\"");
    }
    // Drops the word and one separator: "place Boston" yields "Boston".
    wea.place = line.size() > 6 ? line.substr(6) : std::string();

    struct HeaderField {
        const char* keyword;
        double* value;
    };
    double units = 0.0;
    const HeaderField fields[] = {{"latitude", &wea.latitude},
                                  {"longitude", &wea.longitude},
                                  {"time_zone", &wea.time_zone},
                                  {"site_elevation", &wea.elevation},
                                  {"weather_data_file_units", &units}};
    for (const HeaderField& field : fields) {
        if (!next_line() || !header_number(line, field.keyword, *field.value)) {
            // A missing line and a malformed one give the same message; at the end of input the
            // number is that of the last line read.
            return fail(std::string("expected \"") + field.keyword + "\" and a number");
        }
    }
    if (std::abs(wea.latitude) > 90.0) return fail("latitude out of range");
    if (units != 1.0) return fail("only weather_data_file_units 1 is supported");
    wea.units = 1;

    while (next_line()) {
        if (blank(line)) continue;
        std::istringstream record_fields(line);
        WeaRecord record;
        std::string rest;
        if (!(record_fields >> record.month >> record.day >> record.hour >> record.direct >> record.diffuse) ||
            (record_fields >> rest)) {
            return fail("expected \"month day hour direct diffuse\"");
        }
        if (!valid_date(record.month, record.day)) return fail("invalid date");
        // Both 0 and 24 are accepted as hours.
        if (!std::isfinite(record.hour) || record.hour < 0.0 || record.hour > 24.0) return fail("invalid hour");
        if (!std::isfinite(record.direct) || !std::isfinite(record.diffuse)) return fail("invalid irradiance");
        wea.records.push_back(record);
    }
    // The loop ends alike at the end of input and on a device error; bad() tells them apart, so a
    // broken read is not taken for a complete tape.
    if (in.bad()) return fail("read error");
    return true;
}

}  // namespace gendaymtx
