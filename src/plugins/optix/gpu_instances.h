#pragma once
// The scene instances of a context: the flat list of visible scene objects, one geometry record
// per distinct base geometry in the geometry store, one OptiX instance per object over its
// geometry's acceleration structure, the top-level structure over them, and one GPU record per
// object that the hit programs read.

#include <cstdint>
#include <vector>

#include "gpu_buffer.h"
#include "gpu_object_records.h"
#include "gpu_resources.h"
#include "launch_parameters.h"
#include "solmere_optix/optix_api.h"

struct vornScene;
class vornError_info;
class vornGPU_geometry;
class vornGPU_materials;
class vornObject;
class vornOptix_functions;
class vornOptix_programs;
struct vornGroup_item;

class vornGPU_instances : public vornGPU_object_marks {
public:
    vornGPU_instances(vornGPU_status* status, vornOptix_functions* optix, vornGPU_geometry* store);
    ~vornGPU_instances() override;
    vornGPU_instances(const vornGPU_instances&) = delete;
    vornGPU_instances& operator=(const vornGPU_instances&) = delete;

    virtual void prepare(vornScene* scene, OptixDeviceContext context, cudaStream_t stream);
    virtual void collect(vornScene* scene, vornGPU_materials* materials);
    virtual void upload(vornScene* scene, vornGPU_materials* materials);
    // Top handle, object records and object count into the block; the top handle (0 for none, and
    // 0 with the block unchanged once the status word is 2 or more).
    virtual uint64_t build(vornScene* scene, vornGPU_materials* materials, vornGPU_scene& params);
    // Records and instances again, for changes of transforms or materials only.
    virtual uint64_t rebuild(vornScene* scene, vornGPU_materials* materials, vornGPU_scene& params);
    virtual void reset(vornScene* scene);
    // Scene updates between frames. Transforms: the records and instances again, into the block.
    virtual void update_transforms(vornScene* scene, vornGPU_scene& params);
    // A group item's material changed: the table takes the item's object's material and reloads it.
    virtual void reload_item_material(vornScene* scene, vornGroup_item* item, vornGPU_materials* materials);
    // Whether a material or geometry change needs every structure rebuilt (the records and
    // instances follow material changes on their own).
    virtual bool wants_full_rebuild() const { return false; }
    // The records' material data after material reloads.
    virtual void update_materials(vornScene* scene, vornGPU_materials* materials);
    void addMarked(int32_t id) {
        marked_ids_.push_back(id);
        marked_ = 1;
    }
    // The resource store's marks from a material's GPU data.
    void clearMarkedObjects() override { marked_ids_.clear(); }
    void markObject(int32_t id) override { addMarked(id); }
    bool marked() const { return marked_ != 0; }
    virtual int objectIndexById(int32_t id) const;
    virtual int objectIndex(const void* object) const;
    // The program index the material's record names, -1 for a material not in the table.
    virtual int32_t programIndex(int32_t material, const vornGPU_materials& materials,
                                 const vornOptix_programs& programs) const;

    // The instance pass and the two record passes (also run on their own by the frame update).
    void buildInstances(vornGPU_materials* materials);
    void buildRecords(vornScene* scene, vornGPU_materials* materials);
    void materialPass(vornScene* scene, vornGPU_materials* materials);

    size_t object_count() const { return objects_.size(); }
    const std::vector<vornObject*>& objects() const { return objects_; }
    const std::vector<vornGPU_object>& records() const { return records_; }
    const std::vector<OptixInstance>& instances() const { return instances_; }
    uint64_t topHandle() const { return top_handle_; }
    bool infoFlag126() const { return info_flag126_ != 0; }
    vornGPU_buffer* recordBuffer() const { return record_buffer_.get(); }
    vornGPU_buffer* instanceBuffer() const { return instance_buffer_.get(); }
    vornGPU_geometry* store() const { return store_; }

    // The visibility mask of an object (sets marked for a material of flag bit 16).
    uint32_t visibilityMask(const vornObject* object);

protected:
    // The top-level handle and the object records into the launch block; answers the handle.
    uint64_t publish(vornGPU_scene& params) const;
    void walk(vornScene* scene, vornGroup_item* group, vornGPU_materials* materials);
    void take(vornScene* scene, vornGroup_item* item, vornGPU_materials* materials);

    OptixDeviceContext context_ = nullptr;
    cudaStream_t stream_ = nullptr;
    cudaEvent_t event_ = nullptr;
    vornGPU_status* status_;
    vornOptix_functions* optix_;
    vornError_info* error_info_ = nullptr;
    uint64_t top_handle_ = 0;
    std::vector<vornObject*> objects_;
    std::vector<vornGPU_object> records_;
    vornGPU_buffer_ptr record_buffer_, instance_buffer_, ias_buffer_;
    vornGPU_geometry* store_;
    std::vector<int32_t> marked_ids_;
    uint8_t marked_ = 0;
    uint8_t info_flag126_ = 0;
    std::vector<OptixInstance> instances_;    // as last uploaded
    vornGPU_materials* materials_ = nullptr;  // the table of the last collection
};
