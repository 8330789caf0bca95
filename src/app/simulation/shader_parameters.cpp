/*
 * Looks a parameter up by name and overwrites its bytes inside the shader object, after checking
 * type, offset and size, so that a failed check leaves the shader untouched.
 */
#include "shader_parameters.h"

#include <cstring>

#include "vorn/messages.h"
#include "vorn/shader.h"

namespace render {

bool write_shader_parameter(vornShader* shader, const char* name, int type, const void* value,
                            std::size_t bytes, const char* failure_message) {
    auto fail = [&] {
        if (failure_message) vorn_warning("%s", failure_message);
        return false;
    };
    if (!shader) return fail();
    const int index = vorn_shader_parameter_find(shader, name);
    if (index < 0) return fail();
    const char* found_name = nullptr;
    int found_type = 0, offset = -1, size = 0;
    if (!vorn_shader_parameter_data(shader, index, &found_name, &found_type, &offset, &size)) return fail();
    if (found_type != type || offset < 0) return fail();
    // The size is compared only when it is positive; otherwise the caller's byte count has to fit
    // the parameter.
    if (size > 0 && static_cast<std::size_t>(size) < bytes) return fail();
    std::memcpy(reinterpret_cast<char*>(shader) + offset, value, bytes);
    return true;
}

}  // namespace render
