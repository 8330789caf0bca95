#include <gtest/gtest.h>

#include "NsgColor.h"

using namespace nsg;

namespace {
NColor named(float r, float g, float b, const char* name) {
    NColor c(r, g, b);
    c.setName(name);
    return c;
}
}  // namespace

TEST(Color, DefaultIsBlackAndNamedColourCarriesName) {
    Color black;
    EXPECT_EQ(black.rgba().r, 0.0f);
    EXPECT_EQ(black.rgba().a, 1.0f);
    Color c(named(1, 0, 0, "Red"));
    EXPECT_EQ(c.getColorName(), "Red");
    EXPECT_EQ(c.getName(0), "Red");
}

TEST(Color, AppendAndActiveIndex) {
    Color c(NColor(1, 0, 0));
    c.appendColor(NColor(0, 1, 0), 0.5f);
    EXPECT_TRUE(c.isMultiColor());
    EXPECT_EQ(c.nColors(), 2);
    EXPECT_EQ(c.rgba().r, 1.0f);
    c.setActiveIndex(5);
    EXPECT_EQ(c.activeIndex(), 0);
    c.setActiveIndex(1);
    EXPECT_EQ(c.rgba().g, 1.0f);
    EXPECT_EQ(c.rgba().a, 0.5f);
}

TEST(Color, DeleteKeepsActiveEntry) {
    Color c(NColor(1, 0, 0));
    c.appendColor(NColor(0, 1, 0), 1);
    c.appendColor(NColor(0, 0, 1), 1);
    c.setActiveIndex(2);
    c.deleteColor(2);
    EXPECT_EQ(c.activeIndex(), 1);
    c.deleteColor(0);
    EXPECT_EQ(c.activeIndex(), 0);
    EXPECT_TRUE(c.getActive().isSameColor(NColor(0, 1, 0)));
    // Deleting the last entry leaves no active entry: the getters answer the default.
    c.deleteColor(0);
    EXPECT_EQ(c.nColors(), 0);
    EXPECT_TRUE(c.getActive().isSameColor(NColor()));
    c.setColorName("x");
    EXPECT_EQ(c.getColorName(), "x");
}

TEST(Color, ClearMultiColorsKeepsActive) {
    Color c(NColor(1, 0, 0));
    c.appendColor(NColor(0, 1, 0), 0.25f);
    c.appendColor(NColor(0, 0, 1), 1);
    c.setActiveIndex(1);
    c.clearMultiColors();
    EXPECT_EQ(c.nColors(), 1);
    EXPECT_EQ(c.activeIndex(), 0);
    EXPECT_FALSE(c.isMultiColor());
    EXPECT_TRUE(c.getColor(0).isSameColor(NColor(0, 1, 0)));
    EXPECT_EQ(c.rgba().g, 1.0f);
    EXPECT_EQ(c.rgba().a, 0.25f);
}

TEST(Color, SetColorNames) {
    Color c(named(1, 0, 0, "Red"));
    c.setColor(named(0, 1, 0, "Green"), 0, Color::KeepName);
    EXPECT_EQ(c.getName(0), "Red");
    c.setColor(NColor(0, 0, 1), 0, Color::UseNewName);
    EXPECT_EQ(c.getName(0), "Red");
    EXPECT_EQ(c.rgba().b, 1.0f);
    c.setColor(named(0, 1, 0, "Green"), Color::UseNewName);
    EXPECT_EQ(c.getName(0), "Green");
    EXPECT_EQ(c.getColorName(), "Green");
}

TEST(Color, Equality) {
    const NColor col = named(0.2f, 0.4f, 0.6f, "A");
    Color a(col), b(col), c(col, 0.5f);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a == a.detachedClone());
    Color shared = a;
    Color clone = a.detachedClone();
    clone.setColorName("B");
    EXPECT_EQ(a.getName(0), "A");
    EXPECT_NE(a, clone);
    EXPECT_EQ(shared, a);
}

TEST(Color, SetColorsAndOutOfRange) {
    Color c(NColor(1, 0, 0));
    c.appendColor(NColor(0, 1, 0), 0.5f);
    c.appendColor(NColor(0, 0, 1), 0.5f);
    c.setActiveIndex(2);
    NColor cols[3] = {NColor(1, 1, 0), NColor(0, 1, 1), NColor(1, 0, 1)};
    c.setColors(vorn::Span<NColor>(cols, 3));
    for (int i = 0; i < 3; ++i) {
        c.setActiveIndex(i);
        EXPECT_EQ(c.rgba().a, 1.0f);
    }
    // Shrinking below the active entry keeps it inside the list.
    c.setColors(vorn::Span<NColor>(cols, 1));
    EXPECT_EQ(c.activeIndex(), 0);
    const NColor white = c.getColor(-1);
    EXPECT_TRUE(white.isSameColor(NColor(1, 1, 1)));
    EXPECT_TRUE(white.name().empty());
}

TEST(Color, AppendSelfEnds) {
    Color c(NColor(1, 0, 0));
    c.appendColor(NColor(0, 1, 0), 1);
    Color same = c;
    c.appendColor(same);
    EXPECT_EQ(c.nColors(), 4);
}
