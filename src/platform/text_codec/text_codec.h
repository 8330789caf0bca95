#pragma once
// UTF-8 and Base64 for the code that has no Qt (Qt code uses QString and QByteArray).

#include <string>
#include <string_view>

namespace text_codec {

// Appends one character as UTF-8; what is no code point (a surrogate, beyond U+10FFFF) comes out
// as U+FFFD.
void append_utf8(std::string& out, char32_t c);

// Wide characters (UTF-32 here) as UTF-8, each through append_utf8.
std::string utf8_of_wide(std::wstring_view text);

// Standard Base64 (RFC 4648, "+" and "/") read up to the first "=" or other character outside the
// alphabet: every four characters give three bytes, a final two or three give one or two, a final
// single one gives nothing. Never fails.
std::string base64_decode_prefix(std::string_view text);

}  // namespace text_codec
