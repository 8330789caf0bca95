/*
 * Checks that sizes are unchanged at 96 dpi and above it become the cap once size * dpi / 72
 * exceeds it: at 144, 9 stays, 10 gives 18.
 */
#include "screen_dpi.h"

#include <gtest/gtest.h>

TEST(ScreenDpi, CapsSizesOnlyAboveNinetySixDpi) {
    struct Case {
        int size, cap;
        double dpi;
        int expected;
    };
    for (const Case& c :
         {Case{12, 18, 96.0, 12}, Case{30, 18, 96.0, 30}, Case{12, 18, 144.0, 18}, Case{8, 18, 144.0, 8},
          Case{9, 18, 144.0, 9}, Case{10, 18, 144.0, 18}, Case{12, 18, 110.0, 18}, Case{11, 18, 110.0, 11}}) {
        EXPECT_EQ(dpi_limited_size(c.size, c.cap, c.dpi), c.expected) << c.size << " at " << c.dpi;
    }
}
