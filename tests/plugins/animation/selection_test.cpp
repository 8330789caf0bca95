/*
 * Runs select_animation over a table of window lists, each at one time x, and compares the index
 * it returns with the expected one.
 */
#include "selection.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vornanim::AnimationWindow;
using vornanim::select_animation;

struct SelectionCase {
    const char* what;
    std::vector<AnimationWindow> list;
    float x;
    // Position in list as given, not in order of start; -1 when no unmuted window exists.
    int expected;
};

TEST(AnimationSelection, TableOfWindows) {
    // The second number is a length, so b ends at 3 + 5 = 8.
    const AnimationWindow a{0.0f, 5.0f, 0}, b{3.0f, 5.0f, 0};  // [0, 5] and [3, 8]
    // Either flag bit alone mutes. Both copies keep b's times, so they would win at 4 and 9 if the
    // flag were ignored.
    const AnimationWindow muted_b{3.0f, 5.0f, 0x1}, muted2{3.0f, 5.0f, 0x2};
    const SelectionCase cases[] = {
        {"both active: the later start", {a, b}, 4.0f, 1},
        {"only the first active", {a, b}, 2.0f, 0},
        {"both ended: the one that ended last", {a, b}, 9.0f, 1},
        {"between: the ended one holds", {{0, 1, 0}, {3, 1, 0}}, 2.0f, 0},
        {"both in the future: the earlier start", {a, b}, -1.0f, 0},
        {"both in the future, listed late first", {b, a}, -1.0f, 1},
        {"muted never selected", {a, muted_b}, 4.0f, 0},
        {"muted does not make another lose", {muted_b, a}, 4.0f, 1},
        {"second mute bit", {muted2, a}, 9.0f, 1},
        {"all muted", {muted_b}, 4.0f, -1},
        {"same start, both active: the later in the list", {{1, 2, 0}, {1, 5, 0}}, 2.0f, 1},
        {"same start, listed the other way", {{1, 5, 0}, {1, 2, 0}}, 2.0f, 1},
        {"window edges are active", {a, b}, 5.0f, 1},
        {"empty list", {}, 0.0f, -1},
    };
    // For the empty list data() may be null, so only the size of 0 guards the read.
    for (const SelectionCase& c : cases)
        EXPECT_EQ(select_animation(c.list.data(), c.list.size(), c.x), c.expected) << c.what;
}

}  // namespace
