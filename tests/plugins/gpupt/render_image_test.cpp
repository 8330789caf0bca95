// Whole images through the sampler: bands, time and pass limits, stops, pauses, motion blur,
// mode texts and the application's buffer.
#include <gtest/gtest.h>

#include <vector>

#include "gpupt_test_support.h"
#include "vorn/progress.h"

namespace {

using gpupt_test::SamplerFixture;

// The refusal comes before a renderer is made: init is not called and the log shows none created.
// Note the two conventions: render_image answers 1 when it did not complete, while render still
// answers true.
TEST_F(SamplerFixture, CustomRenderingIsRefusedWithoutTouchingTheGpu) {
    scene->options.progressive_flags[0] = 0;
    EXPECT_EQ(sampler.render_image(*scene), 1);
    EXPECT_EQ(messages.count("GPUPT does not support custom rendering\n"), 1);
    EXPECT_EQ(log().created, 0);
    EXPECT_TRUE(sampler.render(*scene));
}

// The last band takes what is left: three bands of 5024 rows cover 15072, and 20000 - 15072 =
// 4928. The height 5024 is 314 * 16, a multiple of the granularity.
TEST_F(SamplerFixture, VeryLargeImagesRenderInBandsAndTheRegionIsRestored) {
    vornOptions& o = scene->options;
    o.width = o.height = 20000;
    o.band_granularity = 16;
    o.samples = 1;
    // The -1 entries are checked again after rendering, because the caller's region must come back
    // as it was and not as the last band left it.
    o.region[1] = -1;
    o.region[3] = -1;
    o.application_buffer = 1;  // no host frame buffers of 20000 x 20000 pixels
    ASSERT_TRUE(sampler.init(*scene));
    // Has to follow init, and must be set before render_image.
    o.floats_per_pixel = 4;  // the outputs' set-up decides it otherwise
    EXPECT_EQ(sampler.render_image(*scene), 0);
    ASSERT_EQ(log().blocks.size(), 4u);
    for (int band = 0; band < 4; ++band) {
        EXPECT_EQ(log().blocks[band].y, band * 5024) << band;
        EXPECT_EQ(log().blocks[band].height, band < 3 ? 5024 : 4928) << band;
        EXPECT_EQ(log().blocks[band].width, 20000) << band;
    }
    EXPECT_EQ(o.region[1], -1);
    EXPECT_EQ(o.region[3], -1);
    int region = 0, count = 0;
    vorn_region_progress_get(scene, &region, &count);
    // Progress ends at the full count, 4 of 4, and not at the index of the last band, 3.
    EXPECT_EQ(region, 4);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(log().region_modes.back(), 0);
}

// At this width the unrounded band is 5033 rows; rounding that down to a multiple of 16 gives the
// 5024 of the test above. A granularity of 0 must leave it at 5033, so the second band has 10000 -
// 5033 = 4967 rows.
TEST_F(SamplerFixture, BandGranularityOfZeroCountsAsOne) {
    vornOptions& o = scene->options;
    o.width = 20000;
    o.height = 10000;
    o.band_granularity = 0;
    o.samples = 1;
    o.application_buffer = 1;
    ASSERT_TRUE(sampler.init(*scene));
    o.floats_per_pixel = 4;
    EXPECT_EQ(sampler.render_image(*scene), 0);
    ASSERT_EQ(log().blocks.size(), 2u);
    EXPECT_EQ(log().blocks[0].height, 5033);
    EXPECT_EQ(log().blocks[1].height, 10000 - 5033);
}

TEST_F(SamplerFixture, BandsThatDivideTheRowsMakeNoEmptyLastBand) {
    vornOptions& o = scene->options;
    o.width = 20000;
    // Exactly two bands of 5024 rows, 10048 in all. Counting bands as the quotient plus one would
    // announce a third band without rows.
    o.height = 2 * 5024;
    o.band_granularity = 16;
    o.samples = 1;
    o.application_buffer = 1;
    ASSERT_TRUE(sampler.init(*scene));
    o.floats_per_pixel = 4;
    EXPECT_EQ(sampler.render_image(*scene), 0);
    ASSERT_EQ(log().blocks.size(), 2u);
    EXPECT_EQ(log().blocks[1].y, 5024);
    EXPECT_EQ(log().blocks[1].height, 5024);
    int region = 0, count = 0;
    vorn_region_progress_get(scene, &region, &count);
    EXPECT_EQ(count, 2);
}

// The 10 s are split between two bands, 5 s each, which is 50 passes of 0.1 s. The three requested
// samples would end a band far earlier, so the lower bound also shows that the time limit
// overrides them.
TEST_F(SamplerFixture, TimeLimitIsSharedByTheBandsAndIgnoresThePassCount) {
    vornOptions& o = scene->options;
    o.width = 20000;
    o.height = 10000;
    o.samples = 3;
    o.time_limit = 10.0f;
    o.application_buffer = 1;
    renderers.script.seconds_per_pass = 0.1;
    ASSERT_TRUE(sampler.init(*scene));
    o.floats_per_pixel = 4;
    EXPECT_EQ(sampler.render_image(*scene), 0);
    ASSERT_EQ(log().blocks.size(), 2u);
    const size_t first = log().passes_at_block[0];
    // The log holds the running total of passes at the moment a block is written, so the second
    // band's share is a difference.
    const size_t second = log().passes_at_block[1] - first;
    // About 5 s of 0.1 s passes each (a band ends at the first progress update past its share).
    for (size_t passes : {first, second}) {
        EXPECT_GE(passes, 50u);
        EXPECT_LE(passes, 72u);
    }
}

// A stop is not a failure: the result is 1 because the image was not completed, yet the passes
// rendered so far are written as one block of the fixture's full 8 x 4 image. Compare the failure
// test at the end, where no block is written.
TEST_F(SamplerFixture, PassCountZeroRendersUntilAStopWhichStillWritesTheBlock) {
    scene->options.samples = 0;
    renderers.script.stop_at_pass = 300;
    ASSERT_TRUE(sampler.init(*scene));
    EXPECT_EQ(sampler.render_image(*scene), 1);
    EXPECT_EQ(log().passes.size(), 300u);
    ASSERT_EQ(log().blocks.size(), 1u);
    EXPECT_EQ(log().blocks[0].width, 8);
    EXPECT_EQ(log().blocks[0].height, 4);
}

TEST_F(SamplerFixture, PausedTimeDoesNotCount) {
    scene->options.samples = 5;
    scene->options.time_limit = 1.0f;
    renderers.script.seconds_per_pass = 0.1;
    ASSERT_TRUE(sampler.init(*scene));
    scene->pause_request.store(1);
    gpupt_test::FakeClock::paused_scene = scene;
    // Six sleeps making 3 s are 0.5 s each. If they counted, the pause alone would use up the 1 s
    // limit and the lower bound of 10 passes would not be reached.
    gpupt_test::FakeClock::pause_sleeps = 6;  // 3 s
    EXPECT_EQ(sampler.render_image(*scene), 0);
    // The limit is looked at on progress updates: about 1 s of 0.1 s passes, not 3 s less.
    EXPECT_GE(log().passes.size(), 10u);
    EXPECT_LE(log().passes.size(), 20u);
}

// A pass renders at open + (close - open) * fraction. For pass 1 that is 2 + 2 * 0.96788696 =
// 3.93577392. The fractions are fixed per pass number, so the times can be repeated exactly.
TEST_F(SamplerFixture, MotionBlurPassesSampleTheShutterInterval) {
    vornOptions& o = scene->options;
    o.motion_blur = 1;
    o.shutter_open = 2.0f;
    o.shutter_close = 4.0f;
    o.samples = 3;
    ASSERT_TRUE(sampler.init(*scene));
    EXPECT_EQ(sampler.render_image(*scene), 0);
    ASSERT_EQ(log().pass_times.size(), 3u);
    const double fractions[3] = {0.96788696, 0.55514174, 0.14239652};
    for (int i = 0; i < 3; ++i) {
        // Passes are numbered from 1 while the log is indexed from 0.
        EXPECT_NEAR(vorn::gpupt::passTimeFraction(i + 1), fractions[i], 1e-8);
        EXPECT_NEAR(log().pass_times[i], 2.0 + 2.0 * fractions[i], 1e-6);
    }
    // Moving the time between passes must be recorded as a change, or the renderer would not learn
    // of it.
    EXPECT_TRUE(sampler.scene_update()->time_changed_flag());
    EXPECT_GE(messages.count("GPU Rendering (700 MB / 1000 MB)\n"), 3);
}

TEST_F(SamplerFixture, BufferModeRendersThePassCountIntoTheApplicationsBuffer) {
    // 8 x 4 pixels of four floats take 128 floats; the 16 in front leave room for the block's own
    // fields. The vector owns the memory and has to outlive the rendering.
    std::vector<float> raw(16 + 8 * 4 * 4);
    api.raw = 1;
    api.raw_block = reinterpret_cast<vornImage_block*>(raw.data());
    scene->options.samples = 5;
    ASSERT_TRUE(sampler.init(*scene));
    EXPECT_EQ(sampler.render_image(*scene), 0);
    EXPECT_EQ(log().passes, (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_EQ(log().buffers.size(), 1u);
    // The renderer receives the address of the block's pixels itself, so the result goes straight
    // there, and no block is sent out as well.
    EXPECT_EQ(log().buffers[0], api.raw_block->pixels());
    EXPECT_TRUE(log().blocks.empty());
    EXPECT_EQ(vorn_sample_progress_get(scene), 5);
}

// Pass 4 of 10 fails, so the three good passes are dropped and no block is written. The scripted
// status 5 is passed on in a single status event.
TEST_F(SamplerFixture, AFailureInsideABandGivesUpWithoutItsBlock) {
    scene->options.samples = 10;
    renderers.script.fail_at_pass = 4;
    renderers.script.fail_status = 5;
    ASSERT_TRUE(sampler.init(*scene));
    EXPECT_EQ(sampler.render_image(*scene), 1);
    EXPECT_TRUE(log().blocks.empty());
    EXPECT_EQ(api.statusEvents(), (std::vector<std::pair<int, int>>{{5003, 5}}));
}

}  // namespace
