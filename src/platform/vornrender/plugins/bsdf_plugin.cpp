// "vornbsdf.so": the surface materials.
#include "materials.h"
#include "vorn/plugin.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    vorn::materials::register_surfaces(scene);
}
