#include "gpu_material_table.h"

#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

void vornGPU_materials::init(vornScene* scene, int32_t recordsPerMaterial, vornGPU_api* gpuApi,
                             vornGPU_resources* store) {
    store_ = store;
    gpu_api_ = gpuApi;
    records_per_material_ = recordsPerMaterial;
    // A table starts empty and clear() empties it again; materials added before init keep their
    // slots, so that count, slots and entries stay in step.
    count_ = static_cast<int32_t>(entries_.size());
    error_info_ = scene ? vorn_get_error_info(scene) : nullptr;
}

bool vornGPU_materials::add(uint32_t id, int32_t owner) {
    if (slots_.count(id)) return false;
    slots_[id] = count_;
    owners_[id] = owner;
    entries_.push_back({id, 0, std::string()});
    ++count_;
    return true;
}

vornRay* vornGPU_materials::primaryRay(vornScene* scene, uint32_t material) {
    vornRay* ray = scene ? vorn_get_primary_ray(scene, 0, 0) : nullptr;
    if (ray) ray->hit_material = vorn_material_from_id(*scene, material);
    return ray;
}

void vornGPU_materials::releaseRay(vornScene* scene, vornRay* ray) {
    if (ray) vorn_release_primary_ray(scene, ray);
}

void vornGPU_materials::reload(vornScene* scene, vornRay* ray, int32_t slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= entries_.size()) return;
    vornGPU_material_entry& entry = entries_[static_cast<size_t>(slot)];
    const uint32_t id = entry.id;
    entry.medium = 0;
    entry.medium_name.clear();
    if (gpu_api_) {
        int32_t material = static_cast<int32_t>(id);
        gpu_api_->set_material(scene, &material);
    }
    current_material_ = id;
    vornMaterial* material = scene ? vorn_material_from_id(*scene, id) : nullptr;
    if (!material) {
        vorn_critical("Cannot find material with id %u\n", id);
        return;
    }
    vornShader* surface = material->surface();
    if (!surface) {
        vorn_critical("Material %s does not have a surface shader\n", material->name ? material->name : "");
        return;
    }
    if (ray) {
        ray->hit_material = material;
        vorn_call_init_shader(ray, surface);
    }
    flagged_.erase(id);
    if (material->flags & 0x40) flagged_.insert(id);
    path_.clear();
    convert(scene, surface, slot, id);
}

void vornGPU_materials::load(vornScene* scene) {
    vornRay* ray = scene ? vorn_get_primary_ray(scene, 0, 0) : nullptr;
    if (scene) vorn_mode_set(scene, "Load GPU materials");
    if (store_) store_->begin();
    for (int32_t i = 0; i < count_; ++i) {
        reload(scene, ray, i);
        if (scene) vorn_progress_set(scene, (static_cast<float>(i) + 0.5f) / static_cast<float>(count_));
    }
    releaseRay(scene, ray);
}

void vornGPU_materials::reloadMaterial(vornScene* scene, uint32_t id) {
    if (store_) {
        store_->dropTextureUses(id);
        store_->releaseMaterial(id);
    }
    const int32_t slot = slotOf(id);
    if (slot < 0) return;
    vornRay* ray = scene ? vorn_get_primary_ray(scene, 0, 0) : nullptr;
    reload(scene, ray, slot);
    releaseRay(scene, ray);
}

void vornGPU_materials::reloadFlagged(vornScene* scene) {
    if (flagged_.empty()) return;
    const std::unordered_set<uint32_t> copy = flagged_;
    vornRay* ray = scene ? vorn_get_primary_ray(scene, 0, 0) : nullptr;
    for (uint32_t id : copy) {
        const int32_t slot = slotOf(id);
        if (slot < 0) continue;
        // As for one material: the records of the previous conversion go before the new ones are
        // made, or every time step would leave a set behind on the device.
        if (store_) {
            store_->dropTextureUses(id);
            store_->releaseMaterial(id);
        }
        reload(scene, ray, slot);
    }
    releaseRay(scene, ray);
}

void vornGPU_materials::clear(vornScene* scene) {
    if (store_) store_->releaseAll(scene);
    store_ = nullptr;
    error_info_ = nullptr;
    count_ = 0;
    slots_.clear();
    // The context keeps its table across set-ups: what belonged to the slots goes with them.
    owners_.clear();
    entries_.clear();
    flagged_.clear();
    current_material_ = static_cast<uint32_t>(-1);
}

int32_t vornGPU_materials::slotOf(uint32_t id) const {
    auto it = slots_.find(id);
    return it == slots_.end() ? -1 : it->second;
}

int32_t vornGPU_materials::sbtOffsetOf(uint32_t id) const {
    const int32_t slot = slotOf(id);
    return slot < 0 ? -1 : slot * records_per_material_;
}

uint64_t vornGPU_materials::recordOf(uint32_t id) const {
    if (slotOf(id) < 0) {
        vorn_critical("Cannot find material id #%u\n", id);
        return 0;
    }
    return store_ ? store_->recordPointer(id) : 0;
}

uint64_t vornGPU_materials::mediumOf(uint32_t id) const {
    if (id == static_cast<uint32_t>(-1)) return 0;
    const int32_t slot = slotOf(id);
    if (slot < 0 || static_cast<size_t>(slot) >= entries_.size()) return 0;
    return entries_[static_cast<size_t>(slot)].medium;
}

void vornGPU_materials::setMedium(int32_t slot, uint64_t medium, const char* name) {
    if (slot < 0 || static_cast<size_t>(slot) >= entries_.size()) return;
    entries_[static_cast<size_t>(slot)].medium = medium;
    entries_[static_cast<size_t>(slot)].medium_name = name ? name : "";
}

uint64_t vornGPU_materials::addBuffer(const void* data, size_t size) {
    return store_ ? store_->addRecord(current_material_, data, size) : 0;
}

uint64_t vornGPU_materials::fileOwnRecord(int32_t, const void* record, size_t size) {
    if (!store_) return 0;
    const vornGPU_resource_key key = store_->materialKey(current_material_, false);
    store_->resize(key, size);
    store_->upload(key, record, size);
    return store_->pointer(key);
}

uint64_t vornGPU_materials::reserveExtra(size_t size, vornGPU_resource_key& key) {
    if (!store_) return 0;
    key = store_->materialKey(current_material_, true);
    store_->resize(key, size);
    return store_->pointer(key);
}

void vornGPU_materials::fillExtra(const vornGPU_resource_key& key, const void* data, size_t size) {
    if (store_) store_->upload(key, data, size);
}

#if VORN_OPTIX_ABI != 36
std::unique_ptr<vornGPU_materials> vornOptix_make_materials() {
    return std::make_unique<vornGPU_materials>();
}
#endif
