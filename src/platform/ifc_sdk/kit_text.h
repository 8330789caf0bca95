#pragma once
// Small text helpers of the kit: names compared as IFC compares them, and the wide strings of
// IFC++ (to_utf8 is in the public header).

#include <string>
#include <string_view>

namespace ifc_sdk::detail {

std::string upper(std::string_view s);
// Equal ignoring ASCII case.
bool same_name(std::string_view a, std::string_view b);
std::wstring from_ascii(std::string_view s);

}  // namespace ifc_sdk::detail
