#pragma once
// The test interface of the simulated OptiX library (libnvoptix_sim.so, built with the test
// programs only). Tests reach these functions with dlsym on the loaded library.

#include "solmere_optix/optix_api.h"

extern "C" {
using optixSimReset_t = void (*)();
using optixSimCallCount_t = size_t (*)(const char* function);
// The n-th next call (1 = the next one) of the named function answers the result.
using optixSimFailCall_t = void (*)(const char* function, int nth, OptixResult result);
// A program group that reports the given stack sizes.
using optixSimMakeProgramGroup_t = OptixProgramGroup (*)(const OptixStackSizes* sizes);
// The cache folder a context was given ("" when none).
using optixSimCacheLocation_t = const char* (*)(OptixDeviceContext context);
using optixSimModuleCount_t = size_t (*)();
using optixSimModuleEntry_t = bool (*)(OptixModule module, const char* entry, unsigned* css, unsigned* dss);
using optixSimHeaderGroup_t = OptixProgramGroup (*)(const void* header);
using optixSimGroupEntry_t = const char* (*)(OptixProgramGroup group);
using optixSimPipelineStack_t = bool (*)(OptixPipeline pipeline, unsigned out[4]);
using optixSimPhotonThreads_t = size_t (*)();
// The value the simulated path tracer gives a pixel of a frame `width` wide at a sample (RGBA;
// its albedo is (0.25, 0.5, 0.75, 1), its normal (0, 0, 1)).
using optixSimRadiance_t = void (*)(uint32_t px, uint32_t py, uint32_t width, uint32_t sample, float out[4]);
using optixSimLastModelKind_t = int (*)();
// Sends a line to a context's log callback, as the library does while it works.
using optixSimLog_t = void (*)(OptixDeviceContext context, unsigned int level, const char* tag,
                               const char* text);
// What an acceleration-structure handle stands for (false for an unknown handle). Builds are also
// counted per input kind as "optixAccelBuild:triangles", ":custom" and ":instances".
using optixSimAccelInfo_t = bool (*)(OptixTraversableHandle handle, int* type, size_t* primitives,
                                     bool* compacted);
}
