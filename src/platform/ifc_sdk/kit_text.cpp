#include "kit_text.h"

#include <cctype>

#include "ifc_sdk/ifc_sdk.h"
#include "text_codec.h"

namespace ifc_sdk {

std::string to_utf8(const std::wstring& w) {
    return text_codec::utf8_of_wide(w);
}

namespace detail {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::wstring from_ascii(std::string_view s) {
    return std::wstring(s.begin(), s.end());
}

}  // namespace detail

}  // namespace ifc_sdk
