#pragma once
// The real-time options node: its instance is the scene's one options record vornRT_opt
// (vorn/rt_api.h), shared through the scene repository "vornRT_opt" with the RT API.

#include "vorn/installer.h"

struct vornRT_opt;

namespace vorn::rtopt {

constexpr const char* kModuleFile = "vornrtopt.so";
constexpr int kOptionCount = 148;

class OptionsInstaller : public vornInstaller {
public:
    size_t instance_size() const override;  // 912
    // The scene's record: the one in the repository when there is one (memory is then left as
    // handed over), otherwise memory initialised with the defaults and stored there.
    void* construct(vornScene* scene, void* memory) const override;
    // Hands the record's meter scale to the render settings while they are enabled.
    void* build(vornScene* scene, void* instance) const override;
    const vornParameter_info* parameter_info() const override;
    int parameter_offset() const override;  // 0: the options start the record
};

const OptionsInstaller* options_installer();
// The 148 records and the type-0 end record.
const vornParameter_info* option_table();
// Fills a record with every default of the table (arrays empty, the last 8 private bytes zero;
// the first 24 private bytes are not touched).
void options_defaults(vornRT_opt& record);

}  // namespace vorn::rtopt

// The plug-in's entry, callable from tests that link the static part.
void vorn_rtopt_initialize(vornScene* scene);
