// Entry of the real-time options plug-in.

#include "vorn/plugin.h"

#include "options_node.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    vorn_rtopt_initialize(scene);
}
