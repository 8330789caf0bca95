#pragma once
// "vorn_rgba_shader_test": a diagnostic node that passes a linked RGBA through and reports, on
// the critical channel, when the node being shaded no longer holds the link its init saw.

#include <cstdint>

#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

class RgbaShaderTest : public vornShader {
public:
    int init(vornRay& ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;

    vornShader* shader = nullptr;
    uint64_t markerWords[8] = {};
    vornShader* initShader = nullptr;
};

enum : uint64_t { kRgbaTestMarker = 0xDEADBEAFDEADBEAFull };

const vornInstaller* rgbaShaderTestInstaller();
void registerRgbaShaderTest(vornScene* scene);

}  // namespace vorn::tex
