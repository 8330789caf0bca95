#include "gpu_scene_managers.h"

#include <algorithm>
#include <cstring>

#include "gpu_managers.h"
#include "vorn/gpu.h"

// Instances: none.
void vornGPU_instances::prepare(vornScene*, OptixDeviceContext context, cudaStream_t stream) {
    context_ = context;
    stream_ = stream;
    marked_ids_.clear();
    marked_ = 0;
}

void vornGPU_instances::collect(vornScene*, vornGPU_materials*) {}
void vornGPU_instances::upload(vornScene*, vornGPU_materials*) {}

uint64_t vornGPU_instances::build(vornScene*, vornGPU_materials*, vornGPU_scene& params) {
    if (vornGPU_failed(status_)) return 0;
    params.top_handle = 0;
    params.objects = 0;
    params.object_count = 0;
    return 0;
}

uint64_t vornGPU_instances::rebuild(vornScene* scene, vornGPU_materials* materials, vornGPU_scene& params) {
    return build(scene, materials, params);
}

void vornGPU_instances::reset(vornScene*) {
    marked_ids_.clear();
    marked_ = 0;
}

int vornGPU_instances::objectIndexById(int32_t) const {
    return -1;
}
int vornGPU_instances::objectIndex(const void*) const {
    return -1;
}

int32_t vornGPU_instances::programIndex(int32_t, const vornGPU_materials&, const vornOptix_programs&) const {
    return -1;  // no instances, so no material has a hit program yet
}

// Environment: no block.
void vornOptix_environment::create_block(vornScene*, vornGPU_resources* store) {
    store_ = store;
}
void vornOptix_environment::release(vornScene*) {
    store_ = nullptr;
}
uint64_t vornOptix_environment::block_address() const {
    return 0;
}
bool vornOptix_environment::update_mapping(vornScene*) {
    return true;
}
void vornOptix_environment::load(vornScene*) {}
void vornOptix_environment::refresh(vornScene*, bool) {}
