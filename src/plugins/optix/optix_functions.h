#pragma once
// Every OptiX call of the GPU back end goes through vornOptix_functions: each operation calls one
// entry of the process-wide function table, reports a failed result once through the owner's
// status word and returns whether the word still says "usable". Once the word is 2 or more no
// OptiX function is called any more.
//
// VORN_OPTIX_ABI selects the table: 60 (the renderer's back end, default) or 36 (the path
// tracer's, whose denoiser gets its model kind from a separate call).

#include <cstddef>

#include "gpu_status.h"
#include "solmere_optix/optix_api.h"

#ifndef VORN_OPTIX_ABI
#define VORN_OPTIX_ABI 60
#endif

namespace vorn_optix {
#if VORN_OPTIX_ABI == 36
using FunctionTable = optix_abi::Table36;
#else
using FunctionTable = optix_abi::Table60;
#endif
constexpr int kAbiVersion = VORN_OPTIX_ABI;
constexpr const char* kLibraryName = "libnvoptix.so.1";

// The process-wide table (zero until a library filled it).
FunctionTable& functionTable();
// The text of a result: OptiX's own once the table is loaded, else the built-in one.
const char* resultText(OptixResult result);
// The field-wise maximum of two stack-size records, into `into`.
void maxStackSizes(OptixStackSizes& into, const OptixStackSizes& other);
}  // namespace vorn_optix

// OptiX results: true for success; otherwise, while the word is below 2, reports "Optix error: "
// with the code, its text and the current device through vorn_critical and sets the word to 5.
bool checkOptix(vornGPU_status* status, OptixResult result);

class vornOptix_functions {
public:
    explicit vornOptix_functions(vornGPU_status* status) : status_(status) {}
    virtual ~vornOptix_functions() = default;
    vornOptix_functions(const vornOptix_functions&) = delete;
    vornOptix_functions& operator=(const vornOptix_functions&) = delete;

    // Loads the OptiX library and fills the function table.
    virtual bool init();
    virtual bool deviceContextCreate(CUcontext cuda, const OptixDeviceContextOptions* options,
                                     OptixDeviceContext* context);
    virtual bool deviceContextDestroy(OptixDeviceContext context);
    virtual bool sbtRecordPackHeader(OptixProgramGroup group, void* header);
    virtual bool launch(OptixPipeline pipeline, cudaStream_t stream, CUdeviceptr parameters,
                        size_t parametersSize, const OptixShaderBindingTable* sbt, unsigned width,
                        unsigned height, unsigned depth);
    virtual bool pipelineCreate(OptixDeviceContext context, const OptixPipelineCompileOptions* compileOptions,
                                const OptixPipelineLinkOptions* linkOptions, const OptixProgramGroup* groups,
                                unsigned groupCount, char* log, size_t* logSize, OptixPipeline* pipeline);
    virtual bool pipelineDestroy(OptixPipeline pipeline);
    virtual bool pipelineSetStackSize(OptixPipeline pipeline, unsigned directFromTraversal,
                                      unsigned directFromState, unsigned continuation,
                                      unsigned maxTraversableDepth);
    // The stack sizes of a pipeline from its groups' sizes, as OptiX's utility computes them.
    virtual bool computeStackSizes(const OptixStackSizes* sizes, unsigned maxTraceDepth, unsigned maxCCDepth,
                                   unsigned maxDCDepth, unsigned* directFromTraversal,
                                   unsigned* directFromState, unsigned* continuation);
    // Raises each field of `sizes` to the group's own.
    virtual bool accumulateStackSizes(OptixProgramGroup group, OptixStackSizes* sizes);
    virtual bool moduleCreateFromPTX(OptixDeviceContext context,
                                     const OptixModuleCompileOptions* moduleOptions,
                                     const OptixPipelineCompileOptions* pipelineOptions, const char* ptx,
                                     size_t ptxSize, char* log, size_t* logSize, OptixModule* module);
    virtual bool moduleDestroy(OptixModule module);
    virtual bool programGroupCreate(OptixDeviceContext context, const OptixProgramGroupDesc* descs,
                                    unsigned count, const OptixProgramGroupOptions* options, char* log,
                                    size_t* logSize, OptixProgramGroup* groups);
    virtual bool programGroupDestroy(OptixProgramGroup group);
    virtual bool deviceContextSetLogCallback(OptixDeviceContext context, OptixLogCallback callback,
                                             void* data, unsigned level);
    virtual bool deviceContextSetCacheLocation(OptixDeviceContext context, const char* location);
    virtual bool accelComputeMemoryUsage(OptixDeviceContext context, const OptixAccelBuildOptions* options,
                                         const OptixBuildInput* inputs, unsigned inputCount,
                                         OptixAccelBufferSizes* sizes);
    virtual bool accelBuild(OptixDeviceContext context, cudaStream_t stream,
                            const OptixAccelBuildOptions* options, const OptixBuildInput* inputs,
                            unsigned inputCount, CUdeviceptr temp, size_t tempSize, CUdeviceptr output,
                            size_t outputSize, OptixTraversableHandle* handle,
                            const OptixAccelEmitDesc* emitted, unsigned emittedCount);
    virtual bool accelCompact(OptixDeviceContext context, cudaStream_t stream, OptixTraversableHandle input,
                              CUdeviceptr output, size_t outputSize, OptixTraversableHandle* handle);
    virtual bool denoiserCreate(OptixDeviceContext context, const OptixDenoiserOptions* options,
                                OptixDenoiser* denoiser);
#if VORN_OPTIX_ABI == 36
    virtual bool denoiserSetModel(OptixDenoiser denoiser, OptixDenoiserModelKind kind, void* data,
                                  size_t size);
#endif
    virtual bool denoiserDestroy(OptixDenoiser denoiser);
    virtual bool denoiserComputeMemoryResources(OptixDenoiser denoiser, unsigned width, unsigned height,
                                                OptixDenoiserSizes* sizes);
    virtual bool denoiserSetup(OptixDenoiser denoiser, cudaStream_t stream, unsigned width, unsigned height,
                               CUdeviceptr state, size_t stateSize, CUdeviceptr scratch, size_t scratchSize);
    virtual bool denoiserComputeIntensity(OptixDenoiser denoiser, cudaStream_t stream,
                                          const OptixImage2D* input, CUdeviceptr intensity,
                                          CUdeviceptr scratch, size_t scratchSize);
#if VORN_OPTIX_ABI == 36
    virtual bool denoiserInvoke(OptixDenoiser denoiser, cudaStream_t stream,
                                const OptixDenoiserParams* params, CUdeviceptr state, size_t stateSize,
                                const OptixImage2D* inputs, unsigned inputCount, unsigned offsetX,
                                unsigned offsetY, const OptixImage2D* output, CUdeviceptr scratch,
                                size_t scratchSize);
#else
    virtual bool denoiserInvoke(OptixDenoiser denoiser, cudaStream_t stream,
                                const OptixDenoiserParams* params, CUdeviceptr state, size_t stateSize,
                                const OptixDenoiserGuideLayer* guide, const OptixDenoiserLayer* layers,
                                unsigned layerCount, unsigned offsetX, unsigned offsetY, CUdeviceptr scratch,
                                size_t scratchSize);
#endif

    vornGPU_status* status() const {
        return status_;
    }

private:
    bool report(OptixResult result);
    bool skip() const {
        return vornGPU_failed(status_);
    }

    vornGPU_status* status_;
};

#if defined(VORN_OPTIX_TEST_API)
// Test builds only: load this library file instead of the driver's (null: the driver's again).
namespace vorn_optix_test {
void setLibrary(const char* path);
}
#endif
