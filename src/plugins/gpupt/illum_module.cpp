/*
 * Makes the module selectable: the installer constructs it in memory supplied by the caller, then
 * adds it to the scene.
 */
#include "illum_module.h"

#include <new>

#include "gpu_info.h"

namespace vorn::gpupt {

const char* IllumModule::name() const {
    return "gpupt";
}

int IllumModule::get_status(vornScene&) {
    return gpuInfo().validDeviceStatus();
}

size_t IllumInstaller::instance_size() const {
    return sizeof(IllumModule);
}

void* IllumInstaller::construct(vornScene*, void* memory) const {
    // Cast to the interface before it becomes void*, because build casts the pointer back to
    // exactly that type.
    return memory ? static_cast<vornIllum_api*>(new (memory) IllumModule) : nullptr;
}

void* IllumInstaller::build(vornScene* scene, void* instance) const {
    if (scene && instance) vorn_add_illum_api(scene, static_cast<vornIllum_api*>(instance));
    return nullptr;
}

IllumInstaller& illumInstaller() {
    static IllumInstaller installer;
    return installer;
}

}  // namespace vorn::gpupt
