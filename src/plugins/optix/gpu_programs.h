#pragma once
// The GPU program modules the plug-in carries: zlib streams of PTX text in 16-byte aligned
// records (32-bit little-endian text length, 12 zero bytes, the stream), found by module name.

#include <cstddef>
#include <cstdint>

struct vornGPU_program_stream {
    const char* name;
    const unsigned char* record;
    uint32_t packed_size;  // bytes of the zlib stream, so that inflation never reads past it
};

// The twelve pipeline modules, generated at build time.
const vornGPU_program_stream* vornOptix_pipeline_streams(size_t* count);

namespace vorn_optix {
// The stream of a pipeline module, or null.
const vornGPU_program_stream* findProgramStream(const char* name);
// The text length a record gives.
inline uint32_t recordLength(const unsigned char* record) {
    return static_cast<uint32_t>(record[0]) | static_cast<uint32_t>(record[1]) << 8 |
           static_cast<uint32_t>(record[2]) << 16 | static_cast<uint32_t>(record[3]) << 24;
}
}  // namespace vorn_optix
