#pragma once
// Product-kind bits shared by the catalogue, the openings and the edit modes.

#include <cstdint>

namespace product_kind {
constexpr std::uint32_t roof_window = 0x1;
constexpr std::uint32_t facade_window = 0x2;
constexpr std::uint32_t facade_door = 0x4;
constexpr std::uint32_t light_shaft = 0x40;
constexpr std::uint32_t lower_element = 0x80;
constexpr std::uint32_t flat_roof_1 = 0x100;
constexpr std::uint32_t vertical_element = 0x200;
constexpr std::uint32_t facade_line_1 = 0x400;
constexpr std::uint32_t facade_line_2 = 0x800;
constexpr std::uint32_t furniture = 0x7000;  // the three furniture families
constexpr std::uint32_t flat_roof_2 = 0x8000;
}  // namespace product_kind
