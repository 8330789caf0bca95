#pragma once
// Illumination modules of the real-time session: the performance module and the process-wide
// uniform-lighting module used for surface sampling.

#include "vorn/illum.h"

class vornPerf_illum : public vornIllum_api {
public:
    int compute_radiance(vornColor& out, vornRay& ray) const override;
    int init(vornScene& scene) override;
    int compute_indirect(vornColor& out, vornRay& ray) override;
    const char* name() const override { return "perf"; }

private:
    mutable vornShader* environment_ = nullptr;
};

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
