#pragma once
// Edge shaders: the converters the core puts on a link between two sockets of different value
// types ("edgeshader_<input>_<result>", each also as "..._animated", which differs only in its
// installer's flags), and "edgeshader_disabled", which stands for a link that is switched off.

#include <cstdint>

#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/values.h"

namespace vorn::tex {

class EdgeShaderDisabled : public vornShader {
public:
    int evaluate(vornColor& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;

    vornShader* input = nullptr;
};

// The converters: the value of "input" at the hit turned into the result type.
class EdgeShaderRgbaRgb : public vornShader {
public:
    int init(vornRay& ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    vornColor_rgba input{0.0f, 0.0f, 0.0f, 0.0f};
};

class EdgeShaderRgbaFloat : public vornShader {
public:
    int init(vornRay& ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    vornColor_rgba input{0.0f, 0.0f, 0.0f, 0.0f};
};

class EdgeShaderFloatRgb : public vornShader {
public:
    int init(vornRay& ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    float input = 0.0f;
};

class EdgeShaderFloatRgba : public vornShader {
public:
    int init(vornRay& ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    float input = 0.0f;
};

// The nine registered names in their order, with their installers.
enum : int { kEdgeShaderCount = 9 };
extern const char* const kEdgeShaderNames[kEdgeShaderCount];
const vornInstaller* edgeShaderInstaller(int index);
void registerEdgeshaderDisabled(vornScene* scene);

}  // namespace vorn::tex
