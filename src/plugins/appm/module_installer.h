#pragma once
// The installer of the "appm" node: building it creates the module once per scene and refreshes
// it on every later build.

#include "vorn/installer.h"

namespace vorn::appm {

// Node instance: three int32 values in this order.
struct ModuleNode {
    int32_t reserved_flag;
    int32_t gather_cache_flag;
    int32_t photon_count;
};

class ModuleInstaller final : public vornInstaller {
public:
    ~ModuleInstaller() override;
    size_t instance_size() const override;
    void* construct(vornScene*, void* memory) const override;
    void* build(vornScene* scene, void* instance) const override;
    const vornParameter_info* parameter_info() const override;
    int parameter_offset() const override;
};

const ModuleInstaller* module_installer();

}  // namespace vorn::appm
