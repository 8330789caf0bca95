// The image sampler "gpupt" against scripted renderers: buffers, frame hand-out, pacing of the
// interactive steps, failures, and its 8-bit conversion.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "byte_conversion.h"
#include "gpupt_test_support.h"
#include "vorn/image_sampler.h"

namespace {

using gpupt_test::SamplerFixture;

// Reads eight bytes at a byte offset into the block. Copying them avoids the alignment and
// aliasing trouble of a cast pointer; the offset plus 8 must stay within the block.
uint64_t u64At(const vornRT_settings& block, size_t offset) {
    uint64_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&block) + offset, 8);
    return v;
}

TEST_F(SamplerFixture, FramesAreHandedOutOncePerCopyWithTheirFlags) {
    ASSERT_TRUE(sampler.init(*scene));
    vornFrame frame;
    // No step has been rendered, so there is no copy to hand out.
    EXPECT_FALSE(sampler.get_frame(frame));
    EXPECT_TRUE(sampler.render_frame(*scene, 1, false));
    ASSERT_TRUE(sampler.get_frame(frame));
    // Float frames with alpha carry 0x84 and the 8-bit frames further down 0x80, so the two differ
    // in bit 0x04. The element size is that of a whole pixel: four floats make 16 bytes here,
    // three bytes make 3 there.
    EXPECT_EQ(frame.flags, 0x84u);
    EXPECT_EQ(frame.channels, 4);
    EXPECT_EQ(frame.element_size, 16);
    EXPECT_EQ(frame.width, 8);
    EXPECT_EQ(frame.height, 4);
    EXPECT_EQ(frame.albedo_channels, 4);
    EXPECT_EQ(frame.normal_channels, 3);
    EXPECT_EQ(frame.data, sampler.display_buffer());
    EXPECT_EQ(frame.albedo, renderers.last->download_albedo());
    // After a restart the previous image stays on display for one more step.
    EXPECT_EQ(static_cast<const float*>(frame.data)[0], 0.0f);
    EXPECT_TRUE(sampler.release_frame(frame));
    // The copy has already been handed out; releasing it does not make it available again. The
    // next step has to bring a new one.
    EXPECT_FALSE(sampler.get_frame(frame));

    EXPECT_TRUE(sampler.render_frame(*scene, 2, false));
    ASSERT_TRUE(sampler.get_frame(frame));
    EXPECT_EQ(static_cast<const float*>(frame.data)[0], 0.5f);
    EXPECT_EQ(frame.frame_id, sampler.frame_counter());
    sampler.release_frame(frame);

    // 8-bit frames.
    scene->options.float_output = 0;
    scene->options.alpha_output = 0;
    // The changed options take effect through update, which must run before the next step.
    sampler.update(*scene);
    EXPECT_TRUE(sampler.render_frame(*scene, 1, false));
    ASSERT_TRUE(sampler.get_frame(frame));
    EXPECT_EQ(frame.flags, 0x80u);
    EXPECT_EQ(frame.channels, 3);
    EXPECT_EQ(frame.element_size, 3);
    EXPECT_EQ(frame.data, sampler.get_byte_frame());
    EXPECT_EQ(frame.albedo, nullptr);
    sampler.release_frame(frame);
}

// While a frame is held, a step that restarts at pass 1 blocks instead of overwriting the pixels
// being shown. Releasing the frame lets it go on.
TEST_F(SamplerFixture, ARestartWaitsForTheFrameOnDisplay) {
    ASSERT_TRUE(sampler.init(*scene));
    ASSERT_TRUE(sampler.render_frame(*scene, 1, false));
    vornFrame frame;
    ASSERT_TRUE(sampler.get_frame(frame));
    const float* shown = sampler.display_buffer();
    std::atomic<bool> done{false};
    std::thread render([&] {
        sampler.render_frame(*scene, 1, false);
        done = true;
    });
    // Gives the other thread time to reach its wait. Up to the join only EXPECT checks are used:
    // an ASSERT returning early would destroy a joinable std::thread, which ends the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(sampler.display_buffer(), shown);
    // Must come before the join, since the render thread waits for this release and the join would
    // never return.
    sampler.release_frame(frame);
    render.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(log().passes.size(), 2u);
}

TEST_F(SamplerFixture, FramesLeftOnTheDeviceCarryTheDeviceFlags) {
    renderers.script.output_target = 1;
    ASSERT_TRUE(sampler.init(*scene));
    EXPECT_TRUE(sampler.render_frame(*scene, 1, false));
    vornFrame frame;
    ASSERT_TRUE(sampler.get_frame(frame));
    // The two values share bit 0x04, so together they are 0xA4: compared with a host frame, bit
    // 0x20 is what is new. The pointers are then the renderer's own buffers and not the sampler's
    // display buffer.
    EXPECT_EQ(frame.flags, 0x84u | 0x24u);
    EXPECT_EQ(frame.data, renderers.last->output_buffer());
    EXPECT_EQ(frame.albedo, renderers.last->albedo_buffer());
    sampler.release_frame(frame);
}

// The fixture's alpha request stays on while float output is turned off. Init still succeeds, but
// gives up alpha with a message.
TEST_F(SamplerFixture, AlphaNeedsAFloatFrameBuffer) {
    scene->options.float_output = 0;
    ASSERT_TRUE(sampler.init(*scene));
    EXPECT_EQ(messages.count("Can only use rgba mode with floating point frame buffer\n"), 1);
    EXPECT_FALSE(sampler.rgba());
    EXPECT_FALSE(sampler.float_buffer());
    EXPECT_EQ(scene->options.gpu_mode, 1);
}

TEST_F(SamplerFixture, OutOfMemoryIsReportedOnceAndTheNextInitStartsOnCleanDevices) {
    renderers.script.fail_at_pass = 2;
    ASSERT_TRUE(sampler.init(*scene));
    EXPECT_TRUE(sampler.render_frame(*scene, 1, false));
    EXPECT_FALSE(sampler.render_frame(*scene, 2, false));
    // After the failure at pass 2 the sampler refuses further steps by itself: pass 3 does not
    // appear in the log, and no second event is sent.
    EXPECT_FALSE(sampler.render_frame(*scene, 3, false));
    EXPECT_EQ(api.statusEvents(), (std::vector<std::pair<int, int>>{{5003, 3}}));
    EXPECT_EQ(log().passes, (std::vector<int>{1, 2}));

    // Clears the counters so that the device resets counted below come from the second init alone.
    cuda_sim::resetCallCounts();
    renderers.script.fail_at_pass = 0;
    ASSERT_TRUE(sampler.init(*scene));
    EXPECT_EQ(log().created, 2);
    EXPECT_EQ(log().destroyed, 1);
    EXPECT_EQ(cuda_sim::callCount("cudaDeviceReset"), 2u);
    EXPECT_TRUE(sampler.render_frame(*scene, 1, false));
}

TEST_F(SamplerFixture, QuickStartFillsTheFirstStepsAndCopiesArePaced) {
    ASSERT_TRUE(sampler.init(*scene));
    for (int call = 1; call <= 102; ++call) ASSERT_TRUE(sampler.render_frame(*scene, call, true));
    const std::vector<int>& passes = log().passes;
    // Pass numbers run on without gaps, although the call number passed in falls behind them after
    // the first step.
    for (size_t i = 0; i < passes.size(); ++i) ASSERT_EQ(passes[i], static_cast<int>(i) + 1);
    // Two quick-start steps of at least 0.05 s at 0.01 s a pass, then one pass a step.
    ASSERT_GE(passes.size(), 100u + 10u);
    // Copies on the first two steps, then at most every 0.2 s over the 1 s of 100 steps.
    EXPECT_GE(log().read_frames, 2 + 4);
    // 100 steps of 0.01 s last 1 s, and at one copy per 0.2 s that allows five copies besides the
    // first two.
    EXPECT_LE(log().read_frames, 2 + 5);
    int memory_records = 0;
    for (const auto& s : api.settings) {
        if (s.kind != VORN_RT_SETTINGS_GPU_MEMORY) continue;
        ++memory_records;
        EXPECT_EQ(s.block.value.u64, uint64_t{700} << 20);
        // The 64-bit value at byte 48 is the total memory, 1000 MB in bytes, next to the 700 MB in
        // the main value. One such record goes out with each copy.
        EXPECT_EQ(u64At(s.block, 48), uint64_t{1000} << 20);
    }
    EXPECT_EQ(memory_records, log().read_frames);
}

TEST_F(SamplerFixture, UpdateReallocatesForNewAlphaOrFloatRequests) {
    ASSERT_TRUE(sampler.init(*scene));
    // Three steps: the third restart puts the copy into buffer a.
    sampler.render_frame(*scene, 1, false);
    sampler.render_frame(*scene, 2, false);
    sampler.render_frame(*scene, 1, false);
    ASSERT_EQ(sampler.current_buffer(), sampler.buffer_a());
    EXPECT_EQ(sampler.buffer_a()[0], 0.5f);
    // Init has already allocated once with the same message, so the count is compared with this
    // starting value.
    const int before = messages.count("Allocate new frame buffers 8 x 4\n");
    scene->options.alpha_output = 0;
    sampler.update(*scene);
    EXPECT_EQ(messages.count("Allocate new frame buffers 8 x 4\n"), before + 1);
    // New buffers start at zero, and the display returns to buffer a, so the old image is not
    // shown in the new layout.
    EXPECT_EQ(sampler.buffer_a()[0], 0.0f);
    EXPECT_EQ(sampler.display_buffer(), sampler.buffer_a());
    scene->options.float_output = 0;
    sampler.update(*scene);
    EXPECT_EQ(messages.count("Allocate new frame buffers 8 x 4\n"), before + 2);
    // Nothing has changed since the last call, so the buffers must be kept.
    sampler.update(*scene);
    EXPECT_EQ(messages.count("Allocate new frame buffers 8 x 4\n"), before + 2);
}

// Init registers the sampler's change record with the RT API and gives the same record to the
// renderer; shut_down withdraws it and destroys the renderer. Without a preceding init, or when
// called twice, shut_down answers false and does nothing.
TEST_F(SamplerFixture, ExitWithoutInitAnswersFalseAndChangesNothing) {
    EXPECT_FALSE(sampler.shut_down(*scene));
    EXPECT_EQ(log().created, 0);
    EXPECT_TRUE(api.events.empty());
    EXPECT_EQ(api.update, nullptr);
    ASSERT_TRUE(sampler.init(*scene));
    EXPECT_EQ(api.update, sampler.scene_update());
    EXPECT_EQ(log().changes, (std::vector<void*>{sampler.scene_update()}));
    EXPECT_TRUE(sampler.shut_down(*scene));
    EXPECT_EQ(api.update, nullptr);
    EXPECT_EQ(log().destroyed, 1);
    EXPECT_FALSE(sampler.shut_down(*scene));
}

TEST(ByteConversion, WithinOneStepOfTheExactConversion) {
    for (float exponent : {static_cast<float>(1.0 / 2.2), 1.0f}) {
        int worst = 0;
        // Steps of 0.0001 from 0 to 4, so the range above 1, where the result must stay at 255, is
        // covered too.
        for (int i = 0; i <= 40000; ++i) {
            const float v = 4.0f * i / 40000.0f;
            // The factor 255.99 lets 1.0 reach 255 after truncation without ever giving 256.
            const int exact = static_cast<int>(std::min(1.0, std::pow(double(v), double(exponent))) * 255.99);
            const int fast = vorn::gpupt::toByte(v, 1.0f, exponent);
            worst = std::max(worst, std::abs(fast - exact));
        }
        EXPECT_LE(worst, 1) << exponent;
        EXPECT_EQ(vorn::gpupt::toByte(0.0f, 1.0f, exponent), 0);
        for (float v : {1.0f, 1.5f, 4.0f, 1e30f}) EXPECT_EQ(vorn::gpupt::toByte(v, 1.0f, exponent), 255) << v;
        EXPECT_EQ(vorn::gpupt::toByte(-1.0f, 1.0f, exponent), 0);
    }
    const float rgba[8] = {0.0f, 1.0f, 2.0f, 9.0f, 0.25f, 0.5f, 0.75f, 0.0f};
    unsigned char rgb[6];
    // Two pixels of four floats become two of three bytes; the fourth floats, 9 and 0, are
    // dropped. With scale 0.5 and exponent 1, an input of 1 gives 0.5 * 255.99, truncated to 127,
    // and 2 reaches 255. Index 4 is the second pixel's green: 0.5 * 0.5 * 255.99 truncates to 63.
    vorn::gpupt::convertToBytes(rgba, rgb, 2, 0.5f, 1.0f);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_NEAR(rgb[1], 127, 1);
    EXPECT_EQ(rgb[2], 255);
    EXPECT_NEAR(rgb[4], 63, 1);
}

}  // namespace
