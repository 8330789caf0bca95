#pragma once
// The companions of a context that translate the rest of the scene. Lights, the photon pass, the
// output layers and the constant tables have their own headers (included here), textures their
// cache (gpu_texture_cache.h), the scene instances their own files (gpu_instances.h); the
// environment is still its first form, with the operations the context's set-up, tear-down and
// frame calls use, answering as for a scene without one: no environment block.

#include <cstdint>
#include <string>
#include <vector>

#include "gpu_buffer.h"
#include "gpu_emitters.h"
#include "gpu_output_layers.h"
#include "gpu_photons.h"
#include "gpu_sample_tables.h"
#include "gpu_instances.h"
#include "launch_parameters.h"
#include "solmere_optix/optix_api.h"

struct vornScene;
class vornGPU_geometry;
class vornGPU_materials;
class vornGPU_resources;
class vornOptix_functions;
class vornOptix_programs;
class vornGPU_instances;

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
