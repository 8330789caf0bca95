// The work plane's picture filter: noise goes, levels stay, and no light crosses a wall, the
// plane's edge or a dark cupboard.

#include "workplane_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct RadiusCase {
    int samples;
    double pixel;
    int radius;
};

TEST(WorkplaneFilter, RadiusFollowsTheSamplesAndStaysWithinReach) {
    const RadiusCase cases[] = {
        {16, 0.01, 8},    // the default picture of a house: 17 x 17 pixels of 1 cm
        {16, 0.025, 4},   // larger pixels: no farther than 0.1 m
        {16, 0.1, 1},     // a tenth of a metre: one pixel
        {16, 0.2, 0},     // larger still: left alone
        {512, 0.01, 1},   // quality 5 has 32 times the samples
        {2048, 0.01, 1},  // quality 10
        {16, 0.0, 0},     // no size: left alone
    };
    for (const RadiusCase& c : cases)
        EXPECT_EQ(render::workplane_filter_radius(c.samples, c.pixel), c.radius)
            << c.samples << " samples, " << c.pixel << " m";
}

// A 60 x 40 plane: a wall (off the plane) in column 30, a cupboard (no light) in rows 10 to 19 of
// columns 5 to 14; the light is 1.0 left of the wall and 0.2 right of it, each pixel scattered by
// 120 % of its level, one in five reading no light at all, as a few samples a pixel do; 7 floats a
// pixel with the coverage fourth.
class NoisyPlane : public ::testing::Test {
protected:
    static constexpr int W = 60, H = 40, S = 7, kWall = 30;
    static bool cupboard(int x, int y) { return x >= 5 && x < 15 && y >= 10 && y < 20; }
    static double level(int x) { return x < kWall ? 1.0 : 0.2; }

    void SetUp() override {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        pixels.assign(static_cast<size_t>(W * H * S), 0.0f);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float* p = at(x, y);
                const double v =
                    uniform(random) < 0.2 ? 0.0 : -1.25 * level(x) * std::log(1.0 - uniform(random));
                p[3] = x == kWall ? 0.0f : 1.0f;
                p[5] = 0.25f;  // a channel of its own, untouched
                if (x == kWall) {
                    p[0] = p[1] = p[2] = 5.0f;  // whatever lies off the plane stays
                } else if (!cupboard(x, y)) {
                    p[0] = p[1] = p[2] = static_cast<float>(v);
                }
            }
        original = pixels;
    }
    float* at(int x, int y) { return &pixels[static_cast<size_t>((y * W + x) * S)]; }
    // Mean and relative spread of channel 0 over the columns x0..x1 (inclusive), outside the cupboard.
    void measure(int x0, int x1, double& mean, double& spread) {
        double sum = 0.0, squares = 0.0;
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = x0; x <= x1; ++x) {
                if (cupboard(x, y)) continue;
                sum += at(x, y)[0];
                squares += double(at(x, y)[0]) * at(x, y)[0];
                ++n;
            }
        mean = sum / n;
        spread = std::sqrt(std::max(0.0, squares / n - mean * mean)) / mean;
    }

    std::vector<float> pixels, original;
};

TEST_F(NoisyPlane, NoiseGoesAndEachSideKeepsItsLevel) {
    double left = 0.0, right = 0.0, spread = 0.0;
    measure(0, kWall - 1, left, spread);
    EXPECT_GT(spread, 1.0);
    measure(kWall + 1, W - 1, right, spread);
    render::filter_workplane_picture(pixels.data(), W, H, S, 4);
    double mean = 0.0;
    measure(0, kWall - 1, mean, spread);
    EXPECT_NEAR(mean, left, 0.02 * left) << "the mean is kept";
    EXPECT_NEAR(mean, 1.0, 0.12);
    EXPECT_LT(spread, 0.2);
    measure(kWall + 1, W - 1, mean, spread);
    EXPECT_NEAR(mean, right, 0.02 * right);
    EXPECT_NEAR(mean, 0.2, 0.024);
    EXPECT_LT(spread, 0.2);
    // Right beside the wall each side reads its own light: nothing came through (both would read
    // about 0.6 if it did).
    measure(kWall - 1, kWall - 1, mean, spread);
    EXPECT_NEAR(mean, 1.0, 0.25);
    measure(kWall + 1, kWall + 1, mean, spread);
    EXPECT_NEAR(mean, 0.2, 0.05);
    // No pixel of the lit plane is left without light.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x != kWall && !cupboard(x, y)) EXPECT_GT(at(x, y)[0], 0.0f) << x << " " << y;
}

TEST_F(NoisyPlane, WallsCupboardsAndOtherChannelsStayAsTheyAre) {
    render::filter_workplane_picture(pixels.data(), W, H, S, 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float* p = at(x, y);
            const float* q = &original[static_cast<size_t>((y * W + x) * S)];
            for (int k = 3; k < S; ++k) EXPECT_EQ(p[k], q[k]) << x << " " << y;
            if (x == kWall || cupboard(x, y))
                for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], q[c]) << x << " " << y;
        }
    // Around the cupboard the light is not darkened by it (it would read about 0.6 if it were).
    double sum = 0.0;
    for (int x = 5; x < 15; ++x) sum += at(x, 9)[0] + at(x, 20)[0];
    EXPECT_NEAR(sum / 20.0, 1.0, 0.25);
}

// Light that changes evenly across the plane keeps its value away from the edges: the window is
// symmetric there.
TEST(WorkplaneFilter, EvenGradientKeepsItsValues) {
    constexpr int W = 40, H = 30, S = 4;
    std::vector<float> pixels(static_cast<size_t>(W * H * S));
    auto value = [](int x, int y) { return 1.0f + 0.05f * x + 0.02f * y; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float* p = &pixels[static_cast<size_t>((y * W + x) * S)];
            p[0] = p[1] = p[2] = value(x, y);
            p[3] = 1.0f;
        }
    render::filter_workplane_picture(pixels.data(), W, H, S, 5);
    for (int y = 5; y < H - 5; ++y)
        for (int x = 5; x < W - 5; ++x)
            EXPECT_NEAR(pixels[static_cast<size_t>((y * W + x) * S)], value(x, y), 1e-4) << x << " " << y;
}

}  // namespace
