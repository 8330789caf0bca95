/*
 * Turns a weather tape into a sky matrix in text form, with a row per patch and a column per time
 * step. run parses the arguments, reads the whole tape from a file or standard input, computes a
 * column for each record and then prints header and values. The input is fully checked before the
 * first byte goes to the output, so a bad tape leaves no partial matrix. Messages go to the error
 * stream, and each failure returns 1.
 */
#include "gendaymtx_app.h"

#include "sky_column.h"
#include "wea_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>

namespace gendaymtx {

namespace {

const char usage[] =
    "Usage: gendaymtx [-m 1][-c r g b][-g r g b][-d|-s][-r deg][-O0|-O1] [weather.wea]\n"
    "  -m 1      145 sky patches and the ground (the only subdivision offered)\n"
    "  -c r g b  sky colour (default 1 1 1)\n"
    "  -g r g b  ground reflectance (default 0.2 0.2 0.2)\n"
    "  -d        the sun only (sky patches 0)\n"
    "  -s        the sky only (no sun)\n"
    "  -r deg    rotate the sky counter-clockwise about the zenith\n"
    "  -O0, -O1  visible (default) or solar radiance\n";

// The whole text must be one finite number: "1.5x", "inf" and empty text are refused. from_chars
// ignores the locale but does not accept a leading plus, so that is skipped first.
bool parse_number(const std::string& text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && std::isfinite(value);
}

struct Command {
    SkyOptions options;
    std::string wea_path;  // empty: standard input
};

// False on anything the command does not understand.
bool parse_arguments(const std::vector<std::string>& arguments, Command& command) {
    const size_t n = arguments.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string& a = arguments[i];
        auto numbers = [&](size_t count, double* values) {
            // The last value sits at i + count, which must be below n: "-c" at index 0 with three
            // values needs n of at least 4.
            if (i + count >= n) return false;
            for (size_t k = 0; k < count; ++k) {
                if (!parse_number(arguments[i + 1 + k], values[k])) return false;
            }
            // Leaves i on the last value taken, so the loop's own increment moves to the next
            // option and a negative number is not mistaken for one.
            i += count;
            return true;
        };
        if (a == "-m") {
            double subdivision = 0.0;
            if (!numbers(1, &subdivision) || subdivision != 1.0) return false;
        } else if (a == "-c") {
            if (!numbers(3, command.options.sky_colour.data())) return false;
        } else if (a == "-g") {
            if (!numbers(3, command.options.ground_colour.data())) return false;
        } else if (a == "-d") {
            command.options.include_sky = false;
        } else if (a == "-s") {
            command.options.include_sun = false;
        } else if (a == "-r") {
            if (!numbers(1, &command.options.rotation)) return false;
        } else if (a == "-O0") {
            command.options.visible = true;
        } else if (a == "-O1") {
            command.options.visible = false;
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else if (i + 1 == n) {
            // A path is accepted as the last argument only; "weather.wea -s" is refused.
            command.wea_path = a;
        } else {
            return false;
        }
    }
    return true;
}

void append_value(std::string& text, float value) {
    char buffer[32];
    // Three significant digits, as printf's "%.3g".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 3);
    // to_chars writes no terminating zero, so the end comes from result.ptr. 1234 becomes
    // "1.23e+03" and 0.012345 becomes "0.0123".
    text.append(buffer, result.ptr);
}

std::string fixed8(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.8f", value);
    return buffer;
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::istream& standard_input, std::ostream& out,
        std::ostream& err) {
    Command command;
    if (!parse_arguments(arguments, command)) {
        err << usage;
        return 1;
    }

    WeaFile wea;
    std::string error;
    bool read = false;
    if (command.wea_path.empty()) {
        read = read_wea(standard_input, wea, error);
    } else {
        // Binary mode hands line ends over unchanged; read_wea strips a carriage return itself.
        std::ifstream file(command.wea_path, std::ios::binary);
        if (!file) {
            err << "gendaymtx: cannot open weather file " << command.wea_path << "\n";
            err << "gendaymtx: input weather tape format error\n";
            return 1;
        }
        read = read_wea(file, wea, error);
    }
    if (!read) {
        err << "gendaymtx: input weather tape format error (" << error << ")\n";
        return 1;
    }

    const Site site{wea.latitude, wea.longitude, wea.time_zone};
    const size_t steps = wea.records.size();
    std::vector<SkyColumn> columns(steps);
    // Columns are computed by time but printed by patch, so all of them must be in memory before
    // the first row can be written.
    for (size_t t = 0; t < steps; ++t) compute_sky_column(site, wea.records[t], command.options, columns[t]);

    std::string text = "#?RADIANCE\ngendaymtx";
    for (const std::string& a : arguments) text += " " + a;
    // The longitude changes sign here: 71 on the tape is printed as -71.00000000.
    text += "\nLATLONG= " + fixed8(wea.latitude) + " " + fixed8(-wea.longitude) + "\n";
    text += "NROWS=" + std::to_string(patch_count) + "\n";
    text += "NCOLS=" + std::to_string(steps) + "\n";
    text += "NCOMP=3\nFORMAT=ascii\n\n";
    out << text;

    for (int p = 0; p < patch_count; ++p) {
        text.clear();
        for (size_t t = 0; t < steps; ++t) {
            // Patch p owns three consecutive values starting at 3p, so patch 2 uses 6, 7 and 8.
            const float* v = &columns[t][3 * static_cast<size_t>(p)];
            append_value(text, v[0]);
            text += ' ';
            append_value(text, v[1]);
            text += ' ';
            append_value(text, v[2]);
            text += '\n';
        }
        // An empty line closes each patch's block of time steps; with a single step there are no
        // blocks to separate.
        if (steps > 1) text += '\n';
        out << text;
    }
    // Flushing before the test brings out failures of writes that were still buffered, such as on
    // a full disk.
    out.flush();
    if (!out) {
        err << "gendaymtx: write error\n";
        return 1;
    }
    return 0;
}

}  // namespace gendaymtx
