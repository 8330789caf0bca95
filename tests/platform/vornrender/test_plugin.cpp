// A small renderer plug-in: one constant-colour shader and a counting output driver.

#include <cstddef>

#include "vorn/installer.h"
#include "vorn/messages.h"
#include "vorn/output_driver.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace {

constexpr vornParameter_info kConstantTable[] = {
    {VORN_TYPE_COLOR, "color", "surface colour", {{0.25, 0.5, 0.75}}},
    {VORN_TYPE_FLOAT, "scale", "", {{2.0}}},
    {},
};

class ConstantShader : public vornShader_class<vornColor> {
public:
    int evaluate(vornColor& out, vornRay&) override {
        out = color * scale;
        return 1;
    }
    bool supports(int query) override { return query == VORN_QUERY_IS_LIGHT; }

    vornColor color{0.25f, 0.5f, 0.75f};
    float scale = 2.0f;
};

VORN_STATIC_ASSERT_PARAMETER(kConstantTable, 0, ConstantShader, color)
VORN_STATIC_ASSERT_PARAMETER(kConstantTable, 1, ConstantShader, scale)

const vornInstaller* constant_installer() {
    static const vornInstaller_shader<ConstantShader> installer(kConstantTable);
    return &installer;
}

}  // namespace

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    vorn_info("test plug-in initialised\n");
    vorn_register_shader(scene, "test_constant", constant_installer());
}

VORN_PLUGIN_EXPORT void vorn_exit() {
    vorn_info("test plug-in exit\n");
}
