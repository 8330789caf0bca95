#include "vorn/shader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "scene_impl.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene_api.h"
#include "vorn/tex_area.h"

// ---- base operations ----------------------------------------------------------------------

int vornShader::evaluate(vornColor& out, vornRay&) {
    out = vornColor();
    return 0;
}
int vornShader::light_sample(vornRay&, vornColor&) {
    return 0;
}
int vornShader::shadow(vornColor& out, vornRay&) {
    out = vornColor();
    return 0;
}
int vornShader::volume(vornColor& out, vornRay&) {
    out = vornColor();
    return 0;
}
int vornShader::init(vornRay&) {
    return 1;
}
void vornShader::exit(vornRay*) {}
bool vornShader::info(vornRay*, int query, void*) {
    return supports(query);
}
int vornShader::lens_ray(vornColor&, vornRay&, vornRay&) {
    return 0;
}
int vornShader::bsdf(vornBSDF&, vornRay&) {
    return 0;
}
int vornShader::displace(vornRay&) {
    return 0;
}
int vornShader::photon(vornColor& out, vornRay&) {
    out = vornColor();
    return 0;
}
vornShader::~vornShader() = default;
float vornShader::emission_area() {
    return 0.0f;
}
float vornShader::radiance_scale() {
    return 0.0f;
}
float vornShader::horizontal_illuminance() {
    return 0.0f;
}
void* vornShader::importance_sampler() {
    return nullptr;
}
bool vornShader::radiance(vornColor& out, const vornVector&) {
    out = vornColor();
    return false;
}
bool vornShader::supports(int) {
    return false;
}
int vornShader::bump(vornVectorf& out, vornRay&) {
    out = vornVectorf{0.0f, 0.0f, 0.0f};
    return 0;
}
int vornShader::offset_vector(vornVectorf& out, vornRay&) {
    out = vornVectorf{0.0f, 0.0f, 0.0f};
    return 0;
}
int vornShader::gpu_program(vornGPU_shader*, const vornScene&) {
    return 0;
}
int vornShader::generate_geometry(vornGeometry_shader_api*) {
    return 0;
}
int vornShader::sample_illumination(vornColor*, vornRay&, vornRay&) {
    return 0;
}

// ---- instances ----------------------------------------------------------------------------

namespace vorn::core {
namespace {

// Every live instance the core made, so that a shader pointer can be told from the address of
// one (both are accepted as shader references).
struct LiveShaders {
    std::mutex mutex;
    std::unordered_set<const void*> set;
};
LiveShaders& live() {
    static LiveShaders l;
    return l;
}

}  // namespace

int ShaderNode::find(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

bool is_string_array(int32_t type) {
    return (type & VORN_TYPE_ARRAY) && !(type & VORN_TYPE_SHADER_REF) &&
           vorn_type_element(type) == VORN_TYPE_STRING;
}

// Frees an array value: its block and, for a string array, each of its texts.
void free_array(int32_t type, const vornArray_storage& storage) {
    if (is_string_array(type) && storage.data) {
        auto* texts = static_cast<char**>(storage.data);
        for (int64_t i = 0; i < storage.count; ++i) vorn_free(texts[i]);
    }
    vorn_free(storage.data);
}

vornArray_storage held_array(const char* at) {
    vornArray_storage storage{nullptr, 0};
    std::memcpy(&storage, at, sizeof storage);
    return storage;
}

// A copy of count elements for an array parameter of the given type in core memory; texts of a
// string array are copied too, so the value outlives the statement that gave it. False when
// memory runs out (nothing is left allocated).
bool copy_array(int32_t type, const void* data, int64_t count, int esize, void** out) {
    *out = nullptr;
    if (count <= 0 || !data) return true;
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(esize);
    void* copy = vorn_malloc(bytes);
    if (!copy) return false;
    if (!is_string_array(type)) {
        std::memcpy(copy, data, bytes);
        *out = copy;
        return true;
    }
    auto* texts = static_cast<char**>(copy);
    const auto* from = static_cast<const char* const*>(data);
    for (int64_t i = 0; i < count; ++i) {
        texts[i] = from[i] ? vorn_string_dup(from[i]) : nullptr;
        if (from[i] && !texts[i]) {
            free_array(type, vornArray_storage{copy, i});
            return false;
        }
    }
    *out = copy;
    return true;
}

}  // namespace

ShaderNode::~ShaderNode() {
    if (shader) {
        {
            std::lock_guard<std::mutex> lock(live().mutex);
            live().set.erase(shader);
        }
        shader->~vornShader();
    }
    for (auto& s : slots) {
        vorn_free(s.owned_string);
        // The instance may have replaced its array's block (a texture growing it): free the block
        // the instance holds now.
        if ((s.type & VORN_TYPE_ARRAY) && s.offset >= 0 && shader)
            free_array(s.type, held_array(reinterpret_cast<const char*>(shader) + s.offset));
    }
    if (block) std::memset(block, 0, kShaderPrefix);  // a stale pointer no longer reads as a node
    vorn_free_aligned(block);
}

namespace {
// Marks the prefix of an instance the core made, so that a shader object made elsewhere (a
// plug-in's own member, a test's fake) is told apart instead of its neighbour bytes being taken
// for a node.
constexpr uint64_t kShaderPrefixTag = 0x7e4f52565f444f4eull;
}  // namespace

void replace_shader_references(vornScene* scene, const vornShader* old, vornShader* fresh) {
    if (!scene || !scene->impl || !old || old == fresh) return;
    vornScene_impl& impl = *scene->impl;
    auto swap = [old, fresh](vornShader*& s) {
        if (s == old) s = fresh;
    };
    for (auto* list : {&impl.materials, &impl.extra_materials, &impl.temporary_materials})
        for (auto& m : *list) {
            for (vornShader*& s : m->pub.shaders) swap(s);
            swap(m->pub.light_shader);
        }
    for (auto& node : impl.shaders) {
        for (ParameterSlot& slot : node->slots) {
            swap(slot.sub);
            swap(slot.sub_const);
            // A parameter whose own value is a shader holds the pointer in the instance.
            if (slot.offset >= 0 && (slot.type & VORN_TYPE_SHADER_REF || slot.type == VORN_TYPE_SHADER) &&
                !(slot.type & VORN_TYPE_ARRAY)) {
                char* at = reinterpret_cast<char*>(node->shader) + slot.offset;
                vornShader* value = nullptr;
                std::memcpy(&value, at, sizeof value);
                if (value == old) std::memcpy(at, &fresh, sizeof fresh);
            }
        }
    }
    for (auto& c : impl.cameras) {
        swap(c->pub.lens);
        swap(c->pub.environment);
        swap(c->pub.pixel);
        swap(c->pub.output);
    }
}

ShaderNode* node_of(const vornShader* shader) {
    if (!shader) return nullptr;
    const char* prefix = reinterpret_cast<const char*>(shader) - kShaderPrefix;
    uint64_t tag;
    std::memcpy(&tag, prefix + sizeof(ShaderNode*), sizeof tag);
    if (tag != kShaderPrefixTag) return nullptr;
    ShaderNode* node;
    std::memcpy(&node, prefix, sizeof node);
    return node && node->block == prefix ? node : nullptr;
}

std::unique_ptr<ShaderNode> make_shader_node(vornScene* scene, const char* type,
                                             const vornInstaller* installer, int id) {
    const size_t size = installer->instance_size();
    if (size < sizeof(vornShader)) {
        vorn_error("Shader type \"%s\" has no instance\n", type);
        return nullptr;
    }
    auto node = std::make_unique<ShaderNode>();
    node->id = id;
    node->type = type;
    node->installer = installer;
    node->scene = scene;
    node->block = vorn_malloc_aligned(kShaderPrefix + size, 16);
    if (!node->block) {
        vorn_error("Out of memory for shader \"%s\"\n", type);
        return nullptr;
    }
    std::memset(node->block, 0, kShaderPrefix + size);
    *static_cast<ShaderNode**>(node->block) = node.get();
    std::memcpy(static_cast<char*>(node->block) + sizeof(ShaderNode*), &kShaderPrefixTag,
                sizeof kShaderPrefixTag);
    void* memory = static_cast<char*>(node->block) + kShaderPrefix;
    void* made = installer->construct(scene, memory);
    if (made != memory) {
        // The object must sit at the start of its memory so the core can find it again.
        vorn_error("Installer of shader \"%s\" did not construct its instance\n", type);
        return nullptr;
    }
    node->shader = static_cast<vornShader*>(made);
    {
        std::lock_guard<std::mutex> lock(live().mutex);
        live().set.insert(node->shader);
    }

    const vornParameter_info* table = installer->parameter_info();
    const int base = installer->parameter_offset();
    for (int i = 0; table && table[i].type != VORN_TYPE_NONE; ++i) {
        ParameterSlot slot;
        slot.name = table[i].name ? table[i].name : "";
        slot.description = table[i].description ? table[i].description : "";
        slot.type = table[i].type;
        slot.size = vorn_type_size(table[i].type);
        slot.offset = vorn_parameter_storage_offset(table, i, base);
        if (slot.size <= 0 || slot.offset < static_cast<int>(sizeof(void*)) ||
            static_cast<size_t>(slot.offset + slot.size) > size) {
            // A table that does not fit its instance must not let statements write past it.
            vorn_error("Parameter \"%s\" of shader \"%s\" lies outside its instance\n", slot.name.c_str(),
                       type);
            slot.offset = -1;
        }
        node->slots.push_back(std::move(slot));
    }
    return node;
}

vornShader* resolve_shader(vornScene* scene, int type, const void* value) {
    if (!value) return nullptr;
    if (type == VORN_TYPE_SHADER_ID) {
        const int id = *static_cast<const int32_t*>(value);
        ShaderNode* node = scene && scene->impl ? scene->impl->find_shader(id) : nullptr;
        if (!node) vorn_warning("Unknown shader id %d\n", id);
        return node ? node->shader : nullptr;
    }
    if (vorn_is_shader(value)) return static_cast<vornShader*>(const_cast<void*>(value));
    vornShader* shader = *static_cast<vornShader* const*>(value);
    if (shader && !vorn_is_shader(shader)) {
        vorn_warning("Shader reference to an unknown shader\n");
        return nullptr;
    }
    return shader;
}

namespace {

bool is_int_like(int t) {
    return t == VORN_TYPE_INT || t == VORN_TYPE_BOOL;
}

// Converts one statement value into the storage of a parameter type.
bool convert(ParameterSlot& slot, char* dst, int from, const void* src) {
    const int to = slot.type;
    if (to == VORN_TYPE_STRING) {
        if (from != VORN_TYPE_STRING) return false;
        const char* s = *static_cast<const char* const*>(src);
        char* copy = vorn_string_dup(s ? s : "");
        vorn_free(slot.owned_string);
        slot.owned_string = copy;
        std::memcpy(dst, &copy, sizeof copy);
        return true;
    }
    if (to == from) {
        std::memcpy(dst, src, static_cast<size_t>(vorn_type_size(to)));
        if (to == VORN_TYPE_BOOL) {
            int32_t v = *reinterpret_cast<int32_t*>(dst) != 0;
            std::memcpy(dst, &v, 4);
        }
        return true;
    }
    double number = 0.0;
    bool scalar = true;
    if (is_int_like(from))
        number = *static_cast<const int32_t*>(src);
    else if (from == VORN_TYPE_FLOAT)
        number = *static_cast<const float*>(src);
    else
        scalar = false;
    if (scalar) {
        if (to == VORN_TYPE_INT) {
            int32_t v = static_cast<int32_t>(number);
            std::memcpy(dst, &v, 4);
            return true;
        }
        if (to == VORN_TYPE_BOOL) {
            int32_t v = number != 0.0;
            std::memcpy(dst, &v, 4);
            return true;
        }
        if (to == VORN_TYPE_FLOAT) {
            float v = static_cast<float>(number);
            std::memcpy(dst, &v, 4);
            return true;
        }
        if (to == VORN_TYPE_COLOR || to == VORN_TYPE_COLOR_ALPHA) {
            float v[4] = {float(number), float(number), float(number), 1.0f};
            std::memcpy(dst, v, static_cast<size_t>(vorn_type_size(to)));
            return true;
        }
        return false;
    }
    if (from == VORN_TYPE_COLOR && to == VORN_TYPE_COLOR_ALPHA) {
        float v[4] = {0, 0, 0, 1.0f};
        std::memcpy(v, src, 12);
        std::memcpy(dst, v, 16);
        return true;
    }
    if (from == VORN_TYPE_COLOR_ALPHA && to == VORN_TYPE_COLOR) {
        std::memcpy(dst, src, 12);
        return true;
    }
    if (from == VORN_TYPE_COLOR && to == VORN_TYPE_VECTOR) {
        const float* f = static_cast<const float*>(src);
        double v[3] = {f[0], f[1], f[2]};
        std::memcpy(dst, v, 24);
        return true;
    }
    if (from == VORN_TYPE_VECTOR && to == VORN_TYPE_COLOR) {
        const double* d = static_cast<const double*>(src);
        float v[3] = {float(d[0]), float(d[1]), float(d[2])};
        std::memcpy(dst, v, 12);
        return true;
    }
    return false;
}

bool store_array(ParameterSlot& slot, char* dst, int from, const void* src) {
    const int want = vorn_type_element(slot.type);
    const int have = vorn_type_element(from);
    if (!(want == have || (is_int_like(want) && is_int_like(have)))) return false;
    const auto* packed = static_cast<const vornPacked_array*>(src);
    const int esize = vorn_element_size(have);
    if (packed->count < 0 || esize <= 0 || (packed->count > 0 && !packed->data)) return false;
    void* copy = nullptr;
    if (!copy_array(slot.type, packed->data, packed->count, esize, &copy)) return false;
    // The source may be the instance's own elements: the old block goes only after the copy.
    free_array(slot.type, held_array(dst));
    vornArray_storage storage{copy, copy ? packed->count : 0};
    std::memcpy(dst, &storage, sizeof storage);
    return true;
}

}  // namespace

bool store_plain_value(ParameterSlot& slot, char* dst, int from, const void* src) {
    return convert(slot, dst, from, src);
}

bool store_array_value(ParameterSlot& slot, char* dst, int from, const void* src) {
    return store_array(slot, dst, from, src);
}

bool set_shader_parameter(ShaderNode& node, const char* name, int type, const void* value) {
    const int index = node.find(name);
    if (index < 0) {
        vorn_warning("Unknown parameter \"%s\" of shader \"%s\"\n", name ? name : "", node.type.c_str());
        return false;
    }
    ParameterSlot& slot = node.slots[static_cast<size_t>(index)];
    if (slot.offset < 0 || !value) return false;
    char* dst = reinterpret_cast<char*>(node.shader) + slot.offset;

    const bool value_is_shader = vorn_type_is_shader(type) && !(type & VORN_TYPE_ARRAY);
    if (value_is_shader) {
        vornShader* shader = resolve_shader(node.scene, type, value);
        if (vorn_type_is_shader(slot.type) && !(slot.type & VORN_TYPE_ARRAY)) {
            std::memcpy(dst, &shader, sizeof shader);
        } else {
            slot.sub = shader;  // the parameter takes its value from that shader
        }
        return true;
    }
    bool ok = false;
    if (type & VORN_TYPE_ARRAY)
        ok = (slot.type & VORN_TYPE_ARRAY) && store_array(slot, dst, type, value);
    else if (!(slot.type & VORN_TYPE_ARRAY) && !vorn_type_is_shader(slot.type))
        ok = convert(slot, dst, type, value);
    if (!ok)
        vorn_warning("Parameter \"%s\" of shader \"%s\" is of type %d, not %d\n", slot.name.c_str(),
                     node.type.c_str(), slot.type, type);
    return ok;
}

}  // namespace vorn::core

using vorn::core::node_of;

bool vorn_is_shader(const void* pointer) {
    if (!pointer) return false;
    auto& l = vorn::core::live();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.set.count(pointer) != 0;
}

// ---- registration and calls ---------------------------------------------------------------

bool vorn_register_shader(vornScene* scene, const char* name, const vornInstaller* installer) {
    if (!scene || !scene->impl || !name || !*name || !installer) return false;
    scene->impl->shader_installers[name] = installer;
    return true;
}

const vornInstaller* vorn_find_shader_installer(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    auto it = scene->impl->shader_installers.find(name);
    return it == scene->impl->shader_installers.end() ? nullptr : it->second;
}

int vorn_call_info_shader(vornRay* ray, vornShader* shader, int query, void* answer) {
    return shader && shader->info(ray, query, answer) ? 1 : 0;
}

int vorn_call_info_and_sub_shader(vornRay* ray, vornShader* shader, int query, void* answer) {
    return vorn_call_info_shader(ray, shader, query, answer);
}

namespace {
struct alignas(16) ResultBuffer {
    unsigned char bytes[VORN_SHADER_RESULT_BYTES];
};
}  // namespace

int vorn_call_shader_result(void* result, int result_type, vornRay& ray, vornShader* shader) {
    const int size = std::clamp(vorn_result_size(result_type), 0, int(VORN_SHADER_RESULT_BYTES));
    if (!shader) return 0;
    ResultBuffer buffer;
    std::memset(buffer.bytes, 0, sizeof buffer.bytes);
    if (result && size > 0) std::memcpy(buffer.bytes, result, static_cast<size_t>(size));
    // evaluate() takes its result as a colour reference; the shader writes its result type's
    // bytes from there, within the buffer.
    auto* start = std::launder(reinterpret_cast<vornColor*>(buffer.bytes));
    const int r = shader->evaluate(*start, ray);
    if (result && size > 0) std::memcpy(result, buffer.bytes, static_cast<size_t>(size));
    return r;
}

int vorn_call_shader(vornRay* ray, vornShader* shader, vornColor* out) {
    vornColor c;
    int r = 0;
    if (shader && ray) r = vorn_call_shader_result(&c, VORN_TYPE_COLOR, *ray, shader);
    if (out) *out = c;
    return r;
}

namespace vorn::core {

int32_t result_type_of(const vornShader* shader) {
    const ShaderNode* node = node_of(shader);
    return node && node->installer ? node->installer->return_type() : VORN_TYPE_COLOR;
}

bool link_fits(int32_t parameter_type, int32_t result_type) {
    switch (parameter_type) {
        case VORN_TYPE_FLOAT:
        case VORN_TYPE_COLOR:
        case VORN_TYPE_COLOR_ALPHA:
        case VORN_TYPE_FLOAT2:
        case VORN_TYPE_FLOAT4:
        case VORN_TYPE_INT:
        case VORN_TYPE_BOOL:
            return result_type == VORN_TYPE_COLOR || result_type == VORN_TYPE_COLOR_ALPHA ||
                   result_type == VORN_TYPE_FLOAT;
        default:
            return false;
    }
}

vornShader* fitting_link(const vornShader* shader, int index) {
    const ShaderNode* node = node_of(shader);
    if (!node || index < 0 || static_cast<size_t>(index) >= node->slots.size()) return nullptr;
    const ParameterSlot& slot = node->slots[static_cast<size_t>(index)];
    return slot.sub && link_fits(slot.type, result_type_of(slot.sub)) ? slot.sub : nullptr;
}

void warn_unfitting_links(vornScene* scene,
                          const std::unordered_map<const vornShader*, const vornMaterial*>& material_of) {
    if (!scene || !scene->impl) return;
    for (const auto& node : scene->impl->shaders) {
        for (const ParameterSlot& slot : node->slots) {
            if (!slot.sub || slot.offset < 0) continue;
            const int32_t result = result_type_of(slot.sub);
            if (link_fits(slot.type, result)) continue;
            int32_t disabled = 0;
            if (vorn_call_info_shader(nullptr, slot.sub, VORN_QUERY_DISABLED, &disabled) && disabled)
                continue;
            const auto user = material_of.find(node->shader);
            const vornMaterial* material = user != material_of.end() ? user->second : nullptr;
            const char* linked = vorn_shader_name(slot.sub);
            vorn_warning(
                "Shader \"%s\" cannot give parameter \"%s\" of \"%s\" in material \"%s\" its value (result "
                "type %d); the parameter keeps its own value\n",
                linked, slot.name.c_str(), node->type.c_str(),
                material && material->name ? material->name : "unknown", result);
        }
    }
}

}  // namespace vorn::core

bool vorn_shader_parameter_varying(const vornShader* shader, int index, vornRay& ray, void* value) {
    vorn::core::ShaderNode* node = node_of(shader);
    if (!node || index < 0 || static_cast<size_t>(index) >= node->slots.size() || !value) return false;
    const vorn::core::ParameterSlot& slot = node->slots[static_cast<size_t>(index)];
    if (slot.offset < 0) return false;
    const int result_type = slot.sub ? vorn::core::result_type_of(slot.sub) : VORN_TYPE_NONE;
    // A link whose result the parameter cannot take (a texture mapping on a colour) is not read:
    // its record would be taken for the parameter's value.
    if (!slot.sub || !vorn::core::link_fits(slot.type, result_type)) {
        std::memcpy(value, reinterpret_cast<const char*>(shader) + slot.offset,
                    static_cast<size_t>(slot.size));
        return false;
    }
    float v[VORN_SHADER_RESULT_BYTES / sizeof(float)] = {};
    vorn_call_shader_result(v, VORN_TYPE_TEXTURE_MAPPING, ray, slot.sub);
    if (result_type == VORN_TYPE_FLOAT) v[1] = v[2] = v[0];
    if (result_type != VORN_TYPE_COLOR_ALPHA) v[3] = 1.0f;
    switch (slot.type) {
        case VORN_TYPE_FLOAT:
        case VORN_TYPE_COLOR:
        case VORN_TYPE_COLOR_ALPHA:
        case VORN_TYPE_FLOAT2:
        case VORN_TYPE_FLOAT4:
            std::memcpy(value, v, static_cast<size_t>(slot.size));
            return true;
        case VORN_TYPE_INT:
        case VORN_TYPE_BOOL: {
            const float f = v[0];
            // Clamped before converting (NaN gives 0).
            const float c = f == f ? std::clamp(f, -1073741824.0f, 1073741824.0f) : 0.0f;
            const int32_t i = static_cast<int32_t>(c);
            const int32_t stored = slot.type == VORN_TYPE_BOOL ? (f != 0.0f) : i;
            std::memcpy(value, &stored, sizeof stored);
            return true;
        }
        default:
            return false;  // link_fits took every other parameter type to the stored value
    }
}

int vorn_call_init_shader(vornRay* ray, vornShader* shader) {
    if (!shader || !ray) return 0;
    vorn::core::ShaderNode* node = node_of(shader);
    // A shader object the core did not make keeps its own state: it is simply called.
    if (!node) return shader->init(*ray);
    // A shader linked into others is initialised by the set-up and again by the shaders that
    // use it: each init must pair with one exit, so only the first call initialises.
    if (node->initialized) return node->init_result;
    const int r = shader->init(*ray);
    node->initialized = true;
    node->init_result = r;
    return r;
}

int vorn_call_bump_shader(vornVectorf& out, vornRay& ray, vornShader* shader) {
    if (!shader) return 0;
    return shader->bump(out, ray);
}

void vorn_call_exit_shader(vornScene*, vornShader* shader) {
    if (!shader) return;
    vorn::core::ShaderNode* node = node_of(shader);
    if (!node) {
        shader->exit(nullptr);
        return;
    }
    if (!node->initialized) return;
    shader->exit(nullptr);
    node->initialized = false;
}

void vorn_call_exit_shaders(vornScene* scene) {
    if (!scene || !scene->impl) return;
    for (auto& node : scene->impl->shaders) vorn_call_exit_shader(scene, node->shader);
}

int vorn_reinitialize_shader(vornRay* ray, vornShader* shader) {
    if (!shader || !ray) return 0;
    vorn::core::ShaderNode* node = node_of(shader);
    // A shader object the core did not make keeps its own state: it is simply called.
    if (!node) return shader->init(*ray);
    if (node->initialized) shader->exit(ray);
    node->initialized = false;
    const int ok = vorn_call_init_shader(ray, shader);
    // Its new values may let light through where it blocked, or block where it let through.
    vorn::core::note_accel_opacity(ray->scene);
    return ok;
}

const char* vorn_shader_definition(const vornShader* shader, const vornInstaller** installer) {
    vorn::core::ShaderNode* node = node_of(shader);
    if (installer) *installer = node ? node->installer : nullptr;
    return node ? node->type.c_str() : nullptr;
}

const char* vorn_shader_name(const vornShader* shader) {
    const char* name = vorn_shader_definition(shader);
    return name ? name : "";
}

int vorn_shader_version(const vornShader* shader) {
    vorn::core::ShaderNode* node = node_of(shader);
    return node ? node->installer->version() : 0;
}

int vorn_shader_id(const vornShader* shader) {
    vorn::core::ShaderNode* node = node_of(shader);
    return node ? node->id : 0;
}

unsigned vorn_shader_flags(const vornShader* shader) {
    vorn::core::ShaderNode* node = node_of(shader);
    return node ? node->installer->flags() : 0;
}

vornScene* vorn_shader_scene(const vornShader* shader) {
    vorn::core::ShaderNode* node = node_of(shader);
    return node ? node->scene : nullptr;
}

const vornMatrix* vorn_shader_transform(const vornShader* shader) {
    vorn::core::ShaderNode* node = node_of(shader);
    return node ? node->transform.get() : nullptr;
}

void vorn_shader_set_transform(vornShader* shader, const vornMatrix* transform) {
    vorn::core::ShaderNode* node = node_of(shader);
    if (!node) return;
    if (transform)
        node->transform = std::make_unique<vornMatrix>(*transform);
    else
        node->transform.reset();
}

vornShader* vorn_shader_from_id(vornScene* scene, int id) {
    if (!scene || !scene->impl) return nullptr;
    vorn::core::ShaderNode* node = scene->impl->find_shader(id);
    return node ? node->shader : nullptr;
}

int vorn_shader_get_id(vornScene*) {
    return vornScene_api::next_shader_id();
}

// ---- reflection ---------------------------------------------------------------------------

int vorn_shader_parameter_find(const vornShader* shader, const char* name) {
    vorn::core::ShaderNode* node = node_of(shader);
    return node ? node->find(name) : -1;
}

bool vorn_shader_parameter_data(const vornShader* shader, int index, const char** name, int* type,
                                int* offset, int* size, bool* has_subshader, bool* has_const_subshader) {
    vorn::core::ShaderNode* node = node_of(shader);
    if (!node || index < 0 || static_cast<size_t>(index) >= node->slots.size()) return false;
    const auto& slot = node->slots[static_cast<size_t>(index)];
    if (name) *name = slot.name.c_str();
    if (type) *type = slot.type;
    if (offset) *offset = slot.offset;
    if (size) *size = slot.size;
    if (has_subshader) *has_subshader = slot.sub != nullptr;
    if (has_const_subshader) *has_const_subshader = slot.sub_const != nullptr;
    return true;
}

bool vorn_shader_parameter_array_set(vornShader* shader, int index, const void* data, int64_t count) {
    vorn::core::ShaderNode* node = node_of(shader);
    if (!node || index < 0 || static_cast<size_t>(index) >= node->slots.size()) return false;
    auto& slot = node->slots[static_cast<size_t>(index)];
    if (!(slot.type & VORN_TYPE_ARRAY) || slot.offset < 0) return false;
    const vornPacked_array packed{data, count};
    return vorn::core::store_array_value(slot, reinterpret_cast<char*>(node->shader) + slot.offset, slot.type,
                                         &packed);
}

bool vorn_shader_parameter_string_take(vornShader* shader, int index, char* text) {
    vorn::core::ShaderNode* node = node_of(shader);
    if (!node || index < 0 || static_cast<size_t>(index) >= node->slots.size()) return false;
    auto& slot = node->slots[static_cast<size_t>(index)];
    if (slot.type != VORN_TYPE_STRING || slot.offset < 0) return false;
    vorn_free(slot.owned_string);
    slot.owned_string = text;
    std::memcpy(reinterpret_cast<char*>(node->shader) + slot.offset, &text, sizeof text);
    return true;
}

const char* vorn_shader_parameter_help(const vornShader* shader, const char* name) {
    vorn::core::ShaderNode* node = node_of(shader);
    const int i = node ? node->find(name) : -1;
    return i < 0 ? nullptr : node->slots[static_cast<size_t>(i)].description.c_str();
}

namespace {
vorn::core::ParameterSlot* slot_of(const vornShader* shader, int index) {
    vorn::core::ShaderNode* node = node_of(shader);
    if (!node || index < 0 || static_cast<size_t>(index) >= node->slots.size()) return nullptr;
    return &node->slots[static_cast<size_t>(index)];
}
}  // namespace

vornShader* vorn_shader_parameter_get_subshader(const vornShader* shader, int index) {
    auto* s = slot_of(shader, index);
    return s ? s->sub : nullptr;
}
vornShader* vorn_shader_parameter_get_subshader_const(const vornShader* shader, int index) {
    auto* s = slot_of(shader, index);
    return s ? s->sub_const : nullptr;
}
bool vorn_set_subshader(vornShader* shader, int index, vornShader* sub) {
    auto* s = slot_of(shader, index);
    if (!s || (sub && !vorn_is_shader(sub))) return false;
    s->sub = sub;
    return true;
}
bool vorn_set_subshader_const(vornShader* shader, int index, vornShader* sub) {
    auto* s = slot_of(shader, index);
    if (!s || (sub && !vorn_is_shader(sub))) return false;
    s->sub_const = sub;
    return true;
}
void vorn_clear_subshader(vornShader* shader, int index) {
    vorn_set_subshader(shader, index, nullptr);
}
void vorn_clear_subshader_const(vornShader* shader, int index) {
    vorn_set_subshader_const(shader, index, nullptr);
}
bool vorn_delete_subshader(vornShader* shader, int index) {
    auto* s = slot_of(shader, index);
    if (!s || !s->sub) return false;
    s->sub = nullptr;
    return true;
}

int vorn_get_num_subshaders(const vornShader* shader) {
    vorn::core::ShaderNode* node = node_of(shader);
    if (!node) return 0;
    int n = 0;
    for (const auto& s : node->slots) {
        if (s.sub) ++n;
        if (vorn_type_is_shader(s.type) && !(s.type & VORN_TYPE_ARRAY) && s.offset >= 0) {
            vornShader* p = nullptr;
            std::memcpy(&p, reinterpret_cast<const char*>(shader) + s.offset, sizeof p);
            if (p) ++n;
        }
    }
    return n;
}

vornShader* vorn_get_subshader(const vornShader* shader, int i) {
    vorn::core::ShaderNode* node = node_of(shader);
    if (!node || i < 0) return nullptr;
    for (const auto& s : node->slots) {
        if (s.sub && i-- == 0) return s.sub;
        if (vorn_type_is_shader(s.type) && !(s.type & VORN_TYPE_ARRAY) && s.offset >= 0) {
            vornShader* p = nullptr;
            std::memcpy(&p, reinterpret_cast<const char*>(shader) + s.offset, sizeof p);
            if (p && i-- == 0) return p;
        }
    }
    return nullptr;
}

int vorn_get_subshaders(const vornShader* shader, vornSubshader* out, int max) {
    vorn::core::ShaderNode* node = node_of(shader);
    if (!node) return 0;
    int n = 0;
    for (size_t i = 0; i < node->slots.size(); ++i) {
        const auto& s = node->slots[i];
        if (!s.sub) continue;
        if (out && n < max) {
            const int32_t t = s.type & 0xffff;
            const bool value = t == VORN_TYPE_COLOR || t == VORN_TYPE_COLOR_ALPHA || t == VORN_TYPE_FLOAT ||
                               t == VORN_TYPE_DOUBLE || t == VORN_TYPE_VECTOR || t == VORN_TYPE_INT ||
                               t == VORN_TYPE_FLOAT2 || t == VORN_TYPE_FLOAT4;
            out[n] = {s.sub, t * 16 + (value ? 8 : 0), static_cast<int32_t>(i)};
        }
        ++n;
    }
    return n;
}

int vorn_shader_definition_kind(const vornShader* shader) {
    vorn::core::ShaderNode* node = node_of(shader);
    return node && node->installer ? node->installer->return_type() : -1;
}

const void* vorn_shader_parameter_value(const vornShader* shader, int index, int type) {
    vorn::core::ShaderNode* node = node_of(shader);
    if (!node || index < 0 || static_cast<size_t>(index) >= node->slots.size()) return nullptr;
    const auto& s = node->slots[static_cast<size_t>(index)];
    if (s.offset < 0 || (type != 0 && s.type != type)) return nullptr;
    return reinterpret_cast<const char*>(node->shader) + s.offset;
}

// ---- copies and attributes ----------------------------------------------------------------

namespace {

// Makes to's parameter values equal from's (same definition): texts and arrays get their own
// copies, shader references and sub-shaders are shared.
bool copy_values(vorn::core::ShaderNode& from, vorn::core::ShaderNode& to) {
    if (from.installer != to.installer || from.slots.size() != to.slots.size()) return false;
    for (size_t i = 0; i < from.slots.size(); ++i) {
        vorn::core::ParameterSlot& a = from.slots[i];
        vorn::core::ParameterSlot& b = to.slots[i];
        b.sub = a.sub;
        b.sub_const = a.sub_const;
        if (a.offset < 0 || b.offset != a.offset) continue;
        const char* src = reinterpret_cast<const char*>(from.shader) + a.offset;
        char* dst = reinterpret_cast<char*>(to.shader) + b.offset;
        if (a.type == VORN_TYPE_STRING) {
            const char* s = nullptr;
            std::memcpy(&s, src, sizeof s);
            char* copy = s ? vorn_string_dup(s) : nullptr;
            vorn_free(b.owned_string);
            b.owned_string = copy;
            std::memcpy(dst, &copy, sizeof copy);
        } else if (a.type & VORN_TYPE_ARRAY) {
            const vornArray_storage storage = vorn::core::held_array(src);
            int esize = vorn_element_size(vorn_type_element(a.type));
            if ((a.type & VORN_TYPE_SHADER_REF) || esize <= 0) esize = sizeof(void*);
            void* copy = nullptr;
            if (!vorn::core::copy_array(a.type, storage.data, storage.count, esize, &copy)) return false;
            vorn::core::free_array(b.type, vorn::core::held_array(dst));
            vornArray_storage out{copy, copy ? storage.count : 0};
            std::memcpy(dst, &out, sizeof out);
        } else {
            std::memcpy(dst, src, static_cast<size_t>(a.size));
        }
    }
    to.attributes = from.attributes;
    if (from.transform)
        to.transform = std::make_unique<vornMatrix>(*from.transform);
    else
        to.transform.reset();
    return true;
}

}  // namespace

vornShader* vorn_shader_clone(vornScene* scene, const vornShader* shader) {
    vorn::core::ShaderNode* from = node_of(shader);
    if (!from || !vorn_is_shader(shader)) return nullptr;
    if (!scene) scene = from->scene;
    if (!scene || !scene->impl) return nullptr;
    const int id = vornScene_api::next_shader_id();
    std::unique_ptr<vorn::core::ShaderNode> node =
        vorn::core::make_shader_node(scene, from->type.c_str(), from->installer, id);
    if (!node || !copy_values(*from, *node)) {
        vorn_error("Shader \"%s\" could not be copied\n", from->type.c_str());
        return nullptr;
    }
    node->installer->build(scene, node->shader);
    vornShader* made = node->shader;
    scene->impl->shader_ids[id] = node.get();
    scene->impl->shaders.push_back(std::move(node));
    return made;
}

bool vorn_shader_copy(vornScene*, const vornShader* from, vornShader* to) {
    vorn::core::ShaderNode* a = node_of(from);
    vorn::core::ShaderNode* b = node_of(to);
    if (!a || !b || !vorn_is_shader(from) || !vorn_is_shader(to)) return false;
    if (a == b) return true;
    if (a->installer != b->installer) {
        vorn_error("Shader \"%s\" cannot take the values of a \"%s\"\n", b->type.c_str(), a->type.c_str());
        return false;
    }
    return copy_values(*a, *b);
}

const char* vorn_shader_attributes_get(const vornShader* shader) {
    vorn::core::ShaderNode* node = shader && vorn_is_shader(shader) ? node_of(shader) : nullptr;
    return node ? node->attributes.c_str() : "";
}

void vorn_shader_attributes_set(vornShader* shader, const char* text) {
    vorn::core::ShaderNode* node = shader && vorn_is_shader(shader) ? node_of(shader) : nullptr;
    if (node) node->attributes = text ? text : "";
}

bool vorn_shader_is_animation_dependent(const vornShader*) {
    return false;
}
