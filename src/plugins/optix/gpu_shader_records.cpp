// Conversion of core shaders into GPU records: the generic layout from the block a shader gives,
// the layout from its parameter table, the empty material and the filing of finished records.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gpu_material_table.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace {

// The back end's debug trace: takes printf-style arguments and prints nothing.
template <class... A>
void trace(const char*, A...) {}

bool isShaderReference(int type) {
    return type == 11 || (type & 0x10000) != 0;
}
bool isShaderArray(int type) {
    return (type & 0x18000) == 0x18000 || type == 0x800B;
}
size_t round16(size_t n) {
    return (n + 15) & ~size_t(15);
}

const char* materialName(vornScene* scene, uint32_t id) {
    const vornMaterial* m = scene ? vorn_material_from_id(*scene, id) : nullptr;
    return m && m->name ? m->name : "";
}

struct Converter {
    using Family = uint64_t (vornGPU_materials::*)(vornScene*, vornShader*, int32_t, int32_t, uint32_t);
    const char* name;
    Family family;
};

const Converter kFamilies[] = {
    {"texture2_rgb", &vornGPU_materials::convertTexture2},
    {"texture2_rgba", &vornGPU_materials::convertTexture2},
    {"texture_rgb", &vornGPU_materials::convertTexture},
    {"texture_rgba", &vornGPU_materials::convertTexture},
    {"texture_normalmap_normal", &vornGPU_materials::convertTexture},
    {"texture_bumpmap_normal", &vornGPU_materials::convertTexture},
    {"vorn_composite", &vornGPU_materials::convertComposite},
    {"vorn_mesh_light", &vornGPU_materials::convertMeshLight},
    {"matcap", &vornGPU_materials::convertMatcap},
    {"triplanar", &vornGPU_materials::convertTriplanar},
    {"vorn_volume", &vornGPU_materials::convertVolume},
    {"vorn_tiled_texturemap", &vornGPU_materials::convertTiledTexture},
    {"animation_curve", &vornGPU_materials::convertAnimation},
    {"animation_float", &vornGPU_materials::convertAnimation},
    {"animation_color", &vornGPU_materials::convertAnimation},
    {"vorn_multilayer_thinfilm", &vornGPU_materials::convertThinFilm},
    {"vorn_spotlight", &vornGPU_materials::convertSpotLight},
    {"vorn_real_cloth", &vornGPU_materials::convertRealCloth},
    {"vorn_backside_mask", &vornGPU_materials::convertBacksideMask},
    {"bsdf_axf_volumetric", &vornGPU_materials::convertAxfVolumetric},
    {"vorn_texture_preview", &vornGPU_materials::convertTexturePreview},
    {"vorn_cutaway", &vornGPU_materials::convertCutaway},
};

}  // namespace

bool vornGPU_materials::gpuAnswer(vornScene* scene, vornShader* shader, uint32_t material,
                                  vornGPU_parameters& out) {
    out = vornGPU_parameters{};
    vornGPU_parameters_material(out) = material;
    vornShader* base = shader ? vorn_shader_base_get(shader) : nullptr;
    if (!base || !scene) return false;
    return base->gpu_program(&out, *scene) != 0;
}

uint64_t vornGPU_materials::emptyRecord(const char* program, int32_t slot) {
    unsigned char record[36] = {};
    vornGPU_record header;
    header.program = store_ ? store_->findProgram(program) : -1;
    header.slot = slot;
    std::memcpy(record, &header, sizeof header);
    const float one = 1.0f;
    std::memcpy(record + 16, &one, 4);
    std::memcpy(record + 24, &one, 4);
    return submit(record, sizeof record, slot);
}

uint64_t vornGPU_materials::submit(void* record, size_t size, int32_t slot) {
    if (!store_ || !record || size < sizeof(vornGPU_record)) return 0;
    vornGPU_record header;
    std::memcpy(&header, record, sizeof header);
    if (store_->programKind(header.program) == 0) header.flags |= 0x10;
    std::memcpy(record, &header, sizeof header);
    if (slot < 0) return addBuffer(record, size);
    return fileOwnRecord(slot, record, size);
}

uint64_t vornGPU_materials::convert(vornScene* scene, vornShader* shader, int32_t slot, uint32_t materialId) {
    if (!shader) return 0;
    // A graph that leads back into a shader on its own path (or nests without end) would recurse
    // until the stack overflows: such a shader becomes the empty material.
    if (std::find(path_.begin(), path_.end(), shader) != path_.end() || path_.size() >= kMaxDepth) {
        vorn_critical(
            "Shader graph of material %s refers to itself or nests too deeply - using empty material\n",
            materialName(scene, materialId));
        const char* name = vorn_shader_name(shader);
        return emptyRecord(store_ && store_->isTextureProgram(name) ? "empty_texture" : "empty", slot);
    }
    path_.push_back(shader);
    const uint64_t record = convertChecked(scene, shader, slot, materialId);
    path_.pop_back();
    return record;
}

uint64_t vornGPU_materials::convertChecked(vornScene* scene, vornShader* shader, int32_t slot,
                                           uint32_t materialId) {
    const char* name = vorn_shader_name(shader);
    int32_t program = store_ ? store_->findProgram(name) : -1;
    vornGPU_parameters answer;
    if (program < 0 && gpuAnswer(scene, shader, materialId, answer)) {
        const bool owned = (vornGPU_parameters_flags(answer) & VORN_GPU_PARAMETERS_FREE) != 0;
        if (answer.program_length > 0 && answer.program) {
            const int32_t kind = (vornGPU_parameters_flags(answer) & VORN_GPU_PARAMETERS_MATERIAL) ? 0 : 1;
            if (!store_ || !store_->compileProgram(scene, name, answer.program, answer.program_length, kind))
                vorn_critical("Failed compiling GPU shader %s\n", name);
            else
                program = store_->findProgram(name);
            if (owned) vorn_free(answer.parameters);
        } else if (std::strcmp(name, "vorn_label") == 0) {
            return convertLabel(scene, shader, slot, materialId, answer);
        } else if (owned) {
            vorn_free(answer.parameters);
        }
    }
    if (program < 0) {
        if (std::strcmp(name, "edgeshader_disabled") != 0) {
            vorn_warning("No shader available for \"%s\" - using empty material\n", name);
            if (error_info_) error_info_->no_gpu_program(static_cast<int32_t>(materialId), shader);
        }
        return emptyRecord(store_ && store_->isTextureProgram(name) ? "empty_texture" : "empty", slot);
    }
    for (const Converter& c : kFamilies) {
        if (std::strcmp(name, c.name) != 0) continue;
        if (!kCutawayRecord && c.family == &vornGPU_materials::convertCutaway) break;
        return (this->*c.family)(scene, shader, slot, program, materialId);
    }

    if (!gpuAnswer(scene, shader, materialId, answer))
        return convertCustom(scene, shader, slot, program, materialId);
    const int32_t flags = vornGPU_parameters_flags(answer);
    if (answer.parameters) {
        if (flags & VORN_GPU_PARAMETERS_GLASS)
            attachGlassMedium(scene, answer, slot, materialId);
        else if (flags & VORN_GPU_PARAMETERS_HOMOGENEOUS)
            attachHomogeneousMedium(scene, answer, slot, materialId);
        else if (flags & VORN_GPU_PARAMETERS_TRANSLUCENT)
            attachTranslucentMedium(scene, answer, slot, materialId);
        else if (flags & VORN_GPU_PARAMETERS_SCATTERING)
            attachScatteringMedium(scene, answer, slot, materialId);
        else if (std::strcmp(name, "vorn_bumpmap_add") == 0)
            linkBumpAdd(scene, answer, materialId, shader);
    }
    return genericRecord(scene, shader, slot, program, materialId, answer, true);
}

uint64_t vornGPU_materials::genericRecord(vornScene* scene, vornShader* shader, int32_t slot, int32_t program,
                                          uint32_t material, vornGPU_parameters& answer, bool checkKinds) {
    const char* name = vorn_shader_name(shader);
    const bool owned = (vornGPU_parameters_flags(answer) & VORN_GPU_PARAMETERS_FREE) != 0;
    const size_t dataSize = answer.parameters ? answer.parameters_size : 0;
    const size_t P = round16(dataSize);
    // The layout word keeps 16 bits of the padded size: a larger block cannot be described.
    if (P >= 65536) {
        vorn_warning("GPU parameters of shader \"%s\" are too large (%zu bytes) - using empty material\n",
                     name, dataSize);
        if (owned) vorn_free(answer.parameters);
        return emptyRecord(store_ && store_->isTextureProgram(name) ? "empty_texture" : "empty", slot);
    }
    const int count = vorn_get_subshaders(shader, nullptr, 0);
    std::vector<vornSubshader> subs(static_cast<size_t>(count));
    if (count > 0) vorn_get_subshaders(shader, subs.data(), count);
    const size_t n = subs.size();
    std::vector<unsigned char> record(16 + 16 * n + P, 0);
    vornGPU_record header;
    header.program = program;
    header.layout = n == 0 ? 0u : static_cast<uint32_t>(n) | static_cast<uint32_t>(P << 16);
    header.slot = slot;
    std::memcpy(record.data(), &header, sizeof header);
    for (size_t i = 0; i < n; ++i) {
        uint64_t pointer = 0;
        if (checkKinds && vorn_shader_definition_kind(subs[i].shader) == 2 && (subs[i].slot_type & 15) != 8) {
            vorn_critical("Material '%s' have invalid subshader for shader '%s'! Skipping...\n",
                          materialName(scene, material), name);
            unsigned char empty[36] = {};
            vornGPU_record e;
            e.program = store_ ? store_->findProgram("empty_texture") : -1;
            if (store_ && store_->programKind(e.program) == 0) e.flags |= 0x10;
            std::memcpy(empty, &e, sizeof e);
            const float one = 1.0f;
            std::memcpy(empty + 16, &one, 4);
            std::memcpy(empty + 24, &one, 4);
            pointer = store_ ? addBuffer(empty, sizeof empty) : 0;
        } else {
            pointer = convert(scene, subs[i].shader, -1, material);
        }
        const int32_t value = subs[i].slot_type - 8;
        std::memcpy(record.data() + 16 + 16 * i, &pointer, 8);
        std::memcpy(record.data() + 24 + 16 * i, &value, 4);
    }
    unsigned char* block = record.data() + 16 + 16 * n;
    if (dataSize) std::memcpy(block, answer.parameters, dataSize);
    // The shader references in the block become the device pointers of their records.
    int base = -1;
    for (int i = 0; checkKinds; ++i) {
        const char* pname = nullptr;
        int type = 0, offset = 0;
        if (!vorn_shader_parameter_data(shader, i, &pname, &type, &offset)) break;
        if (base < 0) base = offset;
        if (!isShaderReference(type) || isShaderArray(type) || (type & 0x8000) || offset < base) continue;
        vornShader* referenced = nullptr;
        std::memcpy(&referenced, reinterpret_cast<const char*>(shader) + offset, sizeof referenced);
        if (!referenced) continue;
        const uint64_t pointer = convert(scene, referenced, -1, material);
        const size_t at = static_cast<size_t>(offset - base);
        if (at + 8 <= P) std::memcpy(block + at, &pointer, 8);
        vorn_info("Setting sub shader pointer %s at %d\n", pname, static_cast<int>(16 * n + at));
    }
    if (owned) vorn_free(answer.parameters);
    answer.parameters = nullptr;
    return submit(record.data(), record.size(), slot);
}

uint64_t vornGPU_materials::convertCustom(vornScene* scene, vornShader* shader, int32_t slot, int32_t program,
                                          uint32_t material) {
    const char* name = vorn_shader_name(shader);
    trace("Creating customized shader layout for %s, program %d\n", name, program);
    int count = 0, base = -1, end = 0;
    size_t sum = 0;
    bool references = false;
    for (int i = 0;; ++i) {
        int type = 0, offset = 0, size = 0;
        if (!vorn_shader_parameter_data(shader, i, nullptr, &type, &offset, &size)) break;
        ++count;
        if (offset < 0) continue;
        if (base < 0) base = offset;
        sum += static_cast<size_t>(std::max(size, 0));
        end = std::max(end, offset + std::max(size, 0));
        references = references || isShaderReference(type) || isShaderArray(type);
    }
    // The parameters as they lie in the shader object, alignment gaps included.
    const size_t span = base < 0 ? 0 : static_cast<size_t>(end - base);
    std::vector<unsigned char> values(span);
    if (span) std::memcpy(values.data(), reinterpret_cast<const char*>(shader) + base, span);
    if (references) {
        for (int i = 0;; ++i) {
            int type = 0, offset = 0;
            if (!vorn_shader_parameter_data(shader, i, nullptr, &type, &offset)) break;
            if (!isShaderReference(type) || isShaderArray(type) || (type & 0x8000) || offset < base) continue;
            vornShader* referenced = nullptr;
            std::memcpy(&referenced, reinterpret_cast<const char*>(shader) + offset, sizeof referenced);
            if (!referenced) continue;
            vornRay* ray = primaryRay(scene, material);
            if (ray) vorn_call_init_shader(ray, referenced);
            releaseRay(scene, ray);
            const uint64_t pointer = convert(scene, referenced, -1, material);
            const size_t at = static_cast<size_t>(offset - base);
            if (at + 8 <= values.size()) std::memcpy(values.data() + at, &pointer, 8);
        }
    }
    trace("Shader \"%s\" has %d parameters and a parameter size = %d\n", name, count, static_cast<int>(sum));
    vornGPU_parameters answer{};
    answer.parameters = values.empty() ? nullptr : values.data();
    answer.parameters_size = static_cast<uint32_t>(values.size());
    return genericRecord(scene, shader, slot, program, material, answer, false);
}
