#pragma once
// The resource store's view of a context's material program manager.

#include "gpu_managers.h"
#include "gpu_resources.h"

class vornOptix_program_source final : public vornGPU_program_source {
public:
    explicit vornOptix_program_source(vornOptix_programs* programs) : programs_(programs) {}
    int32_t findProgram(const char* name) override { return programs_ && name ? programs_->find(name) : -1; }
    // The manager compiles no supplied programs yet, and knows no kinds beyond the default.
    bool compileProgram(vornScene*, const char*, const void*, uint32_t, int32_t) override { return false; }
    int32_t programKind(int32_t) const override { return 1; }
    bool isTextureProgram(const char*) const override { return false; }

private:
    vornOptix_programs* programs_;
};
