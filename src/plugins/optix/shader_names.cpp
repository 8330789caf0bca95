#include "shader_names.h"

#include <string>
#include <vector>

#include "gpu_programs.h"
#include "gpu_shaders.h"

void vornOptix_shaders::register_builtin_modules(vornScene*) {
    size_t count = 0;
    const vornOptix_shader_row* rows = vornOptix_shader_rows(&count);
    for (size_t i = 0; i < count; ++i) {
        const vornOptix_shader_row& row = rows[i];
        if (row.kind < 0) {
            for (uint32_t k = 0; k < row.name_count; ++k) add_texture_fallback(row.names[k]);
            continue;
        }
        const std::vector<std::string> names(row.names, row.names + row.name_count);
        register_module(names, row.record + 16, vorn_optix::recordLength(row.record), row.kind,
                        row.packed_size);
    }
}
