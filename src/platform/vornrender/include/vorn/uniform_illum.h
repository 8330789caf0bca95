#pragma once
// The process-wide uniform-lighting module of surface sampling (vornRT_utility in vorn/rt_api.h):
// no direct light and an environment of radiance pi from every side.

#include <cstdint>

#include "vorn/illum.h"

class vornUniform_illum : public vornIllum_api {
public:
    void init_frame(vornScene&) override {}
    int init(vornScene&) override { return 1; }
    void exit(vornScene&) override {}
    const char* name() const override { return "uniform lighting"; }
    int compute_direct(float* out, vornRay& ray, const vornShader* shader) override;
    int compute_indirect(vornColor& out, vornRay& ray) override;

    // What surface sampling saved and gives back at its end.
    vornIllum_api* saved_module = nullptr;
    uint32_t saved_trace_level = 0;
    uint32_t saved_photons = 0;
};

// The one uniform-lighting module of the process.
vornUniform_illum& uniform_illumination();
