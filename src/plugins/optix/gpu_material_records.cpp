// Records of the shader families whose GPU records have a shape of their own: textures with
// handles looked up by name, mapped image textures, values evaluated on the CPU, lights, the
// cut-away, composites of sub-materials, labels and the bump sum.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gpu_family_support.h"
#include "gpu_material_table.h"
#include "gpu_texture_mapping.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

using vorn_optix::blockValue;
using vorn_optix::Record;
using vorn_optix::setBlock;

namespace {

size_t down8(size_t n) {
    return n & ~size_t(7);
}
bool owned(vornGPU_parameters& a) {
    return (vornGPU_parameters_flags(a) & VORN_GPU_PARAMETERS_FREE) != 0;
}
void freeBlock(vornGPU_parameters& a) {
    if (owned(a)) vorn_free(a.parameters);
    a.parameters = nullptr;
}

// What a volume texture answers to the volume-data query.
struct VolumeData {
    float* data = nullptr;
    int32_t width = 0, height = 0, depth = 0;
};
constexpr int kVolumeDataQuery = 0x100D;

}  // namespace

uint64_t vornGPU_materials::textureHandle(vornScene* scene, const char* name, uint32_t material) {
    if (!name || !store_) return 0;
    store_->loadTexture(scene, name);
    vornGPU_texture_record* texture = store_->findTexture(name);
    if (!texture) return 0;
    texture->useBy(material);
    return texture->handle();
}

uint64_t vornGPU_materials::convertTexture2(vornScene* scene, vornShader* shader, int32_t slot,
                                            int32_t program, uint32_t material) {
    vornGPU_parameters a;
    if (!gpuAnswer(scene, shader, material, a)) return 0;
    const size_t ds = a.parameters ? a.parameters_size : 0;
    int base = -1;
    for (int i = 0;; ++i) {
        int type = 0, offset = 0;
        if (!vorn_shader_parameter_data(shader, i, nullptr, &type, &offset)) break;
        if (base < 0) base = offset;
        if (!(type == 11 || (type & 0x10000)) || (type & 0x8000) || offset < base) continue;
        vornShader* referenced = nullptr;
        std::memcpy(&referenced, reinterpret_cast<const char*>(shader) + offset, sizeof referenced);
        if (!referenced) continue;
        const uint64_t pointer = convert(scene, referenced, -1, material);
        setBlock(a.parameters, ds, down8(static_cast<size_t>(offset - base)), pointer);
    }
    Record r((ds + 12) / 32 * 32 + 64);
    r.header(program, slot);
    r.put<uint64_t>(16, textureHandle(scene, vorn_optix::parameterText(shader, "texture"), material));
    r.copy(24, a.parameters, ds);
    r.put<int32_t>(24 + ds, std::strcmp(vorn_shader_name(shader), "texture2_rgba") == 0 ? 1 : 0);
    freeBlock(a);
    return submit(r.data(), r.size(), slot);
}

uint64_t vornGPU_materials::texturesRecord(vornScene* scene, vornShader* shader, int32_t slot,
                                           int32_t program, uint32_t material,
                                           std::initializer_list<const char*> names, size_t minimum) {
    vornGPU_parameters a;
    if (!gpuAnswer(scene, shader, material, a)) return 0;
    const size_t ds = a.parameters ? a.parameters_size : 0;
    Record r(std::max<size_t>(down8(ds) + 32, minimum));
    r.header(program, slot);
    r.copy(16, a.parameters, ds);
    freeBlock(a);
    size_t at = 16;
    for (const char* name : names) {
        r.put<uint64_t>(at, textureHandle(scene, vorn_optix::parameterText(shader, name), material));
        at += 8;
    }
    return submit(r.data(), r.size(), slot);
}

uint64_t vornGPU_materials::convertMatcap(vornScene* scene, vornShader* shader, int32_t slot, int32_t program,
                                          uint32_t material) {
    return texturesRecord(scene, shader, slot, program, material, {"matcap", "texture"}, 32);
}

uint64_t vornGPU_materials::convertTriplanar(vornScene* scene, vornShader* shader, int32_t slot,
                                             int32_t program, uint32_t material) {
    return texturesRecord(scene, shader, slot, program, material, {"textureX", "textureY", "textureZ"}, 40);
}

uint64_t vornGPU_materials::convertTiledTexture(vornScene* scene, vornShader* shader, int32_t slot,
                                                int32_t program, uint32_t material) {
    vornRay* ray = primaryRay(scene, material);
    if (ray) vorn_call_init_shader(ray, shader);
    releaseRay(scene, ray);
    vornGPU_parameters a;
    if (!gpuAnswer(scene, shader, material, a)) return 0;
    const size_t ds = a.parameters ? a.parameters_size : 0;
    // The names (the first parameter, a list of texts) and the tile factors belong together: the
    // shortest of the three lists decides.
    const vornArray_storage none{nullptr, 0};
    auto list = [&](int index, const char* name) {
        const int i = index >= 0 ? index : vorn_shader_parameter_find(shader, name);
        const void* v = i >= 0 ? vorn_shader_parameter_value(shader, i, 0) : nullptr;
        int type = 0;
        if (!v || !vorn_shader_parameter_data(shader, i, nullptr, &type, nullptr) || !(type & 0x8000))
            return none;
        vornArray_storage s{};
        std::memcpy(&s, v, sizeof s);
        if (s.count < 0 || !s.data) s.count = 0;
        return s;
    };
    const vornArray_storage names = list(0, nullptr), tu = list(-1, "tileu"), tv = list(-1, "tilev");
    const int64_t n = std::min({names.count, tu.count, tv.count});
    Record r(std::max<size_t>(down8(ds) + 32, 56 + 16 * static_cast<size_t>(n)));
    r.header(program, slot);
    r.copy(16, a.parameters, ds);
    freeBlock(a);
    for (int64_t i = 0; i < n; ++i) {
        const size_t at = 56 + 16 * static_cast<size_t>(i);
        r.put<uint64_t>(at, textureHandle(scene, static_cast<char**>(names.data)[i], material));
        r.put<float>(at + 8, static_cast<const float*>(tu.data)[i]);
        r.put<float>(at + 12, static_cast<const float*>(tv.data)[i]);
    }
    return submit(r.data(), r.size(), slot);
}

uint64_t vornGPU_materials::convertVolume(vornScene* scene, vornShader* shader, int32_t slot, int32_t program,
                                          uint32_t material) {
    const char* name = vorn_optix::parameterText(shader, "texture");
    if (!name || !store_) return 0;
    vornGPU_texture_record* texture = store_->findTexture(name);
    if (!texture) {
        vornRay* ray = primaryRay(scene, material);
        VolumeData volume;
        if (ray && vorn_call_info_shader(ray, shader, kVolumeDataQuery, &volume) && volume.data) {
            store_->createVolumeTexture(scene, name, volume.data, volume.width, volume.height, volume.depth);
            vorn_free(volume.data);
            texture = store_->findTexture(name);
        }
        releaseRay(scene, ray);
    }
    vornGPU_parameters a;
    if (!gpuAnswer(scene, shader, material, a)) return 0;
    const size_t ds = a.parameters ? a.parameters_size : 0;
    Record r(std::max<size_t>(down8(ds) + 32, 88));
    r.header(program, slot);
    r.copy(16, a.parameters, ds);
    freeBlock(a);
    uint64_t handle = 0;
    if (texture) {
        texture->useBy(material);
        handle = texture->handle();
    }
    r.put<uint64_t>(80, handle);
    return submit(r.data(), r.size(), slot);
}

uint64_t vornGPU_materials::convertTexture(vornScene* scene, vornShader* shader, int32_t slot,
                                           int32_t program, uint32_t material) {
    using namespace vorn_optix;
    const char* name = vorn_shader_name(shader);
    const int32_t project = parameterInt(shader, "project", 0);
    float colorScale = 0.0f, contrast = 0.0f, bump = 0.0f;
    parameterFloat(shader, "color_scale", colorScale);
    const bool hasContrast = parameterFloat(shader, "contrast", contrast);
    parameterFloat(shader, "bump_scale", bump);
    if (project >= 9 && project <= 11) {
        Record r(72);
        r.header(store_ ? store_->findProgram("matcap") : -1, slot);
        r.put<uint64_t>(16, textureHandle(scene, parameterText(shader, "texture"), material));
        r.put<uint64_t>(24, textureHandle(scene, parameterText(shader, "texture2"), material));
        r.put<int32_t>(32, project - 9);
        r.put<float>(40, colorScale);
        r.put<float>(44, contrast);
        r.put<float>(48, hasContrast && contrast > -1.0f ? contrast + 1.0f : 1.0f);
        return submit(r.data(), r.size(), slot);
    }
    Record r(272);
    r.header(program, slot);
    r.put<uint64_t>(16, textureHandle(scene, parameterText(shader, "texture"), material));
    // The mapping words and matrix of the shader's placement; without the RT API's parameter
    // list the record carries the identity mapping.
    vornRT_api* api = scene ? vorn_get_rt_api(scene) : nullptr;
    std::unique_ptr<vornParameter_edit> list(api ? api->material_shader_parameters_get(material, shader)
                                                 : nullptr);
    if (list) {
        vorn::optix::ImageTextureMapping mapping(scene, list.get());
        if (vornObject* object = vorn_object_from_id(scene, static_cast<int>(material)))
            mapping.setupObjectTransform(object);
        mapping.setupDeviceMapping();
        r.copy(24, &mapping.words, sizeof mapping.words);
        vornMatrix g = mapping.G;
        g.transpose();
        float words[16];
        g.copy_to_array(words);
        r.copy(72, words, sizeof words);
        r.put<uint64_t>(136, mapping.last);
    } else {
        for (int i = 0; i < 4; ++i) r.put<float>(72 + 4 * static_cast<size_t>(i * 5), 1.0f);
    }
    r.put<float>(208, colorScale);
    r.put<float>(212, contrast);
    r.put<float>(216, bump);
    const bool normal = std::strcmp(name, "texture_bumpmap_normal") == 0 ||
                        std::strcmp(name, "texture_normalmap_normal") == 0;
    r.put<int32_t>(220, std::strcmp(name, "texture_bumpmap_normal") == 0 ? 0 : 1);
    float value[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (normal) {
        value[0] = 0.0f, value[1] = 0.0f, value[2] = 1.0f;
        parameterColor(shader, "default_normal", value, 3);
        value[3] = 1.0f;
    } else if (std::strcmp(name, "texture_rgba") == 0) {
        if (!parameterColor(shader, "default_color", value, 4))
            parameterColor(shader, "default_color", value, 3);
    } else {
        parameterColor(shader, "default_color", value, 3);
        value[3] = 1.0f;
    }
    r.copy(224, value, sizeof value);
    r.put<int32_t>(240, parameterInt(shader, "modulate", 0) ? 1 : 0);
    r.put<int32_t>(248, std::strcmp(name, "texture_rgba") == 0 ? 1 : 0);
    return submit(r.data(), r.size(), slot);
}

uint64_t vornGPU_materials::convertAnimation(vornScene* scene, vornShader* shader, int32_t slot,
                                             int32_t program, uint32_t material) {
    vornRay* ray = primaryRay(scene, material);
    float value[4] = {};
    bool answered = false;
    if (ray) {
        vorn_call_init_shader(ray, shader);
        answered = vorn_call_info_shader(ray, shader, 0, value) != 0;
    }
    releaseRay(scene, ray);
    if (!answered) return 0;
    Record r(32);
    r.header(program, slot);
    const bool colour = std::strcmp(vorn_shader_name(shader), "animation_color") == 0;
    r.copy(16, value, colour ? 12 : 4);
    return submit(r.data(), r.size(), slot);
}

namespace {
// Replaces the shader pointer at `at` of the block by its converted record.
void convertAt(vornGPU_materials& table, vornScene* scene, vornGPU_parameters& a, size_t at,
               uint32_t material) {
    const size_t ds = a.parameters ? a.parameters_size : 0;
    vornShader* s = nullptr;
    if (a.parameters && at + 8 <= ds) std::memcpy(&s, static_cast<char*>(a.parameters) + at, sizeof s);
    if (!s) return;
    setBlock(a.parameters, ds, at, table.convert(scene, s, -1, material));
}
}  // namespace

uint64_t vornGPU_materials::lightRecord(vornScene* scene, vornShader* shader, int32_t slot, int32_t program,
                                        uint32_t material, const char* kind, size_t bytes) {
    vornGPU_parameters a;
    if (!gpuAnswer(scene, shader, material, a)) {
        vorn_critical("Cannot get gpu parameters for the %s material?\n", kind);
        return 0;
    }
    convertAt(*this, scene, a, 32, material);
    Record r(68);
    r.header(program, slot);
    r.copy(16, a.parameters, std::min<size_t>(bytes, a.parameters ? a.parameters_size : 0));
    freeBlock(a);
    return submit(r.data(), r.size(), slot);
}

uint64_t vornGPU_materials::convertMeshLight(vornScene* scene, vornShader* shader, int32_t slot,
                                             int32_t program, uint32_t material) {
    return lightRecord(scene, shader, slot, program, material, "area light", 48);
}

uint64_t vornGPU_materials::convertSpotLight(vornScene* scene, vornShader* shader, int32_t slot,
                                             int32_t program, uint32_t material) {
    return lightRecord(scene, shader, slot, program, material, "spot light", 40);
}

uint64_t vornGPU_materials::convertCutaway(vornScene* scene, vornShader* shader, int32_t slot,
                                           int32_t program, uint32_t material) {
    vornGPU_parameters a;
    if (!gpuAnswer(scene, shader, material, a)) return 0;
    const size_t ds = a.parameters ? a.parameters_size : 0;
    convertAt(*this, scene, a, 8, material);
    if (store_) {
        store_->clearMarkedObjects();
        const auto* ids = blockValue<const int32_t*>(a.parameters, ds, 32);
        const int32_t count = std::max(blockValue<int32_t>(a.parameters, ds, 40), 0);
        for (int32_t i = 0; ids && i < count; ++i) store_->markObject(ids[i]);
    }
    Record r(68);
    r.header(program, slot);
    r.copy(16, a.parameters, std::min<size_t>(48, ds));
    freeBlock(a);
    return submit(r.data(), r.size(), slot);
}

uint64_t vornGPU_materials::convertBacksideMask(vornScene*, vornShader*, int32_t slot, int32_t program,
                                                uint32_t) {
    Record r(32);
    r.header(program, slot);
    return submit(r.data(), r.size(), slot);
}

uint64_t vornGPU_materials::convertTexturePreview(vornScene* scene, vornShader* shader, int32_t slot,
                                                  int32_t program, uint32_t material) {
    vornGPU_parameters a;
    if (!gpuAnswer(scene, shader, material, a)) return 0;
    convertAt(*this, scene, a, 0, material);
    Record r(48);
    r.header(program, slot);
    r.copy(16, a.parameters, std::min<size_t>(24, a.parameters ? a.parameters_size : 0));
    freeBlock(a);
    return submit(r.data(), r.size(), slot);
}

uint64_t vornGPU_materials::convertComposite(vornScene* scene, vornShader* shader, int32_t slot,
                                             int32_t program, uint32_t material) {
    vornGPU_parameters a;
    if (!gpuAnswer(scene, shader, material, a)) {
        vorn_critical("Cannot get gpu parameters for composite material?\n");
        return 0;
    }
    const size_t ds = a.parameters ? a.parameters_size : 0;
    auto* const* list = blockValue<vornShader* const*>(a.parameters, ds, 0);
    const int32_t count = list ? std::max(blockValue<int32_t>(a.parameters, ds, 8), 0) : 0;
    const std::vector<vornShader*> subs(list, list + count);
    vornRay* ray = primaryRay(scene, material);
    uint64_t result = 0;
    std::vector<uint64_t> pointers;
    if (store_) {
        vornGPU_resource_key key;
        setBlock(a.parameters, ds, 0, reserveExtra(subs.size() * 8, key));
        Record r(52);
        r.header(program, slot);
        r.copy(16, a.parameters, std::min<size_t>(24, ds));
        freeBlock(a);
        result = submit(r.data(), r.size(), slot);
        for (vornShader* sub : subs) {
            if (ray && sub) vorn_call_init_shader(ray, sub);
            pointers.push_back(convert(scene, sub, -1, material));
        }
        releaseRay(scene, ray);
        fillExtra(key, pointers.data(), pointers.size() * 8);
        return result;
    }
    freeBlock(a);
    releaseRay(scene, ray);
    return result;
}

uint64_t vornGPU_materials::convertLabel(vornScene* scene, vornShader*, int32_t slot, uint32_t material,
                                         vornGPU_parameters& answer) {
    auto* replacement = static_cast<vornShader*>(answer.parameters);
    if (!replacement) {
        vorn_critical("Cannot get gpu parameters for label material?\n");
        return 0;
    }
    vornRay* ray = primaryRay(scene, material);
    if (ray) vorn_call_init_shader(ray, replacement);
    releaseRay(scene, ray);
    return convert(scene, replacement, slot, material);
}

void vornGPU_materials::linkBumpAdd(vornScene* scene, vornGPU_parameters& answer, uint32_t material,
                                    vornShader* shader) {
    const size_t ds = answer.parameters ? answer.parameters_size : 0;
    const char* names[] = {"bump_1", "bump_2"};
    for (size_t i = 0; i < 2; ++i) {
        vornShader* bump = vorn_optix::parameterShader(shader, names[i]);
        setBlock(answer.parameters, ds, 8 * i, bump ? convert(scene, bump, -1, material) : uint64_t(0));
    }
}
