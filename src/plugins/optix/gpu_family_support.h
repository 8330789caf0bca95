#pragma once
// Small helpers the family and medium conversions share: parameter reads by name and record
// assembly in heap buffers.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vorn/shader.h"
#include "vorn/types.h"

namespace vorn_optix {

inline const void* parameterValue(const vornShader* shader, const char* name, int type) {
    const int index = vorn_shader_parameter_find(shader, name);
    return index < 0 ? nullptr : vorn_shader_parameter_value(shader, index, type);
}
inline bool parameterFloat(const vornShader* shader, const char* name, float& out) {
    if (const void* v = parameterValue(shader, name, VORN_TYPE_FLOAT)) {
        std::memcpy(&out, v, 4);
        return true;
    }
    return false;
}
inline int32_t parameterInt(const vornShader* shader, const char* name, int32_t fallback) {
    if (const void* v = parameterValue(shader, name, VORN_TYPE_INT)) {
        int32_t i = 0;
        std::memcpy(&i, v, 4);
        return i;
    }
    if (const void* v = parameterValue(shader, name, VORN_TYPE_BOOL))
        return *static_cast<const bool*>(v) ? 1 : 0;
    return fallback;
}
inline const char* parameterText(const vornShader* shader, const char* name) {
    const char* text = nullptr;
    if (const void* v = parameterValue(shader, name, VORN_TYPE_STRING)) std::memcpy(&text, v, sizeof text);
    return text;
}
inline vornShader* parameterShader(const vornShader* shader, const char* name) {
    const int index = vorn_shader_parameter_find(shader, name);
    int type = 0, offset = 0;
    if (index < 0 || !vorn_shader_parameter_data(shader, index, nullptr, &type, &offset) || offset < 0)
        return nullptr;
    if (!(type == 11 || (type & 0x10000)) || (type & 0x8000)) return nullptr;
    vornShader* s = nullptr;
    std::memcpy(&s, reinterpret_cast<const char*>(shader) + offset, sizeof s);
    return s;
}
inline bool parameterColor(const vornShader* shader, const char* name, float* out, int n) {
    const void* v = parameterValue(shader, name, n == 4 ? VORN_TYPE_COLOR_ALPHA : VORN_TYPE_COLOR);
    if (!v) return false;
    std::memcpy(out, v, 4 * static_cast<size_t>(n));
    return true;
}

// A zero-filled record under construction.
struct Record {
    std::vector<unsigned char> bytes;
    explicit Record(size_t size) : bytes(size, 0) {}
    template <class T>
    void put(size_t at, const T& value) {
        if (at + sizeof(T) <= bytes.size()) std::memcpy(bytes.data() + at, &value, sizeof(T));
    }
    void copy(size_t at, const void* data, size_t size) {
        if (!data || at >= bytes.size()) return;
        std::memcpy(bytes.data() + at, data, std::min(size, bytes.size() - at));
    }
    void header(int32_t program, int32_t slot) {
        put<int32_t>(0, program);
        put<uint32_t>(4, 0);
        put<uint32_t>(8, 0);
        put<int32_t>(12, slot);
    }
    unsigned char* data() { return bytes.data(); }
    size_t size() const { return bytes.size(); }
};

// A value of the shader's GPU block (zero past its end).
template <class T>
T blockValue(const void* block, size_t size, size_t at) {
    T v{};
    if (block && at + sizeof(T) <= size) std::memcpy(&v, static_cast<const char*>(block) + at, sizeof(T));
    return v;
}
template <class T>
void setBlock(void* block, size_t size, size_t at, const T& v) {
    if (block && at + sizeof(T) <= size) std::memcpy(static_cast<char*>(block) + at, &v, sizeof(T));
}

}  // namespace vorn_optix
