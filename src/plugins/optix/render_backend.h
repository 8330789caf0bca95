#pragma once
// The back-end interface the GPU renderer code is driven through, in the order of the build:
// the path tracer's plug-in (OptiX ABI 36) keeps its older order of 24 operations, with the GPU
// api object in slot 15; every other build uses the core's vornGPU_render. The operation names
// are the core's, so that code written for one builds in both.

#include <cstdint>

#include "vorn/gpu.h"

namespace vorn::optix {

#if defined(VORN_OPTIX_ABI) && VORN_OPTIX_ABI == 36

// The bodies are those of a back end that does nothing.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;                // 0
    virtual void init(vornScene*) {}                   // 1
    virtual void compile_pass_programs(vornScene*) {}  // 2: build the programs
    virtual void exit(vornScene*) {}                   // 3
    virtual void render(vornScene*, int /*pass*/, int /*firstRow*/, int /*endRow*/) {
    }                                                                  // 4: -1, -1 = all rows
    virtual void resize(vornScene*, int /*width*/, int /*height*/) {}  // 5
    virtual void read_frame(vornScene*, float* /*host*/) {}            // 6: 4 floats a pixel
    // 7: a new copy of the frame (array new, 4 floats a pixel) and its size; null when none.
    virtual float* read_frame_array(vornScene*, int* rows, int* columns) {
        if (rows) *rows = 0;
        if (columns) *columns = 0;
        return nullptr;
    }
    virtual void release_array(float* array) { delete[] array; }           // 8
    virtual void read_frame_image(vornScene*, void* /*block holder*/) {}   // 9: into an image block
    virtual void read_frame_region(vornScene*, float* /*destination*/) {}  // 10: into a float buffer
    virtual void set_scene_changes(void* /*changes*/) {}                   // 11
    virtual void memory_info(uint32_t* freeMB, uint32_t* totalMB) {        // 12: MB
        if (freeMB) *freeMB = 0;
        if (totalMB) *totalMB = 0;
    }
    virtual void release_pass_buffers() {}                         // 13: output layers
    virtual void wait_frame() {}                                   // 14
    virtual vornGPU_api* gpu_api() { return nullptr; }             // 15
    virtual vornGPU_status_word status() const { return 0; }       // 16
    virtual void set_render_mode(int32_t /*region mode*/) {}       // 17
    virtual void set_output_target(int32_t /*read-back mode*/) {}  // 18
    virtual int32_t output_target() const { return 0; }            // 19
    virtual void* output_buffer() const { return nullptr; }        // 20: device frame
    virtual void* albedo_buffer() const { return nullptr; }        // 21
    virtual float* download_albedo() { return nullptr; }           // 22: 4 floats a pixel
    virtual float* download_normal() { return nullptr; }           // 23: 3 floats a pixel
};

#else

using RenderBackend = vornGPU_render;

#endif

}  // namespace vorn::optix
