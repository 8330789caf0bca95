#pragma once
// The companions of a context that translate the rest of the scene. Lights, the photon pass, the
// output layers and the constant tables have their own headers (included here); textures, the
// scene instances and the environment are still their first forms, with the operations the
// context's set-up, tear-down and frame calls use, answering as for a scene without any of them:
// no textures (handle 0, table address 0), no instances and no environment block.

#include <cstdint>
#include <string>
#include <vector>

#include "gpu_buffer.h"
#include "gpu_emitters.h"
#include "gpu_environment.h"
#include "gpu_output_layers.h"
#include "gpu_photons.h"
#include "gpu_sample_tables.h"
#include "launch_parameters.h"
#include "solmere_optix/optix_api.h"

struct vornScene;
struct vornGroup_item;
class vornGPU_geometry;
class vornGPU_materials;
class vornGPU_resources;
class vornOptix_functions;
class vornOptix_programs;
class vornGPU_instances;

// A texture of the texture manager: the materials that use it and its handle per device.
class vornOptix_texture {
public:
    virtual ~vornOptix_texture() = default;
    virtual void add_use(int32_t material);
    virtual void drop_use(int32_t material);
    virtual uint64_t handle() const;  // for the current CUDA device
    const std::vector<int32_t>& users() const { return users_; }

protected:
    std::vector<int32_t> users_;
};

// The texture manager (shared by the contexts of a device group).
class vornOptix_textures {
public:
    vornOptix_textures(vornGPU_status* status, vornGPU_geometry* memory) : status_(status), memory_(memory) {}
    virtual ~vornOptix_textures() = default;
    void set_device(int device) { device_ = device; }
    virtual void read_scene(vornScene* scene);
    void link_instances(vornGPU_instances* instances) { instances_ = instances; }
    void set_stream(cudaStream_t stream) { stream_ = stream; }
    virtual uint64_t bytes_in_use() const;
    virtual vornOptix_texture* find(const char* name);
    virtual bool load(vornScene* scene, const char* name);
    virtual bool create_volume(vornScene* scene, const char* name, const float* data, int width, int height,
                               int depth);
    virtual void drop_material_uses(int32_t material);
    virtual void reload(vornScene* scene, const char* name);
    virtual void update(vornScene* scene);
    // This device's texture-table address into the block (and the table onto the device).
    virtual void write_table(vornGPU_scene& params, cudaStream_t stream);
    virtual uint64_t handle(int index) const;
    virtual void release(vornScene* scene);
    int device() const { return device_; }
    vornGPU_instances* instances() const { return instances_; }

protected:
    vornGPU_status* status_;
    vornGPU_geometry* memory_;
    int device_ = 0;
    vornGPU_instances* instances_ = nullptr;
    cudaStream_t stream_ = nullptr;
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
    // Scene updates between frames (empty here: a scene without instances has nothing to follow).
    // Transforms into the block (objects, object count).
    virtual void update_transforms(vornScene*, vornGPU_scene&) {}
    // A group item's material changed: the table takes it and reloads it.
    virtual void reload_item_material(vornScene*, vornGroup_item*, vornGPU_materials*) {}
    // Whether a material or geometry change needs every structure rebuilt.
    virtual bool wants_full_rebuild() const { return false; }
    // The per-object material data after material reloads.
    virtual void update_materials(vornScene*, vornGPU_materials*) {}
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
