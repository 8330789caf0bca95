// The path tracer's environment upload on a simulated device: pixel conversions, levels, the
// texture description, failures and releases.
#include "environment_upload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "solmere_cuda/cuda_sim.h"
#include "test_rt_api.h"
#include "vorn/environment_settings.h"
#include "vorn/image.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using vorn::gpupt::EnvironmentState;

struct OneDevice {
    OneDevice() { cuda_sim::configure({{"Sim A", size_t(1) << 30, 8, 6}}); }
    ~OneDevice() {
        for (const std::string& v : cuda_sim::violations()) ADD_FAILURE() << "device layer: " << v;
        cuda_sim::reset();
    }
};

TEST(EnvironmentPixels, ConversionsByKind) {
    struct Case {
        const char* name;
        int32_t kind, channels;
        std::vector<uint8_t> bytes;
        float expected[4];
    };
    const float a = 0.25f, b = 3.0f;
    std::vector<uint8_t> twoFloats(8);
    std::memcpy(twoFloats.data(), &a, 4);
    std::memcpy(twoFloats.data() + 4, &b, 4);
    const float v = 200 * (1.0f / 255.0f);
    const Case cases[] = {
        {"grey byte", VORN_IMAGE_RGB8, 1, {200}, {v, v, v, 1.0f}},
        {"rgba bytes", VORN_IMAGE_RGB8, 4, {0, 255, 51, 102}, {0.0f, 1.0f, 51 / 255.0f, 102 / 255.0f}},
        {"rgbe exponent 0", VORN_IMAGE_RGBE, 4, {10, 20, 30, 0}, {0, 0, 0, 0}},
        {"rgbe exponent 136", VORN_IMAGE_RGBE, 4, {0, 1, 2, 136}, {0.5f, 1.5f, 2.5f, 0}},
        {"two floats", VORN_IMAGE_FLOAT, 2, twoFloats, {a, b, a, 1.0f}},
    };
    for (const Case& c : cases) {
        float out[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(vorn::gpupt::convertEnvironmentPixels(c.kind, c.channels, c.bytes.data(), 1, out))
            << c.name;
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(out[k], c.expected[k]) << c.name << " " << k;
    }
    float out[4];
    const uint8_t pixel[16] = {};
    EXPECT_FALSE(vorn::gpupt::convertEnvironmentPixels(2, 4, pixel, 1, out));  // unknown pixel size
}

TEST(EnvironmentUpload, OneLevelImageGivesItsTexture) {
    OneDevice device;
    uint8_t grey[6] = {0, 51, 102, 153, 204, 255};
    vornImage image;
    image.kind = VORN_IMAGE_RGB8;
    image.channels = 1;
    image.width = 3;
    image.height = 2;
    image.data = grey;
    image.flags = VORN_IMAGE_FLAG_MIPMAP;
    vornGPU_status status = 1;
    EnvironmentState state;
    state.status = &status;
    ASSERT_TRUE(vorn::gpupt::uploadEnvironmentImage(state, image));
    image.data = nullptr;
    EXPECT_EQ(state.block.width, 3);
    EXPECT_EQ(state.block.height, 2);
    EXPECT_FLOAT_EQ(state.block.inv_width, 1.0f / 3);
    EXPECT_FLOAT_EQ(state.block.inv_height, 0.5f);

    cuda_sim::TextureInfo info;
    ASSERT_TRUE(cuda_sim::textureInfo(state.block.texture, &info));
    EXPECT_EQ(info.resource.resType, cudaResourceTypeMipmappedArray);
    EXPECT_EQ(info.texture.addressMode[0], cudaAddressModeWrap);
    EXPECT_EQ(info.texture.addressMode[1], cudaAddressModeClamp);
    EXPECT_EQ(info.texture.addressMode[2], cudaAddressModeWrap);
    EXPECT_EQ(info.texture.filterMode, cudaFilterModeLinear);
    EXPECT_EQ(info.texture.mipmapFilterMode, cudaFilterModePoint);
    EXPECT_EQ(info.texture.normalizedCoords, 1);
    EXPECT_EQ(info.texture.maxMipmapLevelClamp, 0.0f);

    cudaArray_t level = nullptr;
    ASSERT_EQ(cudaGetMipmappedArrayLevel(&level, state.array, 0), cudaSuccess);
    const auto* pixels = static_cast<const float*>(cuda_sim::arrayData(level));
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(pixels[i * 4 + 1], grey[i] * (1.0f / 255.0f)) << i;
        EXPECT_FLOAT_EQ(pixels[i * 4 + 3], 1.0f) << i;
    }

    cuda_sim::resetCallCounts();
    vorn::gpupt::releaseEnvironment(state, nullptr);
    vorn::gpupt::releaseEnvironment(state, nullptr);
    EXPECT_EQ(cuda_sim::callCount("cudaDestroyTextureObject"), 1u);
    EXPECT_EQ(cuda_sim::callCount("cudaFreeMipmappedArray"), 1u);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
    EXPECT_EQ(status, 1u);
}

TEST(EnvironmentUpload, ImageWithoutLevelsIsPreparedAndEveryLevelUploaded) {
    OneDevice device;
    vornImage* image = vorn_image_create_rgba_float(8, 4);
    ASSERT_NE(image, nullptr);
    auto* data = static_cast<float*>(image->data);
    for (int i = 0; i < 8 * 4 * 4; ++i) data[i] = 0.5f;
    EnvironmentState state;
    ASSERT_TRUE(vorn::gpupt::uploadEnvironmentImage(state, *image));
    EXPECT_TRUE(image->flags & VORN_IMAGE_FLAG_MIPMAP);
    const int levels = image->level_count();
    ASSERT_GT(levels, 1);
    for (int i = 0; i < levels; ++i) {
        cudaArray_t level = nullptr;
        ASSERT_EQ(cudaGetMipmappedArrayLevel(&level, state.array, unsigned(i)), cudaSuccess);
        cuda_sim::ArrayInfo info;
        ASSERT_TRUE(cuda_sim::arrayInfo(level, &info));
        EXPECT_EQ(info.extent.width, std::max<size_t>(8 >> i, 1)) << i;
        EXPECT_EQ(info.extent.height, std::max<size_t>(4 >> i, 1)) << i;
        EXPECT_FLOAT_EQ(static_cast<const float*>(cuda_sim::arrayData(level))[0], 0.5f) << i;
    }
    cuda_sim::TextureInfo texture;
    ASSERT_TRUE(cuda_sim::textureInfo(state.block.texture, &texture));
    EXPECT_EQ(texture.texture.maxMipmapLevelClamp, float(levels - 1));
    vorn::gpupt::releaseEnvironment(state, nullptr);
    vorn_image_free(image);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

TEST(EnvironmentUpload, FailuresReportAndKeepTheEnvironmentBefore) {
    const char* calls[] = {"cudaMallocMipmappedArray", "cudaGetMipmappedArrayLevel", "cudaMemcpy2DToArray",
                           "cudaCreateTextureObject"};
    for (const char* call : calls) {
        OneDevice device;
        vorn_test::MessageCapture capture;
        float pixel[4] = {1, 2, 3, 4};
        vornImage image;
        image.kind = VORN_IMAGE_FLOAT;
        image.channels = 4;
        image.width = image.height = 1;
        image.data = pixel;
        image.flags = VORN_IMAGE_FLAG_MIPMAP;
        vornGPU_status status = 1;
        EnvironmentState state;
        state.status = &status;
        ASSERT_TRUE(vorn::gpupt::uploadEnvironmentImage(state, image));
        const cudaTextureObject_t before = state.block.texture;
        const size_t allocations = cuda_sim::liveAllocations();
        cuda_sim::failCall(call, 1, cudaErrorMemoryAllocation);
        EXPECT_FALSE(vorn::gpupt::uploadEnvironmentImage(state, image)) << call;
        EXPECT_EQ(capture.count("Error setting up environment!\n"), 1) << call;
        EXPECT_EQ(state.block.texture, before) << call;
        EXPECT_EQ(cuda_sim::liveAllocations(), allocations) << call;
        image.data = nullptr;
        vorn::gpupt::releaseEnvironment(state, nullptr);
    }
    // A pixel kind of unknown size is refused without reading it.
    OneDevice device;
    vorn_test::MessageCapture capture;
    uint8_t pixel[16] = {};
    vornImage image;
    image.kind = 2;
    image.width = image.height = 1;
    image.data = pixel;
    image.flags = VORN_IMAGE_FLAG_MIPMAP;
    EnvironmentState state;
    EXPECT_FALSE(vorn::gpupt::uploadEnvironmentImage(state, image));
    image.data = nullptr;
    EXPECT_EQ(capture.count("Error setting up environment!\n"), 1);
    EXPECT_EQ(state.block.texture, 0u);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

TEST(EnvironmentUpload, FailedBufferReleaseReportsDirectlyAndClears) {
    OneDevice device;
    vorn_test::MessageCapture capture;
    vorn::gpupt::DeviceBuffer buffer;
    ASSERT_EQ(cudaMalloc(&buffer.address, 64), cudaSuccess);
    buffer.size = 64;
    void* address = buffer.address;
    cuda_sim::failCall("cudaFree", 1, cudaErrorInvalidValue);
    vorn::gpupt::releaseDeviceBuffer(buffer);
    EXPECT_EQ(buffer.address, nullptr);
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_EQ(capture.count_containing("Cuda error: "), 1);
    EXPECT_EQ(capture.count_containing(cudaGetErrorName(cudaErrorInvalidValue)), 1);
    cudaFree(address);
    vorn::gpupt::releaseDeviceBuffer(buffer);  // nothing left: no call
    EXPECT_EQ(capture.count_containing("Cuda error: "), 1);
}

}  // namespace

namespace {

// An RT API whose active camera's environment names one image (or whose read fails).
class EnvironmentApi : public vorn_test::NullRtApi {
public:
    bool environment_settings_get(void* record, unsigned camera, bool) override {
        ++reads;
        cameras.push_back(camera);
        if (!answer) return false;
        auto* settings = static_cast<vornEnvironment_settings*>(record);
        settings->image_path = name;
        settings->brightness = 2.5f;
        settings->ground_size = 7;
        return true;
    }
    bool answer = true;
    const char* name = "sky";
    int reads = 0;
    std::vector<unsigned> cameras;
};

TEST(EnvironmentUpload, TheActiveCamerasImageIsLoadedAndUploaded) {
    OneDevice device;
    vorn_test::Session session;
    vornScene* scene = session.scene();
    EnvironmentApi api;
    vorn_set_rt_api(scene, &api);
    vornImage* sky = vorn_image_create_rgba_float(2, 2);
    ASSERT_TRUE(vorn_image_db_add(scene, "sky", sky));
    vorn_test::MessageCapture capture;
    vornGPU_scene launch{};
    EnvironmentState state;

    struct Case {
        bool answer;
        const char* name;
        bool uploaded;
    };
    for (const Case& c : {Case{false, "sky", false}, Case{true, "missing", false}, Case{true, "sky", true}}) {
        api.answer = c.answer;
        api.name = c.name;
        EXPECT_EQ(vorn::gpupt::uploadEnvironment(state, scene, &launch), c.uploaded) << c.name;
        EXPECT_EQ(state.block.texture != 0, c.uploaded) << c.name;
    }
    // Every read is of the active camera (the upload's own and the frame parameters' after it).
    EXPECT_EQ(api.cameras, std::vector<unsigned>(api.cameras.size(), static_cast<unsigned>(-1)));
    EXPECT_GE(api.cameras.size(), 3u);
    EXPECT_EQ(state.launch_parameters, &launch);
    EXPECT_EQ(state.block.width, 2);
    EXPECT_FLOAT_EQ(state.block.value144, 2.5f);
    EXPECT_EQ(state.block.value148, 7u);
    EXPECT_EQ(capture.count_containing("Error setting up environment"), 0);
    vorn::gpupt::releaseEnvironment(state, scene);
    vorn_set_rt_api(scene, nullptr);
}

}  // namespace

namespace {

TEST(EnvironmentUpload, ResetTakesItsRecordsForgetsTheArrayAndFreesTheBuffers) {
    OneDevice device;
    EnvironmentState state;
    ASSERT_EQ(cudaMalloc(&state.frame_parameters.address, 24968), cudaSuccess);
    state.frame_parameters.size = 24968;
    ASSERT_EQ(cudaMalloc(&state.environment_table.address, 48), cudaSuccess);
    state.environment_table.size = 48;
    const cudaChannelFormatDesc format = cudaCreateChannelDesc(32, 32, 32, 32, cudaChannelFormatKindFloat);
    cudaMipmappedArray_t array = nullptr;
    ASSERT_EQ(cudaMallocMipmappedArray(&array, &format, make_cudaExtent(1, 1, 0), 1, 0), cudaSuccess);
    state.array = array;
    vornGPU_scene launch{};
    auto* manager = reinterpret_cast<vornGPU_resources*>(&launch);  // only its address is kept
    vorn::gpupt::resetEnvironment(state, nullptr, manager, &launch);
    EXPECT_EQ(state.texture_manager, manager);
    EXPECT_EQ(state.launch_parameters, &launch);
    EXPECT_EQ(state.array, nullptr);
    EXPECT_EQ(state.frame_parameters.address, nullptr);
    EXPECT_EQ(state.environment_table.size, 0u);
    EXPECT_EQ(cuda_sim::liveAllocations(), 1u);  // the array only: reset forgets it
    cudaFreeMipmappedArray(array);
}

}  // namespace
