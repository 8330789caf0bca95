// Entry of the image-input plug-in: the loaders of further image file types.

#include "vorn/plugin.h"

#include "psd_loader.h"
#include "vorn/messages.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    if (!scene) return;
    if (!vorn_check_signature(*scene, VORN_BUILD_BANNER))
        vorn_warning("Loading module \"%s\"with different version number\n", "vorninput2.so");
    if (!vorn_check_api_version(*scene, 0x40001)) {
        vorn_critical("Cannot load module \"%s\" with an incompatible API\n", "vorninput2.so");
        return;
    }
    vorn::img::registerPsdLoader(scene);
}
