#pragma once
// The companions of a context that translate the rest of the scene. Lights, the photon pass, the
// output layers and the constant tables have their own headers (included here), textures their
// cache (gpu_texture_cache.h); the scene instances and the environment are still their first
// forms, with the operations the context's set-up, tear-down and frame calls use, answering as for
// a scene without any of them: no instances and no environment block.

#include <cstdint>
#include <string>
#include <vector>

#include "gpu_buffer.h"
#include "gpu_emitters.h"
#include "gpu_output_layers.h"
#include "gpu_photons.h"
#include "gpu_sample_tables.h"
#include "launch_parameters.h"
#include "solmere_optix/optix_api.h"

struct vornScene;
class vornGPU_geometry;
class vornGPU_materials;
class vornGPU_resources;
class vornOptix_functions;
class vornOptix_programs;
class vornGPU_instances;

// The scene instances: objects, their records and the top-level structure.
class vornGPU_instances {
public:
    vornGPU_instances(vornGPU_status* status, vornOptix_functions* optix, vornGPU_geometry* store)
        : status_(status), optix_(optix), store_(store) {}
    virtual ~vornGPU_instances() = default;
    virtual void prepare(vornScene* scene, OptixDeviceContext context, cudaStream_t stream);
    virtual void collect(vornScene* scene, vornGPU_materials* materials);
    virtual void upload(vornScene* scene, vornGPU_materials* materials);
    // Top handle, object records and object count into the block; the top handle (0 for none).
    virtual uint64_t build(vornScene* scene, vornGPU_materials* materials, vornGPU_scene& params);
    virtual uint64_t rebuild(vornScene* scene, vornGPU_materials* materials, vornGPU_scene& params);
    virtual void reset(vornScene* scene);
    void addMarked(int32_t id) {
        marked_ids_.push_back(id);
        marked_ = 1;
    }
    bool marked() const { return marked_ != 0; }
    virtual int objectIndexById(int32_t id) const;
    virtual int objectIndex(const void* object) const;
    // The program index of a material (its program in the program manager), -1 for none.
    virtual int32_t programIndex(int32_t material, const vornGPU_materials& materials,
                                 const vornOptix_programs& programs) const;
    size_t object_count() const { return 0; }

protected:
    vornGPU_status* status_;
    vornOptix_functions* optix_;
    vornGPU_geometry* store_;
    OptixDeviceContext context_ = nullptr;
    cudaStream_t stream_ = nullptr;
    std::vector<int32_t> marked_ids_;
    uint8_t marked_ = 0;
};

// The environment and backplate block of a context.
class vornOptix_environment {
public:
    virtual ~vornOptix_environment() = default;
    virtual void create_block(vornScene* scene, vornGPU_resources* store);
    virtual void release(vornScene* scene);
    // The block's device address (0 without one).
    virtual uint64_t block_address() const;
    virtual bool update_mapping(vornScene* scene);
    virtual void load(vornScene* scene);
    virtual void refresh(vornScene* scene, bool upload);
    vornGPU_resources* store() const { return store_; }

protected:
    vornGPU_resources* store_ = nullptr;
};
