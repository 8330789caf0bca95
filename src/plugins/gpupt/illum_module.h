#pragma once
// The illumination module "gpupt": the handle by which the program selects GPU path tracing. It
// computes no light (every lighting operation is the core's base one); its status tells whether
// GPU rendering can run here.

#include "vorn/illum.h"
#include "vorn/installer.h"

namespace vorn::gpupt {

class IllumModule final : public vornIllum_api {
public:
    const char* name() const override;
    int get_status(vornScene& scene) override;  // vornGPU_info::validDeviceStatus
};

class IllumInstaller final : public vornInstaller {
public:
    size_t instance_size() const override;
    void* construct(vornScene* scene, void* memory) const override;
    void* build(vornScene* scene, void* instance) const override;  // adds the module; null
};

IllumInstaller& illumInstaller();

}  // namespace vorn::gpupt
