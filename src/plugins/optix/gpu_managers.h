#pragma once
// The material program manager and the material table of a context, in the form the set-up,
// pipeline and tables call them. The shader registry (vornOptix_shaders, gpu_shaders.h) is the
// program manager a set-up context uses; this base answers as for an empty scene: no modules
// (find gives -1), no callables, zero stack sizes. The material records join the table later.

#include <cstdint>
#include <vector>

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

// One material of the material table: its id, its GPU record (device address, 0 for none) and
// the name of its program.
struct vornGPU_material_entry {
    int32_t material = -1;
    uint64_t record = 0;
    const char* program = nullptr;
};

class vornGPU_materials {
public:
    virtual ~vornGPU_materials() = default;
    virtual const std::vector<vornGPU_material_entry>& entries() const { return entries_; }
    virtual uint32_t material_count() const { return static_cast<uint32_t>(entries_.size()); }

protected:
    std::vector<vornGPU_material_entry> entries_;
};
