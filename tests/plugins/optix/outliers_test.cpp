// Outlier removal: thresholds, launch shape, scores against the closed form of an 11 x 11 image,
// and the device path's failures.
#include "outliers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gpu_buffer.h"
#include "sim_devices.h"
#include "vorn_test_support.h"

namespace {

using optix_test::MB;
using optix_test::SimDevices;

std::vector<float4> image(int w, int h, float4 value) {
    return std::vector<float4>(size_t(w) * size_t(h), value);
}

// Uploads the image, runs the device path into a second buffer and reads it back.
std::vector<float4> onDevice(const std::vector<float4>& src, int w, int h, float strength,
                             vornGPU_status* word = nullptr, float4 initial = {-1, -1, -1, -1}) {
    vornGPU_buffer_ptr a = vornGPU_make_buffer(nullptr, nullptr), b = vornGPU_make_buffer(nullptr, nullptr);
    a->upload(src.data(), src.size() * sizeof(float4));
    const std::vector<float4> init(src.size(), initial);
    b->upload(init.data(), init.size() * sizeof(float4));
    removeOutliers(static_cast<const float4*>(a->data), static_cast<float4*>(b->data), w, h, strength, word);
    std::vector<float4> out(src.size());
    cudaMemcpy(out.data(), b->data, out.size() * sizeof(float4), cudaMemcpyDeviceToHost);
    return out;
}

bool same(const std::vector<float4>& a, const std::vector<float4>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float4)) == 0;
}

TEST(Outliers, Thresholds) {
    EXPECT_FLOAT_EQ(vorn_outliers::threshold(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(vorn_outliers::threshold(0.5f), 2.125f);
    EXPECT_NEAR(vorn_outliers::threshold(1e-5f), 19.685f, 0.005f);
    EXPECT_FLOAT_EQ(vorn_outliers::threshold(1e-9f), vorn_outliers::threshold(1e-5f));
    EXPECT_FLOAT_EQ(vorn_outliers::threshold(3.0f), 1.0f);
}

TEST(Outliers, SeventeenByOneRunsOnTwoByOneBlocks) {
    SimDevices devices({{"Sim A", 100 * MB}});
    onDevice(image(17, 1, {1, 1, 1, 1}), 17, 1, 0.5f);
    const auto launches = cuda_sim::launches();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].kernel, "find_outliers");
    EXPECT_EQ(launches[1].kernel, "remove_outlier");
    for (auto& l : launches) {
        EXPECT_EQ(l.grid.x, 2u);
        EXPECT_EQ(l.grid.y, 1u);
        EXPECT_EQ(l.block.x, 16u);
        EXPECT_EQ(l.block.y, 16u);
        EXPECT_EQ(l.sharedMem, 0u);
    }
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);  // only the test's buffers, released
}

TEST(Outliers, NoStrengthLeavesTheDestinationUntouched) {
    SimDevices devices({{"Sim A", 100 * MB}});
    const auto src = image(4, 4, {1, 2, 3, 4});
    for (float strength : {0.0f, -1.0f}) {
        cuda_sim::resetCallCounts();
        const auto out = onDevice(src, 4, 4, strength);
        EXPECT_TRUE(same(out, image(4, 4, {-1, -1, -1, -1})));
        EXPECT_EQ(cuda_sim::callCount("cudaLaunchKernel"), 0u);
    }
}

TEST(Outliers, UniformImageIsCopiedUnchanged) {
    SimDevices devices({{"Sim A", 100 * MB}});
    auto src = image(20, 13, {0.25f, 0.5f, 0.75f, 1});
    src[7].x = 0.251f;  // sigma stays below 0.01
    EXPECT_TRUE(same(onDevice(src, 20, 13, 0.5f), src));
    std::vector<float> scores(src.size(), -1);
    vorn_outliers::findOutliersHost(src.data(), 20, 13, scores.data());
    for (float s : scores) EXPECT_EQ(s, 0.0f);
}

TEST(Outliers, SingleBrightPixelMatchesTheClosedForm) {
    auto img = image(11, 11, {0, 0, 0, 1});
    img[5 * 11 + 5] = {100, 100, 100, 1};
    std::vector<float> scores(img.size(), -1);
    vorn_outliers::findOutliersHost(img.data(), 11, 11, scores.data());
    const double mean = 100.0 / 121, sigma = std::sqrt((10000.0 - 121 * mean * mean) / 120);
    EXPECT_NEAR(mean, 0.83, 0.005);
    EXPECT_NEAR(sigma, 9.09, 0.005);
    EXPECT_NEAR(scores[60], (100 - mean) / sigma, 1e-3);
    EXPECT_NEAR(scores[60], 10.9, 0.01);
    for (size_t i = 0; i < scores.size(); ++i) {
        if (i == 60) continue;
        EXPECT_EQ(scores[i], 0.0f) << i;
    }

    auto cleaned = img;
    vorn_outliers::removeOutliersHost(cleaned.data(), 11, 11, scores.data(), 2.125f);
    const float4 c = cleaned[60];
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_FLOAT_EQ(c.w, 1.0f);
    auto kept = img;
    vorn_outliers::removeOutliersHost(kept.data(), 11, 11, scores.data(), 11.0f);
    EXPECT_TRUE(same(kept, img));
}

TEST(Outliers, OutlierWithoutCleanNeighboursKeepsItsValue) {
    auto img = image(6, 6, {3, 3, 3, 1});
    const std::vector<float> scores(img.size(), 5.0f);
    vorn_outliers::removeOutliersHost(img.data(), 6, 6, scores.data(), 2.0f);
    EXPECT_TRUE(same(img, image(6, 6, {3, 3, 3, 1})));
}

TEST(Outliers, FailedScoreAllocationKeepsThePlainCopyAndReportsOnce) {
    SimDevices devices({{"Sim A", 100 * MB}});
    auto src = image(11, 11, {0, 0, 0, 1});
    src[60] = {100, 100, 100, 1};
    const struct {
        const char* function;
        int nth;  // the device path's own calls: cudaMalloc 3 is the scores
        cudaError_t error;
        const char* report;
    } cases[] = {
        {"cudaMalloc", 3, cudaErrorMemoryAllocation,
         "Cuda error: cudaErrorMemoryAllocation (out of memory)\n"},
        {"cudaLaunchKernel", 1, cudaErrorLaunchOutOfResources,
         "Cuda error: cudaErrorLaunchOutOfResources (too many resources requested for launch)\n"},
    };
    for (auto& c : cases) {
        vorn_test::MessageCapture capture;
        cuda_sim::failCall(c.function, c.nth, c.error);
        const auto out = onDevice(src, 11, 11, 0.5f);
        EXPECT_TRUE(same(out, src)) << c.function;
        const auto messages = capture.messages();
        ASSERT_EQ(messages.size(), 1u) << c.function;
        EXPECT_EQ(messages[0].second, std::string(c.report) + "Device : Sim A\n");
        EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
    }
    // A word that already says "failed" stops the removal before any GPU call.
    vornGPU_status word = 5;
    cuda_sim::resetCallCounts();
    onDevice(src, 11, 11, 0.5f, &word);
    EXPECT_EQ(cuda_sim::callCount("cudaMemcpyAsync"), 0u);
}

}  // namespace
