// The status word: one report per failure cascade, out-of-memory wins, a null word goes unreported.
#include <gtest/gtest.h>

#include "gpu_status.h"
#include "sim_devices.h"
#include "vorn_test_support.h"

namespace {

using optix_test::SimDevices;

TEST(CheckCuda, WordsErrorsAndReports) {
    SimDevices devices({{"Sim A", 1000 * optix_test::MB}});
    // Each row is the word before the call, the error, the word after and the expected message.
    // Words 0 and 1 still produce a report, while 3 and 5 mark a failure already told, so they
    // stay silent. Out of memory turns 5 into 3 without a second message, but an invalid value
    // leaves 3 as it is, so the word never loses the out-of-memory state.
    const struct {
        vornGPU_status before;
        cudaError_t error;
        vornGPU_status after;
        const char* report;  // null: none
    } cases[] = {
        {0, cudaErrorMemoryAllocation, 3,
         "Cuda error: cudaErrorMemoryAllocation (out of memory)\nDevice : Sim A\n"},
        {1, cudaErrorMemoryAllocation, 3,
         "Cuda error: cudaErrorMemoryAllocation (out of memory)\nDevice : Sim A\n"},
        {5, cudaErrorMemoryAllocation, 3, nullptr},
        {3, cudaErrorIllegalAddress, 3, nullptr},
        {3, cudaErrorInvalidValue, 3, nullptr},
        {0, cudaErrorInvalidValue, 5,
         "Cuda error: cudaErrorInvalidValue (invalid argument)\nDevice : Sim A\n"},
        {1, cudaSuccess, 1, nullptr},
    };
    // The capture lives for one row, so a message from an earlier row cannot count towards a later
    // one.
    for (auto& c : cases) {
        vorn_test::MessageCapture capture;
        vornGPU_status word = c.before;
        EXPECT_EQ(checkCuda(&word, c.error), c.error == cudaSuccess);
        EXPECT_EQ(word, c.after) << c.before << " " << c.error;
        const auto messages = capture.messages();
        if (c.report) {
            // A fatal assertion, because the next two lines index the first message.
            ASSERT_EQ(messages.size(), 1u) << c.before << " " << c.error;
            EXPECT_EQ(messages[0].first, VORN_MSG_CRITICAL);
            EXPECT_EQ(messages[0].second, c.report);
        } else {
            EXPECT_TRUE(messages.empty()) << c.before << " " << c.error;
        }
    }
}

TEST(CheckCuda, NullWordReportsNothing) {
    SimDevices devices({{"Sim A", 1000 * optix_test::MB}});
    vorn_test::MessageCapture capture;
    EXPECT_FALSE(checkCuda(nullptr, cudaErrorMemoryAllocation));
    EXPECT_FALSE(checkCudaDriver(nullptr, CUDA_ERROR_INVALID_CONTEXT));
    EXPECT_TRUE(capture.messages().empty());
}

TEST(CheckCuda, DriverResultsGiveTheNumber) {
    SimDevices devices({{"Sim A", 1000 * optix_test::MB}});
    vorn_test::MessageCapture capture;
    vornGPU_status word = 1;
    // The driver check turns 1 into 5 and reports. The second failure then finds 5 and adds no
    // message, which is why one message is expected after two failures.
    EXPECT_FALSE(checkCudaDriver(&word, CUDA_ERROR_OUT_OF_MEMORY));
    EXPECT_EQ(word, 5u);  // no out-of-memory case for driver results
    EXPECT_FALSE(checkCudaDriver(&word, CUDA_ERROR_INVALID_CONTEXT));
    EXPECT_EQ(word, 5u);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].second, "Cuda error: 2\nDevice : Sim A\n");
    CUcontext context = nullptr;
    word = 0;
    EXPECT_TRUE(checkCudaDriver(&word, cuCtxGetCurrent(&context)));
    EXPECT_NE(context, nullptr);
}

TEST(CheckCuda, WithoutADeviceTheNameIsUnknown) {
    // With no device configured, even counting devices fails, and the report has no device to take
    // a name from.
    cuda_sim::reset();
    vorn_test::MessageCapture capture;
    vornGPU_status word = 0;
    int count = 0;
    EXPECT_FALSE(checkCuda(&word, cudaGetDeviceCount(&count)));
    EXPECT_EQ(word, 5u);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].second,
              "Cuda error: cudaErrorNoDevice (no CUDA-capable device is detected)\nDevice : unknown\n");
}

}  // namespace
