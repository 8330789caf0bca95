#include "gpu_programs.h"

#include <cstring>

namespace vorn_optix {

const vornGPU_program_stream* findProgramStream(const char* name) {
    if (!name) return nullptr;
    size_t count = 0;
    const vornGPU_program_stream* streams = vornOptix_pipeline_streams(&count);
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(streams[i].name, name) == 0) return &streams[i];
    return nullptr;
}

}  // namespace vorn_optix
