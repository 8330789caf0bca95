// Entry of the geometry plug-in: registers its options node and the geometry "nurbs".

#include "vorn/plugin.h"

#include "nurbs.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    vorn::geo::register_geometry(scene);
}
