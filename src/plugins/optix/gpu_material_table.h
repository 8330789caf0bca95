#pragma once
// vornGPU_materials: the context's table of the scene's materials as the GPU sees them. Every
// material met on a renderable object gets a dense slot; slot x records per material is its
// offset into the hit part of the shader binding table. Loading converts each material's
// surface shader, with every shader it refers to, into records in device memory (kept by the
// resource store) and notes per material the device pointer of an optional medium record.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "gpu_resources.h"
#include "vorn/gpu.h"

class vornError_info;
class vornShader;
struct vornRay;
struct vornScene;
struct vornMaterial;

// The block a shader hands over for the GPU (the core's vornGPU_shader): code, data, code size,
// data size, then the material id the caller sets and the flags the shader sets.
using vornGPU_parameters = vornGPU_shader;
enum : int32_t {
    VORN_GPU_PARAMETERS_FREE = 0x1,      // data is a vorn_malloc block the caller frees
    VORN_GPU_PARAMETERS_MATERIAL = 0x2,  // a material program (else a texture program)
    VORN_GPU_PARAMETERS_GLASS = 0x20,
    VORN_GPU_PARAMETERS_HOMOGENEOUS = 0x40,
    VORN_GPU_PARAMETERS_TRANSLUCENT = 0x80,
    VORN_GPU_PARAMETERS_SCATTERING = 0x200,
};
inline uint32_t& vornGPU_parameters_material(vornGPU_parameters& p) {
    return p.unused;
}
inline int32_t& vornGPU_parameters_flags(vornGPU_parameters& p) {
    return p.kind;
}

// The header every GPU record starts with.
struct vornGPU_record {
    int32_t program = 0;
    uint32_t layout = 0;
    uint32_t flags = 0;
    int32_t slot = -1;
};
static_assert(sizeof(vornGPU_record) == 16, "the record header is 16 bytes");

struct vornGPU_material_entry {
    uint32_t id = 0;
    uint64_t medium = 0;      // device pointer of the medium record, 0 for none
    std::string medium_name;  // the medium program's name
};

class vornOptix_gpu_api;

class vornGPU_materials {
public:
    virtual ~vornGPU_materials() = default;

    void init(vornScene* scene, int32_t recordsPerMaterial, vornGPU_api* gpuApi, vornGPU_resources* store);
    bool add(uint32_t id, int32_t owner);
    virtual void load(vornScene* scene);
    void reload(vornScene* scene, vornRay* ray, int32_t slot);
    virtual void reloadMaterial(vornScene* scene, uint32_t id);
    virtual void reloadFlagged(vornScene* scene);
    virtual void clear(vornScene* scene);
    int32_t slotOf(uint32_t id) const;
    int32_t sbtOffsetOf(uint32_t id) const;
    virtual uint64_t recordOf(uint32_t id) const;
    uint64_t mediumOf(uint32_t id) const;
    void setMedium(int32_t slot, uint64_t medium, const char* name);
    // The entries in slot order (the callable-stack computation walks them).
    virtual const std::vector<vornGPU_material_entry>& entries() const { return entries_; }
    virtual uint32_t material_count() const { return static_cast<uint32_t>(entries_.size()); }
    // A further block of the material being converted with a copy of the bytes; its address.
    virtual uint64_t addBuffer(const void* data, size_t size);
    // Whether the shaders' raw data (the upload context's record requests) go to addBuffer
    // rather than to the upload context's own records.
    virtual bool keepsRawData() const { return false; }

    uint64_t convert(vornScene* scene, vornShader* shader, int32_t slot, uint32_t materialId);
    uint64_t convertCustom(vornScene* scene, vornShader* shader, int32_t slot, int32_t program,
                           uint32_t materialId);
    uint64_t submit(void* record, size_t size, int32_t slot);

    // Family records.
    uint64_t convertTexture2(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertMatcap(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertTriplanar(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertTiledTexture(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertVolume(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertTexture(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertAnimation(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertMeshLight(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertSpotLight(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertCutaway(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertBacksideMask(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertTexturePreview(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertComposite(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertLabel(vornScene*, vornShader*, int32_t slot, uint32_t material,
                          vornGPU_parameters& answer);
    void linkBumpAdd(vornScene*, vornGPU_parameters& answer, uint32_t material, vornShader* shader);

    // Medium records.
    void attachGlassMedium(vornScene*, vornGPU_parameters& answer, int32_t slot, uint32_t material);
    void attachHomogeneousMedium(vornScene*, vornGPU_parameters& answer, int32_t slot, uint32_t material);
    void attachTranslucentMedium(vornScene*, vornGPU_parameters& answer, int32_t slot, uint32_t material);
    void attachScatteringMedium(vornScene*, vornGPU_parameters& answer, int32_t slot, uint32_t material);
    uint64_t convertThinFilm(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertRealCloth(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    uint64_t convertAxfVolumetric(vornScene*, vornShader*, int32_t slot, int32_t program, uint32_t material);
    static void translucentCoefficients(const float* colour, const float* radius, float scale,
                                        float* extinction, float* scattering);

    const std::unordered_set<uint32_t>& flagged() const { return flagged_; }
    const std::map<uint32_t, int32_t>& owners() const { return owners_; }
    uint32_t currentMaterial() const { return current_material_; }
    vornGPU_resources* store() const { return store_; }

    // Deepest shader graph a conversion follows.
    static constexpr size_t kMaxDepth = 64;
    // Whether the cut-away has a record of its own; the path tracer's build converts it with the
    // generic layout like any other shader.
    static constexpr bool kCutawayRecord = VORN_OPTIX_ABI != 36;

private:
    // Asks the shader for its GPU block (material id set, flags cleared); false without an answer.
    bool gpuAnswer(vornScene* scene, vornShader* shader, uint32_t material, vornGPU_parameters& out);
    uint64_t emptyRecord(const char* program, int32_t slot);
    // The 68-byte record of a light material: its block's first `bytes` bytes after the header;
    // `kind` names the light in the message of a shader without GPU parameters.
    uint64_t lightRecord(vornScene* scene, vornShader* shader, int32_t slot, int32_t program,
                         uint32_t material, const char* kind, size_t bytes);
    uint64_t textureHandle(vornScene* scene, const char* name, uint32_t material);
    // The shader's block behind the header (at least `minimum` bytes), its first words the handles
    // of the named textures.
    uint64_t texturesRecord(vornScene* scene, vornShader* shader, int32_t slot, int32_t program,
                            uint32_t material, std::initializer_list<const char*> names, size_t minimum);
    uint64_t convertChecked(vornScene* scene, vornShader* shader, int32_t slot, uint32_t materialId);
    uint64_t genericRecord(vornScene* scene, vornShader* shader, int32_t slot, int32_t program,
                           uint32_t material, vornGPU_parameters& answer, bool fromBlock);
    // Takes the primary ray with the material (by id) as its material; release with releaseRay.
    vornRay* primaryRay(vornScene* scene, uint32_t material);
    void releaseRay(vornScene* scene, vornRay* ray);
    uint64_t fileMedium(const void* record, size_t size);

    vornGPU_api* gpu_api_ = nullptr;
    vornError_info* error_info_ = nullptr;
    int32_t records_per_material_ = 5;
    int32_t count_ = 0;
    std::map<uint32_t, int32_t> slots_;
    std::map<uint32_t, int32_t> owners_;
    std::unordered_set<uint32_t> flagged_;
    vornGPU_resources* store_ = nullptr;
    uint32_t current_material_ = static_cast<uint32_t>(-1);
    std::vector<const vornShader*> path_;  // the shaders being converted, outermost first

protected:
    // Where the finished records go: the resource store's records of the current material here,
    // the loader's own blocks in the path tracer's build.
    // The record of the material in `slot` (its own block); its address.
    virtual uint64_t fileOwnRecord(int32_t slot, const void* record, size_t size);
    // A further block of `size` bytes whose contents come later (fillExtra); its address.
    virtual uint64_t reserveExtra(size_t size, vornGPU_resource_key& key);
    virtual void fillExtra(const vornGPU_resource_key& key, const void* data, size_t size);

    std::vector<vornGPU_material_entry> entries_;
};

// The context's material table: this one over the resource store, or in the path tracer's build
// that plug-in's own loader (defined there).
std::unique_ptr<vornGPU_materials> vornOptix_make_materials();
