#include "optix_functions.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "vorn/messages.h"

namespace vorn_optix {

FunctionTable& functionTable() {
    static FunctionTable table{};
    return table;
}

const char* resultText(OptixResult result) {
    if (FunctionTable& t = functionTable(); t.optixGetErrorString) return t.optixGetErrorString(result);
    switch (result) {
        case OPTIX_ERROR_INVALID_VALUE:
            return "Invalid value";
        case OPTIX_ERROR_UNSUPPORTED_ABI_VERSION:
            return "Unsupported ABI version";
        case OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH:
            return "Function table size mismatch";
        case OPTIX_ERROR_INVALID_ENTRY_FUNCTION_OPTIONS:
            return "Invalid options to entry function";
        case OPTIX_ERROR_LIBRARY_NOT_FOUND:
            return "Library not found";
        case OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND:
            return "Entry symbol not found";
        case OPTIX_ERROR_LIBRARY_UNLOAD_FAILURE:
            return "Library could not be unloaded";
        default:
            return "Unknown OptixResult code";
    }
}

void maxStackSizes(OptixStackSizes& into, const OptixStackSizes& o) {
    into.cssRG = std::max(into.cssRG, o.cssRG);
    into.cssMS = std::max(into.cssMS, o.cssMS);
    into.cssCH = std::max(into.cssCH, o.cssCH);
    into.cssAH = std::max(into.cssAH, o.cssAH);
    into.cssIS = std::max(into.cssIS, o.cssIS);
    into.cssCC = std::max(into.cssCC, o.cssCC);
    into.dssDC = std::max(into.dssDC, o.dssDC);
}

}  // namespace vorn_optix

#if defined(VORN_OPTIX_TEST_API)
namespace {
std::string& testLibrary() {
    static std::string path;
    return path;
}
}  // namespace
namespace vorn_optix_test {
void setLibrary(const char* path) {
    testLibrary() = path ? path : "";
}
}  // namespace vorn_optix_test
#endif

namespace {

// The driver's library by its soname only: the system loader's own search, never a folder of
// ours or the current one. Once loaded it stays for the life of the process.
void* openLibrary() {
#if defined(VORN_OPTIX_TEST_API)
    if (!testLibrary().empty()) return dlopen(testLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    return dlopen(vorn_optix::kLibraryName, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

bool checkOptix(vornGPU_status* status, OptixResult result) {
    if (result == OPTIX_SUCCESS) return true;
    if (!status) return false;
    if (*status < VORN_GPU_FAILED) {
        std::ostringstream text;
        text << "Optix error: " << static_cast<int>(result) << " (" << vorn_optix::resultText(result) << ")\n"
             << "Device : " << vornGPU_device_name();
        vorn_critical("%s\n", text.str().c_str());
        *status = VORN_GPU_CALL_FAILED;
    }
    return false;
}

bool vornOptix_functions::report(OptixResult result) {
    checkOptix(status_, result);
    return !skip();
}

bool vornOptix_functions::init() {
    if (skip()) return false;
    vorn_optix::FunctionTable& table = vorn_optix::functionTable();
    table.optixGetErrorName = nullptr;
    table.optixGetErrorString = nullptr;
    OptixResult result = OPTIX_ERROR_LIBRARY_NOT_FOUND;
    if (void* library = openLibrary()) {
        auto query = reinterpret_cast<OptixQueryFunctionTable_t>(dlsym(library, "optixQueryFunctionTable"));
        if (!query) {
            result = OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND;
        } else {
            // Filled into a copy, so that a refused query leaves the built-in texts in use.
            vorn_optix::FunctionTable filled = table;
            result = query(vorn_optix::kAbiVersion, 0, nullptr, nullptr, &filled, sizeof(filled));
            if (result == OPTIX_SUCCESS) table = filled;
        }
    }
    return report(result);
}

#define VORN_OPTIX_CALL(entry, ...)                                      \
    do {                                                                 \
        if (skip()) return false;                                        \
        auto fn = vorn_optix::functionTable().entry;                     \
        return report(fn ? fn(__VA_ARGS__) : OPTIX_ERROR_NOT_SUPPORTED); \
    } while (0)

bool vornOptix_functions::deviceContextCreate(CUcontext cuda, const OptixDeviceContextOptions* options,
                                              OptixDeviceContext* context) {
    VORN_OPTIX_CALL(optixDeviceContextCreate, cuda, options, context);
}
bool vornOptix_functions::deviceContextDestroy(OptixDeviceContext context) {
    VORN_OPTIX_CALL(optixDeviceContextDestroy, context);
}
bool vornOptix_functions::sbtRecordPackHeader(OptixProgramGroup group, void* header) {
    VORN_OPTIX_CALL(optixSbtRecordPackHeader, group, header);
}
bool vornOptix_functions::launch(OptixPipeline pipeline, cudaStream_t stream, CUdeviceptr parameters,
                                 size_t parametersSize, const OptixShaderBindingTable* sbt, unsigned width,
                                 unsigned height, unsigned depth) {
    VORN_OPTIX_CALL(optixLaunch, pipeline, stream, parameters, parametersSize, sbt, width, height, depth);
}
bool vornOptix_functions::pipelineCreate(OptixDeviceContext context,
                                         const OptixPipelineCompileOptions* compileOptions,
                                         const OptixPipelineLinkOptions* linkOptions,
                                         const OptixProgramGroup* groups, unsigned groupCount, char* log,
                                         size_t* logSize, OptixPipeline* pipeline) {
    VORN_OPTIX_CALL(optixPipelineCreate, context, compileOptions, linkOptions, groups, groupCount, log,
                    logSize, pipeline);
}
bool vornOptix_functions::pipelineDestroy(OptixPipeline pipeline) {
    VORN_OPTIX_CALL(optixPipelineDestroy, pipeline);
}
bool vornOptix_functions::pipelineSetStackSize(OptixPipeline pipeline, unsigned directFromTraversal,
                                               unsigned directFromState, unsigned continuation,
                                               unsigned maxTraversableDepth) {
    VORN_OPTIX_CALL(optixPipelineSetStackSize, pipeline, directFromTraversal, directFromState, continuation,
                    maxTraversableDepth);
}

bool vornOptix_functions::computeStackSizes(const OptixStackSizes* s, unsigned maxTraceDepth,
                                            unsigned maxCCDepth, unsigned maxDCDepth,
                                            unsigned* directFromTraversal, unsigned* directFromState,
                                            unsigned* continuation) {
    if (skip()) return false;
    if (!s) return report(OPTIX_ERROR_INVALID_VALUE);
    const unsigned direct = maxDCDepth * s->dssDC;
    if (directFromTraversal) *directFromTraversal = direct;
    if (directFromState) *directFromState = direct;
    const unsigned ccTree = maxCCDepth * s->cssCC;
    const unsigned chOrMsPlusCcTree = std::max(s->cssCH, s->cssMS) + ccTree;
    if (continuation)
        *continuation = s->cssRG + ccTree + (std::max(maxTraceDepth, 1u) - 1) * chOrMsPlusCcTree +
                        std::min(maxTraceDepth, 1u) * std::max(chOrMsPlusCcTree, s->cssIS + s->cssAH);
    return report(OPTIX_SUCCESS);
}

bool vornOptix_functions::accumulateStackSizes(OptixProgramGroup group, OptixStackSizes* sizes) {
    if (skip()) return false;
    if (!sizes) return report(OPTIX_ERROR_INVALID_VALUE);
    auto fn = vorn_optix::functionTable().optixProgramGroupGetStackSize;
    OptixStackSizes local{};
    const OptixResult result = fn ? fn(group, &local) : OPTIX_ERROR_NOT_SUPPORTED;
    if (result == OPTIX_SUCCESS) vorn_optix::maxStackSizes(*sizes, local);
    return report(result);
}

bool vornOptix_functions::moduleCreateFromPTX(OptixDeviceContext context,
                                              const OptixModuleCompileOptions* moduleOptions,
                                              const OptixPipelineCompileOptions* pipelineOptions,
                                              const char* ptx, size_t ptxSize, char* log, size_t* logSize,
                                              OptixModule* module) {
    VORN_OPTIX_CALL(optixModuleCreateFromPTX, context, moduleOptions, pipelineOptions, ptx, ptxSize, log,
                    logSize, module);
}
bool vornOptix_functions::moduleDestroy(OptixModule module) {
    VORN_OPTIX_CALL(optixModuleDestroy, module);
}
bool vornOptix_functions::programGroupCreate(OptixDeviceContext context, const OptixProgramGroupDesc* descs,
                                             unsigned count, const OptixProgramGroupOptions* options,
                                             char* log, size_t* logSize, OptixProgramGroup* groups) {
    VORN_OPTIX_CALL(optixProgramGroupCreate, context, descs, count, options, log, logSize, groups);
}
bool vornOptix_functions::programGroupDestroy(OptixProgramGroup group) {
    VORN_OPTIX_CALL(optixProgramGroupDestroy, group);
}
bool vornOptix_functions::deviceContextSetLogCallback(OptixDeviceContext context, OptixLogCallback callback,
                                                      void* data, unsigned level) {
    VORN_OPTIX_CALL(optixDeviceContextSetLogCallback, context, callback, data, level);
}
bool vornOptix_functions::deviceContextSetCacheLocation(OptixDeviceContext context, const char* location) {
    VORN_OPTIX_CALL(optixDeviceContextSetCacheLocation, context, location);
}
bool vornOptix_functions::accelComputeMemoryUsage(OptixDeviceContext context,
                                                  const OptixAccelBuildOptions* options,
                                                  const OptixBuildInput* inputs, unsigned inputCount,
                                                  OptixAccelBufferSizes* sizes) {
    VORN_OPTIX_CALL(optixAccelComputeMemoryUsage, context, options, inputs, inputCount, sizes);
}
bool vornOptix_functions::accelBuild(OptixDeviceContext context, cudaStream_t stream,
                                     const OptixAccelBuildOptions* options, const OptixBuildInput* inputs,
                                     unsigned inputCount, CUdeviceptr temp, size_t tempSize,
                                     CUdeviceptr output, size_t outputSize, OptixTraversableHandle* handle,
                                     const OptixAccelEmitDesc* emitted, unsigned emittedCount) {
    VORN_OPTIX_CALL(optixAccelBuild, context, stream, options, inputs, inputCount, temp, tempSize, output,
                    outputSize, handle, emitted, emittedCount);
}
bool vornOptix_functions::accelCompact(OptixDeviceContext context, cudaStream_t stream,
                                       OptixTraversableHandle input, CUdeviceptr output, size_t outputSize,
                                       OptixTraversableHandle* handle) {
    VORN_OPTIX_CALL(optixAccelCompact, context, stream, input, output, outputSize, handle);
}
#if VORN_OPTIX_ABI == 36
bool vornOptix_functions::denoiserCreate(OptixDeviceContext context, const OptixDenoiserOptions* options,
                                         OptixDenoiser* denoiser) {
    VORN_OPTIX_CALL(optixDenoiserCreate, context, options, denoiser);
}
bool vornOptix_functions::denoiserSetModel(OptixDenoiser denoiser, OptixDenoiserModelKind kind, void* data,
                                           size_t size) {
    VORN_OPTIX_CALL(optixDenoiserSetModel, denoiser, kind, data, size);
}
#else
bool vornOptix_functions::denoiserCreate(OptixDeviceContext context, const OptixDenoiserOptions* options,
                                         OptixDenoiser* denoiser) {
    VORN_OPTIX_CALL(optixDenoiserCreate, context, OPTIX_DENOISER_MODEL_KIND_HDR, options, denoiser);
}
#endif
bool vornOptix_functions::denoiserDestroy(OptixDenoiser denoiser) {
    VORN_OPTIX_CALL(optixDenoiserDestroy, denoiser);
}
bool vornOptix_functions::denoiserComputeMemoryResources(OptixDenoiser denoiser, unsigned width,
                                                         unsigned height, OptixDenoiserSizes* sizes) {
    VORN_OPTIX_CALL(optixDenoiserComputeMemoryResources, denoiser, width, height, sizes);
}
bool vornOptix_functions::denoiserSetup(OptixDenoiser denoiser, cudaStream_t stream, unsigned width,
                                        unsigned height, CUdeviceptr state, size_t stateSize,
                                        CUdeviceptr scratch, size_t scratchSize) {
    VORN_OPTIX_CALL(optixDenoiserSetup, denoiser, stream, width, height, state, stateSize, scratch,
                    scratchSize);
}
bool vornOptix_functions::denoiserComputeIntensity(OptixDenoiser denoiser, cudaStream_t stream,
                                                   const OptixImage2D* input, CUdeviceptr intensity,
                                                   CUdeviceptr scratch, size_t scratchSize) {
    VORN_OPTIX_CALL(optixDenoiserComputeIntensity, denoiser, stream, input, intensity, scratch, scratchSize);
}
#if VORN_OPTIX_ABI == 36
bool vornOptix_functions::denoiserInvoke(OptixDenoiser denoiser, cudaStream_t stream,
                                         const OptixDenoiserParams* params, CUdeviceptr state,
                                         size_t stateSize, const OptixImage2D* inputs, unsigned inputCount,
                                         unsigned offsetX, unsigned offsetY, const OptixImage2D* output,
                                         CUdeviceptr scratch, size_t scratchSize) {
    VORN_OPTIX_CALL(optixDenoiserInvoke, denoiser, stream, params, state, stateSize, inputs, inputCount,
                    offsetX, offsetY, output, scratch, scratchSize);
}
#else
bool vornOptix_functions::denoiserInvoke(OptixDenoiser denoiser, cudaStream_t stream,
                                         const OptixDenoiserParams* params, CUdeviceptr state,
                                         size_t stateSize, const OptixDenoiserGuideLayer* guide,
                                         const OptixDenoiserLayer* layers, unsigned layerCount,
                                         unsigned offsetX, unsigned offsetY, CUdeviceptr scratch,
                                         size_t scratchSize) {
    VORN_OPTIX_CALL(optixDenoiserInvoke, denoiser, stream, params, state, stateSize, guide, layers,
                    layerCount, offsetX, offsetY, scratch, scratchSize);
}
#endif
