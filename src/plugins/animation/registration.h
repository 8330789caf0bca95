#pragma once
// The animation types and shaders of the plug-in in their registration order, and the
// registration itself.

#include <cstddef>

#include "vorn/installer.h"

namespace vornanim {

struct Registration {
    const char* name;
    const vornInstaller* installer;
    bool shader = false;  // registered with vorn_register_shader
};

// The registered names with their installers, in registration order (count in `count`).
const Registration* registrations(size_t& count);

// Notes "Installing vornanimation.so\n" and registers every type with the scene in order.
void register_animations(vornScene* scene);

}  // namespace vornanim
