// The work plane's picture filter: noise goes, levels stay, and no light crosses a wall, the
// plane's edge or a dark cupboard.

#include "workplane_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct RadiusCase {
    int samples;
    double pixel;
    int radius, wide;
};

TEST(WorkplaneFilter, RadiusFollowsTheSamplesAndStaysWithinReach) {
    const RadiusCase cases[] = {
        {16, 0.0125, 8, 24},   // the default picture of the example house: 0.1 and 0.3 m
        {16, 0.01, 8, 24},     // 1 cm pixels
        {16, 0.025, 4, 12},    // larger pixels: no farther than 0.1 and 0.3 m
        {16, 0.05, 2, 6},      // two pixels, widened
        {16, 0.4f / 8, 2, 6},  // the same from single-precision extents
        {16, 0.1, 1, 0},       // a tenth of a metre: one pixel, too few to widen
        {16, 0.2, 0, 0},       // larger still: left alone
        {512, 0.01, 1, 0},     // quality 5 has 32 times the samples
        {2048, 0.01, 1, 0},    // quality 10
        {16, 0.0, 0, 0},       // no size: left alone
    };
    for (const RadiusCase& c : cases) {
        EXPECT_EQ(render::workplane_filter_radius(c.samples, c.pixel), c.radius)
            << c.samples << " samples, " << c.pixel << " m";
        EXPECT_EQ(render::workplane_filter_wide_radius(c.samples, c.pixel), c.wide)
            << c.samples << " samples, " << c.pixel << " m";
    }
}

// A 60 x 40 plane: a wall (off the plane) in column 30, a cupboard (no light) in rows 10 to 19 of
// columns 5 to 14, and right of the wall a thin wall the plane runs under (no light) in row 25;
// the light is 1.0 left of the wall, 0.2 right of it above the thin wall and 0.6 below it, each
// pixel scattered by about 100 % of its level, one in a hundred reading no light at all; 7 floats a
// pixel with the coverage fourth. Filtered with a narrow window of 4 pixels, alone (0) or with the
// wider windows of 12.
class NoisyPlane : public ::testing::TestWithParam<int> {
protected:
    static constexpr int W = 60, H = 40, S = 7, kWall = 30, kThinWall = 25;
    static bool cupboard(int x, int y) {
        return (x >= 5 && x < 15 && y >= 10 && y < 20) || (x > kWall && y == kThinWall);
    }
    static double level(int x, int y) { return x < kWall ? 1.0 : (y < kThinWall ? 0.2 : 0.6); }

    void SetUp() override {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        pixels.assign(static_cast<size_t>(W * H * S), 0.0f);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float* p = at(x, y);
                const double v =
                    uniform(random) < 0.01 ? 0.0 : -level(x, y) / 0.99 * std::log(1.0 - uniform(random));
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
    // Mean and relative spread of channel 0 over the columns x0..x1 and rows y0..y1 (inclusive),
    // outside the cupboard and the thin wall.
    void measure(int x0, int x1, double& mean, double& spread, int y0 = 0, int y1 = H - 1) {
        double sum = 0.0, squares = 0.0;
        int n = 0;
        for (int y = y0; y <= y1; ++y)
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

TEST_P(NoisyPlane, NoiseGoesAndEachSideKeepsItsLevel) {
    double left = 0.0, right = 0.0, spread = 0.0;
    measure(0, kWall - 1, left, spread);
    EXPECT_GT(spread, 0.9);
    measure(kWall + 1, W - 1, right, spread, 0, kThinWall - 1);
    render::filter_workplane_picture(pixels.data(), W, H, S, 4, GetParam());
    double mean = 0.0;
    measure(0, kWall - 1, mean, spread);
    EXPECT_NEAR(mean, left, 0.02 * left) << "the mean is kept";
    EXPECT_NEAR(mean, 1.0, 0.1);
    EXPECT_LT(spread, 0.2);
    measure(kWall + 1, W - 1, mean, spread, 0, kThinWall - 1);
    EXPECT_NEAR(mean, right, 0.02 * right);
    EXPECT_NEAR(mean, 0.2, 0.02);
    EXPECT_LT(spread, 0.2);
    // Right beside the wall each side reads its own light: nothing came through (the left would
    // read about 0.6 and the right about 0.7 if it did).
    measure(kWall - 1, kWall - 1, mean, spread);
    EXPECT_NEAR(mean, 1.0, 0.2);
    measure(kWall + 1, kWall + 1, mean, spread, 0, kThinWall - 1);
    EXPECT_NEAR(mean, 0.2, 0.05);
    // Nor across the thin wall (about 0.4 on both sides if it did).
    measure(kWall + 1, W - 1, mean, spread, kThinWall - 1, kThinWall - 1);
    EXPECT_NEAR(mean, 0.2, 0.05);
    measure(kWall + 1, W - 1, mean, spread, kThinWall + 1, kThinWall + 1);
    EXPECT_NEAR(mean, 0.6, 0.12);
    // No pixel of the lit plane is left without light, but beside a wall, the picture's edge or
    // the cupboard, where a pixel without light cannot be told from the rim of a dark area.
    auto beside = [](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u < 0 || v < 0 || u >= W || v >= H || u == kWall || cupboard(u, v)) return true;
            }
        return false;
    };
    int lone = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (!beside(x, y)) {
                lone += original[static_cast<size_t>((y * W + x) * S)] == 0.0f;
                EXPECT_GT(at(x, y)[0], 0.0f) << x << " " << y;
            }
    EXPECT_GT(lone, 5) << "pixels without light in the noise";
}

TEST_P(NoisyPlane, WallsCupboardsAndOtherChannelsStayAsTheyAre) {
    render::filter_workplane_picture(pixels.data(), W, H, S, 4, GetParam());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float* p = at(x, y);
            const float* q = &original[static_cast<size_t>((y * W + x) * S)];
            for (int k = 3; k < S; ++k) EXPECT_EQ(p[k], q[k]) << x << " " << y;
            if (x == kWall || cupboard(x, y)) {
                for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], q[c]) << x << " " << y;
            }
        }
    // Around the cupboard the light is not darkened by it (it would read about 0.6 if it were).
    double sum = 0.0;
    for (int x = 5; x < 15; ++x) sum += at(x, 9)[0] + at(x, 20)[0];
    EXPECT_NEAR(sum / 20.0, 1.0, 0.25);
}

INSTANTIATE_TEST_SUITE_P(NarrowAndWide, NoisyPlane, ::testing::Values(0, 12));

// Where the light is smooth the wider windows take over: the noise left is far below that of the
// narrow window alone, the level the same.
TEST_F(NoisyPlane, WiderWindowsTakeOverWhereTheLightIsSmooth) {
    std::vector<float> narrow = pixels;
    render::filter_workplane_picture(narrow.data(), W, H, S, 4, 0);
    render::filter_workplane_picture(pixels.data(), W, H, S, 4, 12);
    double mean = 0.0, spread = 0.0, narrow_mean = 0.0, narrow_spread = 0.0;
    measure(0, kWall - 1, mean, spread);
    std::swap(pixels, narrow);
    measure(0, kWall - 1, narrow_mean, narrow_spread);
    EXPECT_LT(spread, 0.6 * narrow_spread);
    EXPECT_NEAR(mean, narrow_mean, 0.02 * narrow_mean);
}

// A sun patch twenty times as bright as the light about it, both scattered by 50 %: the wider
// windows stop short of its edge on both sides, so the edge is as sharp as with the narrow window
// alone (a wide window would read about 7 eight pixels outside and about 13 inside).
TEST(WorkplaneFilter, WiderWindowsKeepTheEdgeOfASunPatch) {
    constexpr int W = 80, H = 60, S = 4, kX0 = 30, kX1 = 50, kY0 = 10, kY1 = 50;
    auto level = [&](int x, int y) { return x >= kX0 && x < kX1 && y >= kY0 && y < kY1 ? 20.0 : 1.0; };
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<float> pixels(static_cast<size_t>(W * H * S));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double v = 0.0;
            for (int k = 0; k < 4; ++k) v -= 0.25 * level(x, y) * std::log(1.0 - uniform(random));
            float* p = &pixels[static_cast<size_t>((y * W + x) * S)];
            p[0] = p[1] = p[2] = static_cast<float>(v);
            p[3] = 1.0f;
        }
    render::filter_workplane_picture(pixels.data(), W, H, S, 4, 12);
    auto column = [&](int x) {
        double sum = 0.0;
        for (int y = 20; y < 40; ++y) sum += pixels[static_cast<size_t>((y * W + x) * S)];
        return sum / 20.0;
    };
    for (int x : {kX0 - 10, kX0 - 8, kX0 - 6}) EXPECT_NEAR(column(x), 1.0, 0.1) << "outside, column " << x;
    for (int x : {kX0 + 5, kX0 + 8}) EXPECT_NEAR(column(x), 20.0, 1.5) << "inside, column " << x;
    // Within the narrow window's reach of the edge, as the narrow window reads it on average.
    for (int x = kX0 - 4; x < kX0 + 4; ++x) {
        const double inside = x + 5 - kX0, expected = (20.0 * inside + (9.0 - inside)) / 9.0;
        EXPECT_NEAR(column(x), expected, 1.9) << "column " << x;
    }
}

// The row of pixels along a wall's face reads no light in about one pixel in three (their samples
// hit the wall): those pixels are filtered like the rest, not left black in a lit row because the
// wall (off the plane) lies beyond them. A line of pixels without light on the plane still stops
// the filter.
TEST(WorkplaneFilter, PixelsWithoutLightAlongAWallAreFilled) {
    constexpr int W = 40, H = 20, S = 4, kFace = H - 2, kLine = 5;
    std::vector<float> pixels(static_cast<size_t>(W * H * S));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float* p = &pixels[static_cast<size_t>((y * W + x) * S)];
            const bool lit = y != kLine && !(y == kFace && x % 3 == 1);
            p[0] = p[1] = p[2] = y < H - 1 && lit ? 1.0f : 0.0f;
            p[3] = y < H - 1 ? 1.0f : 0.0f;  // the last row is the wall, off the plane
        }
    render::filter_workplane_picture(pixels.data(), W, H, S, 2, 6);
    for (int x = 0; x < W; ++x) {
        EXPECT_NEAR(pixels[static_cast<size_t>((kFace * W + x) * S)], 1.0f, 0.35f) << "along the face, " << x;
        EXPECT_EQ(pixels[static_cast<size_t>((kLine * W + x) * S)], 0.0f) << "the dark line, " << x;
        EXPECT_EQ(pixels[static_cast<size_t>(((H - 1) * W + x) * S)], 0.0f) << "the wall, " << x;
    }
}

// A room lit through a small window at few samples a pixel: a quarter of its pixels read no light,
// scattered, two or three of them often side by side. They are filtered like the rest (taken for
// walls, they stayed black and stopped the filter about them); a wall of the same plane, a line of
// pixels without light as long as the window, still stops it, and a filled dark area keeps its
// inside.
TEST(WorkplaneFilter, ScatteredPixelsWithoutLightAreNotWalls) {
    constexpr int W = 60, H = 40, S = 4, kLine = 20, kRadius = 4;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::vector<float> pixels(static_cast<size_t>(W * H * S));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float* p = &pixels[static_cast<size_t>((y * W + x) * S)];
            const bool area = x >= 45 && x < 55 && y >= 5 && y < 15;
            const float level = y < kLine ? 1.0f : 2.0f;
            const float light = y == kLine || area || uniform(random) < 0.25f ? 0.0f : level / 0.75f;
            p[0] = p[1] = p[2] = light * (0.5f + uniform(random));
            p[3] = 1.0f;
        }
    render::filter_workplane_picture(pixels.data(), W, H, S, kRadius, 3 * kRadius);
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>((y * W + x) * S)]; };
    int dark = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool area = x >= 44 && x < 56 && y >= 4 && y < 16;
            if (y == kLine || area) continue;
            dark += !(at(x, y) > 0.0f);
        }
    EXPECT_EQ(dark, 0);
    for (int x = 0; x < W; ++x) EXPECT_EQ(at(x, kLine), 0.0f) << "the wall, " << x;
    // Nothing crossed the wall: each side keeps its level next to it.
    double above = 0.0, below = 0.0;
    for (int x = 0; x < 40; ++x) {
        above += at(x, kLine - 1) / 40.0;
        below += at(x, kLine + 1) / 40.0;
    }
    EXPECT_NEAR(above, 1.0, 0.15);
    EXPECT_NEAR(below, 2.0, 0.3);
    for (int y = 6; y < 14; ++y)
        for (int x = 46; x < 54; ++x) EXPECT_EQ(at(x, y), 0.0f) << "inside the dark area, " << x << " " << y;
}

// One pixel in a room's corner whose samples found a bright spot of the photon maps reads a hundred
// times the light about it. Spread by the windows, cut off by the two walls, it lit blocks of the
// corner at about twice the light around them; it now takes the light of its brightest neighbour.
// A sun patch's corner pixel, with lit neighbours of its own, keeps its light.
TEST(WorkplaneFilter, ALonePeakIsNotSpreadOverTheCorner) {
    constexpr int W = 80, H = 40, S = 4, kRadius = 4;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::vector<float> pixels(static_cast<size_t>(W * H * S));
    auto patch = [](int x, int y) { return x >= 50 && x < 70 && y >= 5 && y < 25; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float* p = &pixels[static_cast<size_t>((y * W + x) * S)];
            const bool wall = x < 2 || y >= H - 2;  // the corner's two walls, off the plane
            const float level = patch(x, y) ? 20.0f : 1.0f;
            p[0] = p[1] = p[2] = wall ? 0.0f : level * (0.5f + uniform(random));
            p[3] = wall ? 0.0f : 1.0f;
        }
    float* peak = &pixels[static_cast<size_t>(((H - 3) * W + 3) * S)];
    peak[0] = peak[1] = peak[2] = 100.0f;
    render::filter_workplane_picture(pixels.data(), W, H, S, kRadius, 3 * kRadius);
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>((y * W + x) * S)]; };
    for (int y = H - 2 - 3 * kRadius; y < H - 2; ++y)
        for (int x = 2; x < 2 + 3 * kRadius; ++x) EXPECT_NEAR(at(x, y), 1.0f, 0.15f) << x << " " << y;
    double inside = 0.0;
    for (int y = 10; y < 20; ++y)
        for (int x = 55; x < 65; ++x) inside += at(x, y) / 100.0;
    EXPECT_NEAR(inside, 20.0, 1.0) << "the sun patch";
    EXPECT_GT(at(50, 5), 4.0f) << "the sun patch's corner";
}

// Pixels across the plane's edge hold the plane's light times their coverage; they take the plane's
// light, and the rest stay as they were.
TEST(WorkplanePicture, PixelsAcrossThePlanesEdgeTakeThePlanesLight) {
    std::vector<float> pixels = {0.5f, 1.0f, 1.5f, 0.5f, 2.0f, 2.0f, 2.0f, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 0.3f, 0.3f, 0.25f};
    render::workplane_light_on_plane(pixels.data(), 4, 1, 4);
    const std::vector<float> expected = {1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 2.0f, 2.0f, 1.0f,
                                         0.0f, 0.0f, 0.0f, 0.0f, 1.2f, 1.2f, 1.2f, 1.0f};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(pixels[i], expected[i], 1e-6f) << i;
}

// Light that changes evenly across the plane keeps its value away from the edges: the windows are
// symmetric there.
TEST(WorkplaneFilter, EvenGradientKeepsItsValues) {
    constexpr int W = 40, H = 30, S = 4;
    const int radii[][2] = {{5, 0}, {3, 9}};
    for (const auto& radius : radii) {
        std::vector<float> pixels(static_cast<size_t>(W * H * S));
        auto value = [](int x, int y) { return 1.0f + 0.05f * x + 0.02f * y; };
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float* p = &pixels[static_cast<size_t>((y * W + x) * S)];
                p[0] = p[1] = p[2] = value(x, y);
                p[3] = 1.0f;
            }
        render::filter_workplane_picture(pixels.data(), W, H, S, radius[0], radius[1]);
        const int edge = std::max(radius[0], radius[1]);
        for (int y = edge; y < H - edge; ++y)
            for (int x = edge; x < W - edge; ++x)
                EXPECT_NEAR(pixels[static_cast<size_t>((y * W + x) * S)], value(x, y), 1e-4)
                    << x << " " << y << ", radius " << radius[0] << " and " << radius[1];
    }
}

// Each shown pixel has one nearest rendered pixel, and the shown pixels of rendered pixel i begin
// at first_shown_pixel(i): the spans of the rendered pixels cover the shown line once.
TEST(WorkplanePicture, ShownPixelsSpanTheirNearestRenderedPixel) {
    const int sizes[][2] = {{4, 12}, {183, 1280}, {427, 1280}, {267, 800}, {5, 5}, {3, 7}, {1, 4}};
    for (const auto& size : sizes) {
        const int rendered = size[0], shown = size[1];
        EXPECT_EQ(render::first_shown_pixel(0, rendered, shown), 0);
        EXPECT_EQ(render::first_shown_pixel(rendered, rendered, shown), shown);
        for (int i = 0; i < rendered; ++i) {
            const int a = render::first_shown_pixel(i, rendered, shown);
            const int b = render::first_shown_pixel(i + 1, rendered, shown);
            ASSERT_LE(a, b) << rendered << " to " << shown;
            for (int k = a; k < b; ++k)
                EXPECT_EQ(render::nearest_rendered_pixel(k, rendered, shown), i)
                    << rendered << " to " << shown;
            // The shown pixel's centre lies within its nearest rendered pixel.
            for (int k = a; k < b; ++k) {
                const double centre = (k + 0.5) * rendered / shown;
                EXPECT_GE(centre, i) << k;
                EXPECT_LE(centre, i + 1) << k;
            }
        }
    }
}

// A 12 x 9 picture rendered at 4 x 3 pixels of 5 floats (coverage fourth, a pass fifth) and
// spread over the shown pixels.
class SpreadPicture : public ::testing::Test {
protected:
    static constexpr int w = 4, h = 3, W = 12, H = 9, S = 5;
    void set(int x, int y, float light, float coverage, float pass = 0.0f) {
        float* p = &rendered[static_cast<size_t>((y * w + x) * S)];
        p[0] = light, p[1] = 2.0f * light, p[2] = 3.0f * light, p[3] = coverage, p[4] = pass;
    }
    const float* shown_at(int x, int y) const { return &shown[static_cast<size_t>((y * W + x) * S)]; }
    void spread() {
        shown.assign(static_cast<size_t>(W * H * S), -1.0f);
        render::upsample_workplane_picture(rendered.data(), w, h, S, shown.data(), W, H);
    }
    std::vector<float> rendered = std::vector<float>(static_cast<size_t>(w * h * S), 0.0f);
    std::vector<float> shown;
};

// Light that changes evenly is interpolated between the rendered pixels' centres.
TEST_F(SpreadPicture, EvenLightIsInterpolated) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(x, y, 1.0f + 0.5f * x + 0.25f * y, 1.0f, 7.0f);
    spread();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double u = std::clamp((x + 0.5) * w / W - 0.5, 0.0, w - 1.0);
            const double v = std::clamp((y + 0.5) * h / H - 0.5, 0.0, h - 1.0);
            EXPECT_NEAR(shown_at(x, y)[0], 1.0 + 0.5 * u + 0.25 * v, 1e-5) << x << " " << y;
            EXPECT_NEAR(shown_at(x, y)[2], 3.0 * (1.0 + 0.5 * u + 0.25 * v), 1e-5) << x << " " << y;
            EXPECT_EQ(shown_at(x, y)[3], 1.0f);
            EXPECT_EQ(shown_at(x, y)[4], 7.0f) << "the nearest pixel's other floats";
        }
}

// Light 2 on the plane; column 1 off the plane (under a cupboard) and row 2 of columns 2 and 3 a
// wall the plane runs under (no light); pixel (3, 0) half covered at the edge of a desk. The
// shown pixels nearest to the cupboard stay off, those of the wall dark, and every lit one shows
// the plane's light 2 (at its nearest pixel's coverage): nothing of the cupboard, the wall or
// the desk is mixed into them.
TEST_F(SpreadPicture, NoLightCrossesTheEdgesOfThePlane) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(x, y, 2.0f, 1.0f);
    for (int y = 0; y < h; ++y) set(1, y, 0.0f, 0.0f);
    set(2, 2, 0.0f, 1.0f);
    set(3, 2, 0.0f, 1.0f);
    set(3, 0, 1.0f, 0.5f);  // its samples' mean: half of them on the plane
    spread();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int nx = render::nearest_rendered_pixel(x, w, W),
                      ny = render::nearest_rendered_pixel(y, h, H);
            const float* p = shown_at(x, y);
            if (nx == 1) {
                EXPECT_EQ(p[3], 0.0f) << x << " " << y;
                EXPECT_EQ(p[0], 0.0f) << x << " " << y;
            } else if (ny == 2 && nx >= 2) {
                EXPECT_EQ(p[0], 0.0f) << "the wall, " << x << " " << y;
                EXPECT_EQ(p[3], 1.0f);
            } else {
                const float coverage = nx == 3 && ny == 0 ? 0.5f : 1.0f;
                EXPECT_EQ(p[3], coverage) << x << " " << y;
                EXPECT_NEAR(p[0], 2.0f * coverage, 1e-5) << x << " " << y;
                EXPECT_NEAR(p[1], 4.0f * coverage, 1e-5) << x << " " << y;
            }
        }
}

}  // namespace
