// Entry of the baking plug-in: registers the baker and the baked plastic shader with the scene.

#include "baked_plastic.h"
#include "baker.h"
#include "vorn/bake.h"

extern "C" __attribute__((visibility("default"))) void vorn_initialize(vornScene* scene) {
    vorn_register_baker(scene, new vorn::bake::Baker());
    vorn::bake::registerBakedPlastic(scene);
}
