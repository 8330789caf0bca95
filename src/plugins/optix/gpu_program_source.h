#pragma once
// The resource store's view of a context's material program manager.

#include <functional>

#include "gpu_managers.h"
#include "gpu_resources.h"

class vornOptix_program_source final : public vornGPU_program_source {
public:
    // The manager is asked for each time: a context makes its program manager during set-up.
    explicit vornOptix_program_source(std::function<vornOptix_programs*()> programs)
        : programs_(std::move(programs)) {}
    int32_t findProgram(const char* name) override {
        vornOptix_programs* p = programs_ ? programs_() : nullptr;
        return p && name ? p->find(name) : -1;
    }
    bool compileProgram(vornScene* scene, const char* name, const void* code, uint32_t size,
                        int32_t kind) override {
        vornOptix_programs* p = programs_ ? programs_() : nullptr;
        return p && p->compile_program(scene, name, code, size, kind);
    }
    int32_t programKind(int32_t index) const override {
        vornOptix_programs* p = programs_ ? programs_() : nullptr;
        return p ? p->program_kind(index) : 1;
    }
    bool isTextureProgram(const char* name) const override {
        vornOptix_programs* p = programs_ ? programs_() : nullptr;
        return p && name && p->is_texture_program(name);
    }

private:
    std::function<vornOptix_programs*()> programs_;
};
