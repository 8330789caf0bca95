#pragma once
// The companions of a context that translate the rest of the scene: lights, the photon pass, the
// output layers, the constant tables, the scene instances and the environment (textures have
// their cache, gpu_texture_cache.h). These are their first forms, with the operations the
// context's set-up, tear-down and frame calls use, answering as for a scene without any of them:
// no lights, the photon pass off, no output layers, zeroed constant tables, no instances and no
// environment block.

#include <cstdint>
#include <string>
#include <vector>

#include "gpu_buffer.h"
#include "launch_parameters.h"
#include "solmere_optix/optix_api.h"

struct vornScene;
class vornGPU_geometry;
class vornGPU_materials;
class vornGPU_resources;
class vornOptix_functions;
class vornOptix_programs;
class vornGPU_instances;

// The light manager of a device.
class vornOptix_lights {
public:
    explicit vornOptix_lights(int device) : device_(device) {}
    virtual ~vornOptix_lights() = default;
    void set_device(int device) { device_ = device; }
    int device() const { return device_; }
    // The scene's lights into the launch block (count, buffer addresses, 192-byte records).
    virtual void setup(vornScene* scene, vornGPU_materials* materials, vornOptix_programs* programs,
                       vornGPU_instances* instances, vornGPU_buffer* buffers[3], vornGPU_scene& params,
                       int device);
    // Per frame, on the primary context only.
    virtual void frame_update(vornScene* scene, int sample);
    // Per frame: the light-sampling data (a 2304-byte and a 72-byte buffer) into the block.
    virtual void sampling_update(vornScene* scene, cudaStream_t stream, vornGPU_buffer* large,
                                 vornGPU_buffer* small, vornGPU_scene& params);
    virtual void release();
    uint32_t light_count() const { return light_count_; }

protected:
    int device_;
    uint32_t light_count_ = 0;
};

// The photon pass of a context.
class vornOptix_photons {
public:
    virtual ~vornOptix_photons() = default;
    // Whether the scene asks for the photon pass before the launches.
    virtual bool wanted(vornScene* scene) const;
    // Runs the pass (false when it did not run).
    virtual bool run(vornScene* scene, vornGPU_scene& params);
    // No photon map: the three photon addresses of the block cleared, flag bit 0 cleared, the
    // pass to be set up again on its next use.
    virtual void clear(vornGPU_scene& params);
    // Frees the pass's buffers and host arrays.
    virtual void release();
    bool initialised() const { return initialised_; }

protected:
    bool initialised_ = false;
};

// The per-layer output buffers of the region modes.
class vornOptix_output_layers {
public:
    virtual ~vornOptix_output_layers() = default;
    // Sets up the scene's output layers (render modes 1 and 2, on sample 1).
    virtual void setup(vornScene* scene, int width, int height, vornGPU_scene& params);
    // Frees the layer buffers and clears the table address of the block.
    virtual void release_pass_buffers(vornGPU_scene& params);
    uint32_t layer_count() const { return layer_count_; }

protected:
    uint32_t layer_count_ = 0;
};

// The constant tables: one 8448-byte buffer of 4096, 2048, 256, 1024 and 1024 bytes.
struct vornOptix_constant_tables {
    static constexpr uint64_t kBytes = 8448;
    // Uploads the tables into the buffer and writes their five addresses into the block.
    static void upload(vornGPU_buffer& buffer, vornGPU_scene& params);
};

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
