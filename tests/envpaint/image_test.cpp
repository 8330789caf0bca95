// Blocked images, the background blur and the environment tilt.

#include <gtest/gtest.h>

#include <cmath>

#include "blocked_image.h"
#include "blur.h"
#include "tilt.h"

namespace {

using namespace vorn::hdri;

// Every channel of pixel (x, y) set to f(x, y) (+ 0.25 for G, + 0.5 for B).
template <class F>
BlockedImage filled(int w, int h, F f) {
    BlockedImage im(w, h);
    // x runs on to the stride, so the padding lanes past the width hold -99. A sampler or blur
    // that lets padding in misses the compared values by a wide margin.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < im.stride(); ++x)
            for (int ch = 0; ch < 3; ++ch) im.at(x, y, ch) = x < w ? f(x, y) + 0.25f * ch : -99.0f;
    return im;
}

TEST(BlockedImage, LayoutMovesClonesAndBilinearSamples) {
    EXPECT_EQ(BlockedImage(13, 2).stride(), 16);
    BlockedImage empty(0, 5);
    EXPECT_EQ(empty.stride(), 0);
    EXPECT_EQ(empty.data(), nullptr);
    BlockedImage a = filled(13, 4, [](int x, int y) { return float(x + 100 * y); });
    // Row 1 starts after 3 * 16 = 48 floats, and x = 9 lies in that row's second block of 8
    // pixels, 24 floats further on. B begins 16 into the block and the pixel is lane 1: 89 in all.
    EXPECT_EQ(a.index(9, 1, 2), 3 * (16 + 8) + 16 + 1);
    // Move assignment onto itself must keep size and pixels; releasing the old buffer before
    // taking the source's would lose both.
    BlockedImage& self = a;
    a = std::move(self);
    EXPECT_EQ(a.width(), 13);
    EXPECT_TRUE(a.ok());
    BlockedImage c = a.clone();
    c.at(0, 0, 0) = 7.0f;
    EXPECT_EQ(a.at(0, 0, 0), 0.0f);
    BlockedImage b;
    b = std::move(c);
    EXPECT_EQ(c.width(), 0);
    EXPECT_EQ(c.height(), 0);
    EXPECT_EQ(b.at(0, 0, 0), 7.0f);

    alignas(32) float out[24];
    // Coordinates run from 0 at the first pixel to 1 at the last, not to the stride. Lane 1 asks
    // for (1, 1), which is pixel (12, 3) with 12 + 300 = 312; out holds 8 R, then 8 G, then 8 B.
    const float u0[8] = {0, 1, 0, 1, 0, 0, 0, 0}, v0[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    a.sampleBilinear(out, u0, v0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 312.0f);       // (12, 3)
    EXPECT_EQ(out[16 + 1], 312.5f);  // its B
    EXPECT_EQ(out[3], 12.0f);        // (12, 0)
    BlockedImage three = filled(3, 2, [](int x, int) { return float(10 * x); });
    // With 3 columns u is scaled by 2: 0.5 hits column 1 exactly, and 0.25 falls midway between 0
    // and 10.
    const float u1[8] = {0.5f, 0.25f, 0, 0, 0, 0, 0, 0}, v1[8] = {};
    three.sampleBilinear(out, u1, v1);
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_EQ(out[1], 5.0f);
    // With a single column the right-hand neighbour would be padding, so each u has to give column
    // 0.
    BlockedImage one = filled(1, 2, [](int, int) { return 3.0f; });
    const float u2[8] = {0, 0.3f, 0.7f, 1, 0, 0, 0, 0};
    one.sampleBilinear(out, u2, v1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], 3.0f);
}

TEST(Blur, KernelSizesAndWhatTheBlurKeeps) {
    struct Case {
        int w, h;
        float amount, peak;
        bool active;
        int radius;
    } cases[] = {{400, 200, 1.0f, 1.0f, true, 5},
                 {400, 200, 1.0f, 100.0f, true, 8},
                 {1000, 10, 0.02f, 1.0f, false, 0},
                 {40, 20, 500.0f, 1.0f, true, 19}};
    for (const Case& c : cases) {
        BlurSettings s(c.amount);
        BlockedImage im(c.w, c.h);
        EXPECT_EQ(s.prepareKernel(im, c.peak), c.active);
        if (!c.active) continue;
        EXPECT_EQ(s.radius, c.radius);
        // The weights hold one side of a symmetric kernel, so those beyond the centre count twice.
        // A sum of 1 keeps the brightness.
        double sum = s.weights[0];
        for (int i = 1; i <= s.radius; ++i) sum += 2.0 * s.weights[i];
        EXPECT_NEAR(sum, 1.0, 1e-5);
    }
    EXPECT_FALSE(BlurSettings(0.0f).isActive());
    EXPECT_FALSE(BlurSettings(-1.0f).isActive());
    EXPECT_FALSE(BlurSettings(std::nanf("")).isActive());

    // A constant image stays constant, top and bottom rows and seam included.
    BlockedImage flat = filled(37, 20, [](int, int) { return 2.0f; });
    BlurSettings s(10.0f);
    blurImage(s, flat, 2.75f, nullptr);
    double worst = 0.0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 37; ++x) worst = std::max(worst, std::fabs(double(flat.at(x, y, 1)) - 2.25));
    EXPECT_LT(worst, 1e-5);

    // A bright pixel in column 0 reaches the last columns of its row; one in row 0 never the last
    // rows. The width 37 is blurred with period 37: a shifted spot gives the shifted result.
    auto spot = [](int sx, int sy) {
        return filled(37, 30, [=](int x, int y) { return x == sx && y == sy ? 100.0f : 0.0f; });
    };
    BlockedImage a = spot(0, 15), b = spot(5, 15), c = spot(20, 0);
    BlurSettings s1(8.0f), s2(8.0f), s3(8.0f);
    blurImage(s1, a, 100.0f, nullptr);
    blurImage(s2, b, 100.0f, nullptr);
    blurImage(s3, c, 100.0f, nullptr);
    // Column 36 touches column 0 across the seam, so rows wrap; columns do not, and row 29 stays
    // exactly 0.
    EXPECT_GT(a.at(36, 15, 0), 1.0f);
    EXPECT_EQ(c.at(20, 29, 0), 0.0f);
    EXPECT_GT(c.at(20, 1, 0), 1.0f);
    // Column 36 of a corresponds to column (36 + 5) % 37 = 4 of b, so the seam falls at different
    // places in the two blurs.
    for (int x = 0; x < 37; ++x) EXPECT_NEAR(b.at((x + 5) % 37, 15, 0), a.at(x, 15, 0), 1e-4f) << x;
}

TEST(Tilt, ShiftsRotationsAndRanges) {
    // Angles are in radians. An azimuth of 0.001 moves 1024 columns by only 0.16 pixel and counts
    // as no turn, while a full turn still counts as active.
    struct Case {
        float azimuth, tilt;
        int width;
        bool active;
    } cases[] = {{0, 0, 1024, false},      {float(M_PI / 2), 0, 1024, true}, {0.001f, 0, 1024, false},
                 {0, 1e-5f, 1024, true},   {-1.0f, 4.0f, 1024, false},       {float(2 * M_PI), 0, 1024, true},
                 {3.0f, 5e-6f, 1024, true}};
    for (const Case& c : cases)
        EXPECT_EQ(TiltSettings(c.azimuth, c.tilt).isActive(c.width), c.active) << c.azimuth;

    BlockedImage src = filled(1024, 4, [](int x, int y) { return float(x + 2000 * y); });
    TiltSettings quarter(float(M_PI / 2), 0.0f);
    BlockedImage dst;
    tiltImage(quarter, dst, src);
    int wrong = 0;
    // A quarter turn is 256 of 1024 columns. A whole-pixel shift must copy values exactly, so no
    // tolerance is allowed.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 1024; ++x)
            for (int ch = 0; ch < 3; ++ch)
                wrong += dst.at(x, y, ch) == src.at((x + 256) % 1024, y, ch) ? 0 : 1;
    EXPECT_EQ(wrong, 0);
    TiltSettings full(float(2 * M_PI), 0.0f);
    tiltImage(full, dst, src);
    for (int x = 0; x < 1024; ++x) wrong += dst.at(x, 2, 0) == src.at(x, 2, 0) ? 0 : 1;
    EXPECT_EQ(wrong, 0);

    // Tilt pi/2: the new top rows show the source's middle row near the seam at azimuth 0.
    BlockedImage smooth = filled(64, 32, [](int x, int y) { return float(y) + 0.001f * float(x); });
    TiltSettings side(0.0f, float(M_PI / 2));
    tiltImage(side, dst, smooth);
    EXPECT_NEAR(dst.at(10, 0, 0), 15.5f, 1.0f);

    // The axis has length 2 and must be normalised, or z would come out as 2 * sin(pi / 2) instead
    // of 1.
    const Quaternion q = quaternionFromAxisAngle(0, 0, 2, M_PI);
    EXPECT_NEAR(q.w, 0.0, 1e-12);
    EXPECT_NEAR(q.z, 1.0, 1e-12);
}

}  // namespace
