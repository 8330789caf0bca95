/*
 * Gives the back end one set of CUDA names from either source: with SOLMERE_CUDA_TOOLKIT defined
 * it just includes the toolkit's headers, otherwise it declares the enums, descriptions, opaque
 * handles and C functions itself. Most calls report through a status code and hand results back
 * through pointer parameters, so an output has meaning once the status is success. Texture data
 * runs from a channel format to an array, a copy into it, then a resource and a texture
 * description that make a texture object. OpenGL images are registered, mapped, asked for their
 * array, unmapped and unregistered, in that order.
 */
#pragma once
// The CUDA runtime and driver calls of the GPU back end, under their CUDA names.
//
// Two builds share this header (CMake option SOLMERE_CUDA):
//  - "sim" (default): our own CPU implementation (cuda_sim.cpp). Without a device configuration
//    through the test interface (cuda_sim.h) there is no device and every call answers
//    cudaErrorNoDevice; the delivered program never configures one.
//  - "toolkit": the installed CUDA toolkit's own headers and runtime.
// Only what the back end calls is declared; numeric values are the runtime's.

#if defined(SOLMERE_CUDA_TOOLKIT)

#include <cuda.h>
#include <cuda_runtime.h>

#else

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define SOLMERE_CUDA_API
#else
// Keeps the functions exported when the library is compiled with hidden default visibility.
#define SOLMERE_CUDA_API __attribute__((visibility("default")))
#endif

#define __host__
#define __device__
#define __global__
// Stays plain inline rather than empty, because a function defined in a header still needs it to
// be allowed in several translation units.
#define __forceinline__ inline

// Zero is the one success value. The fixed int type lets a variable hold a code that has no name
// in this list.
enum cudaError : int {
    cudaSuccess = 0,
    cudaErrorInvalidValue = 1,
    cudaErrorMemoryAllocation = 2,
    cudaErrorInitializationError = 3,
    cudaErrorCudartUnloading = 4,
    cudaErrorInvalidConfiguration = 9,
    cudaErrorInvalidPitchValue = 12,
    cudaErrorInvalidSymbol = 13,
    cudaErrorInvalidDevicePointer = 17,
    cudaErrorInvalidMemcpyDirection = 21,
    cudaErrorInsufficientDriver = 35,
    cudaErrorDevicesUnavailable = 46,
    cudaErrorInvalidDeviceFunction = 98,
    cudaErrorNoDevice = 100,
    cudaErrorInvalidDevice = 101,
    cudaErrorInvalidKernelImage = 200,
    cudaErrorNoKernelImageForDevice = 209,
    cudaErrorPeerAccessUnsupported = 217,
    cudaErrorInvalidGraphicsContext = 219,
    cudaErrorInvalidResourceHandle = 400,
    cudaErrorNotReady = 600,
    cudaErrorIllegalAddress = 700,
    cudaErrorLaunchOutOfResources = 701,
    cudaErrorLaunchTimeout = 702,
    cudaErrorPeerAccessAlreadyEnabled = 704,
    cudaErrorPeerAccessNotEnabled = 705,
    cudaErrorLaunchFailure = 719,
    cudaErrorUnknown = 999,
};
using cudaError_t = cudaError;

// Names give source, then destination. The default kind leaves the direction to be worked out from
// the pointers, which needs host and device to share one address space.
enum cudaMemcpyKind : int {
    cudaMemcpyHostToHost = 0,
    cudaMemcpyHostToDevice = 1,
    cudaMemcpyDeviceToHost = 2,
    cudaMemcpyDeviceToDevice = 3,
    cudaMemcpyDefault = 4,
};

// Declared without a definition, so callers can pass the pointers around but cannot look inside or
// copy what they point to.
struct CUstream_st;
struct CUevent_st;
struct cudaArray;
struct cudaMipmappedArray;
struct cudaGraphicsResource;
struct CUctx_st;
using cudaStream_t = CUstream_st*;
using cudaEvent_t = CUevent_st*;
using cudaArray_t = cudaArray*;
using cudaArray_const_t = const cudaArray*;
using cudaMipmappedArray_t = cudaMipmappedArray*;
using cudaMipmappedArray_const_t = const cudaMipmappedArray*;
using cudaGraphicsResource_t = cudaGraphicsResource*;
using cudaTextureObject_t = unsigned long long;
using CUcontext = CUctx_st*;

// Reserved handle values, not addresses of stream objects: code that receives a stream must
// compare with them before it follows the pointer.
#define cudaStreamLegacy ((cudaStream_t)0x1)
#define cudaStreamPerThread ((cudaStream_t)0x2)
#define cudaStreamDefault 0x00
#define cudaStreamNonBlocking 0x01
#define cudaEventDefault 0x00
#define cudaEventBlockingSync 0x01
// The flags are bits and combine with a bitwise or. An event made with this one cannot be used for
// cudaEventElapsedTime.
#define cudaEventDisableTiming 0x02
#define cudaArrayDefault 0x00
#define cudaArraySurfaceLoadStore 0x02
#define cudaGraphicsRegisterFlagsNone 0
#define cudaGraphicsRegisterFlagsReadOnly 1
#define cudaGraphicsRegisterFlagsWriteDiscard 2
#define cudaGraphicsRegisterFlagsSurfaceLoadStore 4

// Sizes left out count as 1, and the constructor is not explicit, so a plain 64 passed as a block
// size becomes 64 x 1 x 1. A launch runs grid times block threads: grid (4, 2) with block (8, 8)
// gives 8 x 64 = 512.
struct dim3 {
    unsigned int x = 1, y = 1, z = 1;
    constexpr dim3(unsigned int vx = 1, unsigned int vy = 1, unsigned int vz = 1) : x(vx), y(vy), z(vz) {}
};

// Sixteen bytes with the alignment of a single float here; code shared by both builds cannot take
// 16-byte alignment for granted.
struct float4 {
    float x, y, z, w;
};
struct float3 {
    float x, y, z;
};
struct float2 {
    float x, y;
};

enum cudaChannelFormatKind : int {
    cudaChannelFormatKindSigned = 0,
    cudaChannelFormatKindUnsigned = 1,
    cudaChannelFormatKindFloat = 2,
    cudaChannelFormatKindNone = 3,
};
// x to w are bits per channel, 0 for an absent one, and all channels share the kind f. An element
// takes (x + y + z + w) / 8 bytes: 8, 8, 8, 8 gives 4 bytes, and 32, 0, 0, 0 also gives 4.
struct cudaChannelFormatDesc {
    int x, y, z, w;
    cudaChannelFormatKind f;
};
inline cudaChannelFormatDesc cudaCreateChannelDesc(int x, int y, int z, int w, cudaChannelFormatKind f) {
    return {x, y, z, w, f};
}

// When an array is allocated, depth 0 means two-dimensional and height 0 as well means
// one-dimensional. When data is copied the values are counts, so a single slice needs depth 1.
struct cudaExtent {
    size_t width, height, depth;
};
inline cudaExtent make_cudaExtent(size_t w, size_t h, size_t d) {
    return {w, h, d};
}

struct cudaPos {
    size_t x, y, z;
};
inline cudaPos make_cudaPos(size_t x, size_t y, size_t z) {
    return {x, y, z};
}
// pitch is the distance in bytes from one row to the next, padding included, and ysize the rows
// per slice. Slice z starts pitch x ysize x z bytes in: with pitch 256 and ysize 10, slice 2
// starts at byte 5120.
struct cudaPitchedPtr {
    void* ptr;
    size_t pitch;
    size_t xsize;
    size_t ysize;
};
inline cudaPitchedPtr make_cudaPitchedPtr(void* d, size_t p, size_t xsz, size_t ysz) {
    return {d, p, xsz, ysz};
}
// A 3D copy between host memory and an array (the fields this layer reads).
struct cudaMemcpy3DParms {
    // Each side is given either as an array or as a pitched pointer, with the other left zero. The
    // members have no initialisers, so the structure must be zeroed before it is filled.
    cudaArray_t srcArray;
    cudaPos srcPos;
    cudaPitchedPtr srcPtr;
    cudaArray_t dstArray;
    cudaPos dstPos;
    cudaPitchedPtr dstPtr;
    cudaExtent extent;  // in elements for arrays, bytes in width for pitched memory
    cudaMemcpyKind kind;
};

enum cudaResourceType : int {
    cudaResourceTypeArray = 0,
    cudaResourceTypeMipmappedArray = 1,
    cudaResourceTypeLinear = 2,
    cudaResourceTypePitch2D = 3,
};
struct cudaResourceDesc {
    // Selects which member of the union below is valid; it must be set together with that member.
    cudaResourceType resType;
    union {
        struct {
            cudaArray_t array;
        } array;
        struct {
            cudaMipmappedArray_t mipmap;
        } mipmap;
        struct {
            void* devPtr;
            cudaChannelFormatDesc desc;
            size_t sizeInBytes;
        } linear;
        struct {
            void* devPtr;
            cudaChannelFormatDesc desc;
            // Counted in elements, whereas pitchInBytes is in bytes: 100 elements of four 32-bit
            // floats need a pitch of at least 1600.
            size_t width;
            size_t height;
            size_t pitchInBytes;
        } pitch2D;
    } res;
};

enum cudaTextureAddressMode : int {
    cudaAddressModeWrap = 0,
    cudaAddressModeClamp = 1,
    cudaAddressModeMirror = 2,
    cudaAddressModeBorder = 3,
};
enum cudaTextureFilterMode : int { cudaFilterModePoint = 0, cudaFilterModeLinear = 1 };
// Normalized reading turns integer texels into floats, so an unsigned 8-bit 255 reads as 1.0.
// Linear filtering of integer texels depends on it, as element-type reading returns integers that
// cannot be blended.
enum cudaTextureReadMode : int { cudaReadModeElementType = 0, cudaReadModeNormalizedFloat = 1 };
struct cudaTextureDesc {
    // One mode per coordinate. Wrap and mirror take effect with normalized coordinates only.
    cudaTextureAddressMode addressMode[3];
    cudaTextureFilterMode filterMode;
    cudaTextureReadMode readMode;
    int sRGB;
    float borderColor[4];
    // Nonzero makes 0 to 1 span the whole texture. At width 256 the centre of texel 0 is then 0.5
    // / 256, otherwise 0.5.
    int normalizedCoords;
    unsigned int maxAnisotropy;
    cudaTextureFilterMode mipmapFilterMode;
    float mipmapLevelBias;
    float minMipmapLevelClamp;
    float maxMipmapLevelClamp;
    int disableTrilinearOptimization;
    int seamlessCubemap;
};

// The device properties the back end reads; the rest of the runtime's record is not kept.
struct cudaDeviceProp {
    char name[256];
    size_t totalGlobalMem;
    // major and minor together form the compute capability, such as 7 and 5 for 7.5.
    int major;
    int minor;
    int multiProcessorCount;
    int pciBusID;
    int pciDeviceID;
    int unifiedAddressing;
};

// The driver's own result type, separate from cudaError although both use 0 for success;
// cuCtxGetCurrent is the call here that returns it.
enum CUresult : int {
    CUDA_SUCCESS = 0,
    CUDA_ERROR_INVALID_VALUE = 1,
    CUDA_ERROR_OUT_OF_MEMORY = 2,
    CUDA_ERROR_NOT_INITIALIZED = 3,
    CUDA_ERROR_DEINITIALIZED = 4,
    CUDA_ERROR_NO_DEVICE = 100,
    CUDA_ERROR_INVALID_DEVICE = 101,
    CUDA_ERROR_INVALID_CONTEXT = 201,
    CUDA_ERROR_UNKNOWN = 999,
};

using GLuint = unsigned int;
using GLenum = unsigned int;

extern "C" {
SOLMERE_CUDA_API const char* cudaGetErrorName(cudaError_t error);
SOLMERE_CUDA_API const char* cudaGetErrorString(cudaError_t error);
// Returns the recorded error and resets it to success, whereas cudaPeekAtLastError leaves it in
// place for the next reader.
SOLMERE_CUDA_API cudaError_t cudaGetLastError();
SOLMERE_CUDA_API cudaError_t cudaPeekAtLastError();

SOLMERE_CUDA_API cudaError_t cudaGetDeviceCount(int* count);
SOLMERE_CUDA_API cudaError_t cudaGetDevice(int* device);
// The choice holds for the calling host thread, so each thread that allocates or launches must
// select its own device first.
SOLMERE_CUDA_API cudaError_t cudaSetDevice(int device);
SOLMERE_CUDA_API cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device);
SOLMERE_CUDA_API cudaError_t cudaDeviceReset();
SOLMERE_CUDA_API cudaError_t cudaDeviceSynchronize();
// The answer arrives in canAccess; the returned status only tells whether the question could be
// answered.
SOLMERE_CUDA_API cudaError_t cudaDeviceCanAccessPeer(int* canAccess, int device, int peerDevice);
// Opens one direction, from the current device to peerDevice. Access both ways takes a second call
// with the other device current.
SOLMERE_CUDA_API cudaError_t cudaDeviceEnablePeerAccess(int peerDevice, unsigned int flags);

SOLMERE_CUDA_API cudaError_t cudaMalloc(void** devPtr, size_t size);
SOLMERE_CUDA_API cudaError_t cudaFree(void* devPtr);
SOLMERE_CUDA_API cudaError_t cudaMemGetInfo(size_t* free, size_t* total);
SOLMERE_CUDA_API cudaError_t cudaMemcpy(void* dst, const void* src, size_t count, cudaMemcpyKind kind);
// The copy may still be running on return, so both buffers must stay alive and unchanged until the
// stream has been synchronized.
SOLMERE_CUDA_API cudaError_t cudaMemcpyAsync(void* dst, const void* src, size_t count, cudaMemcpyKind kind,
                                             cudaStream_t stream);
// Sets bytes, not elements: value 1 leaves every 32-bit integer at 0x01010101, which is 16843009.
SOLMERE_CUDA_API cudaError_t cudaMemset(void* devPtr, int value, size_t count);
SOLMERE_CUDA_API cudaError_t cudaMemsetAsync(void* devPtr, int value, size_t count, cudaStream_t stream);

SOLMERE_CUDA_API cudaError_t cudaStreamCreate(cudaStream_t* stream);
SOLMERE_CUDA_API cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags);
SOLMERE_CUDA_API cudaError_t cudaStreamDestroy(cudaStream_t stream);
SOLMERE_CUDA_API cudaError_t cudaStreamSynchronize(cudaStream_t stream);
SOLMERE_CUDA_API cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags);
SOLMERE_CUDA_API cudaError_t cudaEventDestroy(cudaEvent_t event);
SOLMERE_CUDA_API cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream);
SOLMERE_CUDA_API cudaError_t cudaEventSynchronize(cudaEvent_t event);
// Both events must have been recorded and completed before their times can be subtracted.
SOLMERE_CUDA_API cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end);

SOLMERE_CUDA_API cudaError_t cudaMallocArray(cudaArray_t* array, const cudaChannelFormatDesc* desc,
                                             size_t width, size_t height, unsigned int flags);
SOLMERE_CUDA_API cudaError_t cudaMalloc3DArray(cudaArray_t* array, const cudaChannelFormatDesc* desc,
                                               cudaExtent extent, unsigned int flags);
// A full chain halves down to 1, so a 256-wide image has 9 levels.
SOLMERE_CUDA_API cudaError_t cudaMallocMipmappedArray(cudaMipmappedArray_t* array,
                                                      const cudaChannelFormatDesc* desc, cudaExtent extent,
                                                      unsigned int numLevels, unsigned int flags);
// The level belongs to the mipmapped array and goes with it; it must not be freed on its own.
SOLMERE_CUDA_API cudaError_t cudaGetMipmappedArrayLevel(cudaArray_t* level, cudaMipmappedArray_const_t array,
                                                        unsigned int index);
SOLMERE_CUDA_API cudaError_t cudaFreeArray(cudaArray_t array);
SOLMERE_CUDA_API cudaError_t cudaFreeMipmappedArray(cudaMipmappedArray_t array);
// wOffset and width are in bytes while hOffset and height are in rows, so 100 elements of 4 bytes
// need a width of 400.
SOLMERE_CUDA_API cudaError_t cudaMemcpy2DToArray(cudaArray_t dst, size_t wOffset, size_t hOffset,
                                                 const void* src, size_t spitch, size_t width, size_t height,
                                                 cudaMemcpyKind kind);
SOLMERE_CUDA_API cudaError_t cudaMemcpy2DFromArray(void* dst, size_t dpitch, cudaArray_const_t src,
                                                   size_t wOffset, size_t hOffset, size_t width,
                                                   size_t height, cudaMemcpyKind kind);
SOLMERE_CUDA_API cudaError_t cudaMemcpy3D(const cudaMemcpy3DParms* p);
// The texture object refers to the resource without owning it, so it must be destroyed before the
// array or memory behind it is freed.
SOLMERE_CUDA_API cudaError_t cudaCreateTextureObject(cudaTextureObject_t* texObject,
                                                     const cudaResourceDesc* resDesc,
                                                     const cudaTextureDesc* texDesc, const void* resViewDesc);
SOLMERE_CUDA_API cudaError_t cudaDestroyTextureObject(cudaTextureObject_t texObject);

SOLMERE_CUDA_API cudaError_t cudaGraphicsGLRegisterImage(cudaGraphicsResource_t* resource, GLuint image,
                                                         GLenum target, unsigned int flags);
SOLMERE_CUDA_API cudaError_t cudaGraphicsUnregisterResource(cudaGraphicsResource_t resource);
SOLMERE_CUDA_API cudaError_t cudaGraphicsMapResources(int count, cudaGraphicsResource_t* resources,
                                                      cudaStream_t stream);
// The array is valid only while the resource is mapped and must be fetched again after each new
// mapping.
SOLMERE_CUDA_API cudaError_t cudaGraphicsSubResourceGetMappedArray(cudaArray_t* array,
                                                                   cudaGraphicsResource_t resource,
                                                                   unsigned int arrayIndex,
                                                                   unsigned int mipLevel);
SOLMERE_CUDA_API cudaError_t cudaGraphicsUnmapResources(int count, cudaGraphicsResource_t* resources,
                                                        cudaStream_t stream);

// Kernel launches. In this build `func` names a cudaSimKernel (cuda_sim.h); the launch runs the
// kernel's per-thread body on the CPU for every thread of the grid, one block after another.
SOLMERE_CUDA_API cudaError_t cudaLaunchKernel(const void* func, dim3 gridDim, dim3 blockDim, void** args,
                                              size_t sharedMem, cudaStream_t stream);

// Success with a null context means that none is bound to the calling thread.
SOLMERE_CUDA_API CUresult cuCtxGetCurrent(CUcontext* pctx);
}

#endif
