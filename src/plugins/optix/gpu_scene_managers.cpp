#include "gpu_scene_managers.h"

#include <algorithm>
#include <cstring>

#include "gpu_managers.h"
#include "vorn/gpu.h"

// Lights: none.
void vornOptix_lights::setup(vornScene*, vornGPU_materials*, vornOptix_programs*, vornGPU_instances*,
                             vornGPU_buffer* [3], vornGPU_scene& params, int device) {
    device_ = device;
    light_count_ = 0;
    params.light_count = 0;
    params.light_data[0] = params.light_data[1] = 0;
    params.lights = 0;
}

void vornOptix_lights::frame_update(vornScene*, int) {}

void vornOptix_lights::sampling_update(vornScene*, cudaStream_t, vornGPU_buffer*, vornGPU_buffer*,
                                       vornGPU_scene& params) {
    params.light_sampling[0] = params.light_sampling[1] = 0;
    params.light_sampling_count = 0;
}

void vornOptix_lights::release() {
    light_count_ = 0;
}

// Photon pass: off.
bool vornOptix_photons::wanted(vornScene*) const {
    return false;
}

bool vornOptix_photons::run(vornScene*, vornGPU_scene& params) {
    params.flags &= static_cast<uint8_t>(~1u);
    return false;
}

void vornOptix_photons::clear(vornGPU_scene& params) {
    for (int i : {2, 3, 7}) params.photon_map[i] = 0;  // 608, 616 and 648
    params.flags &= static_cast<uint8_t>(~1u);
    initialised_ = false;
}

void vornOptix_photons::release() {
    initialised_ = false;
}

// Output layers: none.
void vornOptix_output_layers::setup(vornScene*, int, int, vornGPU_scene& params) {
    layer_count_ = 0;
    params.output_layers = 0;
}

void vornOptix_output_layers::release_pass_buffers(vornGPU_scene& params) {
    layer_count_ = 0;
    params.output_layers = 0;
}

// Constant tables: zeros until their contents join.
void vornOptix_constant_tables::upload(vornGPU_buffer& buffer, vornGPU_scene& params) {
    const std::vector<unsigned char> constants(kBytes, 0);
    buffer.upload(constants.data(), constants.size());
    vorn_optix::storeConstantTables(reinterpret_cast<uint64_t>(buffer.data), params);
}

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

