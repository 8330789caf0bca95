// The toolkit build on a machine without an NVIDIA driver: the real runtime answers every call
// with "insufficient driver", and the device path reports that once.
#include <gtest/gtest.h>

#include "outliers.h"
#include "vorn_test_support.h"

namespace {

TEST(ToolkitWithoutDriver, EveryCallAnswersInsufficientDriver) {
    int count = -1;
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaErrorInsufficientDriver);
    void* p = nullptr;
    EXPECT_EQ(cudaMalloc(&p, 16), cudaErrorInsufficientDriver);
    vorn_test::MessageCapture capture;
    vornGPU_status word = 0;
    removeOutliers(nullptr, nullptr, 16, 16, 0.5f, &word);
    EXPECT_EQ(word, 5u);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].second,
              "Cuda error: cudaErrorInsufficientDriver (CUDA driver version is insufficient for CUDA runtime "
              "version)\nDevice : unknown\n");
}

}  // namespace
