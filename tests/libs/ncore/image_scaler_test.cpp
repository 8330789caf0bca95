// Resampling of raw pixel buffers with the quadratic B-spline filter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "NImageScaler.h"

namespace {

// A channel value truncated to a byte; float rounding may lower an exact whole value by one.
::testing::AssertionResult truncatedFrom(int actual, double exact) {
    const double whole = std::round(exact);
    const bool ok = actual == int(std::floor(exact)) ||
                    (std::fabs(exact - whole) < 1e-6 && (actual == int(whole) || actual == int(whole) - 1));
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not the truncation of " << exact;
}

// A 5 × 4 RGB picture with distinct values.
std::vector<unsigned char> rgbPicture(int w, int h) {
    std::vector<unsigned char> p(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                p[(size_t(y) * w + x) * 3 + c] = (unsigned char)(13 * x + 47 * y + 80 * c);
    return p;
}

// At 1:1 a pixel is the weighted sum of itself and its right (lower) neighbour, half and half;
// `normalised` divides by the weights that lie inside the picture.
double oneToOne(const std::vector<unsigned char>& p, int w, int h, int x, int y, int c, bool normalised) {
    double sum = 0, weights = 0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            if (x + dx >= w || y + dy >= h) continue;
            sum += 0.25 * p[(size_t(y + dy) * w + x + dx) * 3 + c];
            weights += 0.25;
        }
    return normalised ? sum / weights : sum;
}

TEST(ImageScaler, GreyFloatIsShownWithGammaTwo) {
    const float grey = 0.25f;
    const QImage image = NImageScaler().scale_greyf(&grey, QSize(1, 1), QSize(4, 4));
    ASSERT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixel(x, y), qRgb(127, 127, 127)) << x << "," << y;
}

TEST(ImageScaler, RgbAtOneToOneAveragesNeighboursAndIsUpsideDown) {
    const int w = 5, h = 4;
    const auto p = rgbPicture(w, h);
    const QImage image = NImageScaler().scale_rgb(p.data(), QSize(w, h), QSize(w, h));
    ASSERT_EQ(image.size(), QSize(w, h));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb px = image.pixel(x, h - 1 - y);  // the first buffer row is the bottom one
            const int got[3] = {qRed(px), qGreen(px), qBlue(px)};
            for (int c = 0; c < 3; ++c)
                EXPECT_TRUE(truncatedFrom(got[c], oneToOne(p, w, h, x, y, c, true)))
                    << x << "," << y << "," << c;
        }
    // The last column and row repeat the edge pixel.
    EXPECT_TRUE(truncatedFrom(qRed(image.pixel(w - 1, 0)), p[(size_t(h - 1) * w + w - 1) * 3]));
}

TEST(ImageScaler, BufferScalingAtOneToOneDarkensTheBorder) {
    const int w = 5, h = 4;
    const auto p = rgbPicture(w, h);
    std::vector<unsigned char> out(p.size(), 0xEE);
    vorn_scale_rgb24_image(p.data(), out.data(), w, h, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_TRUE(
                    truncatedFrom(out[(size_t(y) * w + x) * 3 + c], oneToOne(p, w, h, x, y, c, false)))
                    << x << "," << y << "," << c;
    // Inside the picture the same means as the normalised scaler; half brightness on the border.
    EXPECT_TRUE(truncatedFrom(out[(size_t(1) * w + 2) * 3], oneToOne(p, w, h, 2, 1, 0, true)));
    EXPECT_TRUE(truncatedFrom(out[(size_t(1) * w + w - 1) * 3],
                              0.5 * (p[(size_t(1) * w + w - 1) * 3] + p[(size_t(2) * w + w - 1) * 3]) / 2));
}

TEST(ImageScaler, AlphaThroughTheScalers) {
    std::vector<float> rgbaf(3 * 2 * 4);
    for (size_t i = 0; i < rgbaf.size(); ++i) rgbaf[i] = i % 4 == 3 ? 0.25f : 1.0f;
    const QImage f = NImageScaler().scale_rgbaf(rgbaf.data(), QSize(3, 2), QSize(7, 5));
    EXPECT_EQ(f.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(qAlpha(f.pixel(x, y)), 127);
            EXPECT_GE(qRed(f.pixel(x, y)), 254);
        }

    for (const int alpha : {1, 77, 128, 200, 254, 255}) {
        for (const QSize to : {QSize(7, 5), QSize(2, 2), QSize(8, 6)}) {
            std::vector<unsigned char> rgba(8 * 6 * 4);
            for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? alpha : (unsigned char)(i * 7);
            const QImage b = NImageScaler().scale_rgba(rgba.data(), QSize(8, 6), to);
            ASSERT_EQ(b.size(), to);
            for (int y = 0; y < to.height(); ++y)
                for (int x = 0; x < to.width(); ++x) {
                    EXPECT_LE(qAlpha(b.pixel(x, y)), alpha);
                    EXPECT_GE(qAlpha(b.pixel(x, y)), alpha - 1);
                }
        }
    }
}

TEST(ImageScaler, NormalisedScalingKeepsAUniformPictureAtTheBorders) {
    std::vector<float> rgb(40 * 30 * 3, 0.25f);
    for (const QSize to : {QSize(8, 6), QSize(40, 30), QSize(101, 77)}) {
        const QImage image = NImageScaler().scale_rgbf(rgb.data(), QSize(40, 30), to);
        ASSERT_EQ(image.size(), to);
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x) ASSERT_EQ(image.pixel(x, y), qRgb(127, 127, 127));
    }
    // RGBE 128 with exponent 129 is 128.5 / 128, shown as white.
    std::vector<unsigned char> rgbe(4 * 4 * 4);
    for (size_t i = 0; i < rgbe.size(); ++i) rgbe[i] = i % 4 == 3 ? 129 : 128;
    EXPECT_EQ(NImageScaler().scale_rgbe(rgbe.data(), QSize(4, 4), QSize(2, 2)).pixel(1, 1),
              qRgb(255, 255, 255));
    // Sizes that are not positive give no image.
    EXPECT_TRUE(NImageScaler().scale_rgbf(rgb.data(), QSize(40, 30), QSize(0, 6)).isNull());
    EXPECT_TRUE(NImageScaler().scale_rgbf(rgb.data(), QSize(0, 30), QSize(6, 6)).isNull());
}

TEST(ImageScaler, BufferFunctionsKeepUnitWeightInside) {
    // Shrinking sums to about one; enlarging and keeping the size to one.
    const std::vector<float> ones(64 * 64 * 3, 1.0f);
    for (const int to : {16, 64, 200}) {
        std::vector<float> out(size_t(to) * to * 3, -1.0f);
        vorn_scale_image(ones.data(), out.data(), 64, 64, to, to);
        const int mid = to / 2;
        EXPECT_NEAR(out[(size_t(mid) * to + mid) * 3 + 1], 1.0f, 0.01f) << to;
    }
    std::vector<unsigned char> rgba(6 * 6 * 4, 200);
    std::vector<unsigned char> rgbaOut(12 * 12 * 4, 0);
    vorn_scale_rgba32_image(rgba.data(), rgbaOut.data(), 6, 6, 12, 12);
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(truncatedFrom(rgbaOut[(6 * 12 + 6) * 4 + c], 200.0));
}

TEST(ImageScaler, RgbeExponentZeroIsBlack) {
    std::vector<unsigned char> rgbe(3 * 3 * 4);
    for (size_t i = 0; i < rgbe.size(); ++i) rgbe[i] = i % 4 == 3 ? 0 : 200;
    std::vector<float> out(3 * 3 * 3, -1.0f);
    vorn_scale_rgbe_image(rgbe.data(), out.data(), 3, 3, 3, 3);
    for (const float v : out) EXPECT_EQ(v, 0.0f);

    for (size_t i = 3; i < rgbe.size(); i += 4) rgbe[i] = 136;  // (m + 0.5) · 2^0
    vorn_scale_rgbe_image(rgbe.data(), out.data(), 3, 3, 3, 3);
    EXPECT_FLOAT_EQ(out[0], 200.5f);  // the first pixel has all its taps inside
}

TEST(ImageScaler, AlphaPadCentresThePicture) {
    const unsigned char rgb[6] = {10, 20, 30, 40, 50, 60};
    std::vector<unsigned char> dst(5 * 4 * 4, 0xAB);
    ASSERT_TRUE(vorn_rgb_alpha_pad(rgb, dst.data(), 2, 1, 5, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const unsigned char* px = dst.data() + (y * 5 + x) * 4;
            std::vector<unsigned char> expected(4, 0);
            if (y == 1 && x == 1) expected = {30, 20, 10, 255};
            if (y == 1 && x == 2) expected = {60, 50, 40, 255};
            EXPECT_EQ(std::vector<unsigned char>(px, px + 4), expected) << x << "," << y;
        }

    std::vector<unsigned char> small(4, 0xAB);
    EXPECT_FALSE(vorn_rgb_alpha_pad(rgb, small.data(), 2, 1, 1, 1));
    EXPECT_EQ(small, std::vector<unsigned char>(4, 0xAB));

    const unsigned char rgba[4] = {1, 2, 3, 99};
    std::vector<unsigned char> padded(2 * 2 * 4, 0xAB);
    ASSERT_TRUE(vorn_rgba_alpha_pad(rgba, padded.data(), 1, 1, 2, 2));
    EXPECT_EQ(padded, std::vector<unsigned char>({3, 2, 1, 99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
