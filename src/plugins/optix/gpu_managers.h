#pragma once
// The material program manager of a context, in the form the set-up, pipeline and tables call
// it. The shader registry (vornOptix_shaders, gpu_shaders.h) is the program manager a set-up
// context uses; this base answers as for an empty scene: no modules (find gives -1), no
// callables, zero stack sizes.

#include <cstdint>
#include <vector>

#include "gpu_material_table.h"
#include "solmere_optix/optix_api.h"
#include "vorn/types.h"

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
    // Compiles program text a shader supplies (zlib stream or plain, `size` bytes) under its name
    // as kind 0 (material) or 1 (texture); none is compiled here.
    virtual bool compile_program(vornScene*, const char*, const void*, uint32_t, int32_t) { return false; }
    // The kind of a program index (0 material, 1 texture, 2 medium); 1 for one it does not hold.
    virtual int32_t program_kind(int32_t) const { return 1; }
    // Whether the name is one of its texture programs.
    virtual bool is_texture_program(const char*) const { return false; }

protected:
    std::vector<OptixProgramGroup> groups_;
    bool changed_ = false;
};

// The material table is vornGPU_materials (gpu_material_table.h).
