/*
 * Recognises and writes material files. version_of() reads the version from the leading marker;
 * write_header() prints that marker and the shader version, and write_materials() sends shaders
 * and materials to the scene API. Shaders go out before whatever refers to them, so references are
 * plain ids already defined.
 */
#include "material_file.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "vorn/material.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"

namespace material_file {

namespace {

// The number in the text is not always the version: 0 stands for 1, 5 for 6 and 001 for 11.
struct marker {
    const char* text;
    unsigned version;
};

// Each marker is compared over its full length, so "//--vorn:mat:10-" does not take "...:1--".
constexpr marker kMarkers[] = {
    {"//--vorn:mat:0--", 1},
    {"//--vorn:mat:1--", 1},
    {"//--vorn:mat:2--", 2},
    {"//--vorn:mat:3--", 3},
    {"//--vorn:mat:4--", 4},
    {"//--vorn:mat:5--", 6},
    {"//--vorn:mat:6--", 6},
    {"//--vorn:mat:7--", 7},
    {"//--vorn:mat:8--", 8},
    {"//--vorn:mat:9--", 9},
    {"//--vorn:mat:10-", 10},
    {"//--vorn:mat:001--", 11},
    // The writer marks version 11 with its plain number.
    {"//--vorn:mat:11--", 11},
};

constexpr char kPrefix[] = "//--vorn:mat:";

// Tells which parameter values can be written directly. Arrays are judged by their element type,
// except that arrays of strings are refused; shader references are written as ids instead.
bool writable_value(int type) {
    const int element = (type & VORN_TYPE_ARRAY) ? vorn_type_element(type) : type;
    if (type & VORN_TYPE_SHADER_REF) return false;
    switch (element) {
        case VORN_TYPE_COLOR:
        case VORN_TYPE_COLOR_ALPHA:
        case VORN_TYPE_FLOAT:
        case VORN_TYPE_VECTOR:
        case VORN_TYPE_INT:
        case VORN_TYPE_BOOL:
        case VORN_TYPE_MATRIX:
        case VORN_TYPE_FLOAT2:
        case VORN_TYPE_FLOAT4:
        case VORN_TYPE_INT4:
            return true;
        case VORN_TYPE_STRING:
            return !(type & VORN_TYPE_ARRAY);
        default:
            return false;
    }
}

bool single_shader(int type) {
    return !(type & VORN_TYPE_ARRAY) && ((type & VORN_TYPE_SHADER_REF) || type == VORN_TYPE_SHADER);
}

// The id map lives as long as the writer, so one writer must serve all materials of a file for
// shared shaders to be defined once.
class shader_writer {
public:
    shader_writer(vornScene_api& api, vornScene* scene) : api_(api), scene_(scene) {}

    // Writes the shader (and what it uses) once; its id in the file, 0 for none.
    int write(const vornShader* shader) {
        if (!shader) return 0;
        if (auto it = ids_.find(shader); it != ids_.end()) return it->second;
        // A shader met again while it is still being written yields 0, and the reference back to
        // it is left out.
        ids_[shader] = 0;  // a cycle ends here
        auto* base = reinterpret_cast<const char*>(shader);
        // Shaders this one names first, so that their ids exist when it refers to them.
        std::vector<std::pair<int, int>> subs;  // parameter index, id
        std::vector<std::pair<int, int>> refs;
        const char* name = nullptr;
        int type = 0, offset = 0;
        for (int i = 0; vorn_shader_parameter_data(shader, i, &name, &type, &offset); ++i) {
            if (vornShader* sub = vorn_shader_parameter_get_subshader(shader, i))
                subs.emplace_back(i, write(sub));
            if (single_shader(type)) {
                // Parameter values sit inside the shader object at the reported byte offset; for
                // this type the value is itself a shader pointer.
                const vornShader* s = *reinterpret_cast<vornShader* const*>(base + offset);
                if (s) refs.emplace_back(i, write(s));
            }
        }
        // The id is drawn after the recursion, so definitions do not nest and used shaders come
        // first in the file.
        const int id = vorn_shader_get_id(scene_);
        ids_[shader] = id;
        const char* definition = vorn_shader_name(shader);
        api_.shader_define(definition ? definition : "", id);
        for (int i = 0; vorn_shader_parameter_data(shader, i, &name, &type, &offset); ++i) {
            const void* value = base + offset;
            if (writable_value(type)) {
                // A null string is skipped, which leaves the parameter out of the definition.
                if (type == VORN_TYPE_STRING && !*static_cast<const char* const*>(value)) continue;
                if (type & VORN_TYPE_ARRAY) {
                    // Arrays are handed over as a pointer and count to the shader's own storage,
                    // without copying the elements here.
                    const auto* storage = static_cast<const vornArray_storage*>(value);
                    const vornPacked_array packed{storage->data, storage->count};
                    api_.parameter(name, type, &packed);
                } else {
                    api_.parameter(name, type, value);
                }
            }
            for (const auto& [index, sub] : subs)
                if (index == i && sub) api_.parameter(name, VORN_TYPE_SHADER_ID, &sub);
            for (const auto& [index, ref] : refs)
                if (index == i && ref) api_.parameter(name, VORN_TYPE_SHADER_ID, &ref);
        }
        api_.shader_end();
        return id;
    }

private:
    vornScene_api& api_;
    vornScene* scene_;
    std::map<const vornShader*, int> ids_;
};

}  // namespace

// Needs the first bytes of the file. A wrong or short start is not a material file, while the
// right prefix with an unlisted number, such as 12, is an unsupported version.
unsigned version_of(const char* bytes, size_t length) {
    const size_t prefix = sizeof kPrefix - 1;
    // 16 is the length of the shortest markers; longer ones are checked against the length again
    // below.
    if (!bytes || length < 16 || std::memcmp(bytes, kPrefix, prefix) != 0) return not_a_material_file;
    for (const marker& m : kMarkers) {
        const size_t n = std::strlen(m.text);
        if (n <= length && std::memcmp(bytes, m.text, n) == 0) return m.version;
    }
    return unsupported_version;
}

int written_version(int requested) {
    return requested <= 0 ? 11 : requested;
}

int shader_version(vornMaterial* const* materials, int count) {
    // 1280 is the lowest result, also without materials; write_header() prints it as 5:0.
    int v = 1280;
    for (int i = 0; materials && i < count; ++i) {
        const vornMaterial* m = materials[i];
        if (!m) continue;
        for (const vornShader* s : {m->surface(), m->second(), m->geometry()})
            if (s) v = std::max(v, vorn_shader_version(s));
    }
    return v;
}

// The shader version is split by 256, so 1285 becomes 5:5. False means that the print failed.
bool write_header(FILE* file, int version, int shader, const char* application) {
    return std::fprintf(file, "//--vorn:mat:%d--\n//--vorn:shader:%d:%d--\n// Vantor material file - %s\n",
                        version, shader / 256, shader % 256, application ? application : "") > 0;
}

void write_materials(vornScene_api& api, vornScene* scene, vornMaterial* const* materials,
                     const char* const* names, int count) {
    shader_writer shaders(api, scene);
    for (int i = 0; materials && i < count; ++i) {
        const vornMaterial* m = materials[i];
        if (!m) continue;
        int ids[VORN_MATERIAL_KINDS] = {};
        // All shaders are written before material_begin(), so their definitions stay outside the
        // material's block. Kind 0 is left out in both loops.
        for (int k = 1; k < VORN_MATERIAL_KINDS; ++k) ids[k] = shaders.write(m->shaders[k]);
        // A name from the list wins over the material's own; with neither, the name is empty.
        const char* name = names && names[i] ? names[i] : (m->name ? m->name : "");
        api.material_begin(name, m->flag);
        for (int k = 1; k < VORN_MATERIAL_KINDS; ++k)
            if (ids[k]) api.material_shader_id(k, ids[k]);
        api.material_end();
    }
}

}  // namespace material_file
