#include "gpu_api.h"

#include "gpu_material_table.h"

vornOptix_gpu_api::~vornOptix_gpu_api() {
    clear();
}

void vornOptix_gpu_api::attach(vornScene* scene, vornGPU_memory* memory, vornGPU_status* status) {
    scene_ = scene;
    memory_ = memory;
    status_ = status;
}

void vornOptix_gpu_api::clear() {
    records_.clear();
    material_ = -1;
}

int vornOptix_gpu_api::set_material(vornScene*, void* material) {
    material_ = material ? *static_cast<const int32_t*>(material) : -1;
    return 1;
}

namespace {
uint64_t used(vorn::optix::GpuTexture* texture, int32_t material) {
    if (!texture) return 0;
    texture->addUser(material);
    return texture->textureObject();
}
}  // namespace

uint64_t vornOptix_gpu_api::texture_by_name(vornScene* scene, const char* name) {
    if (!name || !textures_) return 0;
    textures_->loadImageByName(scene, name);
    return used(textures_->find(name), material_);
}

uint64_t vornOptix_gpu_api::texture_by_record(vornScene* scene, const void* record) {
    const auto* r = static_cast<const vorn::optix::GpuArrayRecord*>(record);
    if (!r || !r->name || !textures_) return 0;
    textures_->loadArray(scene, *r);
    return used(textures_->find(r->name), material_);
}

uint64_t vornOptix_gpu_api::texture_by_index(vornScene*, int index) {
#if VORN_OPTIX_PAINTER
    return textures_ ? static_cast<uint64_t>(textures_->surfaceSlot(index)) : 0;
#else
    (void)index;
    return 0;
#endif
}

uint64_t vornOptix_gpu_api::material_record(vornScene*, const void* data, size_t size) {
    if (raw_data_) return raw_data_->addBuffer(data, size);
    if (!data || size == 0 || !status_ || vornGPU_failed(status_)) return 0;
    Record r{material_, vornGPU_make_buffer(memory_, status_)};
    r.buffer->upload(data, size);
    if (vornGPU_failed(status_) || !r.buffer->data) return 0;
    const uint64_t address = reinterpret_cast<uint64_t>(r.buffer->data);
    records_.push_back(std::move(r));
    return address;
}
