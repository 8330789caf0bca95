// Entry point of the daylight plug-in "vornObrant_dovuvuda". It checks neither the core's
// signature nor its API version: the shaders use only long-standing parts of the interface.

#include "vorn/plugin.h"

#include "registration.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    vorn::dovuvuda::register_shaders(scene);
}
