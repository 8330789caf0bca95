#pragma once
// Writing a new value into a parameter of a shader the scene already holds. The value goes
// straight into the shader's parameter storage; the caller reinitialises the shader afterwards.

#include <cstddef>

class vornShader;

namespace render {

// False when the shader is null, has no parameter of that name, its data cannot be read, its
// type differs or its storage offset is negative; then failure_message (when given) is logged
// once as a warning and the old value stays.
bool write_shader_parameter(vornShader* shader, const char* name, int type, const void* value,
                            std::size_t bytes, const char* failure_message);

}  // namespace render
