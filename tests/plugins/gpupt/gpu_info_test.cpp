// The driver check and the device list over a scripted driver and simulated CUDA devices.
#include "gpu_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu_devices.h"
#include "gpupt_test_support.h"
#include "solmere_gpu_driver/gpu_driver.h"

namespace {

using gpupt_test::SimDevices;

constexpr size_t GB = size_t(1) << 30;

struct ScriptedDriver {
    explicit ScriptedDriver(const gpu_driver::testing::Script& script) {
        gpu_driver::testing::script(script);
    }
    ~ScriptedDriver() { gpu_driver::testing::unscript(); }
};

TEST(DriverQuery, VersionTextMapsToMajorTimesHundredPlusMinor) {
    struct Case {
        const char* text;
        unsigned number;
    };
    for (const Case c :
         {Case{"535.104.05", 53599}, Case{"451.82", 45182}, Case{"451.81", 45181}, Case{"470.07", 47007},
          Case{"550.0", 55000}, Case{"", 0}, Case{"abc", 0}, Case{"535", 0}})
        EXPECT_EQ(gpu_driver::versionFromText(c.text), c.number) << c.text;
}

TEST(DriverQuery, WithoutTheLibraryNothingInitialises) {
    // This machine has no display driver: the library cannot be found by its soname.
    EXPECT_NE(gpu_driver::initialize(), 0);
    int count = 5;
    EXPECT_NE(gpu_driver::physicalGpuCount(&count), 0);
    EXPECT_EQ(count, 0);
}

TEST(GpuInfo, DriverCheckCases) {
    using Script = gpu_driver::testing::Script;
    struct Case {
        const char* what;
        Script driver;
        std::vector<cuda_sim::Device> devices;
        int status;
        unsigned version;
        std::vector<std::string> names;
    };
    const cuda_sim::Device turing{"Turing", GB, 7, 5};
    const cuda_sim::Device maxwell{"Maxwell", GB, 5, 0};
    Script old_driver;
    old_driver.versionText = "451.81";
    Script new_driver;
    new_driver.versionText = "451.82";
    Script no_init;
    no_init.initializes = false;
    Script unreadable;
    unreadable.versionReadable = false;
    Script two_gpus;
    two_gpus.gpus = 2;
    Script no_gpu;
    no_gpu.gpus = 0;
    const std::vector<Case> cases = {
        {"old driver", old_driver, {turing}, 2, 45181, {"Turing"}},
        {"new driver", new_driver, {turing}, 0, 45182, {"Turing"}},
        {"no initialise", no_init, {}, 1, 0, {}},
        {"version unreadable", unreadable, {turing}, 3, 0, {"Turing"}},
        {"capability 5.0 only", Script{}, {maxwell}, 1, 53599, {}},
        {"old driver, no device qualifies", old_driver, {maxwell}, 2, 45181, {}},
        {"driver sees two, CUDA one", two_gpus, {maxwell}, 1, 53599, {}},
        {"driver sees none", no_gpu, {turing}, 1, 53599, {"Turing"}},
        {"no CUDA device", Script{}, {}, 1, 53599, {}},
    };
    vorn::gpupt::GpuInfo& info = vorn::gpupt::gpuInfo();
    for (const Case& c : cases) {
        SimDevices devices(c.devices);
        ScriptedDriver driver(c.driver);
        EXPECT_EQ(info.validDeviceStatus(), c.status) << c.what;
        EXPECT_EQ(info.nvDriverVersion(), c.version) << c.what;
        EXPECT_EQ(info.validDevices(), c.names) << c.what;
        // Every successful initialise is followed by exactly one unload.
        EXPECT_EQ(gpu_driver::testing::unloadCalls(), gpu_driver::testing::successfulInitializeCalls())
            << c.what;
        EXPECT_EQ(gpu_driver::testing::initializeCalls(), 2) << c.what;
    }
}

TEST(GpuInfo, SecondDriverGpuWithoutCudaDeviceIsNotRead) {
    // Driver: two GPUs; CUDA: ordinal 0 unusable, no ordinal 1.
    gpu_driver::testing::Script two;
    two.gpus = 2;
    SimDevices devices({{"Maxwell", GB, 5, 0}});
    ScriptedDriver driver(two);
    cudaDeviceProp p{};
    EXPECT_NE(cudaGetDeviceProperties(&p, 1), cudaSuccess);
    EXPECT_EQ(vorn::gpupt::gpuInfo().validDeviceStatus(), 1);
}

struct DeviceList : ::testing::Test {
    SimDevices devices{{{"Maxwell", GB, 5, 0}, {"Turing", GB, 7, 5}}};
    vorn::gpupt::GpuDevices list;
};

TEST_F(DeviceList, ListsOnlyDevicesAboveCapabilityFivePointOne) {
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.device_ordinal(0), 1);
    EXPECT_EQ(list.device_ordinal(-1), -1);
    EXPECT_EQ(list.device_ordinal(1), -1);
    EXPECT_TRUE(list.is_enabled(0));
    EXPECT_FALSE(list.is_enabled(1));
    list.set_enabled(1, false);
    EXPECT_FALSE(list.take_changed());
    std::vector<std::string> names;
    EXPECT_EQ(list.get_names(names), 1);
    EXPECT_EQ(names, std::vector<std::string>{"Turing"});

    for (auto [minor, listed] : {std::pair{1, 0}, std::pair{2, 1}}) {
        SimDevices one({{"Maxwell 2", GB, 5, minor}});
        vorn::gpupt::GpuDevices fresh;
        EXPECT_EQ(fresh.count(), listed) << minor;
    }
}

TEST_F(DeviceList, DisablingTwiceChangesOnceAndReEnumerationEnablesAgain) {
    list.set_primary_device(1);
    list.set_enabled(0, false);
    list.set_enabled(0, false);
    EXPECT_FALSE(list.is_enabled(0));
    EXPECT_TRUE(list.take_changed());
    EXPECT_FALSE(list.take_changed());
    list.set_enabled(0, true);
    list.clear_enumerated();
    EXPECT_TRUE(list.is_enabled(0));
    EXPECT_FALSE(list.take_changed());
    EXPECT_EQ(list.primary_device(), 1);
}

TEST_F(DeviceList, ChangedFlagAndPrimaryDeviceMakeNoCudaCall) {
    cuda_sim::resetCallCounts();
    list.take_changed();
    list.set_primary_device(3);
    EXPECT_EQ(list.primary_device(), 3);
    EXPECT_EQ(cuda_sim::callCount("cudaGetDeviceCount"), 0u);
    EXPECT_EQ(cuda_sim::callCount("cudaFree"), 0u);
    EXPECT_EQ(cuda_sim::callCount("cudaGetDeviceProperties"), 0u);
    list.count();
    EXPECT_EQ(cuda_sim::callCount("cudaFree"), 1u);
    EXPECT_EQ(cuda_sim::callCount("cudaGetDeviceCount"), 1u);
}

}  // namespace
