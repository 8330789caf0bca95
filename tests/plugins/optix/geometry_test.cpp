// The geometry store's budget and eviction on two simulated devices of 1000 MB.
#include <gtest/gtest.h>

#include <memory>

#include "gpu_geometry.h"
#include "sim_devices.h"
#include "vorn_test_support.h"

namespace {

using optix_test::Context;
using optix_test::currentDevice;
using optix_test::MB;
using optix_test::SimDevices;

struct Store {
    vornGPU_status word = 1;
    Context c0{0}, c1{1};
    vornGPU_geometry store{&word, nullptr};
    explicit Store(bool multi) {
        store.addContext(&c0);
        if (multi) store.addContext(&c1);
        store.multiDevice = multi;
    }
    vornGPU_triangle* triangle(uint32_t id, uint64_t bytes) {
        auto t = std::make_unique<vornGPU_triangle>();
        t->id = id;
        t->estimate = bytes;
        t->vertices = store.newBuffer();
        t->vertices->resize(bytes);
        t->flags = VORN_GPU_GEOMETRY_UPLOADED;
        vornGPU_triangle* raw = t.get();
        store.addTriangle(std::move(t));
        return raw;
    }
    vornGPU_curve* curve(uint32_t id, uint64_t bytes) {
        auto c = std::make_unique<vornGPU_curve>();
        c->id = id;
        c->estimate = bytes;
        c->segments = store.newBuffer();
        c->segments->resize(bytes);
        vornGPU_curve* raw = c.get();
        store.addCurve(std::move(c));
        return raw;
    }
};

// Two triangles and a curve of 100 MB each on both devices, 500 MB more on device 0: device 0
// has 200 MB free, device 1 700 MB.
struct Loaded : Store {
    vornGPU_triangle *t0, *t1;
    vornGPU_curve* c0;
    void* extra = nullptr;
    Loaded() : Store(true) {
        t0 = triangle(10, 100 * MB);
        t1 = triangle(11, 100 * MB);
        c0 = curve(20, 100 * MB);
        cudaMalloc(&extra, 500 * MB);
    }
    ~Loaded() { cudaFree(extra); }
};

TEST(GpuGeometry, ExactlyTenPercentLeftEvictsJustAboveDoesNot) {
    auto devices = SimDevices::two();
    {
        Loaded s;
        vorn_test::MessageCapture capture;
        EXPECT_TRUE(s.store.ensureFree(0, 99 * MB));  // 101 MB of 1000 MB would stay free
        EXPECT_TRUE(capture.messages().empty());
        EXPECT_TRUE(s.t0->replicated);
        EXPECT_EQ(s.store.evicted, 0);
    }
    {
        Loaded s;
        vorn_test::MessageCapture capture;
        cudaSetDevice(1);
        EXPECT_TRUE(s.store.ensureFree(0, 100 * MB));  // 100 MB would stay free: exactly 10 %
        EXPECT_EQ(currentDevice(), 1);
        cudaSetDevice(0);
        const auto messages = capture.messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].second, "Trying to evict 100 MB from device 0\n");
        EXPECT_EQ(messages[1].second, "Evicting vornGPU_triangle 0 to device 1.\n100 MB were freed!\n");
        EXPECT_FALSE(s.t0->replicated);
        EXPECT_TRUE(s.t1->replicated);
        EXPECT_TRUE(s.c0->replicated);
        EXPECT_EQ(s.store.evicted, 1);
        EXPECT_EQ(cuda_sim::liveBytes(0), 700 * MB);
        EXPECT_EQ(s.word, 1u);
    }
}

TEST(GpuGeometry, VictimsInOrderNeverBusyNeverTwice) {
    auto devices = SimDevices::two();
    Loaded s;
    s.t0->flags |= VORN_GPU_GEOMETRY_BUSY;
    vorn_test::MessageCapture capture;
    EXPECT_TRUE(s.store.evict(0, 1));
    EXPECT_EQ(capture.count_containing("vornGPU_triangle 1 to"), 1);  // t0 is busy; the curve is not larger
    EXPECT_TRUE(s.store.evict(0, 1));
    EXPECT_EQ(capture.count_containing("vornGPU_curve 0 to"), 1);
    const size_t before = capture.messages().size();
    EXPECT_TRUE(s.store.evict(0, 1));  // nothing left but the busy record
    EXPECT_EQ(capture.messages().size(), before);
    EXPECT_TRUE(s.t0->replicated);
    s.t0->flags = 0;
    s.store.evict(0, 1);
    EXPECT_FALSE(s.t0->replicated);
}

TEST(GpuGeometry, ALargerCurveWins) {
    auto devices = SimDevices::two();
    Store s(true);
    s.triangle(1, 10 * MB);
    vornGPU_curve* big = s.curve(2, 10 * MB + 1);
    s.store.evict(0, 1);
    EXPECT_FALSE(big->replicated);
}

TEST(GpuGeometry, HandlesAfterEviction) {
    auto devices = SimDevices::two();
    Loaded s;
    s.t0->handles->handles = {111, 222};
    EXPECT_EQ(s.store.handleFor(10), 111u);
    cudaSetDevice(1);
    EXPECT_EQ(s.store.handleFor(10), 222u);
    cudaSetDevice(0);
    s.store.evict(0, 1);
    ASSERT_FALSE(s.t0->replicated);
    for (int d : {0, 1}) {
        cudaSetDevice(d);
        EXPECT_EQ(s.store.handleFor(10), 222u) << d;
        void* p = s.t0->vertices->pointer();
        EXPECT_EQ(cuda_sim::deviceOf(p), 1);
    }
    cudaSetDevice(0);
    EXPECT_EQ(s.store.handleFor(999), 0u);
    EXPECT_EQ(s.store.findTriangle(11), s.t1);
    EXPECT_EQ(s.store.findCurve(20), s.c0);
    EXPECT_EQ(s.store.findCurve(10), nullptr);
}

TEST(GpuGeometry, BestDeviceTakesTheFirstOfEqualDevices) {
    auto devices = SimDevices::two();
    Store s(true);
    cudaSetDevice(1);
    EXPECT_EQ(s.store.bestDevice(), 0u);
    EXPECT_EQ(currentDevice(), 1);
    void* p = nullptr;
    cudaSetDevice(0);
    cudaMalloc(&p, MB);
    EXPECT_EQ(s.store.bestDevice(), 1u);
    cudaFree(p);
    vornGPU_status word = 1;
    vornGPU_geometry empty(&word, nullptr);
    EXPECT_EQ(empty.bestDevice(), ~0u);
}

TEST(GpuGeometry, SingleDeviceNeverEvictsAndArraysReserveNothing) {
    auto devices = SimDevices::two();
    Store s(false);
    s.triangle(1, 100 * MB);
    vorn_test::MessageCapture capture;
    cuda_sim::resetCallCounts();
    EXPECT_TRUE(s.store.ensureFree(0, 990 * MB));
    EXPECT_TRUE(s.store.reserve(990 * MB));
    EXPECT_FALSE(s.store.evict(0, 990 * MB));
    cudaArray_t array = nullptr;
    const cudaChannelFormatDesc f = cudaCreateChannelDesc(32, 0, 0, 0, cudaChannelFormatKindFloat);
    EXPECT_TRUE(s.store.allocArray3D(&array, f, make_cudaExtent(4, 4, 4)));
    EXPECT_EQ(cuda_sim::callCount("cudaMemGetInfo"), 0u);
    EXPECT_TRUE(capture.messages().empty());
    cuda_sim::ArrayInfo info;
    ASSERT_TRUE(cuda_sim::arrayInfo(array, &info));
    EXPECT_EQ(info.bytes, 256u);
    cudaFreeArray(array);
}

TEST(GpuGeometry, ArraysReserveTheirBytesWithSeveralDevices) {
    auto devices = SimDevices::two();
    Loaded s;  // device 0: 200 MB free
    vorn_test::MessageCapture capture;
    cudaArray_t array = nullptr;
    const cudaChannelFormatDesc rgba8 = cudaCreateChannelDesc(8, 8, 8, 8, cudaChannelFormatKindUnsigned);
    EXPECT_TRUE(s.store.allocArray2D(&array, rgba8, 5 * 1024, 5 * 1024));  // 100 MB
    EXPECT_EQ(capture.count("Trying to evict 100 MB from device 0\n"), 1);
    cudaFreeArray(array);
}

TEST(GpuGeometry, TotalOfZeroAnswersFalseWithoutEvicting) {
    SimDevices devices({{"Unreadable", 0}, {"Sim B", 1000 * MB}});
    Store s(true);
    vorn_test::MessageCapture capture;
    EXPECT_FALSE(s.store.ensureFree(0, 1));
    EXPECT_TRUE(capture.messages().empty());
}

TEST(GpuGeometry, ReleaseAndClearReturnRecordsToFresh) {
    auto devices = SimDevices::two();
    Loaded s;
    s.store.evict(0, 1);
    s.t0->flags |= VORN_GPU_GEOMETRY_BUILT;
    s.store.release(*s.t0);
    EXPECT_EQ(s.t0->flags, 0u);
    EXPECT_TRUE(s.t0->replicated);
    EXPECT_EQ(s.t0->vertices, nullptr);
    EXPECT_FALSE(s.t0->handles->resident);
    EXPECT_EQ(s.t0->handles->handles, (std::vector<uint64_t>{0, 0}));
    s.store.clear();
    EXPECT_TRUE(s.store.triangles.empty());
    EXPECT_TRUE(s.store.curves.empty());
    EXPECT_EQ(s.store.findTriangle(11), nullptr);
    EXPECT_EQ(s.store.handleFor(20), 0u);
    EXPECT_EQ(cuda_sim::liveBytes(1), 0u);
    EXPECT_EQ(cuda_sim::liveBytes(0), 500 * MB);  // the test's own allocation
    EXPECT_EQ(currentDevice(), 0);
}

}  // namespace
