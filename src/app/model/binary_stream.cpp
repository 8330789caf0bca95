/*
 * Reads and writes counts, strings and Qt text on top of read_value and write_value, and vets the
 * floating-point numbers read_value passes in. Errors travel in the stream state: a refused
 * number, count or length sets failbit, so later reads fail too and a caller can test once after
 * several. The Qt text functions all go through the length-prefixed string pair.
 */
#include "binary_stream.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <limits>

ibinarystream::~ibinarystream() = default;
obinarystream::~obinarystream() = default;

namespace {

template <typename T>
bool check_numbers(std::istream& s, std::streamoff at, const T* values, std::size_t count) {
    auto* in = dynamic_cast<ibinarystream*>(&s);
    if (!in) return true;
    // Noted before the limit test, so a refused number is listed too. With at = 100, the second
    // float of an array is noted at 104.
    if (in->numbers_read)
        for (std::size_t i = 0; i < count; ++i)
            in->numbers_read->push_back({at + static_cast<std::streamoff>(i * sizeof(T)), sizeof(T)});
    if (!(in->number_limit > 0.0)) return true;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = static_cast<double>(values[i]);
        if (std::isfinite(v) && std::fabs(v) <= in->number_limit) continue;
        // A later refusal keeps the first offset.
        if (in->refused_number_at < 0)
            in->refused_number_at = at + static_cast<std::streamoff>(i * sizeof(T));
        s.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

}  // namespace

bool check_stored_numbers(std::istream& s, std::streamoff at, const float* values, std::size_t count) {
    return check_numbers(s, at, values, count);
}

bool check_stored_numbers(std::istream& s, std::streamoff at, const double* values, std::size_t count) {
    return check_numbers(s, at, values, count);
}

std::size_t stream_bytes_left(std::istream& s) {
    if (s.fail()) return 0;
    // In a string stream this is the unread rest of the buffer; the -1 possible at its end becomes
    // 0.
    const std::streamsize n = s.rdbuf()->in_avail();
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool read_count(std::istream& s, std::int32_t& count, std::size_t min_record_bytes) {
    count = 0;
    std::int32_t n = 0;
    if (!read_value(s, n)) return false;
    // Dividing avoids the overflow a product could have. With 100 bytes left after the count and
    // 12-byte records, 100 / 12 = 8, so a count of 9 fails. A min_record_bytes of 0 leaves only
    // the sign test.
    if (n < 0 ||
        (min_record_bytes > 0 && static_cast<std::size_t>(n) > stream_bytes_left(s) / min_record_bytes)) {
        s.setstate(std::ios::failbit);
        return false;
    }
    count = n;
    return true;
}

std::istream& read_length_prefixed_string(std::istream& s, std::string& text) {
    std::uint32_t length = 0;
    if (!read_value(s, length)) return s;
    // Tested before the assign below, so a damaged length cannot cause a huge allocation.
    if (length > stream_bytes_left(s)) {
        text.clear();
        s.setstate(std::ios::failbit);
        return s;
    }
    text.assign(length, '\0');
    if (length > 0) s.read(text.data(), static_cast<std::streamsize>(length));
    return s;
}

std::ostream& write_length_prefixed_string(std::ostream& s, const std::string& text) {
    // The length is stored in 32 signed bits; a longer text fails before anything is written.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        s.setstate(std::ios::failbit);
        return s;
    }
    write_value(s, static_cast<std::int32_t>(text.size()));
    s.write(text.data(), static_cast<std::streamsize>(text.size()));
    return s;
}

bool read_utf8(std::istream& s, QString& text) {
    std::string bytes;
    if (!read_length_prefixed_string(s, bytes)) return false;
    text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return true;
}

bool read_utf8_to_nul(std::istream& s, QString& text) {
    std::string bytes;
    if (!read_length_prefixed_string(s, bytes)) return false;
    // c_str() without a size makes the conversion stop at the first zero byte, although the whole
    // field has been consumed.
    text = QString::fromUtf8(bytes.c_str());
    return true;
}

bool write_utf8(std::ostream& s, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return stream_ok(write_length_prefixed_string(s, std::string(bytes.constData(), bytes.size())));
}

bool write_utf8_to_nul(std::ostream& s, const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return write_utf8(s, nul < 0 ? text : text.left(nul));
}
