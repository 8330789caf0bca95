#pragma once
// Creation of the image sampler's GPU renderer.

#include "render_backend.h"
#include "vorn/types.h"

namespace vorn::gpupt {

using GpuRenderer = vorn::optix::RenderBackend;

// A new renderer for the devices of the scene's GPU device list, or null ("No valid GPU found"
// when the list is empty). The caller owns it: init, the passes, exit, delete.
GpuRenderer* createGpuRenderer(vornScene& scene);

#if defined(VORN_GPUPT_TEST_API)
// Test builds only: createGpuRenderer answers through this function (null restores the real one).
void setRendererFactoryForTesting(GpuRenderer* (*factory)(vornScene& scene, void* context), void* context);
#endif

}  // namespace vorn::gpupt
