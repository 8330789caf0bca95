#pragma once
// The first argument of the SketchUp and DWG converters; they refuse to run without it. Plain C++
// without Qt, so that the converters include the very text the program hands them.

inline constexpr char converter_marker[] = "obrant-conv-1";
static_assert(sizeof(converter_marker) == 14, "the converters expect a 13-character marker");
