// Entry point of the texture plug-in "vorntextures2". It checks neither the core's signature nor
// its API version.

#include "vorn/plugin.h"

#include "registration.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    vorn::tex::registerAll(scene);
}
