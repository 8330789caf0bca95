// Entry of the photon-mapping plug-in: registers the node that creates the "appm" module.

#include "vorn/plugin.h"

#include "module_installer.h"
#include "vorn/messages.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    if (!scene) return;
    if (!vorn_check_signature(*scene, VORN_BUILD_BANNER))
        vorn_warning("Loading module with different version number\n");
    if (!vorn_check_api_version(*scene, 0x40001)) {
        vorn_critical("Cannot load module with an incompatible API\n");
        return;
    }
    vorn_register_dso_installer(scene, vorn::appm::module_installer());
}
