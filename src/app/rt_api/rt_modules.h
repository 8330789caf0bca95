#pragma once
// The performance illumination module of the real-time session (the uniform-lighting module of
// surface sampling is the core's, vorn/uniform_illum.h).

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
