#pragma once
// The shaders of the daylight plug-in, in the order the plug-in registers them.

#include <cstddef>

#include "vorn/types.h"

namespace vorn::dovuvuda {

struct ShaderRegistration {
    const char* name;
    const vornInstaller* (*installer)();
};

// "dayfact2", "cie2003_sky", "black_sky", "sun_light", "discretized_uniform_sky".
const ShaderRegistration* shader_registrations(size_t& count);
// Registers them all with the scene, in that order.
void register_shaders(vornScene* scene);

}  // namespace vorn::dovuvuda
