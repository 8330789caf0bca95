/*
 * One table pairs each shader name with the function that supplies its installer, and both
 * functions read it. register_shaders asks for the installers in table order, so the order of the
 * rows is the order of registration.
 */
#include "registration.h"

#include "cie_sky.h"
#include "daylight_factor.h"
#include "sun_light.h"
#include "uniform_sky.h"

namespace vorn::dovuvuda {
namespace {

constexpr ShaderRegistration kShaders[] = {
    {"dayfact2", &daylight_factor_installer},
    {"cie2003_sky", &cie_sky_installer},
    {"black_sky", &black_sky_installer},
    {"sun_light", &sun_light_installer},
    {"discretized_uniform_sky", &uniform_sky_installer},
};

}  // namespace

const ShaderRegistration* shader_registrations(size_t& count) {
    count = sizeof kShaders / sizeof kShaders[0];
    return kShaders;
}

void register_shaders(vornScene* scene) {
    for (const ShaderRegistration& s : kShaders) vorn_register_shader(scene, s.name, s.installer());
}

}  // namespace vorn::dovuvuda
