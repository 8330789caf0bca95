#include "gendaymtx_app.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <new>
#include <ostream>

#include "sky_column.h"
#include "wea_reader.h"

namespace gendaymtx {

namespace {

// Powers of ten from 1e-50 to 1e50: a float's scale lies within.
const std::array<double, 101> powers_of_ten = [] {
    std::array<double, 101> p{};
    for (int k = -50; k <= 50; ++k) p[static_cast<std::size_t>(k + 50)] = std::pow(10.0, k);
    return p;
}();

double ten(int k) {
    return powers_of_ten[static_cast<std::size_t>(k + 50)];
}

}  // namespace

// Three significant digits, as printf's "%.3g", without the cost of a general formatter (most of
// the program's time): the value scaled to three digits in double precision, which holds a float's
// value times a power of ten to about 1e-15, and rounded half to even; a scaled value within 1e-9
// of a rounding boundary (where that error could matter) goes to the exact formatter.
char* format_3g(char* out, float value) {
    auto exact = [](char* at, float x) {
        return std::to_chars(at, at + 32, x, std::chars_format::general, 3).ptr;
    };
    if (value == 0.0f) {
        if (std::signbit(value)) *out++ = '-';
        *out++ = '0';
        return out;
    }
    if (!std::isfinite(value)) return exact(out, value);
    double v = value;
    if (v < 0.0) {
        *out++ = '-';
        v = -v;
    }
    // The decimal exponent from the binary one (log10 2 = 0.30103), put right below.
    int binary = 0;
    std::frexp(v, &binary);
    int e = static_cast<int>(std::floor((binary - 1) * 0.30102999566398120));
    double scaled = v * ten(2 - e);
    while (scaled >= 1000.0) {
        ++e;
        scaled = v * ten(2 - e);
    }
    while (scaled < 100.0) {
        --e;
        scaled = v * ten(2 - e);
    }
    const double fraction = scaled - std::floor(scaled);
    if (std::fabs(fraction - 0.5) < 1e-9) return exact(out, static_cast<float>(v));
    int digits = static_cast<int>(std::nearbyint(scaled));
    if (digits >= 1000) {
        digits /= 10;
        ++e;
    }
    char d[3] = {static_cast<char>('0' + digits / 100), static_cast<char>('0' + digits / 10 % 10),
                 static_cast<char>('0' + digits % 10)};
    int kept = 3;
    while (kept > 1 && d[kept - 1] == '0') --kept;
    if (e < -4 || e >= 3) {
        *out++ = d[0];
        if (kept > 1) {
            *out++ = '.';
            for (int k = 1; k < kept; ++k) *out++ = d[k];
        }
        *out++ = 'e';
        *out++ = e < 0 ? '-' : '+';
        const int a = e < 0 ? -e : e;
        if (a >= 100) *out++ = static_cast<char>('0' + a / 100);
        *out++ = static_cast<char>('0' + a / 10 % 10);
        *out++ = static_cast<char>('0' + a % 10);
        return out;
    }
    if (e < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int k = -1; k > e; --k) *out++ = '0';
        for (int k = 0; k < kept; ++k) *out++ = d[k];
        return out;
    }
    // e is 0, 1 or 2: e + 1 digits before the point.
    for (int k = 0; k <= e; ++k) *out++ = d[k];
    if (kept > e + 1) {
        *out++ = '.';
        for (int k = e + 1; k < kept; ++k) *out++ = d[k];
    }
    return out;
}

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
            if (i + count >= n) return false;
            for (size_t k = 0; k < count; ++k) {
                if (!parse_number(arguments[i + 1 + k], values[k])) return false;
            }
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
            command.wea_path = a;
        } else {
            return false;
        }
    }
    return true;
}

char* append_value(char* out, float value) {
    return format_3g(out, value);
}

std::string fixed8(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.8f", value);
    return buffer;
}

// The columns in blocks of fixed size, so that growing never copies them and the peak memory stays
// the matrix itself plus one block.
class Columns {
public:
    static constexpr size_t block = 1024;

    SkyColumn& append() {
        if (count_ % block == 0) blocks_.push_back(std::make_unique_for_overwrite<SkyColumn[]>(block));
        return blocks_.back()[count_++ % block];
    }
    const SkyColumn& operator[](size_t i) const { return blocks_[i / block][i % block]; }
    size_t size() const { return count_; }
    void release() {
        blocks_.clear();
        blocks_.shrink_to_fit();
        count_ = 0;
    }

private:
    std::vector<std::unique_ptr<SkyColumn[]>> blocks_;
    size_t count_ = 0;
};

// Reads the records one by one and turns each into its column at once; the records are not kept.
// Every record that cannot be used is named with its line on the error stream and gives zeros.
bool make_columns(std::istream& in, const WeaFile& header, const SkyOptions& options, int line_number,
                  Columns& columns, std::ostream& err, const std::string& file_name) {
    const Site site{header.latitude, header.longitude, header.time_zone};
    WeaRecord record;
    while (read_wea_record(in, line_number, record)) {
        if (!record.usable) {
            err << "gendaymtx: " << file_name << ", line " << record.line << ": " << record.problem
                << "; the hour is written as zeros\n";
        }
        compute_sky_column(site, record, options, columns.append());
    }
    if (in.bad()) {
        err << "gendaymtx: " << file_name << ", line " << line_number + 1 << ": read error\n";
        return false;
    }
    return true;
}

void write_matrix(std::ostream& out, const std::vector<std::string>& arguments, const WeaFile& header,
                  const Columns& columns) {
    const size_t steps = columns.size();
    std::string text = "#?RADIANCE\ngendaymtx";
    for (const std::string& a : arguments) text += " " + a;
    text += "\nLATLONG= " + fixed8(header.latitude) + " " + fixed8(-header.longitude) + "\n";
    text += "NROWS=" + std::to_string(patch_count) + "\n";
    text += "NCOLS=" + std::to_string(steps) + "\n";
    text += "NCOMP=3\nFORMAT=ascii\n\n";
    out << text;

    // A fixed buffer: the text of a row is never held whole.
    constexpr size_t buffer_size = 1 << 16;
    constexpr size_t longest_triple = 3 * 32 + 4;
    std::vector<char> buffer(buffer_size);
    char* const begin = buffer.data();
    char* const flush_at = begin + buffer_size - longest_triple;
    char* p = begin;
    for (int row = 0; row < patch_count; ++row) {
        for (size_t t = 0; t < steps; ++t) {
            const float* v = &columns[t][3 * static_cast<size_t>(row)];
            p = append_value(p, v[0]);
            *p++ = ' ';
            p = append_value(p, v[1]);
            *p++ = ' ';
            p = append_value(p, v[2]);
            *p++ = '\n';
            if (p >= flush_at) {
                out.write(begin, p - begin);
                p = begin;
            }
        }
        if (steps > 1) *p++ = '\n';
    }
    out.write(begin, p - begin);
    out.flush();
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::istream& standard_input, std::ostream& out,
        std::ostream& err) {
    Command command;
    if (!parse_arguments(arguments, command)) {
        err << usage;
        return 1;
    }

    std::ifstream file;
    std::istream* in = &standard_input;
    const std::string file_name = command.wea_path.empty() ? std::string("standard input") : command.wea_path;
    if (!command.wea_path.empty()) {
        // A folder opens as a file would, and only its first read fails.
        std::error_code folder_error;
        if (std::filesystem::is_directory(command.wea_path, folder_error)) {
            err << "gendaymtx: cannot open weather file " << command.wea_path << ": it is a folder\n";
            return 1;
        }
        file.open(command.wea_path, std::ios::binary);
        if (!file) {
            err << "gendaymtx: cannot open weather file " << command.wea_path << "\n";
            err << "gendaymtx: input weather tape format error\n";
            return 1;
        }
        in = &file;
    }

    WeaFile header;
    std::string error;
    int line_number = 0;
    if (!read_wea_header(*in, header, line_number, error)) {
        err << "gendaymtx: " << file_name << ", " << error << "\n";
        if (!in->bad()) err << "gendaymtx: input weather tape format error\n";
        return 1;
    }

    Columns columns;
    try {
        if (!make_columns(*in, header, command.options, line_number, columns, err, file_name)) return 1;
        write_matrix(out, arguments, header, columns);
    } catch (const std::bad_alloc&) {
        const size_t hours = columns.size() + 1;
        columns.release();  // room for the message
        const double megabytes = static_cast<double>(hours) * sizeof(SkyColumn) / (1024.0 * 1024.0);
        err << "gendaymtx: out of memory: the matrix of " << hours << " or more hours needs at least "
            << static_cast<long long>(std::ceil(megabytes)) << " MB\n";
        return 1;
    }
    if (!out) {
        err << "gendaymtx: write error\n";
        return 1;
    }
    return 0;
}

}  // namespace gendaymtx
