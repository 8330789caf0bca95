// Device buffers: sizes and contents, skipping after a failure, and the per-device copies of a
// multi-buffer with their eviction. Every switch of the current device is undone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu_buffer.h"
#include "sim_devices.h"
#include "vorn_test_support.h"

namespace {

using optix_test::currentDevice;
using optix_test::MB;
using optix_test::SimDevices;

std::vector<int> download(const void* device, size_t count) {
    std::vector<int> host(count, -1);
    EXPECT_EQ(cudaMemcpy(host.data(), device, count * sizeof(int), cudaMemcpyDeviceToHost), cudaSuccess);
    return host;
}

TEST(GpuBuffer, SameSizeKeepsPointerAndContentsOtherSizeDropsThem) {
    auto devices = SimDevices::two();
    vornGPU_status word = 1;
    vornGPU_buffer_ptr b = vornGPU_make_buffer(nullptr, &word);
    const std::vector<int> values = {1, 2, 3, 4};
    b->upload(values.data(), 16);
    void* first = b->data;
    ASSERT_NE(first, nullptr);
    b->resize(16);
    EXPECT_EQ(b->data, first);
    EXPECT_EQ(download(b->data, 4), values);
    b->resize(32);
    EXPECT_EQ(b->size, 32u);
    EXPECT_EQ(cuda_sim::liveBytes(0), 32u);  // the old allocation is gone
    EXPECT_EQ(cuda_sim::liveAllocations(), 1u);
    b.reset();
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
    EXPECT_EQ(word, 1u);
}

TEST(GpuBuffer, FailedWordFreesAndAllocatesNothingSilently) {
    auto devices = SimDevices::two();
    vornGPU_status word = 1;
    vornGPU_buffer_ptr b = vornGPU_make_buffer(nullptr, &word);
    b->resize(64);
    word = 5;
    vorn_test::MessageCapture capture;
    cuda_sim::resetCallCounts();
    const int values[8] = {};
    b->resize(128);
    EXPECT_EQ(b->data, nullptr);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
    b->upload(values, 32);
    EXPECT_EQ(cuda_sim::callCount("cudaMalloc"), 0u);
    EXPECT_EQ(cuda_sim::callCount("cudaMemcpy"), 0u);
    EXPECT_TRUE(capture.messages().empty());
}

TEST(GpuBuffer, OutOfMemoryIsReportedOnceAndStopsLaterWork) {
    SimDevices devices({{"Sim A", 100 * MB}});
    vornGPU_status word = 1;
    vorn_test::MessageCapture capture;
    vornGPU_buffer_ptr a = vornGPU_make_buffer(nullptr, &word), b = vornGPU_make_buffer(nullptr, &word);
    a->resize(200 * MB);
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(a->size, 200 * MB);
    EXPECT_EQ(word, 3u);
    b->resize(MB);
    EXPECT_EQ(b->data, nullptr);
    EXPECT_EQ(capture.count("Cuda error: cudaErrorMemoryAllocation (out of memory)\nDevice : Sim A\n"), 1);
    EXPECT_EQ(capture.messages().size(), 1u);
}

TEST(GpuMultiBuffer, OneDeviceIsSingleAndNeverSwitches) {
    auto devices = SimDevices::two();
    vornGPU_status word = 1;
    vornGPU_multi_buffer m;
    m.create(&word, {1}, nullptr);
    EXPECT_EQ(m.mode, vornGPU_multi_buffer::Single);
    cuda_sim::resetCallCounts();
    const int values[4] = {5, 6, 7, 8};
    m.upload(values, 16);
    m.resize(32);
    m.destroy();
    EXPECT_EQ(cuda_sim::callCount("cudaSetDevice"), 0u);
    // Allocated on the current device, which the buffer did not change.
    EXPECT_EQ(cuda_sim::callCount("cudaMalloc"), 2u);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

TEST(GpuMultiBuffer, ReplicatedCopiesPointersAndEviction) {
    SimDevices devices({{"Sim A", 1000 * MB}, {"Sim B", 1000 * MB}, {"Sim C", 1000 * MB}});
    vornGPU_status word = 1;
    vornGPU_multi_buffer m;
    m.create(&word, {0, 1}, nullptr);
    EXPECT_EQ(m.mode, vornGPU_multi_buffer::Replicated);
    EXPECT_EQ(m.device, -1);
    cudaSetDevice(2);
    cuda_sim::resetCallCounts();
    const std::vector<int> values = {9, 8, 7, 6};
    m.upload(values.data(), 16);
    EXPECT_EQ(currentDevice(), 2);
    EXPECT_EQ(cuda_sim::callCount("cudaSetDevice"), 3u);  // two switches and the way back
    EXPECT_EQ(m.pointer(), nullptr);                      // device 2 is not listed
    cudaSetDevice(0);
    void* onZero = m.pointer();
    cudaSetDevice(1);
    void* onOne = m.pointer();
    ASSERT_NE(onZero, nullptr);
    ASSERT_NE(onOne, nullptr);
    EXPECT_NE(onZero, onOne);
    EXPECT_EQ(cuda_sim::deviceOf(onZero), 0);
    EXPECT_EQ(cuda_sim::deviceOf(onOne), 1);
    EXPECT_EQ(download(onZero, 4), values);

    cudaSetDevice(0);
    m.resize(16);  // same size: nothing
    EXPECT_EQ(m.pointer(), onZero);
    m.evict(1);
    EXPECT_EQ(currentDevice(), 0);
    EXPECT_EQ(m.mode, vornGPU_multi_buffer::Resident);
    EXPECT_EQ(m.device, 1);
    EXPECT_EQ(m.devices, (std::vector<int>{0, 1}));
    EXPECT_EQ(m.buffers.size(), 1u);
    EXPECT_EQ(cuda_sim::liveBytes(0), 0u);
    for (int d : {0, 1, 2}) {
        cudaSetDevice(d);
        EXPECT_EQ(m.pointer(), onOne) << d;
    }
    EXPECT_EQ(download(onOne, 4), values);
    cudaSetDevice(0);
    m.destroy();
    EXPECT_EQ(currentDevice(), 0);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
    EXPECT_EQ(word, 1u);
}

TEST(GpuHandles, EvictionKeepsTheTargetsHandle) {
    vornGPU_handles h;
    h.create({0, 1});
    EXPECT_EQ(h.handles, (std::vector<uint64_t>{0, 0}));
    h.handles = {11, 22};
    EXPECT_EQ(h.handleFor(0), 11u);
    EXPECT_EQ(h.handleFor(1), 22u);
    EXPECT_EQ(h.handleFor(5), 0u);
    h.evict(1);
    EXPECT_TRUE(h.resident);
    EXPECT_EQ(h.device, 1);
    EXPECT_EQ(h.handles, (std::vector<uint64_t>{22}));
    EXPECT_EQ(h.handleFor(0), 22u);
    vornGPU_handles other;
    other.create({0, 1});
    other.evict(3);
    EXPECT_EQ(other.handles, (std::vector<uint64_t>{0}));
}

}  // namespace
