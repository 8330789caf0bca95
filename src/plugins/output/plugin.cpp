// Entry of the output plug-in: checks the core and registers the driver families in order.

#include "vorn/plugin.h"

#include "output_drivers.h"
#include "vorn/messages.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    if (!scene) return;
    if (!vorn_check_signature(*scene, VORN_BUILD_BANNER))
        vorn_warning("Loading module \"%s\"with different version number\n", "vornoutput.so");
    // A differing signature only warns and loading goes on, but a refused API version returns
    // before the first registration, so the scene gets none of these drivers.
    if (!vorn_check_api_version(*scene, 0x40001)) {
        vorn_critical("Cannot load module \"%s\" with an incompatible API\n", "vornoutput.so");
        return;
    }
    // The order matches the declarations in output_drivers.h; a new family needs its place in both
    // lists.
    vorn::out::registerPic(scene);
    vorn::out::registerFloat(scene);
    vorn::out::registerTexture(scene);
    vorn::out::registerImageFormats(scene);
    vorn::out::registerW32(scene);
    vorn::out::registerGamma(scene);
    vorn::out::registerNone(scene);
    vorn::out::registerOutputRaw(scene);
    vorn::out::registerBloom(scene);
    vorn::out::registerPsd(scene);
}
