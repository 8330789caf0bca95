// The path tracer's environment upload on a simulated device: pixel conversions, levels, the
// texture description, failures and releases.
#include "environment_upload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gpu_devices.h"
#include "optix_sim_library.h"
#include "renderer_creation.h"
#include "scene_update.h"
#include "single_device_renderer.h"
#include "solmere_cuda/cuda_sim.h"
#include "test_rt_api.h"
#include "vorn/environment_settings.h"
#include "vorn/image.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using vorn::gpupt::EnvironmentState;

// One simulated device for the length of a test. It is declared before whatever uses the device,
// so it is destroyed last and its checks also see the releases made by later objects' destructors.
struct OneDevice {
    OneDevice() { cuda_sim::configure({{"Sim A", size_t(1) << 30, 8, 6}}); }
    ~OneDevice() {
        // Misuse recorded by the simulation becomes a test failure here. It has to be read before
        // the reset.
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
    // The converter reads raw bytes, so the two floats are copied in by representation.
    std::vector<uint8_t> twoFloats(8);
    std::memcpy(twoFloats.data(), &a, 4);
    std::memcpy(twoFloats.data() + 4, &b, 4);
    const float v = 200 * (1.0f / 255.0f);
    // Missing channels are filled in: one channel is repeated over red, green and blue, two
    // channels give the first again as blue, and alpha becomes 1. RGBE adds 0.5 to each mantissa
    // and scales by 2^(exponent - 136), so exponent 136 turns 0, 1, 2 into 0.5, 1.5, 2.5. Exponent
    // 0 is black, and alpha is 0 in both RGBE rows.
    const Case cases[] = {
        {"grey byte", VORN_IMAGE_RGB8, 1, {200}, {v, v, v, 1.0f}},
        {"rgba bytes", VORN_IMAGE_RGB8, 4, {0, 255, 51, 102}, {0.0f, 1.0f, 51 / 255.0f, 102 / 255.0f}},
        {"rgbe exponent 0", VORN_IMAGE_RGBE, 4, {10, 20, 30, 0}, {0, 0, 0, 0}},
        {"rgbe exponent 136", VORN_IMAGE_RGBE, 4, {0, 1, 2, 136}, {0.5f, 1.5f, 2.5f, 0}},
        {"two floats", VORN_IMAGE_FLOAT, 2, twoFloats, {a, b, a, 1.0f}},
    };
    for (const Case& c : cases) {
        // Starts at -1, a value no case expects, so a channel left unwritten is noticed.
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
    // The flag marks the levels as already prepared. With none attached, the upload takes the
    // image as a single level and builds no more.
    image.flags = VORN_IMAGE_FLAG_MIPMAP;
    // 1 is the good status. The upload and the release must leave it alone when nothing fails.
    vornGPU_status status = 1;
    EnvironmentState state;
    state.status = &status;
    ASSERT_TRUE(vorn::gpupt::uploadEnvironmentImage(state, image));
    // Detaches the stack array before the image is destroyed. The checks below read the block, the
    // simulated device and the array itself, not the image.
    image.data = nullptr;
    EXPECT_EQ(state.block.width, 3);
    EXPECT_EQ(state.block.height, 2);
    EXPECT_FLOAT_EQ(state.block.inv_width, 1.0f / 3);
    EXPECT_FLOAT_EQ(state.block.inv_height, 0.5f);

    cuda_sim::TextureInfo info;
    ASSERT_TRUE(cuda_sim::textureInfo(state.block.texture, &info));
    EXPECT_EQ(info.resource.resType, cudaResourceTypeMipmappedArray);
    // Horizontal lookups run on from one side edge to the other, while vertical ones stay on the
    // first or last row.
    EXPECT_EQ(info.texture.addressMode[0], cudaAddressModeWrap);
    EXPECT_EQ(info.texture.addressMode[1], cudaAddressModeClamp);
    EXPECT_EQ(info.texture.addressMode[2], cudaAddressModeWrap);
    EXPECT_EQ(info.texture.filterMode, cudaFilterModeLinear);
    // Texels are blended within a level, but the level itself is picked, not blended with its
    // neighbour.
    EXPECT_EQ(info.texture.mipmapFilterMode, cudaFilterModePoint);
    EXPECT_EQ(info.texture.normalizedCoords, 1);
    // The clamp is the last level's index, so one level gives 0.
    EXPECT_EQ(info.texture.maxMipmapLevelClamp, 0.0f);

    cudaArray_t level = nullptr;
    ASSERT_EQ(cudaGetMipmappedArrayLevel(&level, state.array, 0), cudaSuccess);
    const auto* pixels = static_cast<const float*>(cuda_sim::arrayData(level));
    // The device array holds four floats per pixel whatever the source had, so i * 4 + 1 is green.
    // Grey 51 becomes 51 / 255 = 0.2.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(pixels[i * 4 + 1], grey[i] * (1.0f / 255.0f)) << i;
        EXPECT_FLOAT_EQ(pixels[i * 4 + 3], 1.0f) << i;
    }

    cuda_sim::resetCallCounts();
    vorn::gpupt::releaseEnvironment(state, nullptr);
    // Releasing twice is allowed: the first call clears the state, so the second finds nothing and
    // the counts below stay at 1.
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
    // A constant image stays constant when it is averaged down, so the first value of every level
    // can be compared with 0.5.
    for (int i = 0; i < 8 * 4 * 4; ++i) data[i] = 0.5f;
    EnvironmentState state;
    ASSERT_TRUE(vorn::gpupt::uploadEnvironmentImage(state, *image));
    // The levels are built in the caller's image, which is why the upload takes one it may change
    // and leaves the flag set.
    EXPECT_TRUE(image->flags & VORN_IMAGE_FLAG_MIPMAP);
    const int levels = image->level_count();
    ASSERT_GT(levels, 1);
    for (int i = 0; i < levels; ++i) {
        cudaArray_t level = nullptr;
        ASSERT_EQ(cudaGetMipmappedArrayLevel(&level, state.array, unsigned(i)), cudaSuccess);
        cuda_sim::ArrayInfo info;
        ASSERT_TRUE(cuda_sim::arrayInfo(level, &info));
        // Each side halves per level and stops at 1: widths 8, 4, 2, 1 and heights 4, 2, 1, 1.
        // Without the max, 4 >> 3 would ask for height 0.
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
    // Each device call of an upload fails once. The later the call, the more the upload has
    // already made and must give back.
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
        // A good upload comes first, so there is an environment in place that the failed one could
        // damage.
        ASSERT_TRUE(vorn::gpupt::uploadEnvironmentImage(state, image));
        const cudaTextureObject_t before = state.block.texture;
        const size_t allocations = cuda_sim::liveAllocations();
        // Armed only now, so it strikes the second upload and not the one above.
        cuda_sim::failCall(call, 1, cudaErrorMemoryAllocation);
        EXPECT_FALSE(vorn::gpupt::uploadEnvironmentImage(state, image)) << call;
        EXPECT_EQ(capture.count("Error setting up environment!\n"), 1) << call;
        EXPECT_EQ(state.block.texture, before) << call;
        // An equal count covers both sides: the failed upload freed what it had allocated, and the
        // earlier array was not freed with it.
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
    // Texture 0 stands for no environment, the state a first upload leaves when it fails.
    EXPECT_EQ(state.block.texture, 0u);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

TEST(EnvironmentUpload, FailedBufferReleaseReportsDirectlyAndClears) {
    OneDevice device;
    vorn_test::MessageCapture capture;
    vorn::gpupt::DeviceBuffer buffer;
    ASSERT_EQ(cudaMalloc(&buffer.address, 64), cudaSuccess);
    buffer.size = 64;
    // The release clears the buffer even when cudaFree fails, so the address is kept here to free
    // the memory afterwards.
    void* address = buffer.address;
    cuda_sim::failCall("cudaFree", 1, cudaErrorInvalidValue);
    vorn::gpupt::releaseDeviceBuffer(buffer);
    EXPECT_EQ(buffer.address, nullptr);
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_EQ(capture.count_containing("Cuda error: "), 1);
    EXPECT_EQ(capture.count_containing(cudaGetErrorName(cudaErrorInvalidValue)), 1);
    // The scripted failure was for one call and is used up, so this one really frees the memory.
    cudaFree(address);
    vorn::gpupt::releaseDeviceBuffer(buffer);  // nothing left: no call
    EXPECT_EQ(capture.count_containing("Cuda error: "), 1);
}

}  // namespace

namespace {

// An RT API whose active camera's environment names one image (or whose read fails).
class EnvironmentApi : public vorn_test::NullRtApi {
public:
    // Answers with the fields below, which a test may change between calls. The camera is noted
    // before the answer is decided, so refused reads are recorded too, and a refusal leaves the
    // record untouched.
    bool environment_settings_get(void* record, unsigned camera, bool) override {
        ++reads;
        cameras.push_back(camera);
        if (!answer) return false;
        auto* settings = static_cast<vornEnvironment_settings*>(record);
        settings->image_path = name;
        settings->brightness = 2.5f;
        settings->ground_size = 7;
        settings->environment_lookup = key;
        settings->data[0] = lighting;
        return true;
    }
    bool answer = true;
    // Goes out as environment_lookup and comes back in the state's reload_key, where a changed
    // value marks the environment as new.
    float key = 1.0f;
    // Null by default, which gives the environment no importance table.
    vornEnvironment_lighting* lighting = nullptr;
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
    // The cases share one state, so the order matters: the two failures must leave the texture at
    // 0, and the success comes last because the checks after the loop read what it uploaded.
    for (const Case& c : {Case{false, "sky", false}, Case{true, "missing", false}, Case{true, "sky", true}}) {
        api.answer = c.answer;
        api.name = c.name;
        EXPECT_EQ(vorn::gpupt::uploadEnvironment(state, scene, &launch), c.uploaded) << c.name;
        EXPECT_EQ(state.block.texture != 0, c.uploaded) << c.name;
    }
    // Every read is of the active camera (the upload's own and the frame parameters' after it).
    EXPECT_EQ(api.cameras, std::vector<unsigned>(api.cameras.size(), static_cast<unsigned>(-1)));
    // Keeps the comparison above from passing on an empty list: each of the three cases reads the
    // settings at least once.
    EXPECT_GE(api.cameras.size(), 3u);
    EXPECT_EQ(state.launch_parameters, &launch);
    EXPECT_EQ(state.block.width, 2);
    // The brightness and ground size of the settings arrive in these two fields.
    EXPECT_FLOAT_EQ(state.block.value144, 2.5f);
    EXPECT_EQ(state.block.value148, 7u);
    // Unreadable settings or an unknown image name are not reported as errors. The upload just
    // returns false.
    EXPECT_EQ(capture.count_containing("Error setting up environment"), 0);
    vorn::gpupt::releaseEnvironment(state, scene);
    // The API object is declared after the session and so is destroyed before it. The scene must
    // not keep its address.
    vorn_set_rt_api(scene, nullptr);
}

}  // namespace

namespace {

TEST(EnvironmentUpload, ResetTakesItsRecordsForgetsTheArrayAndFreesTheBuffers) {
    OneDevice device;
    EnvironmentState state;
    // Both buffers are really allocated on the device, so the count at the end can tell freeing
    // them from merely clearing the records.
    ASSERT_EQ(cudaMalloc(&state.frame_parameters.address, 24968), cudaSuccess);
    state.frame_parameters.size = 24968;
    ASSERT_EQ(cudaMalloc(&state.environment_table.address, 48), cudaSuccess);
    state.environment_table.size = 48;
    const cudaChannelFormatDesc format = cudaCreateChannelDesc(32, 32, 32, 32, cudaChannelFormatKindFloat);
    cudaMipmappedArray_t array = nullptr;
    // Depth 0 makes the array two-dimensional, here one pixel with one level.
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
    // Nothing else holds the array after the reset, so the test frees it through its own handle.
    // For the same reason a state that owns its array has to go through releaseEnvironment()
    // first.
    cudaFreeMipmappedArray(array);
}

}  // namespace

namespace {

// A scene whose active camera's environment is a 4 x 2 float image, with the state set up as a
// context of this build sets it up.
struct FrameFixture {
    OneDevice device;
    vorn_test::Session session;
    vornScene* scene = session.scene();
    EnvironmentApi api;
    vornGPU_scene launch{};
    vornGPU_status status = 1;
    EnvironmentState state;
    FrameFixture() {
        vorn_set_rt_api(scene, &api);
        vorn_image_db_add(scene, "sky", vorn_image_create_rgba_float(4, 2));
        state.status = &status;
        // Comes last, when the scene can already answer for its settings and image and the state
        // has its status word.
        vorn::gpupt::resetEnvironment(state, scene, nullptr, &launch);
    }
    // The environment is released while the scene still has its API, and only then is the API
    // withdrawn.
    ~FrameFixture() {
        vorn::gpupt::releaseEnvironment(state, scene);
        vorn_set_rt_api(scene, nullptr);
    }
    // The block as the device holds it.
    vornGPU_environment deviceBlock() const {
        vornGPU_environment out{};
        cudaMemcpy(&out, state.frame_parameters.address, sizeof(out), cudaMemcpyDeviceToHost);
        return out;
    }
};

TEST(FrameParameters, TheUploadGivesTheWholeBlockAndItsAddressToTheLaunchParameters) {
    FrameFixture f;
    ASSERT_TRUE(vorn::gpupt::uploadEnvironment(f.state, f.scene, &f.launch));
    EXPECT_EQ(sizeof(vornGPU_environment), 24968u);
    EXPECT_EQ(f.state.frame_parameters.size, 24968u);
    // The launch parameters carry the block's device address, not its contents, so later copies
    // into the same buffer need no change there.
    EXPECT_EQ(f.launch.environment, reinterpret_cast<uint64_t>(f.state.frame_parameters.address));
    const vornGPU_environment onDevice = f.deviceBlock();
    EXPECT_EQ(onDevice.texture, f.state.block.texture);
    EXPECT_EQ(onDevice.width, 4);
    EXPECT_EQ(onDevice.height, 2);
    EXPECT_FLOAT_EQ(onDevice.inv_width, 0.25f);
    EXPECT_FLOAT_EQ(onDevice.value144, 2.5f);
}

// The rows run on one state and build on each other. The second changes the key without a reload:
// the key is remembered, but nothing is uploaded or copied. The third therefore needs yet another
// key, 3, to count as new, and then gets one image upload followed by the copy of the block.
TEST(FrameParameters, ANewReloadKeyUploadsTheEnvironmentFirstAndTheBlockIsCopiedOnlyOnReload) {
    FrameFixture f;
    ASSERT_TRUE(vorn::gpupt::uploadEnvironment(f.state, f.scene, &f.launch));
    struct Case {
        const char* name;
        float key;
        bool reload;
        size_t uploads;  // environment images put on the device
        bool copied;
    };
    const Case cases[] = {
        {"same key, reload", 1.0f, true, 0, true},
        {"new key, no reload", 2.0f, false, 0, false},
        {"new key, reload", 3.0f, true, 1, true},
    };
    float mark = 0;
    for (const Case& c : cases) {
        f.api.key = c.key;
        // Counts -1, -2, -3, so each round differs from what the device got in the round before
        // and a skipped copy is visible.
        f.state.block.value144 = --mark;  // a host change the device sees only when copied
        const auto before = f.deviceBlock();
        cuda_sim::resetCallCounts();
        vorn::gpupt::updateFrameParameters(f.state, f.scene, &f.launch, c.reload);
        EXPECT_EQ(cuda_sim::callCount("cudaMallocMipmappedArray"), c.uploads) << c.name;
        EXPECT_EQ(f.state.reload_key, c.key) << c.name;
        const auto after = f.deviceBlock();
        // Compares the device with the host block as it stands after the update, since the update
        // may itself have rewritten fields of that block.
        EXPECT_EQ(std::memcmp(&after, &f.state.block, sizeof(after)) == 0, c.copied) << c.name;
        if (!c.copied) {
            EXPECT_EQ(std::memcmp(&after, &before, sizeof(after)), 0) << c.name;
        }
    }
    // A failed state copies nothing more.
    f.status = 5;
    // With the status no longer 1, even a requested reload must not bring this 9 to the device.
    f.state.block.value144 = 9;
    vorn::gpupt::updateFrameParameters(f.state, f.scene, &f.launch, true);
    EXPECT_NE(f.deviceBlock().value144, 9.0f);
}

// Stands in for the lighting's table callback. It fills the vector passed as owner and returns its
// storage, so the pointer holds only until the vector is next changed or destroyed. Each row has
// one entry more than the image is wide.
const float* tableOf(void* owner, float, int width, int height) {
    auto* table = static_cast<std::vector<float>*>(owner);
    table->assign(size_t(width + 1) * size_t(height), 0.5f);
    return table->data();
}

TEST(FrameParameters, TheImportanceTableGoesIntoTheStatesOwnBuffer) {
    FrameFixture f;
    std::vector<float> table;
    vornEnvironment_lighting lighting;
    lighting.importance_table = &tableOf;
    lighting.owner = &table;
    f.api.lighting = &lighting;
    ASSERT_TRUE(vorn::gpupt::uploadEnvironment(f.state, f.scene, &f.launch));
    // The image is 4 x 2, so the table has 5 x 2 = 10 floats, 40 bytes.
    EXPECT_EQ(f.state.environment_table.size, (4u + 1) * 2 * 4);
    // The block refers to the table by device address, and the state keeps ownership through its
    // buffer.
    EXPECT_EQ(f.state.block.table, reinterpret_cast<uint64_t>(f.state.environment_table.address));
    EXPECT_EQ(f.deviceBlock().table, f.state.block.table);
    float first = 0;
    cudaMemcpy(&first, f.state.environment_table.address, 4, cudaMemcpyDeviceToHost);
    EXPECT_EQ(first, 0.5f);
    // Without settings nothing changes and nothing is said.
    vorn_test::MessageCapture capture;
    // From here the settings cannot be read. The update has to keep the table it has, although a
    // reload is asked for.
    f.api.answer = false;
    const auto before = f.state.block.table;
    vorn::gpupt::updateFrameParameters(f.state, f.scene, &f.launch, true);
    EXPECT_EQ(f.state.block.table, before);
    EXPECT_EQ(capture.count_containing(""), 0);
}

}  // namespace

namespace {

// A context of this build sets the environment up with its own upload, puts it up again on an
// environment reload and takes it down at exit.
TEST(FrameParameters, TheContextOfThisBuildPutsTheEnvironmentUpAndTakesItDown) {
    OneDevice device;
    optix_test::OptixSim library;
    vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
    {
        vorn_test::Session session;
        vornScene* scene = session.scene();
        scene->options.width = 4;
        scene->options.height = 3;
        vorn::gpupt::GpuDevices list;
        vorn_set_gpu_devices(scene, &list);
        EnvironmentApi api;
        vorn_set_rt_api(scene, &api);
        vorn_image_db_add(scene, "sky", vorn_image_create_rgba_float(4, 2));

        std::unique_ptr<vorn::gpupt::GpuRenderer> renderer(vorn::gpupt::createGpuRenderer(*scene));
        // With one simulated device the factory must pick the single-device renderer. The cast is
        // needed to reach its context.
        auto* single = dynamic_cast<vorn::gpupt::SingleDeviceRenderer*>(renderer.get());
        ASSERT_NE(single, nullptr);
        renderer->init(scene);
        ASSERT_EQ(renderer->status(), 1u);
        auto* environment =
            dynamic_cast<vorn::gpupt::PathTracerEnvironment*>(single->context().environment());
        ASSERT_NE(environment, nullptr);
        // A reference into the environment object, so it is read only up to the exit below.
        const EnvironmentState& state = environment->state();
        EXPECT_NE(state.block.texture, 0u);
        // The environment writes to the context's own status word, so a failed upload is seen as a
        // failure of the whole renderer.
        EXPECT_EQ(state.status, single->context().status_word());
        ASSERT_NE(state.frame_parameters.address, nullptr);
        EXPECT_EQ(single->context().params().environment,
                  reinterpret_cast<uint64_t>(state.frame_parameters.address));
        EXPECT_EQ(sizeof(single->context().params()), 928u);

        vorn::gpupt::SceneUpdate update;
        update.add_scene_flags(1);  // the environment's image again
        // The changes are handed over before the frame is rendered, and the counters are cleared
        // after that, so they cover this one update.
        renderer->set_scene_changes(&update);
        cuda_sim::resetCallCounts();
        renderer->resize(scene, 4, 3);
        renderer->render(scene, 1, 0, -1);
        renderer->wait_frame();
        EXPECT_EQ(renderer->status(), 1u);
        // One array made and one freed: the reload replaces the old image instead of piling up a
        // second.
        EXPECT_EQ(cuda_sim::callCount("cudaMallocMipmappedArray"), 1u);
        EXPECT_EQ(cuda_sim::callCount("cudaFreeMipmappedArray"), 1u);
        EXPECT_EQ(single->context().params().environment,
                  reinterpret_cast<uint64_t>(state.frame_parameters.address));

        // The environment goes with the exit: what it held is seen given back to the device.
        cuda_sim::resetCallCounts();
        renderer->exit(scene);
        EXPECT_EQ(cuda_sim::callCount("cudaDestroyTextureObject"), 1u);
        EXPECT_EQ(cuda_sim::callCount("cudaFreeMipmappedArray"), 1u);
        // The renderer goes first, while the scene still has the device list and API it was
        // created with. Both are then withdrawn because they are destroyed before the session.
        renderer.reset();
        vorn_set_gpu_devices(scene, nullptr);
        vorn_set_rt_api(scene, nullptr);
    }
    vorn_optix_test::setLibrary(nullptr);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

}  // namespace
