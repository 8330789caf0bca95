#include "wea_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ios>
#include <istream>
#include <string_view>

namespace gendaymtx {

namespace {

// Longest line taken; the rest of a longer line is skipped (and the line refused), so that a file
// without line ends cannot make the reader hold it all.
constexpr size_t max_line = 4096;

bool next_line(std::istream& in, std::string& line, int& line_number, bool& too_long) {
    line.clear();
    too_long = false;
    int c = 0;
    bool any = false;
    std::streambuf* buffer = in.rdbuf();
    if (!buffer) return false;
    // The buffer is read directly, so its failures are not caught by the stream: the file buffer
    // throws when a read fails (a folder, a failing disk), which is a read error here.
    try {
        while ((c = buffer->sbumpc()) != std::char_traits<char>::eof()) {
            any = true;
            if (c == '\n') break;
            if (line.size() < max_line) {
                line.push_back(static_cast<char>(c));
            } else {
                too_long = true;
            }
        }
    } catch (const std::ios_base::failure&) {
        in.setstate(std::ios::badbit);
        return false;
    }
    if (!any) {
        in.setstate(std::ios::eofbit);
        return false;
    }
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Splits on blanks.
std::vector<std::string_view> fields_of(const std::string& line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        if (i > start) fields.emplace_back(line.data() + start, i - start);
    }
    return fields;
}

bool whole_number(std::string_view text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

// The number at the start of the text: "235,Csb" gives 235.
bool leading_number(std::string_view text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end != first;
}

bool whole_int(std::string_view text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool valid_date(int month, int day) {
    static const int days_in_month[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month[month - 1];
}

std::string format_value(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

bool read_wea_header(std::istream& in, WeaFile& wea, int& line_number, std::string& error) {
    std::string line;
    bool too_long = false;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(line_number) + ": " + what;
        return false;
    };
    if (!next_line(in, line, line_number, too_long)) {
        ++line_number;
        return fail(in.bad() ? "read error" : "missing header");
    }
    if (too_long) return fail("line too long");
    if (line.rfind("place", 0) != 0 || (line.size() > 5 && !is_space(line[5]))) {
        return fail("expected \"place\"");
    }
    wea.place = line.size() > 6 ? line.substr(6) : std::string();

    struct HeaderField {
        const char* keyword;
        double* value;
        double limit;       // largest magnitude accepted
        bool leading_only;  // only the leading number counts (climate codes may follow)
    };
    double units = 0.0;
    const HeaderField fields[] = {{"latitude", &wea.latitude, 90.0, false},
                                  {"longitude", &wea.longitude, 180.0, false},
                                  // Time zones run from UTC-12 to UTC+14: the clocks of Samoa
                                  // and Kiribati keep meridians 195 and 210 degrees east.
                                  {"time_zone", &wea.time_zone, 210.0, false},
                                  {"site_elevation", &wea.elevation, 1e5, true},
                                  {"weather_data_file_units", &units, 10.0, false}};
    for (const HeaderField& field : fields) {
        const std::string expected = std::string("expected \"") + field.keyword + "\" and a number";
        if (!next_line(in, line, line_number, too_long)) {
            ++line_number;
            return fail(in.bad() ? std::string("read error") : expected);
        }
        if (too_long) return fail("line too long");
        const std::vector<std::string_view> words = fields_of(line);
        if (words.size() != 2 || words[0] != field.keyword) return fail(expected);
        const bool number = field.leading_only ? leading_number(words[1], *field.value)
                                               : whole_number(words[1], *field.value);
        if (!number || !std::isfinite(*field.value)) return fail(expected);
        if (std::abs(*field.value) > field.limit) {
            return fail(std::string(field.keyword) + " " + format_value(*field.value) + " out of range [-" +
                        format_value(field.limit) + ", " + format_value(field.limit) + "]");
        }
    }
    if (units != 1.0) return fail("only weather_data_file_units 1 is supported");
    wea.units = 1;
    return true;
}

bool read_wea_record(std::istream& in, int& line_number, WeaRecord& record) {
    std::string line;
    bool too_long = false;
    do {
        if (!next_line(in, line, line_number, too_long)) return false;
    } while (!too_long && fields_of(line).empty());

    record = WeaRecord();
    record.line = line_number;
    auto unusable = [&](const std::string& why) {
        record.usable = false;
        record.problem = why;
        return true;
    };
    if (too_long) return unusable("line too long");
    const std::vector<std::string_view> f = fields_of(line);
    if (f.size() != 5 || !whole_int(f[0], record.month) || !whole_int(f[1], record.day) ||
        !whole_number(f[2], record.hour) || !whole_number(f[3], record.direct) ||
        !whole_number(f[4], record.diffuse)) {
        return unusable("expected \"month day hour direct diffuse\"");
    }
    if (!valid_date(record.month, record.day)) return unusable("invalid date");
    if (!std::isfinite(record.hour) || record.hour < 0.0 || record.hour > 24.0)
        return unusable("invalid hour");
    auto plausible = [](double irradiance) {
        return std::isfinite(irradiance) && irradiance >= 0.0 && irradiance <= solar_constant;
    };
    if (!plausible(record.direct))
        return unusable("direct irradiance " + format_value(record.direct) + " W/m2 out of range");
    if (!plausible(record.diffuse)) {
        return unusable("diffuse irradiance " + format_value(record.diffuse) + " W/m2 out of range");
    }
    return true;
}

bool read_wea(std::istream& in, WeaFile& wea, std::string& error) {
    int line_number = 0;
    if (!read_wea_header(in, wea, line_number, error)) return false;
    WeaRecord record;
    while (read_wea_record(in, line_number, record)) wea.records.push_back(record);
    if (in.bad()) {
        error = "line " + std::to_string(line_number + 1) + ": read error";
        return false;
    }
    return true;
}

}  // namespace gendaymtx
