#pragma once
// Texts between UTF-8 (the plug-in's names) and the wide characters of the AxF decoding library
// (UTF-32 here).

#include <stdexcept>
#include <string>

#include "text_codec.h"

namespace vorn {

// Strict: a byte sequence that is not UTF-8 (overlong forms and surrogates included) throws
// std::range_error("bad conversion").
inline std::wstring axfUtf8ToWide(const std::string& text) {
    std::wstring out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        int extra = 0;
        char32_t cp = 0, least = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xe0) == 0xc0) {
            extra = 1, cp = b & 0x1f, least = 0x80;
        } else if ((b & 0xf0) == 0xe0) {
            extra = 2, cp = b & 0x0f, least = 0x800;
        } else if ((b & 0xf8) == 0xf0) {
            extra = 3, cp = b & 0x07, least = 0x10000;
        } else {
            throw std::range_error("bad conversion");
        }
        if (i + extra >= n + (extra ? 0 : 1)) throw std::range_error("bad conversion");
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) throw std::range_error("bad conversion");
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            throw std::range_error("bad conversion");
        out.push_back(static_cast<wchar_t>(cp));
        i += size_t(extra) + 1;
    }
    return out;
}

// The zero-ended wide text as UTF-8 (empty for none); what is no code point comes out as U+FFFD.
inline std::string axfWideToUtf8(const wchar_t* text) {
    return text ? text_codec::utf8_of_wide(text) : std::string();
}

}  // namespace vorn
