// UTF-8 of single characters and wide texts, and Base64 read up to its end, against hand-written
// byte sequences.

#include "text_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, EveryLengthAndWhatIsNoCodePoint) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        char32_t c;
        std::string bytes;
    } cases[] = {
        {0x0, std::string(1, '\0')},
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE4, "\xC3\xA4"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xD800, replacement},  // surrogates are no code points
        {0xDBFF, replacement},
        {0xDC00, replacement},
        {0xDFFF, replacement},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFD, replacement},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, replacement},
        {0xFFFFFFFF, replacement},
    };
    for (const auto& c : cases) {
        std::string out = "<";
        text_codec::append_utf8(out, c.c);
        EXPECT_EQ(out, "<" + c.bytes) << std::hex << static_cast<unsigned long>(c.c);
    }
}

TEST(Utf8, WideTexts) {
    EXPECT_EQ(text_codec::utf8_of_wide(L""), "");
    EXPECT_EQ(text_codec::utf8_of_wide(L"B\u00e4u \u20ac\U0001F600"),
              "B\xC3\xA4u \xE2\x82\xAC\xF0\x9F\x98\x80");
    // A lone surrogate and a negative wide character each become one U+FFFD.
    const wchar_t odd[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(-1), L'b'};
    EXPECT_EQ(text_codec::utf8_of_wide(std::wstring_view(odd, 4)),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
}

TEST(Base64, GroupsTailsAndTheEndOfTheText) {
    const struct {
        std::string text, bytes;
    } cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWE", "Ma"},  // no padding: a tail of three gives two bytes, of two one byte
        {"TQ", "M"},
        {"T", ""},  // a single character carries no whole byte
        {"TWFuTQ", "ManM"},
        {"AAECAwQFBgcICQ==", std::string("\0\1\2\3\4\5\6\7\10\11", 10)},
        {"+/+/", "\xFB\xFF\xBF"},
        {"-_-_", ""},          // the URL-safe alphabet is not this one
        {"TWFu=TWFu", "Man"},  // "=" ends the text
        {"TWFu TWFu", "Man"},  // so does every other character outside the alphabet
        {"TW!Fu", "M"},
        {std::string("TWFu\0TWFu", 9), "Man"},
        {"TWFu\xC3\xA4TWFu", "Man"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_codec::base64_decode_prefix(c.text), c.bytes) << c.text;
}

}  // namespace
