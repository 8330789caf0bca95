// "vornObrant_materials.so": the nodes of the program's material graphs.
#include "materials.h"
#include "vorn/plugin.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    vorn::materials::register_nodes(scene);
}
