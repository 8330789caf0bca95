/*
 * Turns a text file of refractive-index measurements into a flat float array. loadIORFile asks
 * readSamples for the samples; that picks a layout by file extension and hands the open stream to
 * readNkLayout or readCsv, which both pull lines through LineReader and match them with a regular
 * expression. The csv layout states each wavelength, while the other derives it from the range in
 * its first line and the running sample count. Lines that do not fit are skipped, but reaching the
 * sample limit drops the whole file.
 */
#include "NsgIor.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <vector>

#include "NsgNumberText_p.h"

namespace nsg {

namespace {

// A sample line holds two or three numbers: longer lines are damage. Bounding the line also keeps
// the regex engine (which recurses per character) away from deep stacks.
constexpr size_t kMaxLineLength = 1024;
constexpr size_t kMaxSamples = 1000000;
// A first line announcing more intervals than this is passed over, and the search for a first line
// goes on.
constexpr long long kMaxIntervals = 1000000;

// Kept in double until loadIORFile narrows to float; note that the member order differs from the
// output order.
struct Sample {
    double n, k, wavelength;
};

// Line reader over a byte stream: LF or CR LF end a line, trailing CR, LF and NUL are removed, a
// last line without a line break counts. Lines longer than kMaxLineLength are consumed and flagged.
class LineReader {
public:
    // Holds only a reference, so the stream must outlive the reader.
    explicit LineReader(std::istream& in) : in_(in) {}

    // False means that no byte was left. An empty line still returns true: "a\n\nb" yields "a",
    // "", "b" and then false. For an overlong line the text is cut to its first 1024 bytes, but
    // the rest is consumed, so the next call starts on a fresh line.
    bool next(std::string& line, bool& overlong) {
        line.clear();
        overlong = false;
        bool any = false;
        for (;;) {
            // Kept as int so that a 0xFF byte stays distinct from end of file.
            const int c = in_.get();
            if (c == std::char_traits<char>::eof()) break;
            any = true;
            if (c == '\n') break;
            if (line.size() < kMaxLineLength)
                line.push_back(char(c));
            else
                overlong = true;
        }
        if (!any) return false;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == '\0'))
            line.pop_back();
        return true;
    }

private:
    std::istream& in_;
};

// Match positions are offsets into the line, so it must be the very string that was matched,
// unchanged since.
double groupValue(const std::string& line, const std::smatch& m, int i) {
    return detail::toDouble(line.data() + m.position(i), size_t(m.length(i)));
}

// Without a dot the whole path counts as the extension, so a file called just "csv" is accepted.
// The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
std::string lowerExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Samples of the n, k layout; false when reading has to be abandoned.
bool readNkLayout(const std::string& path, std::istream& in, std::vector<Sample>& samples) {
    // Numbers: a literal decimal point, and (for n and k) a sign and an exponent.
    static const std::regex firstLine(
        R"(^\s*([1234])\s*[,;\t]?\s*(\d*\.?\d+)\s*[,;\t]?\s*(\d*\.?\d+)\s*[,;\t]?\s*(\d+)\s*$)",
        std::regex::ECMAScript | std::regex::icase);
    // The separator is optional: "1.5 0.2" and "1.5;0.2" both give 1.5 and 0.2.
    static const std::regex sampleLine(
        R"(^\s*([+-]?\d*\.?\d*(?:e[+-]?\d+)?)\s*[,;\t]?\s*([+-]?\d*\.?\d*(?:e[+-]?\d+)?)\s*$)",
        std::regex::ECMAScript | std::regex::icase);

    bool haveFirst = false;
    double first = 0.0, last = 0.0, factor = 1.0;
    bool reciprocal = false;
    // Both stay 0 until a first line is found, so a file without one gets no additional count
    // message.
    long long expected = 0, count = 0;

    LineReader reader(in);
    std::string line;
    bool overlong = false;
    std::smatch m;
    while (reader.next(line, overlong)) {
        if (overlong) continue;
        if (!haveFirst) {
            if (!std::regex_match(line, m, firstLine)) continue;
            // The digits may exceed the integer range; from_chars then reports an error and the
            // line is skipped like any other unusable first line.
            long long intervals = -1;
            const std::string digits = m[4].str();
            const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), intervals);
            if (res.ec != std::errc() || intervals < 0 || intervals > kMaxIntervals) continue;
            haveFirst = true;
            first = groupValue(line, m, 2);
            last = groupValue(line, m, 3);
            // Both ends of the range carry a sample: 4 intervals mean 5 samples.
            expected = intervals + 1;
            count = 0;
            // The pattern admits only 1 to 4, so the default branch is unit 4, taken as it stands.
            // Unit 2 turns 0.5 into 500; unit 3 turns 20000 into 0.002 and, by the reciprocal,
            // into 500; unit 1 turns 2 into about 619.9.
            switch (line[size_t(m.position(1))]) {
                case '1':
                    factor = 0.000806573;
                    reciprocal = true;
                    break;
                case '2':
                    factor = 1000.0;
                    reciprocal = false;
                    break;
                case '3':
                    factor = 1e-7;
                    reciprocal = true;
                    break;
                default:
                    factor = 1.0;
                    reciprocal = false;
                    break;
            }
            continue;
        }
        if (!std::regex_match(line, m, sampleLine)) continue;
        const double n = groupValue(line, m, 1);
        const double k = groupValue(line, m, 2);
        if (!std::isfinite(n) || !std::isfinite(k)) continue;
        // Tested before storing, so exactly kMaxSamples samples are accepted and one more abandons
        // the file.
        if (samples.size() >= kMaxSamples) {
            std::fprintf(stderr,
                         "Index-of-refraction file \"%s\" has more than %zu samples; it is not read.\n",
                         path.c_str(), kMaxSamples);
            return false;
        }
        // Positions are spaced evenly in the file's own unit and converted afterwards. With unit
        // 3, a range of 10000 to 20000 and 2 intervals, the positions 10000, 15000 and 20000
        // become 1000, 666.7 and 500.
        const long long intervals = expected - 1;
        double position;
        // Keeps the division below from becoming 0 / 0.
        if (intervals == 0)
            position = first;  // one sample: every one sits at the first position
        else if (count > intervals)
            position = last;
        else
            position = first + double(count) / double(intervals) * (last - first);
        position *= factor;
        if (reciprocal) position = 1.0 / position;
        samples.push_back({n, k, position});
        ++count;
    }
    if (!haveFirst) std::fputs("Did not find a first line in file?\n", stderr);
    // A wrong count is only reported; the samples read so far are still used.
    if (count != expected) std::fprintf(stderr, "Found %lld samples but expected %lld.\n", count, expected);
    return true;
}

bool readCsv(const std::string& path, std::istream& in, std::vector<Sample>& samples) {
    // Both separators are required here, and nothing may follow the third number. CR LF files
    // match only because LineReader strips the CR.
    static const std::regex csvLine(
        R"(^\s*([+-]?\d*\.?\d*(?:e[+-]?\d+)?)\s*[,;\t]\s*([+-]?\d*\.?\d*(?:e[+-]?\d+)?)\s*[,;\t]\s*([+-]?\d*\.?\d*(?:e[+-]?\d+)?)$)",
        std::regex::ECMAScript | std::regex::icase);
    LineReader reader(in);
    std::string line;
    bool overlong = false;
    std::smatch m;
    while (reader.next(line, overlong)) {
        if (overlong || !std::regex_match(line, m, csvLine)) continue;
        const double wavelength = groupValue(line, m, 1);
        const double n = groupValue(line, m, 2);
        const double k = groupValue(line, m, 3);
        // Written as a negated test so that NaN, which fails every comparison, is rejected too.
        if (!(n >= 0.0 && k >= 0.0 && std::isfinite(n) && std::isfinite(k))) {
            std::fputs("Real and imaginary parts of ior must be non-negative. Skipping sample\n", stderr);
            continue;
        }
        if (!std::isfinite(wavelength)) {
            std::fputs("Wavelength of ior sample is not a finite number. Skipping sample\n", stderr);
            continue;
        }
        if (samples.size() >= kMaxSamples) {
            std::fprintf(stderr,
                         "Index-of-refraction file \"%s\" has more than %zu samples; it is not read.\n",
                         path.c_str(), kMaxSamples);
            return false;
        }
        samples.push_back({n, k, wavelength});
    }
    return true;
}

std::vector<Sample> readSamples(const std::string& path) {
    std::vector<Sample> samples;
    // The name would end at the NUL when passed on as a C string, and a different file could be
    // opened.
    if (path.find('\0') != std::string::npos) {
        std::fputs("Index-of-refraction file name holds a NUL character; it is not read.\n", stderr);
        return samples;
    }
    const std::string ext = lowerExtension(path);
    const bool nkLayout = ext == "nk" || ext == "ior";
    if (!nkLayout && ext != "csv") {
        std::fprintf(stderr,
                     "Index-of-refraction file \"%s\" is neither .nk, .ior nor .csv; it is not read.\n",
                     path.c_str());
        return samples;
    }
    // The path's bytes name the file as they stand: no conversion that could fail.
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "Cannot open index-of-refraction file \"%s\".\n", path.c_str());
        return samples;
    }
    const bool ok = nkLayout ? readNkLayout(path, in, samples) : readCsv(path, in, samples);
    // Discards the partial list, so the caller gets the whole file or nothing.
    if (!ok) samples.clear();
    return samples;
}

}  // namespace

// The array is built in a local and moved to out as the last step, so an exception from matching
// or allocation leaves the caller's data as it was.
bool loadIORFile(const std::string& path, FloatArray& out) {
    try {
        const std::vector<Sample> samples = readSamples(path);
        if (samples.empty()) return false;
        FloatArray result;
        result.reserve(qsizetype(samples.size() * 3));
        for (const Sample& s : samples) {
            result.append(float(s.wavelength));
            result.append(float(s.n));
            result.append(float(s.k));
        }
        out = std::move(result);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Cannot read index-of-refraction file \"%s\": %s\n", path.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "Cannot read index-of-refraction file \"%s\".\n", path.c_str());
    }
    return false;
}

}  // namespace nsg
