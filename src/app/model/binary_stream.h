#pragma once
// Binary streams of the project file and the daylight-coefficient files. A record reader or
// writer moves raw little-endian values through these and reports whether the stream is still
// good; a short payload shows up as a failed stream.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

class QString;

static_assert(std::endian::native == std::endian::little, "project files are little-endian");

// Where a floating-point number stood in a payload, and its size (4 or 8).
struct stored_number {
    std::streamoff at = 0;
    std::size_t size = 0;
};

// Input stream over one block's payload held in memory.
// The largest number a project file holds (the limit its reader sets): no coordinate, length or
// angle of a building comes near it (metres, degrees).
constexpr double largest_project_number = 1.0e7;

class ibinarystream : public std::istringstream {
public:
    ibinarystream() : std::istringstream(std::ios::in | std::ios::binary) {}
    explicit ibinarystream(const std::string& bytes)
        : std::istringstream(bytes, std::ios::in | std::ios::binary) {}
    ~ibinarystream() override;

    // When above 0, every stored floating-point number must be finite and no larger than this:
    // geometry code never sees NaN or values no building can have. The first refused number
    // fails the stream.
    double number_limit = 0.0;
    // Where the first refused number stood in the payload (-1: none).
    std::streamoff refused_number_at = -1;
    // When set, every floating-point number read is noted here.
    std::vector<stored_number>* numbers_read = nullptr;
};

// Output stream that collects one block's payload before it is written.
class obinarystream : public std::ostringstream {
public:
    obinarystream() : std::ostringstream(std::ios::out | std::ios::binary) {}
    ~obinarystream() override;
};

// True while neither the fail nor the bad state is set.
inline bool stream_ok(const std::ios& s) {
    return !s.fail();
}

// Bytes that remain to be read; 0 once the stream has failed.
std::size_t stream_bytes_left(std::istream& s);

// Checks `count` numbers just read from offset `at` of the stream (see ibinarystream); fails
// the stream when one is refused. Streams other than ibinarystream are not checked.
bool check_stored_numbers(std::istream& s, std::streamoff at, const float* values, std::size_t count);
bool check_stored_numbers(std::istream& s, std::streamoff at, const double* values, std::size_t count);

template <typename T>
std::istream& read_value(std::istream& s, T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (std::is_floating_point_v<T>) {
        const std::streamoff at = s.fail() ? std::streamoff(-1) : std::streamoff(s.tellg());
        if (s.read(reinterpret_cast<char*>(&value), sizeof(T))) check_stored_numbers(s, at, &value, 1);
    } else {
        s.read(reinterpret_cast<char*>(&value), sizeof(T));
    }
    return s;
}

template <typename T>
std::ostream& write_value(std::ostream& s, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    s.write(reinterpret_cast<const char*>(&value), sizeof(T));
    return s;
}

// Reads a 32-bit list count and checks it against what is left of the stream: a negative count,
// or one whose records (at least min_record_bytes each) cannot fit, fails the stream, so a damaged
// file never makes a reader allocate for records that are not there.
bool read_count(std::istream& s, std::int32_t& count, std::size_t min_record_bytes);

// String field: 32-bit length (read as unsigned) and exactly that many bytes, no terminator.
// A length beyond the remaining bytes fails the stream and leaves the text empty.
std::istream& read_length_prefixed_string(std::istream& s, std::string& text);
std::ostream& write_length_prefixed_string(std::ostream& s, const std::string& text);

// Qt text stored as its UTF-8 bytes in a string field.
bool read_utf8(std::istream& s, QString& text);
// The same, but the text ends at the first zero byte of the stored bytes.
bool read_utf8_to_nul(std::istream& s, QString& text);
bool write_utf8(std::ostream& s, const QString& text);
// Writes the text up to its first zero character.
bool write_utf8_to_nul(std::ostream& s, const QString& text);
