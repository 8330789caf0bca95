#include "sky_types.h"

#include <QtGlobal>
#include <iterator>

namespace sky_types {
namespace {

// The sky list's names, one per kind of sky.
//: CIE Overcast Sky
const char* const overcast = QT_TRANSLATE_NOOP("render_toolbox", "Overcast");
//: CIE Uniform Sky
const char* const uniform = QT_TRANSLATE_NOOP("render_toolbox", "Uniform");
//: CIE Intermediate Sky
const char* const intermediate = QT_TRANSLATE_NOOP("render_toolbox", "Intermediate");
//: CIE Sunny Sky
const char* const sunny = QT_TRANSLATE_NOOP("render_toolbox", "Sunny");

constexpr sky_group o = sky_group::overcast;
constexpr sky_group i = sky_group::intermediate;
constexpr sky_group c = sky_group::clear;

// clang-format off
const sky_type table[] = {
    // number, group, list name, description,
    //   sun, daylight factor, on by default, has cloud cover, cloud cover, number before 35
    {1, o, overcast, QT_TRANSLATE_NOOP("preferences_dialog",
         "1 - CIE Standard Overcast Sky, steep luminance gradation towards zenith, azimuthal uniformity"),
     false, true, true, true, 1.0, 0},
    {2, o, overcast, QT_TRANSLATE_NOOP("preferences_dialog",
         "2 - Overcast with steep luminance gradation and slight brightening towards the sun"),
     false, false, false, false, 0.5, 0},
    {3, o, overcast, QT_TRANSLATE_NOOP("preferences_dialog",
         "3 - Overcast, moderately graded with azimuthal uniformity"),
     false, false, false, false, 0.5, 0},
    {4, o, overcast, QT_TRANSLATE_NOOP("preferences_dialog",
         "4 - Overcast, moderately graded and slight brightening towards the sun"),
     false, false, false, false, 0.5, 0},
    {5, o, uniform, QT_TRANSLATE_NOOP("preferences_dialog",
         "5 - Sky of uniform luminance"),
     false, true, false, true, 1.0, 0},
    {6, i, intermediate, QT_TRANSLATE_NOOP("preferences_dialog",
         "6 - Partly cloudy sky, no gradation towards zenith, slight brightening towards the sun"),
     false, false, false, false, 0.5, 0},
    {7, i, intermediate, QT_TRANSLATE_NOOP("preferences_dialog",
         "7 - Partly cloudy sky, no gradation towards zenith, brighter circumsolar region"),
     false, false, true, true, 0.5, 1},
    {8, i, intermediate, QT_TRANSLATE_NOOP("preferences_dialog",
         "8 - Partly cloudy sky, no gradation towards zenith, distinct solar corona"),
     false, false, false, false, 0.5, 0},
    {9, i, intermediate, QT_TRANSLATE_NOOP("preferences_dialog",
         "9 - Partly cloudy sky with the obscured sun"),
     false, false, false, false, 0.5, 0},
    {10, i, intermediate, QT_TRANSLATE_NOOP("preferences_dialog",
         "10 - Partly cloudy with brighter circumsolar region"),
     false, false, false, false, 0.5, 0},
    {11, c, sunny, QT_TRANSLATE_NOOP("preferences_dialog",
         "11 - White-blue sky with distinct solar corona"),
     true, false, false, true, 0.0, 0},
    {12, c, sunny, QT_TRANSLATE_NOOP("preferences_dialog",
         "12 - CIE Standard Clear Sky low luminance turbidity"),
     true, false, true, true, 0.0, 2},
    {13, c, sunny, QT_TRANSLATE_NOOP("preferences_dialog",
         "13 - CIE Standard Clear Sky polluted atmosphere"),
     true, false, false, true, 0.0, 0},
    {14, c, sunny, QT_TRANSLATE_NOOP("preferences_dialog",
         "14 - Cloudless turbid sky with broad solar corona"),
     true, false, false, false, 0.5, 0},
    {15, c, sunny, QT_TRANSLATE_NOOP("preferences_dialog",
         "15 - White-blue turbid sky with broad solar corona"),
     true, false, false, false, 0.5, 0},
    // The shader's overcast law; never offered, yet a file may name it and it takes the sun.
    {16, sky_group::none, nullptr, nullptr,
     true, false, false, false, 0.5, 0},
};

const group_descriptor groups[] = {
    {o, QT_TRANSLATE_NOOP("render_output::InfoWidget", "Overcast"),
        QT_TRANSLATE_NOOP("render_output::InfoWidget", "CIE overcast sky"), 1},
    {i, QT_TRANSLATE_NOOP("render_output::InfoWidget", "Intermediate"),
        QT_TRANSLATE_NOOP("render_output::InfoWidget", "CIE intermediate sky"), 7},
    {c, QT_TRANSLATE_NOOP("render_output::InfoWidget", "Clear"),
        QT_TRANSLATE_NOOP("render_output::InfoWidget", "CIE clear sky"), 12},
};
// clang-format on

static_assert(std::size(table) <= flag_count, "every sky type needs a flag of the render settings");

}  // namespace

const sky_type* begin() {
    return std::begin(table);
}

const sky_type* end() {
    return std::end(table);
}

const sky_type* find(int number) {
    for (const sky_type& t : table)
        if (t.number == number) return &t;
    return nullptr;
}

const group_descriptor* find_group(sky_group group) {
    for (const group_descriptor& g : groups)
        if (g.group == group) return &g;
    return nullptr;
}

const group_descriptor* group_of(int number) {
    const sky_type* t = find(number);
    return t ? find_group(t->group) : nullptr;
}

bool offered(int number) {
    const sky_type* t = find(number);
    return t && t->description != nullptr;
}

bool has_sun(int number) {
    const sky_type* t = find(number);
    return t && t->has_sun;
}

double cloud_cover(int number, bool& known) {
    const sky_type* t = find(number);
    known = t && t->has_cloud_cover;
    return known ? t->cloud_cover : 0.5;
}

std::int32_t read_number(std::int32_t stored, std::int32_t version) {
    if (version < 35) {
        for (const sky_type& t : table)
            if (t.number_before_35 != 0 && t.number_before_35 == stored) {
                stored = t.number;
                break;
            }
    }
    return stored;
}

void default_flags(std::int32_t flags[flag_count]) {
    for (int n = 0; n < flag_count; ++n) flags[n] = 0;
    for (const sky_type& t : table)
        if (t.on_by_default) flags[t.number - 1] = 1;
}

void apply_group_rule(std::int32_t flags[flag_count]) {
    for (const group_descriptor& g : groups) {
        bool any = false;
        for (const sky_type& t : table) any = any || (t.group == g.group && flags[t.number - 1] != 0);
        if (!any) flags[g.fallback_type - 1] = 1;
    }
}

}  // namespace sky_types
