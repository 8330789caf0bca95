// The CPU device layer: no device without a configuration, memory accounting, checked copies,
// per-thread current device, failure injection, and the records tests read.
#include "solmere_cuda/cuda_sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t MB = size_t(1) << 20;

class CudaSim : public ::testing::Test {
protected:
    void SetUp() override { cuda_sim::configure({{"Sim A", 1000 * MB, 7, 5}, {"Sim B", 1000 * MB, 8, 6}}); }
    void TearDown() override { cuda_sim::reset(); }
};

TEST(CudaSimUnconfigured, EveryCallAnswersNoDevice) {
    cuda_sim::reset();
    int count = 7;
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaErrorNoDevice);
    EXPECT_EQ(count, 0);
    void* p = nullptr;
    size_t f = 0, t = 0;
    int device = -1;
    cudaStream_t stream = nullptr;
    CUcontext context = nullptr;
    EXPECT_EQ(cudaMalloc(&p, 16), cudaErrorNoDevice);
    EXPECT_EQ(cudaMemGetInfo(&f, &t), cudaErrorNoDevice);
    EXPECT_EQ(cudaGetDevice(&device), cudaErrorNoDevice);
    EXPECT_EQ(cudaSetDevice(0), cudaErrorNoDevice);
    EXPECT_EQ(cudaStreamCreate(&stream), cudaErrorNoDevice);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorNoDevice);
    EXPECT_EQ(cudaGetLastError(), cudaErrorNoDevice);
    EXPECT_EQ(cuCtxGetCurrent(&context), CUDA_ERROR_NO_DEVICE);
    EXPECT_STREQ(cudaGetErrorString(cudaErrorNoDevice), "no CUDA-capable device is detected");
}

TEST(CudaSimErrors, NamesAndTexts) {
    const struct {
        cudaError_t code;
        const char* name;
        const char* text;
    } cases[] = {
        {cudaSuccess, "cudaSuccess", "no error"},
        {cudaErrorInvalidValue, "cudaErrorInvalidValue", "invalid argument"},
        {cudaErrorMemoryAllocation, "cudaErrorMemoryAllocation", "out of memory"},
        {cudaErrorInsufficientDriver, "cudaErrorInsufficientDriver",
         "CUDA driver version is insufficient for CUDA runtime version"},
        {cudaErrorNoDevice, "cudaErrorNoDevice", "no CUDA-capable device is detected"},
        {cudaErrorInvalidDevice, "cudaErrorInvalidDevice", "invalid device ordinal"},
        {cudaErrorPeerAccessAlreadyEnabled, "cudaErrorPeerAccessAlreadyEnabled",
         "peer access is already enabled"},
        {cudaErrorIllegalAddress, "cudaErrorIllegalAddress", "an illegal memory access was encountered"},
        {cudaErrorLaunchFailure, "cudaErrorLaunchFailure", "unspecified launch failure"},
        {static_cast<cudaError_t>(12345), "unrecognized error code", "unrecognized error code"},
    };
    for (auto& c : cases) {
        EXPECT_STREQ(cudaGetErrorName(c.code), c.name) << c.code;
        EXPECT_STREQ(cudaGetErrorString(c.code), c.text) << c.code;
    }
}

TEST_F(CudaSim, MemoryInfoFollowsLiveAllocationsPerDevice) {
    int count = 0;
    ASSERT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
    EXPECT_EQ(count, 2);
    void *a = nullptr, *b = nullptr;
    ASSERT_EQ(cudaMalloc(&a, 300 * MB), cudaSuccess);
    ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
    ASSERT_EQ(cudaMalloc(&b, 100 * MB), cudaSuccess);
    size_t f = 0, t = 0;
    ASSERT_EQ(cudaMemGetInfo(&f, &t), cudaSuccess);
    EXPECT_EQ(t, 1000 * MB);
    EXPECT_EQ(f, 900 * MB);
    ASSERT_EQ(cudaSetDevice(0), cudaSuccess);
    ASSERT_EQ(cudaMemGetInfo(&f, &t), cudaSuccess);
    EXPECT_EQ(f, 700 * MB);
    void* c = nullptr;
    EXPECT_EQ(cudaMalloc(&c, 701 * MB), cudaErrorMemoryAllocation);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    ASSERT_EQ(cudaFree(a), cudaSuccess);
    ASSERT_EQ(cudaMemGetInfo(&f, &t), cudaSuccess);
    EXPECT_EQ(f, 1000 * MB);
    EXPECT_EQ(cuda_sim::deviceOf(b), 1);
    EXPECT_EQ(cudaFree(b), cudaSuccess);
    EXPECT_TRUE(cuda_sim::violations().empty());
}

TEST_F(CudaSim, CopiesMustStayInsideOneAllocation) {
    void* d = nullptr;
    ASSERT_EQ(cudaMalloc(&d, 64), cudaSuccess);
    std::vector<char> host(128, 'x'), back(64, 0);
    EXPECT_EQ(cudaMemcpy(d, host.data(), 64, cudaMemcpyHostToDevice), cudaSuccess);
    EXPECT_EQ(cudaMemcpy(back.data(), d, 64, cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(back[63], 'x');
    EXPECT_TRUE(cuda_sim::violations().empty());
    const struct {
        void* dst;
        const void* src;
        size_t n;
        cudaMemcpyKind kind;
    } bad[] = {
        {d, host.data(), 65, cudaMemcpyHostToDevice},                          // past the end
        {static_cast<char*>(d) + 8, host.data(), 60, cudaMemcpyHostToDevice},  // from inside, past the end
        {host.data(), d, 64, cudaMemcpyHostToDevice},                          // wrong direction
        {d, d, 64, cudaMemcpyDeviceToHost},                                    // host side is device memory
        {back.data(), host.data(), 8, cudaMemcpyDeviceToDevice},               // neither is device memory
    };
    for (auto& c : bad) EXPECT_EQ(cudaMemcpy(c.dst, c.src, c.n, c.kind), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemset(d, 0, 65), cudaErrorInvalidValue);
    EXPECT_EQ(cuda_sim::violations().size(), std::size(bad) + 1);
    EXPECT_EQ(cudaFree(host.data()), cudaErrorInvalidValue);
    EXPECT_EQ(cudaFree(d), cudaSuccess);
}

TEST_F(CudaSim, CurrentDeviceIsPerThreadAndCounted) {
    ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
    int other = -1;
    std::thread([&] { cudaGetDevice(&other); }).join();
    EXPECT_EQ(other, 0);
    int mine = -1;
    cudaGetDevice(&mine);
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(cudaSetDevice(2), cudaErrorInvalidDevice);
    EXPECT_EQ(cuda_sim::callCount("cudaSetDevice"), 2u);
    cudaSetDevice(0);
}

TEST_F(CudaSim, NthCallFailsWithTheGivenError) {
    cuda_sim::failCall("cudaMalloc", 2, cudaErrorMemoryAllocation);
    void *a = nullptr, *b = nullptr, *c = nullptr;
    EXPECT_EQ(cudaMalloc(&a, 8), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&b, 8), cudaErrorMemoryAllocation);
    EXPECT_EQ(cudaMalloc(&c, 8), cudaSuccess);
    EXPECT_EQ(cuda_sim::callCount("cudaMalloc"), 3u);
    cudaFree(a);
    cudaFree(c);
}

TEST_F(CudaSim, StreamsEventsAndPeers) {
    cudaStream_t stream = nullptr;
    cudaEvent_t start = nullptr, end = nullptr;
    ASSERT_EQ(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking), cudaSuccess);
    ASSERT_EQ(cudaEventCreateWithFlags(&start, cudaEventDefault), cudaSuccess);
    ASSERT_EQ(cudaEventCreateWithFlags(&end, cudaEventDefault), cudaSuccess);
    float ms = 0;
    EXPECT_EQ(cudaEventElapsedTime(&ms, start, end), cudaErrorInvalidResourceHandle);  // not recorded
    cudaEventRecord(start, stream);
    cudaEventRecord(end, stream);
    cuda_sim::setEventTime(start, 2.0f);
    cuda_sim::setEventTime(end, 9.5f);
    ASSERT_EQ(cudaEventElapsedTime(&ms, start, end), cudaSuccess);
    EXPECT_FLOAT_EQ(ms, 7.5f);
    EXPECT_EQ(cudaEventDestroy(start), cudaSuccess);
    EXPECT_EQ(cudaEventDestroy(end), cudaSuccess);
    EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);

    cuda_sim::setPeerAccess(0, 1, false);
    int can = -1;
    cudaDeviceCanAccessPeer(&can, 0, 1);
    EXPECT_EQ(can, 0);
    cudaDeviceCanAccessPeer(&can, 1, 0);
    EXPECT_EQ(can, 1);
    ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
    EXPECT_EQ(cudaDeviceEnablePeerAccess(0, 0), cudaSuccess);
    EXPECT_EQ(cudaDeviceEnablePeerAccess(0, 0), cudaErrorPeerAccessAlreadyEnabled);
    cudaSetDevice(0);
    EXPECT_EQ(cudaDeviceEnablePeerAccess(1, 0), cudaErrorPeerAccessUnsupported);
}

TEST_F(CudaSim, ArraysTexturesAndGlStandIns) {
    const cudaChannelFormatDesc rgba8 = cudaCreateChannelDesc(8, 8, 8, 8, cudaChannelFormatKindUnsigned);
    cudaArray_t array = nullptr;
    ASSERT_EQ(cudaMallocArray(&array, &rgba8, 4, 2, 0), cudaSuccess);
    EXPECT_EQ(cuda_sim::liveBytes(0), 32u);
    const unsigned char pixels[32] = {1, 2, 3, 4};
    ASSERT_EQ(cudaMemcpy2DToArray(array, 0, 0, pixels, 16, 16, 2, cudaMemcpyHostToDevice), cudaSuccess);
    EXPECT_EQ(static_cast<unsigned char*>(cuda_sim::arrayData(array))[3], 4);
    EXPECT_EQ(cudaMemcpy2DToArray(array, 4, 0, pixels, 16, 16, 2, cudaMemcpyHostToDevice),
              cudaErrorInvalidValue);
    cudaResourceDesc res{};
    res.resType = cudaResourceTypeArray;
    res.res.array.array = array;
    cudaTextureDesc tex{};
    tex.filterMode = cudaFilterModeLinear;
    tex.normalizedCoords = 1;
    cudaTextureObject_t object = 0;
    ASSERT_EQ(cudaCreateTextureObject(&object, &res, &tex, nullptr), cudaSuccess);
    cuda_sim::TextureInfo info;
    ASSERT_TRUE(cuda_sim::textureInfo(object, &info));
    EXPECT_EQ(info.resource.res.array.array, array);
    EXPECT_EQ(info.texture.filterMode, cudaFilterModeLinear);
    EXPECT_EQ(cudaDestroyTextureObject(object), cudaSuccess);
    EXPECT_EQ(cudaFreeArray(array), cudaSuccess);

    cudaMipmappedArray_t mip = nullptr;
    ASSERT_EQ(cudaMallocMipmappedArray(&mip, &rgba8, make_cudaExtent(8, 4, 0), 3, 0), cudaSuccess);
    cudaArray_t level = nullptr;
    ASSERT_EQ(cudaGetMipmappedArrayLevel(&level, mip, 2), cudaSuccess);
    cuda_sim::ArrayInfo levelInfo;
    ASSERT_TRUE(cuda_sim::arrayInfo(level, &levelInfo));
    EXPECT_EQ(levelInfo.extent.width, 2u);
    EXPECT_EQ(levelInfo.extent.height, 1u);
    EXPECT_EQ(cuda_sim::liveBytes(0), (32u + 8u + 2u) * 4u);
    EXPECT_EQ(cudaFreeMipmappedArray(mip), cudaSuccess);

    cudaGraphicsResource_t resource = nullptr;
    EXPECT_EQ(cudaGraphicsGLRegisterImage(&resource, 7, 0x0DE1, 0), cudaErrorInvalidGraphicsContext);
    cuda_sim::glTexture(7, 2, 2, rgba8);
    ASSERT_EQ(cudaGraphicsGLRegisterImage(&resource, 7, 0x0DE1, cudaGraphicsRegisterFlagsWriteDiscard),
              cudaSuccess);
    ASSERT_EQ(cudaGraphicsMapResources(1, &resource, nullptr), cudaSuccess);
    cudaArray_t mapped = nullptr;
    ASSERT_EQ(cudaGraphicsSubResourceGetMappedArray(&mapped, resource, 0, 0), cudaSuccess);
    ASSERT_EQ(cudaMemcpy2DToArray(mapped, 0, 0, pixels, 8, 8, 2, cudaMemcpyHostToDevice), cudaSuccess);
    EXPECT_EQ(static_cast<unsigned char*>(cuda_sim::glTextureData(7))[1], 2);
    EXPECT_EQ(cudaGraphicsUnmapResources(1, &resource, nullptr), cudaSuccess);
    EXPECT_EQ(cudaGraphicsUnregisterResource(resource), cudaSuccess);
    EXPECT_EQ(cuda_sim::violations().size(), 1u);  // the region past the array's end
}

void countBody(const dim3& block, const dim3& thread, const dim3& blockDim, const dim3&, void** args) {
    int* hits = *static_cast<int**>(args[0]);
    const unsigned x = block.x * blockDim.x + thread.x;
    if (x < 20) ++hits[x];
}
const cudaSimKernel kCount{"count", &countBody};

TEST_F(CudaSim, LaunchRunsEveryThreadOnceAndIsRecorded) {
    std::vector<int> hits(20, 0);
    int* p = hits.data();
    void* args[] = {&p};
    ASSERT_EQ(cudaLaunchKernel(&kCount, dim3(3), dim3(8), args, 0, nullptr), cudaSuccess);
    for (int h : hits) EXPECT_EQ(h, 1);
    EXPECT_EQ(cudaLaunchKernel(&kCount, dim3(1), dim3(2048), args, 0, nullptr),
              cudaErrorInvalidConfiguration);
    ASSERT_EQ(cuda_sim::launches().size(), 1u);
    EXPECT_EQ(cuda_sim::launches()[0].kernel, "count");
    EXPECT_EQ(cuda_sim::launches()[0].grid.x, 3u);
}

}  // namespace

// Fetches as GPU programs make them: linear weights between texel centres, the address modes at
// the edges, border colours, normalized coordinates; 3D copies land slice by slice.
TEST_F(CudaSim, TextureFetchesAndThreeDimensionalCopies) {
    const cudaChannelFormatDesc one = cudaCreateChannelDesc(32, 0, 0, 0, cudaChannelFormatKindFloat);
    cudaArray_t line = nullptr;
    ASSERT_EQ(cudaMallocArray(&line, &one, 4, 0, 0), cudaSuccess);
    const float values[4] = {0, 10, 20, 30};
    ASSERT_EQ(cudaMemcpy2DToArray(line, 0, 0, values, 16, 16, 1, cudaMemcpyHostToDevice), cudaSuccess);
    cudaResourceDesc resource{};
    resource.resType = cudaResourceTypeArray;
    resource.res.array.array = line;
    cudaTextureDesc desc{};
    desc.filterMode = cudaFilterModeLinear;
    desc.addressMode[0] = cudaAddressModeClamp;
    cudaTextureObject_t t = 0;
    ASSERT_EQ(cudaCreateTextureObject(&t, &resource, &desc, nullptr), cudaSuccess);
    struct Case {
        float x, expected;
    };
    for (const Case c : {Case{0.5f, 0}, Case{1.0f, 5}, Case{1.75f, 12.5f}, Case{0.0f, 0}, Case{4.5f, 30}}) {
        float4 v{};
        ASSERT_TRUE(cuda_sim::sampleTexture(t, c.x, 0, 0, &v));
        EXPECT_FLOAT_EQ(v.x, c.expected) << c.x;
        EXPECT_EQ(v.w, 1.0f);
    }
    desc.addressMode[0] = cudaAddressModeBorder;
    desc.borderColor[0] = 7.0f;
    desc.normalizedCoords = 1;
    desc.filterMode = cudaFilterModePoint;
    cudaTextureObject_t b = 0;
    ASSERT_EQ(cudaCreateTextureObject(&b, &resource, &desc, nullptr), cudaSuccess);
    float4 v{};
    ASSERT_TRUE(cuda_sim::sampleTexture(b, 0.6f, 0, 0, &v));
    EXPECT_EQ(v.x, 20.0f);
    ASSERT_TRUE(cuda_sim::sampleTexture(b, 1.2f, 0, 0, &v));
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_FALSE(cuda_sim::sampleTexture(12345, 0, 0, 0, &v));

    cudaArray_t box = nullptr;
    ASSERT_EQ(cudaMalloc3DArray(&box, &one, make_cudaExtent(2, 2, 2), 0), cudaSuccess);
    const float cube[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    cudaMemcpy3DParms p{};
    p.srcPtr = make_cudaPitchedPtr(const_cast<float*>(cube), 8, 2, 2);
    p.dstArray = box;
    p.extent = make_cudaExtent(2, 2, 2);
    p.kind = cudaMemcpyHostToDevice;
    ASSERT_EQ(cudaMemcpy3D(&p), cudaSuccess);
    EXPECT_EQ(static_cast<const float*>(cuda_sim::arrayData(box))[6], 7.0f);
    p.extent = make_cudaExtent(3, 2, 2);
    EXPECT_NE(cudaMemcpy3D(&p), cudaSuccess);
    EXPECT_EQ(cuda_sim::violations().size(), 1u);
    cudaDestroyTextureObject(t);
    cudaDestroyTextureObject(b);
    cudaFreeArray(line);
    cudaFreeArray(box);
}
