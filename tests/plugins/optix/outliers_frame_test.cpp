// End to end: a frame rendered by the core with three planted fireflies goes through the device
// path on a simulated device and comes back as the host functions make it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gpu_buffer.h"
#include "outliers.h"
#include "rt_plane.h"
#include "sim_devices.h"

namespace {

TEST(OutliersFrame, RenderedFrameMatchesTheHostFunctionsBitForBit) {
    output_test::RtPlane plane;
    ASSERT_TRUE(plane.ready);
    const output_test::RawPicture raw = output_test::render_raw(plane, ::testing::TempDir());
    ASSERT_GE(raw.stride, 4);
    constexpr int w = 16, h = 16;
    std::vector<float4> frame(w * h);
    for (int p = 0; p < w * h; ++p) frame[p] = {raw.at(p, 0), raw.at(p, 1), raw.at(p, 2), raw.at(p, 3)};
    ASSERT_GT(frame[0].x, 0.0f);
    const int planted[3] = {2 * w + 2, 3 * w + 13, 12 * w + 8};
    for (int p : planted) frame[p] = {1000, 1000, 1000, frame[p].w};

    optix_test::SimDevices devices({{"Sim A", 100 * optix_test::MB}});
    vornGPU_status word = 1;
    vornGPU_buffer_ptr accumulation = vornGPU_make_buffer(nullptr, &word),
                       output = vornGPU_make_buffer(nullptr, &word);
    accumulation->upload(frame.data(), frame.size() * sizeof(float4));
    output->resize(frame.size() * sizeof(float4));
    removeOutliers(static_cast<const float4*>(accumulation->data), static_cast<float4*>(output->data), w, h,
                   0.5f, &word);
    std::vector<float4> back(frame.size());
    cudaStream_t stream = nullptr;
    cudaStreamCreate(&stream);
    output->downloadAsync(stream, back.data(), back.size() * sizeof(float4));
    cudaStreamSynchronize(stream);
    cudaStreamDestroy(stream);
    EXPECT_EQ(word, 1u);

    std::vector<float4> expected = frame;
    vorn_outliers::removeOutliersHost(expected, w, h, 0.5f);
    EXPECT_EQ(std::memcmp(back.data(), expected.data(), back.size() * sizeof(float4)), 0);

    for (int p : planted) {
        const int x = p % w, y = p / w;
        float lo = 1e30f, hi = -1e30f;
        for (int j = std::max(0, y - 1); j <= std::min(h - 1, y + 1); ++j)
            for (int i = std::max(0, x - 1); i <= std::min(w - 1, x + 1); ++i)
                if (i != x || j != y) {
                    lo = std::min(lo, frame[j * w + i].x);
                    hi = std::max(hi, frame[j * w + i].x);
                }
        EXPECT_GE(back[p].x, lo * 0.999f) << p;
        EXPECT_LE(back[p].x, hi * 1.001f + 1e-6f) << p;
        EXPECT_LT(back[p].x, 1000.0f);
    }
}

}  // namespace
