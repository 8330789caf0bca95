#pragma once
// The plug-in's shader registrations, in release groups; a verbose note names each group.

#include "vorn/types.h"

namespace vorn::tex {

// Registers every texture of the plug-in with the scene (what vorn_initialize does).
void registerAll(vornScene* scene);

}  // namespace vorn::tex
