#pragma once
// The CIE standard general sky types the program knows: one row per type, read by the project
// file, the preferences, the render tool box, the results window's information panel and the
// sky and sun of a simulation. A new sky type is one row here (and its coefficients in the sky
// shader of plugins/dovuvuda).

#include <cstdint>

namespace sky_types {

// How many sky-type flags the render settings keep (and the project file and the configuration
// store, as "cie0" to "cie15").
constexpr int flag_count = 16;

// The CIE's groups of five: the information panel names a sky by its group, and the
// preferences keep at least one type of each group on.
enum class sky_group : std::uint8_t { none, overcast, intermediate, clear };

struct group_descriptor {
    sky_group group;
    // The information panel's names (translated in the context "InfoWidget"): with the type's
    // number after it, and alone for a daylight factor.
    const char* numbered_name;
    const char* plain_name;
    // The type switched on when the preferences leave the group empty.
    int fallback_type;
};

struct sky_type {
    int number;  // as stored in the project file and handed to the sky shader as "sky_type"
    sky_group group;
    // The sky list's name before " (n)" (context "render_toolbox"); nullptr when not offered.
    const char* list_name;
    // The preferences' check box (context "preferences_dialog"); nullptr when not offered.
    const char* description;
    bool has_sun;              // a rendering may add the location's sun to the sky
    bool for_daylight_factor;  // offered for a daylight factor
    bool on_by_default;        // offered in a new project and the preferences' reset
    bool has_cloud_cover;      // else the sun reports it and takes 0.5
    double cloud_cover;        // for the sun's illuminance: 1 overcast, 0 clear
    int number_before_35;      // the number files older than version 35 gave it; 0 for none
};

// Every known type in number order (1 to 15 offered, 16 known to the shader and the sun only).
const sky_type* begin();
const sky_type* end();

// The row of a type, nullptr for an unknown number (0 is "no sky chosen").
const sky_type* find(int number);
// The row of a group, nullptr for sky_group::none.
const group_descriptor* find_group(sky_group group);
const group_descriptor* group_of(int number);

// Offered in the preferences and the sky list (a flag of the render settings stands for it).
bool offered(int number);
bool has_sun(int number);
// The sun's cloud cover of a type; `known` tells whether the table gives one (0.5 otherwise).
double cloud_cover(int number, bool& known);

// A type as read from a project file of `version`.
std::int32_t read_number(std::int32_t stored, std::int32_t version);

// The flags of a new project (and the preferences' reset): one type of each group.
void default_flags(std::int32_t flags[flag_count]);
// Switches on each empty group's fallback type.
void apply_group_rule(std::int32_t flags[flag_count]);

}  // namespace sky_types
