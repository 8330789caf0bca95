// The bloom filter: kernels, the image it hands to its chain, the chain protocol.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bloom_driver.h"
#include "output_session.h"

namespace {

using namespace output_test;
using vorn::out::bloomDriver;
using vorn::out::bloomKernels;

// A driver behind the filter that records what reaches it.
struct Recorder final : vornOutput_driver {
    // May stay null; then the order of calls is not recorded. Several recorders can share one
    // vector to show their order relative to each other.
    std::vector<std::string>* calls = nullptr;
    std::string name;
    std::vector<float> last;  // pixels of the last output_block
    int width = 0, height = 0, saves = 0, previews = 0, shows = 0;
    // Each call replaces the pixels of the one before, and a pixel is taken to be 7 floats wide,
    // as in kStride. The block is not passed on to next, so a second recorder hears of it only if
    // the filter itself walks the chain.
    void output_block(const vornImage_block* b) override {
        if (calls) calls->push_back(name);
        width = b->width, height = b->height;
        last.assign(b->pixels(), b->pixels() + static_cast<size_t>(b->width) * b->height * 7);
    }
    void output_constant_block(const vornImage_constant_block*) override {}
    void save_image() override { ++saves; }
    // The interface makes the preview and display calls const, hence the cast to count them; the
    // recorders in these tests are not const objects.
    void put_preview_block(const vornImage_block*) const override { ++const_cast<Recorder*>(this)->previews; }
    void show_block(const vornImage_block*) const override { ++const_cast<Recorder*>(this)->shows; }
};

constexpr int kW = 64, kH = 64, kStride = 7;

// The rendered image: pixel (x, y) element k.
using Image = std::vector<float>;
// All elements zero: 64 * 64 * 7 = 28672 floats, stored row by row with the elements of a pixel
// side by side.
Image blank() {
    return Image(static_cast<size_t>(kW) * kH * kStride, 0.0f);
}

// Feeds the image in 32 x 32 blocks.
void feed(bloomDriver& d, const Image& img) {
    for (int by = 0; by < kH; by += 32)
        for (int bx = 0; bx < kW; bx += 32) {
            // Block pixels count from the block's own corner, image pixels from the picture's. In
            // the block at (32, 0), pixel (1, 2) element 3 reads img[((0 + 2) * 64 + 32 + 1) * 7 +
            // 3], which is img[1130].
            Block b(bx, by, 32, 32, kStride);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    for (int k = 0; k < kStride; ++k)
                        b.pixel(y * 32 + x)[k] = img[((by + y) * kW + bx + x) * kStride + k];
            d.output_block(b.get());
        }
}

// Runs the filter over the image and answers what the recorder got at exit.
Image through(CoreSession& s, bloomDriver& d, const Image& img, Recorder& r) {
    // The chain must be attached before init, which takes it over and leaves d.next null. The
    // result is read after exit, where the filter hands on the finished picture; callers check its
    // size, since last holds one block only.
    d.next = &r;
    EXPECT_TRUE(d.init(s.scene(), kW, kH, 1.0f, "x", 0, 3));
    EXPECT_EQ(d.next, nullptr);
    feed(d, img);
    d.exit(s.scene());
    return r.last;
}

float at(const Image& img, int x, int y, int k) {
    return img[((y * kW) + x) * kStride + k];
}

TEST(Bloom, RadiusOutsideItsRangeIsClampedWithAWarning) {
    CoreSession s;
    for (float radius : {100.0f, 0.5f}) {
        MessageCapture log;
        bloomDriver d;
        // One value lies above the range and one below it. init writes the limit back into radius,
        // so the field tells the radius really used.
        d.radius = radius;
        ASSERT_TRUE(d.init(s.scene(), 8, 8, 1.0f, "x", 0, 3));
        // The message shows the radius without decimals, so 0.5 appears as 0.
        EXPECT_EQ(log.count_containing(radius > 1 ? "Bloom radius 100 is too large (using 64)\n"
                                                  : "Bloom radius 0 is too small (using 1)\n"),
                  1);
        EXPECT_EQ(d.radius, radius > 1 ? 64.0f : 1.0f);
        d.exit(s.scene());
    }
}

TEST(Bloom, KernelsSumToOneOverTheirSquare) {
    for (float r : {1.0f, 2.5f, 16.0f, 64.0f}) {
        SCOPED_TRACE(r);
        const bloomKernels k(r);
        // The half-width is rounded up: radius 2.5 gives 3, a square of 7 * 7 weights.
        EXPECT_EQ(k.a, static_cast<int>(std::ceil(r)));
        double sum = 0.0;
        // The tables hold one half of a symmetric kernel, indexed by distance from the centre. A
        // weight mixes two separable kernels, 0.75 of k1 and 0.25 of k2, and only their sum over
        // the square must be 1; otherwise the filter would brighten or darken the picture.
        for (int i = -k.a; i <= k.a; ++i)
            for (int j = -k.a; j <= k.a; ++j)
                sum += 0.75 * k.k1[std::abs(i)] * k.k1[std::abs(j)] +
                       0.25 * k.k2[std::abs(i)] * k.k2[std::abs(j)];
        EXPECT_NEAR(sum, 1.0, 1e-6);
        for (float e : k.edge) EXPECT_GE(e, 1.0f);
    }
}

TEST(Bloom, NoEffectHandsOnTheRenderedImageBitForBit) {
    CoreSession s;
    Image img = blank();
    // Values vary between 0.5 and 6.5, so a swapped pixel or element would be noticed.
    for (size_t i = 0; i < img.size(); ++i) img[i] = std::sin(static_cast<float>(i) * 0.37f) * 3.0f + 3.5f;
    bloomDriver d;
    Recorder r;
    // Intensity and aberration keep their defaults, which must mean no effect. The comparison is
    // exact, so the picture may not pass through arithmetic that rounds.
    const Image out = through(s, d, img, r);
    ASSERT_EQ(out.size(), img.size());
    for (size_t i = 0; i < img.size(); ++i) ASSERT_EQ(out[i], img[i]) << i;
}

TEST(Bloom, ABrightPixelKeepsItsTotalAndHalfOfItStaysSharp) {
    CoreSession s;
    for (float intensity : {1.0f, 3.0f}) {
        SCOPED_TRACE(intensity);
        Image img = blank();
        // At radius 8 the blur of pixel (32, 32) covers 24 to 40 in both directions. It stays
        // clear of the borders, so the whole 100 must be found again in the sum.
        img[((32 * kW) + 32) * kStride + 0] = 100.0f;
        img[((32 * kW) + 32) * kStride + 4] = 7.0f;  // a further element passes unchanged
        bloomDriver d;
        d.intensity = intensity;
        d.radius = 8.0f;
        Recorder r;
        const Image out = through(s, d, img, r);
        ASSERT_EQ(out.size(), img.size());
        double total = 0.0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) total += at(out, x, y, 0);
        EXPECT_NEAR(total, 100.0, 100.0 * 1e-5);
        const bloomKernels k(8.0f);
        const double centre = 0.75 * k.k1[0] * k.k1[0] + 0.25 * k.k2[0] * k.k2[0];
        // The blurred share is capped at 1: intensity 1 gives 0.5, while 3 gives 1.5 and is cut to
        // 1, leaving nothing of the sharp pixel but the blur's own centre.
        const double beta = std::min(intensity * 0.5, 1.0);
        // The sharp pixel holds (1 - beta) of the value plus the kernel's centre of the blur.
        EXPECT_NEAR(at(out, 32, 32, 0), 100.0 * ((1.0 - beta) + beta * centre), 1e-3);
        EXPECT_EQ(at(out, 32, 32, 4), 7.0f);
        EXPECT_EQ(at(out, 32 + 9, 32, 0), 0.0f);  // beyond the kernel's half-width
        EXPECT_GT(at(out, 32 + 8, 32, 0), 0.0f);
        // Only element 0 was lit, so the blur must not leak from one colour into another.
        EXPECT_EQ(at(out, 32, 32, 1), 0.0f);
    }
}

TEST(Bloom, ChromaticAberrationMovesRedAndBlueApart) {
    CoreSession s;
    Image img = blank();
    // All three colours start out equal and change from pixel to pixel, so a sideways move shows
    // up as a change of value; a flat picture would hide it.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int m = 0; m < 3; ++m) img[((y * kW) + x) * kStride + m] = static_cast<float>(x * x + 3 * y);
    bloomDriver d;
    d.ca_strength = 2.0f;
    // Opposite signs send red and blue in opposite directions, and the zero keeps green in place.
    // The check on green allows for rounding in proportion to the value, about 3.8 at pixel (60,
    // 60).
    d.ca_color[0] = 1.0f, d.ca_color[1] = 0.0f, d.ca_color[2] = -1.0f;
    Recorder r;
    const Image out = through(s, d, img, r);
    ASSERT_EQ(out.size(), img.size());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_NEAR(at(out, x, y, 1), at(img, x, y, 1), 1e-3 * (1 + at(img, x, y, 1)));
    auto shift = [&](int x, int y, int m) { return at(out, x, y, m) - at(img, x, y, m); };
    // Red and blue move in opposite directions, more in the corners than near the centre.
    EXPECT_GT(std::fabs(shift(60, 60, 0)), std::fabs(shift(34, 34, 0)) + 1.0f);
    EXPECT_GT(std::fabs(shift(60, 60, 2)), std::fabs(shift(34, 34, 2)) + 1.0f);
    // A negative product means that one colour rose where the other fell. It is tested on both
    // sides of the centre.
    EXPECT_LT(shift(60, 60, 0) * shift(60, 60, 2), 0.0f);
    EXPECT_LT(shift(3, 3, 0) * shift(3, 3, 2), 0.0f);
}

TEST(Bloom, AChainOfTwoGetsTheSameResultInChainOrder) {
    CoreSession s;
    std::vector<std::string> calls;
    Recorder first, second;
    first.calls = second.calls = &calls;
    first.name = "first", second.name = "second";
    // The recorders are linked before the filter sees the first of them; the filter must find the
    // second through this pointer.
    first.next = &second;
    Image img = blank();
    img[((10 * kW) + 50) * kStride + 2] = 5.0f;
    bloomDriver d;
    d.intensity = 1.0f;
    const Image out = through(s, d, img, first);
    // Exactly one entry each: while blocks arrive, output_block is not called on the chain, and
    // the finished picture comes once.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(out, second.last);
    EXPECT_GT(first.shows, 0);  // progressive display of the updated regions
}

TEST(Bloom, SaveHandsThePictureToTheChainAsAPreviewThenSaves) {
    CoreSession s;
    Recorder r;
    bloomDriver d;
    d.next = &r;
    ASSERT_TRUE(d.init(s.scene(), kW, kH, 1.0f, "x", 0, 3));
    feed(d, blank());
    // The rendering has not been declared done, so the picture travels through put_preview_block
    // and the chain's save follows.
    d.save_image();
    EXPECT_EQ(r.previews, 1);
    EXPECT_EQ(r.saves, 1);
    d.exit(s.scene());
}

// The save of a finished rendering hands the picture on as a block, before the chain's save, so
// that a driver writing as the blocks arrive has it in the file it finishes; exit then hands
// nothing more.
TEST(Bloom, TheSaveOfAFinishedRenderingHandsThePictureOnBeforeTheChainSaves) {
    CoreSession s;
    // Logs blocks and saves in one list, because separate counters could not show which came
    // first.
    struct Ordered final : vornOutput_driver {
        std::vector<std::string> calls;
        void output_block(const vornImage_block*) override { calls.push_back("block"); }
        void output_constant_block(const vornImage_constant_block*) override {}
        void save_image() override { calls.push_back("save"); }
    } r;
    bloomDriver d;
    d.intensity = 1.0f;
    d.next = &r;
    ASSERT_TRUE(d.init(s.scene(), kW, kH, 1.0f, "x", 0, 3));
    feed(d, blank());
    // This call is what makes the save below hand on a real block instead of a preview, so it has
    // to come before save_image.
    vorn_rendering_done(s.scene(), 1);
    d.save_image();
    d.save_image();  // once handed on, a second save hands nothing
    d.exit(s.scene());
    // One block and one save in total: neither the second save nor exit reaches the chain again.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"block", "save"}));
}

TEST(Bloom, SaveOnRequestWithoutRequestHandsNothingOnAndFreesItsMemory) {
    // Block counting is switched on before the session exists and off after the inner scope has
    // destroyed it.
    vorn_memory_debug(true);
    {
        CoreSession s;
        s.scene()->save_on_request = 1;
        // A request still pending would let the picture through at exit, so it is cleared first.
        vorn_save_request_clear(s.scene());
        // Counted after the session is set up and before the filter starts, so that only what the
        // filter's run leaves behind can make a difference.
        const long start = vorn_memory_live_blocks();
        Recorder r;
        bloomDriver d;
        // Turns an effect on, so the memory check covers a run in which the filter has work to do.
        d.ca_strength = 1.0f;
        d.next = &r;
        ASSERT_TRUE(d.init(s.scene(), kW, kH, 1.0f, "x", 0, 3));
        feed(d, blank());
        d.exit(s.scene());
        EXPECT_TRUE(r.last.empty());
        // Checked while the driver object is still alive: exit has to release the memory and may
        // not leave it to the destructor.
        EXPECT_EQ(vorn_memory_live_blocks(), start);
    }
    vorn_memory_debug(false);
}

}  // namespace
