// Entry of the baking plug-in: registers the baker with the scene.

#include "baker.h"
#include "vorn/bake.h"

extern "C" __attribute__((visibility("default"))) void vorn_initialize(vornScene* scene) {
    vorn_register_baker(scene, new vorn::bake::Baker());
}
