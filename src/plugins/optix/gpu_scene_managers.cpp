#include "gpu_scene_managers.h"

#include <algorithm>
#include <cstring>

#include "gpu_managers.h"
#include "vorn/gpu.h"

// Textures: none.
void vornOptix_texture::add_use(int32_t material) {
    if (std::find(users_.begin(), users_.end(), material) == users_.end()) users_.push_back(material);
}

void vornOptix_texture::drop_use(int32_t material) {
    users_.erase(std::remove(users_.begin(), users_.end(), material), users_.end());
}

uint64_t vornOptix_texture::handle() const {
    return 0;
}

void vornOptix_textures::read_scene(vornScene*) {}
uint64_t vornOptix_textures::bytes_in_use() const {
    return 0;
}
vornOptix_texture* vornOptix_textures::find(const char*) {
    return nullptr;
}
bool vornOptix_textures::load(vornScene*, const char*) {
    return false;
}
bool vornOptix_textures::create_volume(vornScene*, const char*, const float*, int, int, int) {
    return false;
}
void vornOptix_textures::drop_material_uses(int32_t) {}
void vornOptix_textures::reload(vornScene*, const char*) {}
void vornOptix_textures::update(vornScene*) {}
void vornOptix_textures::write_table(vornGPU_scene& params, cudaStream_t) {
    params.texture_table = 0;
}
uint64_t vornOptix_textures::handle(int) const {
    return 0;
}
void vornOptix_textures::release(vornScene*) {}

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

