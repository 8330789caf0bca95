// Entry of the lens plug-in: the panorama lens first, then the depth-of-field lens.

#include "vorn/plugin.h"

#include "dof_lens.h"
#include "panorama_lens.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    vorn::lens::registerPanoramaMap(scene);
    vorn::lens::registerDofEffect(scene);
}
