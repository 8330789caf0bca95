#pragma once
// The scene's light sources as the GPU programs sample them: one 192-byte record per emitter (its
// transform, material, power and cumulative selection probability), the concatenated photometric
// blocks of IES lights and the concatenated sampling blocks of emitting meshes, plus per pass up
// to 32 emission samples drawn on the host and one sample of a randomly chosen emitter.
//
// One set serves every device of a renderer: the primary device's conversion refills the
// emitter list, every device keeps its own host copy of the records.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gpu_buffer.h"
#include "launch_parameters.h"
#include "vorn/color.h"

#ifndef VORN_OPTIX_ABI
#define VORN_OPTIX_ABI 60
#endif

#include "vorn/types.h"

class vornGPU_materials;
class vornGPU_instances;
class vornOptix_programs;

enum : uint32_t {
    VORN_OPTIX_EMITTER_AT_INFINITY = 0x2000,  // no object, no material (the environment, distant lights)
    VORN_OPTIX_EMITTER_MESH = 0x20000,        // has a mesh-sampling block
};

// The device record of one emitter.
struct vornGPU_emitter {
    float transform[16];   // 0: object to world, transposed
    float inverse[16];     // 64: world to object, transposed
    uint64_t material;     // 128: the material's GPU record
    uint64_t medium;       // 136: the enclosing medium's material record, 0 for none
    int32_t ies_offset;    // 144: byte offset into the IES table, -1 for none
    int32_t object_index;  // 148: in the back end's object list, -1 when not found
    uint32_t flags;        // 152
    float center[3];       // 156
    float power3[3];       // 168
    float power;           // 180: the maximum power the shader reports
    float probability;     // 184: cumulative selection probability
    int32_t mesh_offset;   // 188: byte offset into the mesh table, -1 for none
};
static_assert(sizeof(vornGPU_emitter) == 192);
static_assert(offsetof(vornGPU_emitter, material) == 128);
static_assert(offsetof(vornGPU_emitter, ies_offset) == 144);
static_assert(offsetof(vornGPU_emitter, center) == 156);
static_assert(offsetof(vornGPU_emitter, power3) == 168);
static_assert(offsetof(vornGPU_emitter, probability) == 184);
static_assert(offsetof(vornGPU_emitter, mesh_offset) == 188);

// One emission sample.
struct vornGPU_light_sample {
    float position[3];   // 0
    float weight;        // 12
    float direction[3];  // 16
    uint32_t flags;      // 28
    float normal[3];     // 32
    float sample0;       // 44
    float color[3];      // 48
    float sample1;       // 60
    int32_t emitter;     // 64
    uint32_t pad;        // 68
};
static_assert(sizeof(vornGPU_light_sample) == 72);
static_assert(offsetof(vornGPU_light_sample, color) == 48);
static_assert(offsetof(vornGPU_light_sample, emitter) == 64);

// The emission component of an emitter: its flags and the emitted-ray sampler (photon start):
// fills the child ray's origin, direction and normal, and its two sampling values (bsdf_pdf and
// emission_pdf), and the emitted colour. Non-zero on success.
class vornOptix_emission {
public:
    virtual ~vornOptix_emission() = default;
    virtual int emit(vornColor& colour, vornRay& primary, vornRay& child) = 0;
    uint32_t flags = 0;
    // Whether an attempt needs the shader's BSDF (light shaders of this core other than emitting
    // meshes have none and sample on their own).
    bool needs_bsdf = true;
};

struct vornOptix_emitter_info {
    vornShader* shader = nullptr;
    vornObject* object = nullptr;      // null at infinity
    vornMaterial* material = nullptr;  // null at infinity
    std::shared_ptr<vornOptix_emission> emission;
};

namespace vorn_optix {
// Byte offsets of the emitter fields in the launch block (the path tracer's block has them
// eight bytes lower).
#if VORN_OPTIX_ABI == 36
constexpr size_t kEmitterFieldsAt = 532;
#else
constexpr size_t kEmitterFieldsAt = 540;
#endif
static_assert(offsetof(vornGPU_scene, light_count) == kEmitterFieldsAt &&
              offsetof(vornGPU_scene, light_sampling_count) == kEmitterFieldsAt + 44);
struct EmitterFieldOffsets {
    static constexpr size_t count = kEmitterFieldsAt, ies = kEmitterFieldsAt + 4,
                            mesh = kEmitterFieldsAt + 12, records = kEmitterFieldsAt + 20,
                            samples = kEmitterFieldsAt + 28, selected = kEmitterFieldsAt + 36,
                            sample_count = kEmitterFieldsAt + 44;
};
// Cumulative selection probabilities from powers: every emitter keeps the share 5 % of the mean.
void normaliseProbabilities(vornGPU_emitter* records, size_t count);
}  // namespace vorn_optix

class vornOptix_emitters {
public:
    // The scene's emitters for the primary ray (the core's list by default).
    using Gather = std::function<int(vornRay& ray, std::vector<vornOptix_emitter_info>& out)>;

    vornOptix_emitters();
    explicit vornOptix_emitters(int device) : vornOptix_emitters() {
        add_device(device);
        set_primary_device(device);
    }
    virtual ~vornOptix_emitters();
    vornOptix_emitters(const vornOptix_emitters&) = delete;
    vornOptix_emitters& operator=(const vornOptix_emitters&) = delete;

    void add_device(int device);
    void set_primary_device(int device) { primary_ = device; }
    int primary_device() const { return primary_; }
    void set_gather(Gather gather) { gather_ = std::move(gather); }

    // Builds and uploads the device's tables (records, IES table, mesh table) and writes their
    // fields into the block.
    void convert(vornScene* scene, vornGPU_materials* materials, vornGPU_instances* instances,
                 vornGPU_buffer* buffers[3], vornGPU_scene& params, int device);
    // This pass's samples and the selected sample (primary back end only).
    void draw_samples(vornScene* scene, int pass);
    // The samples onto one device (2304-byte and 72-byte buffers) and their fields into the block.
    void upload_samples(vornScene* scene, cudaStream_t stream, vornGPU_buffer* samples,
                        vornGPU_buffer* selected, vornGPU_scene& params);
    void clear();

    // The operations the context calls.
    void setup(vornScene* scene, vornGPU_materials* materials, vornOptix_programs*,
               vornGPU_instances* instances, vornGPU_buffer* buffers[3], vornGPU_scene& params, int device) {
        convert(scene, materials, instances, buffers, params, device);
    }
    void frame_update(vornScene* scene, int pass) { draw_samples(scene, pass); }
    void sampling_update(vornScene* scene, cudaStream_t stream, vornGPU_buffer* large, vornGPU_buffer* small,
                         vornGPU_scene& params) {
        upload_samples(scene, stream, large, small, params);
    }
    void release() { clear(); }
    uint32_t light_count() const { return static_cast<uint32_t>(emitters_.size()); }

    const std::vector<vornOptix_emitter_info>& emitters() const { return emitters_; }
    const std::vector<vornGPU_light_sample>& samples() const { return samples_; }
    const vornGPU_light_sample& selected() const { return selected_; }
    // The device's host records (null before its first conversion).
    vornGPU_emitter* records(int device);
    bool converted() const { return converted_ != 0; }
    // Taken by the photon pass: set by every conversion, cleared by the taker.
    bool take_changed() {
        const bool c = changed_;
        changed_ = false;
        return c;
    }
    void clear_changed() { changed_ = false; }

protected:
    // Shader answers (the core's info queries by default): maximum power (4104), the IES block
    // (10: a block starting with its int32 byte size) and the mesh-sampling block (13: int32 n,
    // 12 n + 16 bytes). The blocks stay the shader's.
    virtual bool query_power(vornRay& ray, vornShader* shader, float* power);
    // Whether the shader is an IES light ("vorn_ies_light").
    virtual bool is_ies(vornShader* shader) const;
    // Told before the answers of each emitter of a conversion.
    virtual void next_emitter(size_t) {}
    virtual const void* query_ies(vornRay& ray, vornShader* shader, int32_t* bytes);
    virtual const void* query_mesh(vornRay& ray, vornShader* shader, int32_t* bytes);

private:
    std::vector<vornGPU_light_sample> samples_;
    vornGPU_light_sample selected_{};
    std::vector<vornOptix_emitter_info> emitters_;
    std::unordered_map<int32_t, vornGPU_emitter*> host_;
    uint8_t converted_ = 0;
    int32_t primary_ = 0;
    bool changed_ = false;
    Gather gather_;
};

// The context's name for its light companion.
using vornOptix_lights = vornOptix_emitters;

// The core's emitters as emitter entries: distant lights are at infinity, emitting meshes carry
// the mesh flag; each entry's emission samples an emitted ray from the core's sampler. The
// current camera's environment follows as an emitter at infinity.
int vornOptix_core_emitters(vornRay& ray, std::vector<vornOptix_emitter_info>& out);
