// Entry of the animation plug-in: registers its animation types with the scene.

#include "vorn/plugin.h"

#include "registration.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    vornanim::register_animations(scene);
}
