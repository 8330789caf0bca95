// The path tracer's build of the texture cache: the texture side alone.
#include <gtest/gtest.h>

#include <type_traits>

#include "gpu_geometry.h"
#include "gpu_texture_cache.h"
#include "sim_devices.h"
#include "vorn/image.h"

using namespace optix_test;

static_assert(std::is_same_v<vorn::optix::GpuTexture, vorn::optix::GpuArrayTexture>,
              "one concrete texture class in this build");

TEST(TextureCachePt, AddDeviceOnlyAppendsAndImagesLoad) {
    // Declared first and so destroyed last: the rule check and reset in its destructor run after
    // the cache and the memory manager are gone.
    SimDevices devices = SimDevices::two();
    vornGPU_status status = VORN_GPU_READY;
    Context a{0}, b{1};
    vornGPU_geometry memory{&status, nullptr};
    memory.addContext(&a);
    memory.addContext(&b);
    vorn::optix::GpuTextureCache cache(&status, &memory);
    cache.addDevice(0);
    cache.addDevice(1);
    EXPECT_EQ(cache.devices(), (std::vector<int>{0, 1}));
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);  // no painter buffers
    float pixel[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    vornImage image;
    image.kind = VORN_IMAGE_FLOAT;
    image.width = image.height = 1;
    image.channels = 4;
    image.data = pixel;
    ASSERT_TRUE(cache.loadImage(nullptr, "p", &image));
    float4 v{};
    // find() needs no cast here, since the assertion above makes the returned type the array
    // texture itself. The image is one texel wide, so (0.5, 0.5) is that texel's centre and
    // filtering returns the stored value.
    ASSERT_TRUE(cuda_sim::sampleTexture(cache.find("p")->textureObject(), 0.5f, 0.5f, 0, &v));
    EXPECT_FLOAT_EQ(v.y, 0.25f);
    image.data = nullptr;
}
