// The table of sky types walked against the rules each of its readers wrote out before it.
#include "sky_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The rules as written out before the table (one copy of each).
namespace written {

// Integer division makes blocks of five: 1 to 5 give 1, 6 to 10 give 2, 11 to 15 give 3. Type 16
// gets 0 although it has a sun.
int group(int n) {  // 0 none, 1 overcast, 2 intermediate, 3 clear
    return n >= 1 && n <= 15 ? (n - 1) / 5 + 1 : 0;
}
// Type 5 lies in the overcast group by number but carries a name of its own; type 16 has none.
const char* list_name(int n) {
    if (n < 1 || n > 15) return nullptr;
    if (n <= 4) return "Overcast";
    if (n == 5) return "Uniform";
    if (n <= 10) return "Intermediate";
    return "Sunny";
}
bool has_sun(int n) {
    return n > 10 && n <= 16;
}
bool for_daylight_factor(int n) {
    return n == 1 || n == 5;
}
// An unlisted type still returns 0.5, the same value as type 7, so only known tells the two apart.
double cloud_cover(int n, bool& known) {
    known = true;
    switch (n) {
        case 1:
        case 5:
            return 1.0;
        case 7:
            return 0.5;
        case 11:
        case 12:
        case 13:
            return 0.0;
        default:
            known = false;
            return 0.5;
    }
}
// Below version 35 a stored 1 means type 7 and a stored 2 means type 12; other values pass
// through, even those that are no type.
std::int32_t read_number(std::int32_t t, std::int32_t version) {
    if (version < 35) {
        if (t == 1)
            t = 7;
        else if (t == 2)
            t = 12;
    }
    return t;
}
// Flag i stands for type i + 1. Each pair holds a group's first index and the index to set when
// its five flags are all zero. With only flag 8 set, flags 0 and 11 are added. Flag 15 belongs to
// no group and is neither read nor changed.
void apply_group_rule(std::int32_t flags[16]) {
    const int groups[3][2] = {{0, 0}, {5, 6}, {10, 11}};
    for (const auto& g : groups) {
        bool any = false;
        for (int i = g[0]; i < g[0] + 5; ++i) any = any || flags[i] != 0;
        if (!any) flags[g[1]] = 1;
    }
}

}  // namespace written

int group_number(sky_types::sky_group g) {
    return static_cast<int>(g);
}

}  // namespace

TEST(SkyTypes, EveryTypeFollowsTheWrittenRules) {
    // The range runs past both ends of the table, so lookups of unknown numbers are checked too.
    for (int n = -2; n <= 20; ++n) {
        SCOPED_TRACE(n);
        const sky_types::sky_type* t = sky_types::find(n);
        EXPECT_EQ(t != nullptr, n >= 1 && n <= 16);
        EXPECT_EQ(sky_types::offered(n), n >= 1 && n <= 15);
        EXPECT_EQ(sky_types::has_sun(n), written::has_sun(n));
        EXPECT_EQ(t && t->for_daylight_factor, written::for_daylight_factor(n));
        EXPECT_EQ(t ? group_number(t->group) : 0, written::group(n));
        const sky_types::group_descriptor* g = sky_types::group_of(n);
        EXPECT_EQ(g ? group_number(g->group) : 0, written::group(n));

        const char* name = t ? t->list_name : nullptr;
        const char* expected = written::list_name(n);
        // A missing name becomes an empty string first, since a std::string must not be built from
        // a null pointer.
        EXPECT_EQ(name ? std::string(name) : "", expected ? std::string(expected) : "");
        if (sky_types::offered(n)) {
            // The preferences' text starts with the type's number.
            EXPECT_EQ(std::string(t->description).rfind(std::to_string(n) + " - ", 0), 0u) << t->description;
        }

        bool known = false, written_known = false;
        // The values must agree even where the cover is unknown.
        EXPECT_EQ(sky_types::cloud_cover(n, known), written::cloud_cover(n, written_known));
        EXPECT_EQ(known, written_known);

        // 34 and 35 lie on either side of the change in numbering.
        for (std::int32_t version : {1, 30, 34, 35, 40, 47, 1001})
            EXPECT_EQ(sky_types::read_number(n, version), written::read_number(n, version)) << version;
    }
}

TEST(SkyTypes, TableIsInNumberOrderAndFitsTheFlags) {
    int previous = 0;
    for (const sky_types::sky_type* t = sky_types::begin(); t != sky_types::end(); ++t) {
        // Strictly rising from 0 rules out duplicates and numbers below 1.
        EXPECT_GT(t->number, previous);
        EXPECT_LE(t->number, sky_types::flag_count);
        previous = t->number;
    }
}

TEST(SkyTypes, GroupNamesAndFallbacks) {
    struct Case {
        sky_types::sky_group group;
        const char* numbered;
        const char* plain;
        // A type number, not a flag index: 7 here is flag 6.
        int fallback;
    };
    const Case cases[] = {
        {sky_types::sky_group::overcast, "Overcast", "CIE overcast sky", 1},
        {sky_types::sky_group::intermediate, "Intermediate", "CIE intermediate sky", 7},
        {sky_types::sky_group::clear, "Clear", "CIE clear sky", 12},
    };
    for (const Case& c : cases) {
        const sky_types::group_descriptor* g = sky_types::find_group(c.group);
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(g->numbered_name, c.numbered);
        EXPECT_STREQ(g->plain_name, c.plain);
        EXPECT_EQ(g->fallback_type, c.fallback);
    }
    EXPECT_EQ(sky_types::find_group(sky_types::sky_group::none), nullptr);
}

TEST(SkyTypes, DefaultFlagsAreOneTypeOfEachGroup) {
    std::int32_t flags[sky_types::flag_count];
    sky_types::default_flags(flags);
    // Indices 0, 6 and 11 are types 1, 7 and 12, the fallbacks of the three groups.
    for (int i = 0; i < sky_types::flag_count; ++i) EXPECT_EQ(flags[i], i == 0 || i == 6 || i == 11) << i;
}

TEST(SkyTypes, GroupRuleMatchesTheWrittenOneForEveryChoice) {
    // Every combination of the sixteen flags.
    for (std::uint32_t bits = 0; bits < (1u << sky_types::flag_count); ++bits) {
        std::int32_t flags[sky_types::flag_count], expected[sky_types::flag_count];
        // Bit i becomes flag i in both arrays, because each rule changes its array in place.
        for (int i = 0; i < sky_types::flag_count; ++i) flags[i] = expected[i] = (bits >> i) & 1u;
        sky_types::apply_group_rule(flags);
        written::apply_group_rule(expected);
        // The assertion ends the test at the first mismatch, and the printed bits give the failing
        // combination.
        ASSERT_EQ(std::memcmp(flags, expected, sizeof flags), 0) << bits;
    }
}
