#pragma once
// The OptiX 7 interface as the GPU back end uses it: result codes, handles, the records its calls
// take, and the two layouts of the function table that the driver's OptiX library fills through
// optixQueryFunctionTable. The back end never links OptiX; every call goes through the table.
//
// Two ABI versions are served: 60 (43 entries, 344 bytes; the renderer's back end) and 36
// (37 entries, 296 bytes; the path tracer's). Both start with optixGetErrorName and
// optixGetErrorString. Records whose contents only later parts of the back end read are declared
// here and completed there.

#include <cstddef>
#include <cstdint>

#include "solmere_cuda/cuda_api.h"

enum OptixResult : int {
    OPTIX_SUCCESS = 0,
    OPTIX_ERROR_INVALID_VALUE = 7001,
    OPTIX_ERROR_HOST_OUT_OF_MEMORY = 7002,
    OPTIX_ERROR_INVALID_OPERATION = 7003,
    OPTIX_ERROR_FILE_IO_ERROR = 7004,
    OPTIX_ERROR_INVALID_FILE_FORMAT = 7005,
    OPTIX_ERROR_DISK_CACHE_INVALID_PATH = 7010,
    OPTIX_ERROR_DISK_CACHE_PERMISSION_ERROR = 7011,
    OPTIX_ERROR_DISK_CACHE_DATABASE_ERROR = 7012,
    OPTIX_ERROR_DISK_CACHE_INVALID_DATA = 7013,
    OPTIX_ERROR_LAUNCH_FAILURE = 7050,
    OPTIX_ERROR_INVALID_DEVICE_CONTEXT = 7051,
    OPTIX_ERROR_CUDA_NOT_INITIALIZED = 7052,
    OPTIX_ERROR_VALIDATION_FAILURE = 7053,
    OPTIX_ERROR_INVALID_PTX = 7200,
    OPTIX_ERROR_INVALID_LAUNCH_PARAMETER = 7201,
    OPTIX_ERROR_INVALID_PAYLOAD_ACCESS = 7202,
    OPTIX_ERROR_INVALID_ATTRIBUTE_ACCESS = 7203,
    OPTIX_ERROR_INVALID_FUNCTION_USE = 7204,
    OPTIX_ERROR_INVALID_FUNCTION_ARGUMENTS = 7205,
    OPTIX_ERROR_PIPELINE_OUT_OF_CONSTANT_MEMORY = 7250,
    OPTIX_ERROR_PIPELINE_LINK_ERROR = 7251,
    OPTIX_ERROR_INTERNAL_COMPILER_ERROR = 7299,
    OPTIX_ERROR_DENOISER_MODEL_NOT_SET = 7300,
    OPTIX_ERROR_DENOISER_NOT_INITIALIZED = 7301,
    OPTIX_ERROR_ACCEL_NOT_COMPATIBLE = 7400,
    OPTIX_ERROR_NOT_SUPPORTED = 7800,
    OPTIX_ERROR_UNSUPPORTED_ABI_VERSION = 7801,
    OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH = 7802,
    OPTIX_ERROR_INVALID_ENTRY_FUNCTION_OPTIONS = 7803,
    OPTIX_ERROR_LIBRARY_NOT_FOUND = 7804,
    OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND = 7805,
    OPTIX_ERROR_LIBRARY_UNLOAD_FAILURE = 7806,
    OPTIX_ERROR_CUDA_ERROR = 7900,
    OPTIX_ERROR_INTERNAL_ERROR = 7990,
    OPTIX_ERROR_UNKNOWN = 7999,
};

using CUdeviceptr = unsigned long long;
using OptixTraversableHandle = unsigned long long;

struct OptixDeviceContext_t;
struct OptixModule_t;
struct OptixProgramGroup_t;
struct OptixPipeline_t;
struct OptixDenoiser_t;
using OptixDeviceContext = OptixDeviceContext_t*;
using OptixModule = OptixModule_t*;
using OptixProgramGroup = OptixProgramGroup_t*;
using OptixPipeline = OptixPipeline_t*;
using OptixDenoiser = OptixDenoiser_t*;

using OptixLogCallback = void (*)(unsigned int level, const char* tag, const char* message, void* cbdata);

enum OptixDeviceContextValidationMode : int {
    OPTIX_DEVICE_CONTEXT_VALIDATION_MODE_OFF = 0,
    OPTIX_DEVICE_CONTEXT_VALIDATION_MODE_ALL = static_cast<int>(0xFFFFFFFF),
};

struct OptixDeviceContextOptions {
    OptixLogCallback logCallbackFunction;
    void* logCallbackData;
    int logCallbackLevel;
    OptixDeviceContextValidationMode validationMode;
};

enum OptixDeviceProperty : int {
    OPTIX_DEVICE_PROPERTY_LIMIT_MAX_TRACE_DEPTH = 0x2001,
    OPTIX_DEVICE_PROPERTY_LIMIT_MAX_TRAVERSABLE_GRAPH_DEPTH = 0x2002,
};

// Stack sizes of a program group: continuation stacks of raygen, miss, closest-hit, any-hit,
// intersection and continuation-callable programs, and the direct-callable stack.
struct OptixStackSizes {
    unsigned int cssRG;
    unsigned int cssMS;
    unsigned int cssCH;
    unsigned int cssAH;
    unsigned int cssIS;
    unsigned int cssCC;
    unsigned int dssDC;
};

constexpr size_t OPTIX_SBT_RECORD_HEADER_SIZE = 32;
constexpr size_t OPTIX_SBT_RECORD_ALIGNMENT = 16;

struct OptixShaderBindingTable {
    CUdeviceptr raygenRecord;
    CUdeviceptr exceptionRecord;
    CUdeviceptr missRecordBase;
    unsigned int missRecordStrideInBytes;
    unsigned int missRecordCount;
    CUdeviceptr hitgroupRecordBase;
    unsigned int hitgroupRecordStrideInBytes;
    unsigned int hitgroupRecordCount;
    CUdeviceptr callablesRecordBase;
    unsigned int callablesRecordStrideInBytes;
    unsigned int callablesRecordCount;
};

enum OptixDenoiserModelKind : int {
    OPTIX_DENOISER_MODEL_KIND_LDR = 0x2322,
    OPTIX_DENOISER_MODEL_KIND_HDR = 0x2323,
    OPTIX_DENOISER_MODEL_KIND_AOV = 0x2324,
    OPTIX_DENOISER_MODEL_KIND_TEMPORAL = 0x2325,
};

enum OptixCompileOptimizationLevel : int {
    OPTIX_COMPILE_OPTIMIZATION_DEFAULT = 0,
    OPTIX_COMPILE_OPTIMIZATION_LEVEL_0 = 0x2340,
    OPTIX_COMPILE_OPTIMIZATION_LEVEL_1 = 0x2341,
    OPTIX_COMPILE_OPTIMIZATION_LEVEL_2 = 0x2342,
    OPTIX_COMPILE_OPTIMIZATION_LEVEL_3 = 0x2343,
};
enum OptixCompileDebugLevel : int {
    OPTIX_COMPILE_DEBUG_LEVEL_DEFAULT = 0,
    OPTIX_COMPILE_DEBUG_LEVEL_NONE = 0x2350,
    OPTIX_COMPILE_DEBUG_LEVEL_MINIMAL = 0x2351,
    OPTIX_COMPILE_DEBUG_LEVEL_MODERATE = 0x2353,
    OPTIX_COMPILE_DEBUG_LEVEL_FULL = 0x2352,
};
enum : unsigned int {
    OPTIX_TRAVERSABLE_GRAPH_FLAG_ALLOW_ANY = 0,
    OPTIX_TRAVERSABLE_GRAPH_FLAG_ALLOW_SINGLE_GAS = 1,
    OPTIX_TRAVERSABLE_GRAPH_FLAG_ALLOW_SINGLE_LEVEL_INSTANCING = 2,
    OPTIX_EXCEPTION_FLAG_NONE = 0,
};

struct OptixModuleCompileBoundValueEntry;
struct OptixPayloadType;

struct OptixModuleCompileOptions {
    int maxRegisterCount;
    OptixCompileOptimizationLevel optLevel;
    OptixCompileDebugLevel debugLevel;
    const OptixModuleCompileBoundValueEntry* boundValues;
    unsigned int numBoundValues;
    unsigned int numPayloadTypes;
    OptixPayloadType* payloadTypes;
};

struct OptixPipelineCompileOptions {
    int usesMotionBlur;
    unsigned int traversableGraphFlags;
    int numPayloadValues;
    int numAttributeValues;
    unsigned int exceptionFlags;
    const char* pipelineLaunchParamsVariableName;
    unsigned int usesPrimitiveTypeFlags;
};

enum OptixProgramGroupKind : int {
    OPTIX_PROGRAM_GROUP_KIND_RAYGEN = 0x2421,
    OPTIX_PROGRAM_GROUP_KIND_MISS = 0x2422,
    OPTIX_PROGRAM_GROUP_KIND_EXCEPTION = 0x2423,
    OPTIX_PROGRAM_GROUP_KIND_HITGROUP = 0x2424,
    OPTIX_PROGRAM_GROUP_KIND_CALLABLES = 0x2425,
};

struct OptixProgramGroupSingleModule {
    OptixModule module;
    const char* entryFunctionName;
};
struct OptixProgramGroupHitgroup {
    OptixModule moduleCH;
    const char* entryFunctionNameCH;
    OptixModule moduleAH;
    const char* entryFunctionNameAH;
    OptixModule moduleIS;
    const char* entryFunctionNameIS;
};
struct OptixProgramGroupCallables {
    OptixModule moduleDC;
    const char* entryFunctionNameDC;
    OptixModule moduleCC;
    const char* entryFunctionNameCC;
};
struct OptixProgramGroupDesc {
    OptixProgramGroupKind kind;
    unsigned int flags;
    union {
        OptixProgramGroupSingleModule raygen;
        OptixProgramGroupSingleModule miss;
        OptixProgramGroupSingleModule exception;
        OptixProgramGroupCallables callables;
        OptixProgramGroupHitgroup hitgroup;
    };
};
struct OptixProgramGroupOptions {
    OptixPayloadType* payloadType;
};
struct OptixPipelineLinkOptions {
    unsigned int maxTraceDepth;
    OptixCompileDebugLevel debugLevel;
};

// Acceleration structures.
enum OptixBuildInputType : int {
    OPTIX_BUILD_INPUT_TYPE_TRIANGLES = 0x2141,
    OPTIX_BUILD_INPUT_TYPE_CUSTOM_PRIMITIVES = 0x2142,
    OPTIX_BUILD_INPUT_TYPE_INSTANCES = 0x2143,
    OPTIX_BUILD_INPUT_TYPE_INSTANCE_POINTERS = 0x2144,
    OPTIX_BUILD_INPUT_TYPE_CURVES = 0x2145,
};
enum OptixVertexFormat : int {
    OPTIX_VERTEX_FORMAT_NONE = 0,
    OPTIX_VERTEX_FORMAT_FLOAT3 = 0x2121,
    OPTIX_VERTEX_FORMAT_FLOAT2 = 0x2122,
};
enum OptixIndicesFormat : int {
    OPTIX_INDICES_FORMAT_NONE = 0,
    OPTIX_INDICES_FORMAT_UNSIGNED_SHORT3 = 0x2102,
    OPTIX_INDICES_FORMAT_UNSIGNED_INT3 = 0x2103,
};
enum OptixTransformFormat : int { OPTIX_TRANSFORM_FORMAT_NONE = 0 };
enum : unsigned int {
    OPTIX_GEOMETRY_FLAG_NONE = 0,
    OPTIX_GEOMETRY_FLAG_DISABLE_ANYHIT = 1u << 0,
    OPTIX_BUILD_FLAG_NONE = 0,
    OPTIX_BUILD_FLAG_ALLOW_UPDATE = 1u << 0,
    OPTIX_BUILD_FLAG_ALLOW_COMPACTION = 1u << 1,
    OPTIX_BUILD_FLAG_PREFER_FAST_TRACE = 1u << 2,
    OPTIX_INSTANCE_FLAG_NONE = 0,
    OPTIX_INSTANCE_FLAG_DISABLE_TRIANGLE_FACE_CULLING = 1u << 0,
    OPTIX_INSTANCE_FLAG_DISABLE_ANYHIT = 1u << 2,
};
enum OptixBuildOperation : int {
    OPTIX_BUILD_OPERATION_BUILD = 0x2161,
    OPTIX_BUILD_OPERATION_UPDATE = 0x2162,
};
enum OptixAccelPropertyType : int {
    OPTIX_PROPERTY_TYPE_COMPACTED_SIZE = 0x2181,
    OPTIX_PROPERTY_TYPE_AABBS = 0x2182,
};

struct OptixBuildInputTriangleArray {
    const CUdeviceptr* vertexBuffers;
    unsigned int numVertices;
    OptixVertexFormat vertexFormat;
    unsigned int vertexStrideInBytes;
    CUdeviceptr indexBuffer;
    unsigned int numIndexTriplets;
    OptixIndicesFormat indexFormat;
    unsigned int indexStrideInBytes;
    CUdeviceptr preTransform;
    const unsigned int* flags;
    unsigned int numSbtRecords;
    CUdeviceptr sbtIndexOffsetBuffer;
    unsigned int sbtIndexOffsetSizeInBytes;
    unsigned int sbtIndexOffsetStrideInBytes;
    unsigned int primitiveIndexOffset;
    OptixTransformFormat transformFormat;
};
struct OptixBuildInputCustomPrimitiveArray {
    const CUdeviceptr* aabbBuffers;
    unsigned int numPrimitives;
    unsigned int strideInBytes;
    const unsigned int* flags;
    unsigned int numSbtRecords;
    CUdeviceptr sbtIndexOffsetBuffer;
    unsigned int sbtIndexOffsetSizeInBytes;
    unsigned int sbtIndexOffsetStrideInBytes;
    unsigned int primitiveIndexOffset;
};
struct OptixBuildInputInstanceArray {
    CUdeviceptr instances;
    unsigned int numInstances;
};
struct OptixBuildInput {
    OptixBuildInputType type;
    union {
        OptixBuildInputTriangleArray triangleArray;
        OptixBuildInputCustomPrimitiveArray customPrimitiveArray;
        OptixBuildInputInstanceArray instanceArray;
        char pad[1024];
    };
};
struct OptixMotionOptions {
    unsigned short numKeys;
    unsigned short flags;
    float timeBegin;
    float timeEnd;
};
struct OptixAccelBuildOptions {
    unsigned int buildFlags;
    OptixBuildOperation operation;
    OptixMotionOptions motionOptions;
};
struct OptixAccelBufferSizes {
    size_t outputSizeInBytes;
    size_t tempSizeInBytes;
    size_t tempUpdateSizeInBytes;
};
struct OptixAccelEmitDesc {
    CUdeviceptr result;
    OptixAccelPropertyType type;
};
// One instance of an instance build input: row-major 3x4 transform, then ids, mask, flags and the
// traversable it places.
struct OptixInstance {
    float transform[12];
    unsigned int instanceId;
    unsigned int sbtOffset;
    unsigned int visibilityMask;
    unsigned int flags;
    OptixTraversableHandle traversableHandle;
    unsigned int pad[2];
};
static_assert(sizeof(OptixInstance) == 80, "instance records are 80 bytes");
static_assert(sizeof(OptixAccelBuildOptions) == 20, "build options layout");

// Completed by the parts of the back end that fill them (denoiser).
struct OptixAccelRelocationInfo;
// The denoiser's records.
enum OptixPixelFormat : int {
    OPTIX_PIXEL_FORMAT_HALF3 = 0x2201,
    OPTIX_PIXEL_FORMAT_HALF4 = 0x2202,
    OPTIX_PIXEL_FORMAT_FLOAT3 = 0x2203,
    OPTIX_PIXEL_FORMAT_FLOAT4 = 0x2204,
};
struct OptixDenoiserOptions {
    unsigned int guideAlbedo;
    unsigned int guideNormal;
};
struct OptixDenoiserSizes {
    size_t stateSizeInBytes;
    size_t withOverlapScratchSizeInBytes;
    size_t withoutOverlapScratchSizeInBytes;
    unsigned int overlapWindowSizeInPixels;
};
struct OptixImage2D {
    CUdeviceptr data;
    unsigned int width;
    unsigned int height;
    unsigned int rowStrideInBytes;
    unsigned int pixelStrideInBytes;
    OptixPixelFormat format;
};
struct OptixDenoiserParams {
    unsigned int denoiseAlpha;
    CUdeviceptr hdrIntensity;
    float blendFactor;
    CUdeviceptr hdrAverageColor;
};
struct OptixDenoiserGuideLayer {
    OptixImage2D albedo;
    OptixImage2D normal;
    OptixImage2D flow;
};
struct OptixDenoiserLayer {
    OptixImage2D input;
    OptixImage2D previousOutput;
    OptixImage2D output;
};
struct OptixBuiltinISOptions;
struct OptixTask_t;
using OptixTask = OptixTask_t*;

enum OptixQueryFunctionTableOptions : int { OPTIX_QUERY_FUNCTION_TABLE_OPTION_DUMMY = 0 };

extern "C" {
// The one entry point of the library.
using OptixQueryFunctionTable_t = OptixResult (*)(int abiId, unsigned int numOptions,
                                                  OptixQueryFunctionTableOptions* optionKeys,
                                                  const void** optionValues, void* functionTable,
                                                  size_t sizeOfTable);
}

namespace optix_abi {

// Entries both layouts share, with the same signatures.
struct Common {
    using GetErrorName = const char* (*)(OptixResult);
    using GetErrorString = const char* (*)(OptixResult);
    using DeviceContextCreate = OptixResult (*)(CUcontext, const OptixDeviceContextOptions*,
                                                OptixDeviceContext*);
    using DeviceContextDestroy = OptixResult (*)(OptixDeviceContext);
    using DeviceContextGetProperty = OptixResult (*)(OptixDeviceContext, OptixDeviceProperty, void*, size_t);
    using DeviceContextSetLogCallback = OptixResult (*)(OptixDeviceContext, OptixLogCallback, void*,
                                                        unsigned int);
    using DeviceContextSetCacheEnabled = OptixResult (*)(OptixDeviceContext, int);
    using DeviceContextSetCacheLocation = OptixResult (*)(OptixDeviceContext, const char*);
    using DeviceContextSetCacheDatabaseSizes = OptixResult (*)(OptixDeviceContext, size_t, size_t);
    using DeviceContextGetCacheEnabled = OptixResult (*)(OptixDeviceContext, int*);
    using DeviceContextGetCacheLocation = OptixResult (*)(OptixDeviceContext, char*, size_t);
    using DeviceContextGetCacheDatabaseSizes = OptixResult (*)(OptixDeviceContext, size_t*, size_t*);
    using ModuleCreateFromPTX = OptixResult (*)(OptixDeviceContext, const OptixModuleCompileOptions*,
                                                const OptixPipelineCompileOptions*, const char* PTX,
                                                size_t PTXsize, char* logString, size_t* logStringSize,
                                                OptixModule*);
    using ModuleDestroy = OptixResult (*)(OptixModule);
    using BuiltinISModuleGet = OptixResult (*)(OptixDeviceContext, const OptixModuleCompileOptions*,
                                               const OptixPipelineCompileOptions*,
                                               const OptixBuiltinISOptions*, OptixModule*);
    using ProgramGroupCreate = OptixResult (*)(OptixDeviceContext, const OptixProgramGroupDesc*,
                                               unsigned int numProgramGroups, const OptixProgramGroupOptions*,
                                               char* logString, size_t* logStringSize, OptixProgramGroup*);
    using ProgramGroupDestroy = OptixResult (*)(OptixProgramGroup);
    using ProgramGroupGetStackSize = OptixResult (*)(OptixProgramGroup, OptixStackSizes*);
    using PipelineCreate = OptixResult (*)(OptixDeviceContext, const OptixPipelineCompileOptions*,
                                           const OptixPipelineLinkOptions*, const OptixProgramGroup*,
                                           unsigned int numProgramGroups, char* logString,
                                           size_t* logStringSize, OptixPipeline*);
    using PipelineDestroy = OptixResult (*)(OptixPipeline);
    using PipelineSetStackSize = OptixResult (*)(OptixPipeline,
                                                 unsigned int directCallableStackSizeFromTraversal,
                                                 unsigned int directCallableStackSizeFromState,
                                                 unsigned int continuationStackSize,
                                                 unsigned int maxTraversableGraphDepth);
    using AccelComputeMemoryUsage = OptixResult (*)(OptixDeviceContext, const OptixAccelBuildOptions*,
                                                    const OptixBuildInput*, unsigned int numBuildInputs,
                                                    OptixAccelBufferSizes*);
    using AccelBuild = OptixResult (*)(OptixDeviceContext, CUstream_st*, const OptixAccelBuildOptions*,
                                       const OptixBuildInput*, unsigned int numBuildInputs,
                                       CUdeviceptr tempBuffer, size_t tempBufferSizeInBytes,
                                       CUdeviceptr outputBuffer, size_t outputBufferSizeInBytes,
                                       OptixTraversableHandle*, const OptixAccelEmitDesc*,
                                       unsigned int numEmittedProperties);
    using AccelGetRelocationInfo = OptixResult (*)(OptixDeviceContext, OptixTraversableHandle,
                                                   OptixAccelRelocationInfo*);
    using AccelCheckRelocationCompatibility = OptixResult (*)(OptixDeviceContext,
                                                              const OptixAccelRelocationInfo*,
                                                              int* compatible);
    using AccelRelocate = OptixResult (*)(OptixDeviceContext, CUstream_st*, const OptixAccelRelocationInfo*,
                                          CUdeviceptr instanceTraversableHandles,
                                          size_t numInstanceTraversableHandles, CUdeviceptr targetAccel,
                                          size_t targetAccelSizeInBytes,
                                          OptixTraversableHandle* targetHandle);
    using AccelCompact = OptixResult (*)(OptixDeviceContext, CUstream_st*, OptixTraversableHandle inputHandle,
                                         CUdeviceptr outputBuffer, size_t outputBufferSizeInBytes,
                                         OptixTraversableHandle* outputHandle);
    using ConvertPointerToTraversableHandle = OptixResult (*)(OptixDeviceContext, CUdeviceptr pointer,
                                                              int kind, OptixTraversableHandle*);
    using SbtRecordPackHeader = OptixResult (*)(OptixProgramGroup, void* sbtRecordHeaderHostPointer);
    using Launch = OptixResult (*)(OptixPipeline, CUstream_st*, CUdeviceptr pipelineParams,
                                   size_t pipelineParamsSize, const OptixShaderBindingTable*,
                                   unsigned int width, unsigned int height, unsigned int depth);
    using DenoiserDestroy = OptixResult (*)(OptixDenoiser);
    using DenoiserComputeMemoryResources = OptixResult (*)(OptixDenoiser, unsigned int outputWidth,
                                                           unsigned int outputHeight, OptixDenoiserSizes*);
    using DenoiserSetup = OptixResult (*)(OptixDenoiser, CUstream_st*, unsigned int inputWidth,
                                          unsigned int inputHeight, CUdeviceptr denoiserState,
                                          size_t denoiserStateSizeInBytes, CUdeviceptr scratch,
                                          size_t scratchSizeInBytes);
    using DenoiserComputeIntensity = OptixResult (*)(OptixDenoiser, CUstream_st*,
                                                     const OptixImage2D* inputImage,
                                                     CUdeviceptr outputIntensity, CUdeviceptr scratch,
                                                     size_t scratchSizeInBytes);
    using Reserved = void (*)();
};

// ABI 60: the renderer's back end.
struct Table60 : Common {
    using DenoiserCreate = OptixResult (*)(OptixDeviceContext, OptixDenoiserModelKind,
                                           const OptixDenoiserOptions*, OptixDenoiser*);
    using DenoiserInvoke = OptixResult (*)(OptixDenoiser, CUstream_st*, const OptixDenoiserParams*,
                                           CUdeviceptr denoiserState, size_t denoiserStateSizeInBytes,
                                           const OptixDenoiserGuideLayer*, const OptixDenoiserLayer* layers,
                                           unsigned int numLayers, unsigned int inputOffsetX,
                                           unsigned int inputOffsetY, CUdeviceptr scratch,
                                           size_t scratchSizeInBytes);
    using ModuleCreateFromPTXWithTasks = OptixResult (*)(OptixDeviceContext, const OptixModuleCompileOptions*,
                                                         const OptixPipelineCompileOptions*, const char* PTX,
                                                         size_t PTXsize, char* logString,
                                                         size_t* logStringSize, OptixModule*,
                                                         OptixTask* firstTask);
    using ModuleGetCompilationState = OptixResult (*)(OptixModule, int* state);
    using TaskExecute = OptixResult (*)(OptixTask, OptixTask* additionalTasks,
                                        unsigned int maxNumAdditionalTasks,
                                        unsigned int* numAdditionalTasksCreated);
    using DenoiserComputeAverageColor = OptixResult (*)(OptixDenoiser, CUstream_st*,
                                                        const OptixImage2D* inputImage,
                                                        CUdeviceptr outputAverageColor, CUdeviceptr scratch,
                                                        size_t scratchSizeInBytes);
    using DenoiserCreateWithUserModel = OptixResult (*)(OptixDeviceContext, const void* data,
                                                        size_t dataSizeInBytes, OptixDenoiser*);

    GetErrorName optixGetErrorName;
    GetErrorString optixGetErrorString;
    DeviceContextCreate optixDeviceContextCreate;
    DeviceContextDestroy optixDeviceContextDestroy;
    DeviceContextGetProperty optixDeviceContextGetProperty;
    DeviceContextSetLogCallback optixDeviceContextSetLogCallback;
    DeviceContextSetCacheEnabled optixDeviceContextSetCacheEnabled;
    DeviceContextSetCacheLocation optixDeviceContextSetCacheLocation;
    DeviceContextSetCacheDatabaseSizes optixDeviceContextSetCacheDatabaseSizes;
    DeviceContextGetCacheEnabled optixDeviceContextGetCacheEnabled;
    DeviceContextGetCacheLocation optixDeviceContextGetCacheLocation;
    DeviceContextGetCacheDatabaseSizes optixDeviceContextGetCacheDatabaseSizes;
    ModuleCreateFromPTX optixModuleCreateFromPTX;
    ModuleCreateFromPTXWithTasks optixModuleCreateFromPTXWithTasks;
    ModuleGetCompilationState optixModuleGetCompilationState;
    ModuleDestroy optixModuleDestroy;
    BuiltinISModuleGet optixBuiltinISModuleGet;
    TaskExecute optixTaskExecute;
    ProgramGroupCreate optixProgramGroupCreate;
    ProgramGroupDestroy optixProgramGroupDestroy;
    ProgramGroupGetStackSize optixProgramGroupGetStackSize;
    PipelineCreate optixPipelineCreate;
    PipelineDestroy optixPipelineDestroy;
    PipelineSetStackSize optixPipelineSetStackSize;
    AccelComputeMemoryUsage optixAccelComputeMemoryUsage;
    AccelBuild optixAccelBuild;
    AccelGetRelocationInfo optixAccelGetRelocationInfo;
    AccelCheckRelocationCompatibility optixAccelCheckRelocationCompatibility;
    AccelRelocate optixAccelRelocate;
    AccelCompact optixAccelCompact;
    ConvertPointerToTraversableHandle optixConvertPointerToTraversableHandle;
    Reserved reserved1;
    Reserved reserved2;
    SbtRecordPackHeader optixSbtRecordPackHeader;
    Launch optixLaunch;
    DenoiserCreate optixDenoiserCreate;
    DenoiserDestroy optixDenoiserDestroy;
    DenoiserComputeMemoryResources optixDenoiserComputeMemoryResources;
    DenoiserSetup optixDenoiserSetup;
    DenoiserInvoke optixDenoiserInvoke;
    DenoiserComputeIntensity optixDenoiserComputeIntensity;
    DenoiserComputeAverageColor optixDenoiserComputeAverageColor;
    DenoiserCreateWithUserModel optixDenoiserCreateWithUserModel;
};
static_assert(sizeof(Table60) == 344, "ABI 60 table: 43 entries");

// ABI 36: the path tracer's back end. The denoiser is created without a model kind and given one
// by optixDenoiserSetModel.
struct Table36 : Common {
    using DenoiserCreate = OptixResult (*)(OptixDeviceContext, const OptixDenoiserOptions*, OptixDenoiser*);
    using DenoiserSetModel = OptixResult (*)(OptixDenoiser, OptixDenoiserModelKind, void* data,
                                             size_t sizeInBytes);
    using DenoiserInvoke = OptixResult (*)(OptixDenoiser, CUstream_st*, const OptixDenoiserParams*,
                                           CUdeviceptr denoiserState, size_t denoiserStateSizeInBytes,
                                           const OptixImage2D* inputLayers, unsigned int numInputLayers,
                                           unsigned int inputOffsetX, unsigned int inputOffsetY,
                                           const OptixImage2D* outputLayer, CUdeviceptr scratch,
                                           size_t scratchSizeInBytes);

    GetErrorName optixGetErrorName;
    GetErrorString optixGetErrorString;
    DeviceContextCreate optixDeviceContextCreate;
    DeviceContextDestroy optixDeviceContextDestroy;
    DeviceContextGetProperty optixDeviceContextGetProperty;
    DeviceContextSetLogCallback optixDeviceContextSetLogCallback;
    DeviceContextSetCacheEnabled optixDeviceContextSetCacheEnabled;
    DeviceContextSetCacheLocation optixDeviceContextSetCacheLocation;
    DeviceContextSetCacheDatabaseSizes optixDeviceContextSetCacheDatabaseSizes;
    DeviceContextGetCacheEnabled optixDeviceContextGetCacheEnabled;
    DeviceContextGetCacheLocation optixDeviceContextGetCacheLocation;
    DeviceContextGetCacheDatabaseSizes optixDeviceContextGetCacheDatabaseSizes;
    ModuleCreateFromPTX optixModuleCreateFromPTX;
    ModuleDestroy optixModuleDestroy;
    BuiltinISModuleGet optixBuiltinISModuleGet;
    ProgramGroupCreate optixProgramGroupCreate;
    ProgramGroupDestroy optixProgramGroupDestroy;
    ProgramGroupGetStackSize optixProgramGroupGetStackSize;
    PipelineCreate optixPipelineCreate;
    PipelineDestroy optixPipelineDestroy;
    PipelineSetStackSize optixPipelineSetStackSize;
    AccelComputeMemoryUsage optixAccelComputeMemoryUsage;
    AccelBuild optixAccelBuild;
    AccelGetRelocationInfo optixAccelGetRelocationInfo;
    AccelCheckRelocationCompatibility optixAccelCheckRelocationCompatibility;
    AccelRelocate optixAccelRelocate;
    AccelCompact optixAccelCompact;
    ConvertPointerToTraversableHandle optixConvertPointerToTraversableHandle;
    SbtRecordPackHeader optixSbtRecordPackHeader;
    Launch optixLaunch;
    DenoiserCreate optixDenoiserCreate;
    DenoiserDestroy optixDenoiserDestroy;
    DenoiserComputeMemoryResources optixDenoiserComputeMemoryResources;
    DenoiserSetup optixDenoiserSetup;
    DenoiserInvoke optixDenoiserInvoke;
    DenoiserSetModel optixDenoiserSetModel;
    DenoiserComputeIntensity optixDenoiserComputeIntensity;
};
static_assert(sizeof(Table36) == 296, "ABI 36 table: 37 entries");

}  // namespace optix_abi
