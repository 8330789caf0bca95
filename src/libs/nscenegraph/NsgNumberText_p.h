#pragma once
// Number reading that does not depend on the process locale (a Qt program runs under the user's
// LC_NUMERIC, where atof and scanf may take ',' as the decimal point). Internal to the library.

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace nsg::detail {

// Reads a number as strtod would from text[0, end): optional blanks and sign, digits with a full
// stop, an exponent, "inf" or "nan". Answers the characters used (0 when there is no number) and
// writes the value; out-of-range magnitudes become infinity or zero.
template <typename F>
inline size_t readNumber(const char* text, const char* end, F& value) {
    const char* p = text;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) ++p;
    bool negative = false;
    const char* body = p;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        body = p + 1;
    }
    // from_chars takes a minus sign but no plus: parse the unsigned body and apply the sign.
    if (body < end && (*body == '+' || *body == '-')) return 0;
    F v = 0;
    const auto res = std::from_chars(body, end, v, std::chars_format::general);
    if (res.ec == std::errc::invalid_argument || res.ptr == body) return 0;
    if (res.ec == std::errc::result_out_of_range) {
        const char* e = body;
        while (e < res.ptr && *e != 'e' && *e != 'E') ++e;
        const bool tiny = e + 1 < res.ptr && e[1] == '-';
        v = tiny ? F(0) : std::numeric_limits<F>::infinity();
    }
    value = negative ? -v : v;
    return size_t(res.ptr - text);
}

// atof without the locale: 0 when the text holds no number.
inline double toDouble(const char* text, size_t length) {
    double v = 0.0;
    return readNumber(text, text + length, v) ? v : 0.0;
}

// The "prefix%g,%g,...": the literal prefix, then up to n numbers separated by single commas;
// answers how many numbers were read, as sscanf counts conversions.
inline int scanHint(const char* text, const char* prefix, float* out, int n) {
    const size_t plen = std::strlen(prefix);
    if (std::strncmp(text, prefix, plen) != 0) return 0;
    const char* p = text + plen;
    const char* end = p + std::strlen(p);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            if (p >= end || *p != ',') break;
            ++p;
        }
        float v = 0.0f;
        const size_t used = readNumber(p, end, v);
        if (!used) break;
        out[i] = v;
        p += used;
        ++count;
    }
    return count;
}

}  // namespace nsg::detail
