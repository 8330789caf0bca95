#pragma once
// The material program manager of a context, in the form the set-up, pipeline and tables call
// it. The scene's material programs join it later; until then there are no modules (find gives
// -1), no callables and zero stack sizes, as for an empty scene.

#include <cstdint>
#include <vector>

#include "gpu_material_table.h"
#include "solmere_optix/optix_api.h"

class vornOptix_programs {
public:
    virtual ~vornOptix_programs() = default;
    // The program index of a shader name, -1 for none.
    virtual int find(const char* name) const;
    // The direct-callable program groups; asking clears the "changed" flag.
    virtual const std::vector<OptixProgramGroup>& callable_groups();
    bool changed() const { return changed_; }
    // The stack sizes recorded for a shader name (all zero for a name never recorded).
    virtual OptixStackSizes stack_sizes(const char* name) const;
    // The callables fields of a binding table.
    virtual void fill_callables(OptixShaderBindingTable& sbt) const;

protected:
    std::vector<OptixProgramGroup> groups_;
    bool changed_ = false;
};

// The material table is vornGPU_materials (gpu_material_table.h).
