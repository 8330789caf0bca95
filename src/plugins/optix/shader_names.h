#pragma once
// The shader name table: which renderer shader names each built-in GPU shader module serves and
// of which kind it is, and the names that fall back to the empty texture. The rows are generated
// at build time from shader_names.txt together with the packed modules (the path tracer's build
// lacks the modules marked "renderer" there).

#include <cstddef>
#include <cstdint>

struct vornOptix_shader_row {
    int32_t kind;  // 0 material or light emitter, 1 texture, 2 medium; -1 a fallback name
    uint32_t name_count;
    const char* const* names;
    const unsigned char* record;  // 16-byte slot (text length, u32 little-endian) + zlib stream; null for -1
    uint32_t packed_size;         // bytes of the zlib stream
};

// The rows in registration order.
const vornOptix_shader_row* vornOptix_shader_rows(size_t* count);
