// Importance sampling of environment images.

#include "environment_sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugin_session.h"
#include "vorn/image.h"
#include "vorn/memory.h"

namespace {

using namespace dovuvuda_test;
using vorn::dovuvuda::EnvironmentSampler;

// Frees the image when the test scope ends, also when an ASSERT returns early. The tests declare
// it before the sampler, so the sampler is destroyed while the image still exists.
struct ImageGuard {
    vornImage* image;
    ~ImageGuard() { vorn_image_free(image); }
};

// Fraction of stratified samples that land in each row.
std::vector<double> row_shares(const EnvironmentSampler& s, int n = 400) {
    std::vector<double> shares(s.height(), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Each sample sits in the middle of its stratum, so the result is repeatable. With n =
            // 400 there are 160000 samples, each adding 1/160000, and the shares sum to 1.
            const auto p = s.sample((i + 0.5f) / n, (j + 0.5f) / n);
            shares[std::min(static_cast<unsigned>(p.y * s.height()), s.height() - 1)] += 1.0 / (n * n);
        }
    return shares;
}

// With no light in the image the pixel values cannot steer the sampling, so the row weights alone
// must do it. init() still succeeds, with a warning, and total() reports the image's real sum of
// 0.
TEST(EnvironmentSampler, BlackImageStillSamplesByRowSolidAngle) {
    MessageCapture capture;
    ImageGuard g{vorn_image_create_float(8, 6)};
    EnvironmentSampler s;
    ASSERT_TRUE(s.init(g.image, false));
    EXPECT_EQ(capture.count("Image is black?\n", VORN_MSG_WARNING), 1);
    EXPECT_EQ(s.total(), 0.0f);
    // Rows weigh by the cosine of their elevation.
    double norm = 0.0;
    // The six rows are centred at elevations -75, -45, -15, 15, 45 and 75 degrees. Their cosines
    // add to about 3.864, so the shares are about 0.067, 0.183 and 0.25, then the same mirrored.
    for (int r = 0; r < 6; ++r) norm += std::cos((r + 0.5) / 6 * kPi - kPi / 2);
    const std::vector<double> shares = row_shares(s);
    for (int r = 0; r < 6; ++r)
        EXPECT_NEAR(shares[r], std::cos((r + 0.5) / 6 * kPi - kPi / 2) / norm, 0.01) << "row " << r;
}

// Passing true leaves the cosine out: eight pixels of 2 add to 16. With the cosine both rows, at
// 45 degrees, would be scaled by 0.707 and the total would be about 11.3.
TEST(EnvironmentSampler, TotalsAndUniformRows) {
    ImageGuard g{vorn_image_create_float(4, 2)};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) *vorn_image_float_pixel(g.image, x, y) = 2.0f;
    EnvironmentSampler s;
    ASSERT_TRUE(s.init(g.image, true));
    EXPECT_FLOAT_EQ(s.total(), 16.0f);
    // The average is the total times pi/2 over the pixel count: pi/2 / 8 * 16 = pi.
    EXPECT_NEAR(s.average(), kPi / 2 / 8 * 16, 1e-5);
    // A second init keeps what was built.
    EXPECT_TRUE(s.init(nullptr, false));
    EXPECT_FLOAT_EQ(s.total(), 16.0f);
    // Only after release() does init() look at its image again, so the same null argument that was
    // accepted above now fails.
    s.release();
    EXPECT_FALSE(s.ready());
    EXPECT_FALSE(s.init(nullptr, false));
}

// The value of a pixel is the plain mean of its three channels. RGB8 divides by 256: (96 + 192 +
// 0) / 768 = 0.375. In RGBE, exponent 129 makes mantissa 128 equal 1.0, 64 equal 0.5 and 32 equal
// 0.25.
TEST(EnvironmentSampler, ImageKindsAndTheirPixelValues) {
    // One bright pixel at (2, 1) in a 4 x 3 image of each kind: every sample lands on it.
    struct Pixel {
        int kind;
        int channels;
        std::vector<unsigned char> bytes;  // for 8-bit kinds
        float value;                       // expected unweighted pixel value
    };
    const Pixel kinds[] = {
        {VORN_IMAGE_RGB8, 0, {96, 192, 0}, 288.0f / 768.0f},
        {VORN_IMAGE_RGBE, 0, {128, 64, 32, 129}, (1.0f + 0.5f + 0.25f) / 3.0f},
        {VORN_IMAGE_FLOAT, 3, {}, 2.0f},
    };
    for (const Pixel& k : kinds) {
        SCOPED_TRACE(k.kind);
        vornImage image;
        image.kind = k.kind;
        image.width = 4;
        image.height = 3;
        image.channels = k.channels ? k.channels : 1;
        // Four bytes per pixel is enough for both 8-bit strides. The zeros keep every pixel but
        // one black.
        std::vector<unsigned char> bytes(4 * 3 * 4, 0);
        std::vector<float> floats(4 * 3 * 3, 0.0f);
        // Pixels are stored row by row, so (2, 1) is pixel 6. Its bytes start at 24 for RGBE and
        // at 18 for RGB8.
        const size_t index = 1 * 4 + 2;
        if (k.kind == VORN_IMAGE_FLOAT) {
            floats[index * 3 + 0] = 1.0f;
            floats[index * 3 + 1] = 2.0f;
            floats[index * 3 + 2] = 3.0f;
            image.data = floats.data();
        } else {
            const size_t stride = k.kind == VORN_IMAGE_RGBE ? 4 : 3;
            for (size_t b = 0; b < k.bytes.size(); ++b) bytes[index * stride + b] = k.bytes[b];
            image.data = bytes.data();
        }
        EnvironmentSampler s;
        ASSERT_TRUE(s.init(&image, false));
        // Row 1 of 3 is centred on the horizon, where the cosine is 1, so the total equals the
        // pixel value.
        EXPECT_NEAR(s.total(), k.value * std::cos(1.5 / 3 * kPi - kPi / 2), 1e-6);
        for (float u : {0.1f, 0.5f, 0.9f}) {
            const auto p = s.sample(u, 0.5f);
            EXPECT_EQ(static_cast<int>(p.x * 4), 2);
            EXPECT_EQ(static_cast<int>(p.y * 3), 1);
            // value_at() gives the image value without the row weight that total() includes.
            EXPECT_NEAR(s.value_at(p.x, p.y), k.value, 1e-6);
        }
    }
}

// The image has a size and data, so its kind is what gets it refused. The sampler must stay
// unready after the failure, and the message is critical, not a warning.
TEST(EnvironmentSampler, OtherImagesAreRefused) {
    MessageCapture capture;
    std::vector<float> data(4, 1.0f);
    vornImage image;
    image.kind = 2;
    image.width = 2;
    image.height = 2;
    image.data = data.data();
    EnvironmentSampler s;
    EXPECT_FALSE(s.init(&image, false));
    EXPECT_EQ(capture.count("Cannot use this image as an environment\n", VORN_MSG_CRITICAL), 1);
    EXPECT_FALSE(s.ready());
}

}  // namespace
