#pragma once
// The companions of a context that translate the rest of the scene: lights, the photon pass, the
// output layers, the constant tables, textures, the scene instances and the environment. These
// are their first forms, with the operations the context's set-up, tear-down and frame calls
// use, answering as for a scene without any of them: no lights, the photon pass off, no output
// layers, zeroed constant tables, no textures (handle 0, table address 0), no instances and no
// environment block.

#include <cstdint>
#include <string>
#include <vector>

#include "gpu_buffer.h"
#include "gpu_environment.h"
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
