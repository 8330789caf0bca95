#include <gtest/gtest.h>

#include "NsgGradient.h"

using namespace nsg;

namespace {
std::vector<float> locations(const ColorGradient& g) {
    std::vector<float> out;
    for (const ColorGradientStop& s : g.getStops()) out.push_back(s.getLocation());
    return out;
}
const vornColor_rgba kRed{1, 0, 0, 1};
}  // namespace

TEST(Gradient, AddSortsStably) {
    ColorGradient g;
    g.addColorStop(kRed, 0.5f, 0, 0);
    g.addColorStop(kRed, 0.2f, 0, 0);
    g.addColorStop(kRed, 0.8f, 0, 0);
    EXPECT_EQ(locations(g), (std::vector<float>{0.2f, 0.5f, 0.8f}));
    g.addColorStop(kRed, 0.5f, 1, 0);
    g.addColorStop(kRed, 0.5f, 2, 0);
    EXPECT_EQ(g.colorStop(1).getSlopeLeft(), 0.0f);
    EXPECT_EQ(g.colorStop(2).getSlopeLeft(), 1.0f);
    EXPECT_EQ(g.colorStop(3).getSlopeLeft(), 2.0f);
}

TEST(Gradient, AddAt) {
    ColorGradient g;
    g.addColorStop(kRed, 0.2f, 0, 0);
    g.addColorStop(kRed, 0.5f, 0, 0);
    EXPECT_FALSE(g.addColorStopAt(2, kRed, 0.9f, 0, 0, true));
    ColorGradient h = g;
    EXPECT_TRUE(g.addColorStopAt(0, kRed, 0.9f, 0, 0, false));
    EXPECT_EQ(locations(g), (std::vector<float>{0.9f, 0.5f}));
    EXPECT_TRUE(h.addColorStopAt(0, kRed, 0.9f, 0, 0, true));
    EXPECT_EQ(locations(h), (std::vector<float>{0.5f, 0.9f}));
}

TEST(Gradient, Resize) {
    ColorGradient g;
    g.addColorStop(kRed, 0.7f, 0, 0);
    g.resizeStops(3);
    EXPECT_EQ(locations(g), (std::vector<float>{0.7f, 0.0f, 0.0f}));
    const vornColor_rgba c = g.colorStop(2).getColor();
    EXPECT_EQ(c.r + c.g + c.b, 0.0f);
    EXPECT_EQ(c.a, 1.0f);
    g.resizeStops(0);
    EXPECT_EQ(g.getNStops(), 0u);
}

TEST(Gradient, SharingCopyMoveReset) {
    ColorGradient g;
    g.addColorStop(kRed, 0.3f, 0, 0);
    ColorGradient copy = g;
    g.clearStops();
    EXPECT_EQ(copy.getNStops(), 1u);

    ColorGradient r;
    r.reset(copy);
    copy.setBlend(true);
    EXPECT_FALSE(r == copy);
    r.setBlend(true);
    EXPECT_TRUE(r == copy);
    r.addColorStop(kRed, 0.9f, 0, 0);
    EXPECT_EQ(copy.getNStops(), 1u);

    ColorGradient moved(std::move(r));
    EXPECT_EQ(r.getNStops(), 0u);
    EXPECT_EQ(moved.getNStops(), 2u);
    ColorGradient target;
    target = std::move(moved);
    EXPECT_EQ(moved.getNStops(), 0u);
}
